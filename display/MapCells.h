#pragma once

#include <QColor>
#include <QRect>
#include <QVector>

#include <functional>

class ChCoord;
class QPainter;

// The cells of a map of mw x mh data pixels as a drawing area shows them.
// Cell (c, r) covers the screen pixels between the truncated conversions of
// its corners (c, r) and (c + 1, r + 1), the far edges excluded: the picture
// of filling every cell in turn. Because the corners are monotonic in c and
// r, each screen pixel lies in at most one cell, so the map is painted by
// looking up the cell under every visible pixel: the cost follows the size
// of the screen, not of the map, and many cells sharing one pixel cost one
// lookup. Nothing is cached: the calculations do not announce new results to
// the maps, so every paint reads the data as they are.
class MapCells
{
public:
    // A column or row index of no cell: outside the map.
    static constexpr int noCell = -1;

    MapCells(const ChCoord& coord, int mapWidth, int mapHeight, int areaWidth, int areaHeight);

    // The screen pixels covered by cells (empty when none is visible or the
    // conversions are not finite).
    QRect visible() const { return covered; }

    // Cell outlines are drawn only for cells this many pixels across or
    // more: on smaller cells the lines would cover the map itself.
    static constexpr int leastOutlinedCell = 4;
    // Whether the grid is drawn: the cells are wide and high enough.
    bool outlined() const;

    // Fills the visible cells with rgbOf(r * mw + c) (asked once per distinct
    // cell on each screen row), then, with grid, outlines every cell in
    // gridColour as a one-pixel rectangle through its corners would, when
    // the cells are outlined() at all.
    void paint(QPainter* p, const std::function<QRgb(qint64 index)>& rgbOf, bool grid,
               const QColor& gridColour) const;

private:
    int mw, mh, w, h;
    double cellWidth = 0, cellHeight = 0;  // in screen pixels
    bool usable = false;
    QRect covered;
    QVector<int> colOfX;  // per screen column, noCell outside the map
    QVector<int> rowOfY;  // per screen row
    QVector<int> xEdges;  // screen columns holding a cell edge, visible ones
    QVector<int> yEdges;
    int edgeTop = 0, edgeBottom = -1;  // rows spanned by the vertical edges
    int edgeLeft = 0, edgeRight = -1;  // columns spanned by the horizontal edges
};
