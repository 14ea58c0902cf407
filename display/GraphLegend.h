#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>

class ChCoord;
class QPainter;

// The legends of the analysis graphs: one line per series, a swatch of its
// colour beside black text on a light ground, since pale series colours do
// not read as text.
namespace GraphLegend {

// Sizes of a legend in a frame, in pixels: a text line, an entry's height,
// the gap above it, the frame's left margin and an entry's width.
struct Geometry
{
    explicit Geometry(const ChCoord& c);
    int line, box, gap, margin, width;
};

struct Entry
{
    QColor colour;
    QString text;
    enum Swatch { Bar, Line } swatch = Line;
    QColor ground = Qt::white;  // a hidden series keeps its entry, greyed
};

// Entries one under the other, the first in `first`, each a line lower.
void draw(QPainter* p, const ChCoord& c, QRectF first, const QVector<Entry>& entries);

// The first entry's box at the top right of the frame.
QRectF topRight(const ChCoord& c);

}  // namespace GraphLegend
