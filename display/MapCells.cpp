#include "MapCells.h"

#include "ChCoord.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One axis of the map: edge c (0 .. n) of the cells lies at screen pixel
// edge(c), the truncated conversion, monotonic in c.
class AxisCells
{
public:
    AxisCells(const ChCoord& converter, bool isXAxis, int cells)
        : coord(converter)
        , xAxis(isXAxis)
        , n(cells)
    {
        usable = n > 0 && std::isfinite(convert(0)) && std::isfinite(convert(n));
        rising = usable && edge(n) >= edge(0);
    }

    bool usable = false;

    int edge(qint64 c) const { return ChCoord::toPixel(std::trunc(convert(double(c)))); }

    // The cell covering screen pixel s, MapCells::noCell for none; isEdge
    // tells whether an edge of some cell lies on s.
    int cellAt(int s, bool& isEdge) const
    {
        isEdge = false;
        if (rising) {
            // the last edge at or left of s
            if (edge(0) > s)
                return MapCells::noCell;
            const qint64 c = lastWhere([&](qint64 k) { return edge(k) <= s; });
            isEdge = edge(c) == s;
            return c < n ? int(c) : MapCells::noCell;
        }
        // Falling (map rows run upwards): cell c covers edge(c + 1) .. edge(c) - 1.
        if (edge(0) <= s) {
            isEdge = edge(0) == s;
            return MapCells::noCell;
        }
        const qint64 c = lastWhere([&](qint64 k) { return edge(k) > s; });
        if (c >= n)
            return MapCells::noCell;
        isEdge = edge(c + 1) == s;
        return int(c);
    }

    int spanLow() const { return std::min(edge(0), edge(n)); }
    int spanHigh() const { return std::max(edge(0), edge(n)); }

private:
    double convert(double r) const { return xAxis ? coord.toScreenX(r) : coord.toScreenY(r); }

    // The largest k in 0 .. n for which test holds, test holding for k = 0 and
    // for a leading run of k.
    template <typename Test>
    qint64 lastWhere(Test test) const
    {
        qint64 lo = 0, hi = n;
        while (lo < hi) {
            const qint64 mid = lo + (hi - lo + 1) / 2;
            if (test(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    const ChCoord& coord;
    bool xAxis;
    qint64 n;
    bool rising = true;
};

// The cells and edges of one axis over the screen pixels 0 .. pixels - 1.
void lookUp(const AxisCells& axis, int pixels, QVector<int>& cellOf, QVector<int>& edges)
{
    cellOf = QVector<int>(std::max(pixels, 0), MapCells::noCell);
    edges.clear();
    if (!axis.usable)
        return;
    for (int s = 0; s < pixels; ++s) {
        bool isEdge = false;
        cellOf[s] = axis.cellAt(s, isEdge);
        if (isEdge)
            edges.append(s);
    }
}

// The first and last index holding a cell; the cells of an axis are contiguous.
bool coveredRange(const QVector<int>& cellOf, int& first, int& last)
{
    first = 0;
    while (first < cellOf.size() && cellOf[first] < 0)
        ++first;
    last = cellOf.size() - 1;
    while (last >= first && cellOf[last] < 0)
        --last;
    return first <= last;
}

}  // namespace

MapCells::MapCells(const ChCoord& coord, int mapWidth, int mapHeight, int areaWidth, int areaHeight)
    : mw(mapWidth)
    , mh(mapHeight)
    , w(std::max(areaWidth, 0))
    , h(std::max(areaHeight, 0))
{
    const AxisCells xs(coord, true, mw);
    const AxisCells ys(coord, false, mh);
    usable = xs.usable && ys.usable;
    if (!usable)
        return;
    cellWidth = std::fabs(coord.toScreenX(1) - coord.toScreenX(0));
    cellHeight = std::fabs(coord.toScreenY(1) - coord.toScreenY(0));
    lookUp(xs, w, colOfX, xEdges);
    lookUp(ys, h, rowOfY, yEdges);

    int x0, x1, y0, y1;
    if (coveredRange(colOfX, x0, x1) && coveredRange(rowOfY, y0, y1))
        covered = QRect(QPoint(x0, y0), QPoint(x1, y1));

    // A cell's outline runs through both of its corners, so the edges of the
    // map's outer cells are included.
    edgeLeft = std::max(xs.spanLow(), 0);
    edgeRight = std::min(xs.spanHigh(), w - 1);
    edgeTop = std::max(ys.spanLow(), 0);
    edgeBottom = std::min(ys.spanHigh(), h - 1);
}

bool MapCells::outlined() const
{
    return usable && cellWidth >= leastOutlinedCell && cellHeight >= leastOutlinedCell;
}

void MapCells::paint(QPainter* p, const std::function<QRgb(qint64 index)>& rgbOf, bool grid,
                     const QColor& gridColour) const
{
    if (!usable)
        return;
    if (!covered.isEmpty()) {
        QImage img(covered.size(), QImage::Format_RGB32);
        const int x0 = covered.left();
        const int vw = covered.width();
        int prevRow = noCell;
        for (int j = 0; j < covered.height(); ++j) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(j));
            const int r = rowOfY[covered.top() + j];
            if (r == prevRow) {
                std::memcpy(line, img.constScanLine(j - 1), size_t(vw) * sizeof(QRgb));
                continue;
            }
            prevRow = r;
            const qint64 rowStart = qint64(r) * mw;
            int prevCol = noCell;
            QRgb rgb = 0;
            for (int i = 0; i < vw; ++i) {
                const int c = colOfX[x0 + i];
                if (c != prevCol) {
                    rgb = rgbOf(rowStart + c);
                    prevCol = c;
                }
                line[i] = rgb;
            }
        }
        p->drawImage(covered.topLeft(), img);
    }
    if (!grid || !outlined())
        return;
    // A cell's fill covers its interior and its edges on the near sides, which
    // its own outline redraws at once; so the outlines of all cells together
    // are the full lines through every cell edge.
    if (edgeTop <= edgeBottom)
        for (int x : xEdges)
            p->fillRect(x, edgeTop, 1, edgeBottom - edgeTop + 1, gridColour);
    if (edgeLeft <= edgeRight)
        for (int y : yEdges)
            p->fillRect(edgeLeft, y, edgeRight - edgeLeft + 1, 1, gridColour);
}
