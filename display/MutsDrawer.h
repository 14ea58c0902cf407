#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class ChCoord;
class DispABase;
class QPainter;

// What "Muts" shows: every spectrum in the graph's normalisation, the edge
// and energy lines, the last fit with its residual, and a region's mean
// spectrum with its spread.
struct MutsSnapshot
{
    struct Curve
    {
        QVector<QPointF> points;  // corrected energy, value in the graph's mode
        QColor colour;
        int width = 1;
        QString name;
        // Valid spectra are drawn and named in the legend; the others still
        // count for the vertical range, as their points are known.
        bool valid = false;
        bool shown = true;
        int source = -1;  // the owner's index of the spectrum, for a legend click
    };
    QVector<Curve> curves;
    double edge = 0;
    double preEdgeEnd = 0;
    double postEdgeStart = 0;
    // The whole energy range of the spectra shown, not the edge's.
    bool fullRange = false;
    struct RowLine
    {
        double energy;
        bool lcf;  // the row takes part in the fit
        bool used;
    };
    QVector<RowLine> rows;

    bool hasFit = false;  // a fit was made, though its curve may be too short to draw
    QVector<QPointF> fit;
    // The target at each fit point, for the residual; empty without a target.
    QVector<double> targetAtFit;
    QString fitName;
    // The fitted region's mean absorbance at the rows, as its fit took it.
    QVector<QPointF> regionFit;

    // A region's mean absorbance at the used rows, scaled onto the target,
    // with its standard deviation scaled the same way.
    struct RegionPoint
    {
        double energy, mean, sd;
    };
    QVector<RegionPoint> region;
    QString regionName;
};

namespace MutsDrawer {

// The colour of a fit curve and of its legend entry.
QColor fitColour();
QColor regionColour();

// The natural view: the edge's energy range (or the whole one), and the
// values within it widened by a twentieth each way, and further for a
// region's points and error bars; false when no curve has a point.
bool naturalRange(const MutsSnapshot& s, double& x0, double& y0, double& x1, double& y1);

// Scales a region's points onto the target (its values at the points'
// energies, NaN where it has none) by the scale and offset of least
// squares, the spread by the scale alone: the region's absorbance carries
// its thickness and the images' background, the target its own
// normalisation. One usable point shifts only; none leaves them as they are.
void fitOnto(QVector<MutsSnapshot::RegionPoint>& region, const QVector<double>& target);

void draw(const MutsSnapshot& s, DispABase* frame, QPainter* p);

// The legend's box where draw() puts it in the frame as it stands, its
// first line's top at the box's top.
QRectF legendBox(const ChCoord& c, const MutsSnapshot& s);
// The curve (index into s.curves) whose legend entry holds the screen point
// at, or -1.
int legendCurveAt(const ChCoord& c, const MutsSnapshot& s, const QPointF& at);

}  // namespace MutsDrawer
