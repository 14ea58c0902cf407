#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <limits>

class DispArea;
class QPainter;
class cBar;

// What a map window shows: a plane of values in the colours of its bar,
// the pixels a mask leaves out, and the outline of a region being drawn.
struct MapSnapshot
{
    const double* values = nullptr;  // row after row
    qint64 count = 0;
    int width = 0;
    int height = 0;
    // The value of a cell beyond the values.
    double beyond = std::numeric_limits<double>::quiet_NaN();
    const char* keep = nullptr;  // one entry per cell, 0: masked; null: none masked
    qint64 kept = 0;
    bool grid = false;  // cell outlines, where cells are large enough
    const cBar* bar = nullptr;
    double pixelSize = 0;  // micrometres; 0: no scale bar

    enum class Outline { None, Polyline, Rectangle, Ellipse };
    Outline outline = Outline::None;
    QVector<QPointF> corners;  // in map pixels
    QRectF marked;             // a pixel picked by a click, in map pixels; empty: none
};

namespace MapDrawer {

bool hasMap(const MapSnapshot& s);
// The smallest and largest value the map has (1e300 and -1e300 for none):
// the colour range of a map seen whole.
void valueRange(const MapSnapshot& s, double& min, double& max);
// Margins for the pixel axes, and square pixels within them.
void placeFrame(DispArea* area);
void draw(const MapSnapshot& s, DispArea* area, QPainter* p);

}  // namespace MapDrawer
