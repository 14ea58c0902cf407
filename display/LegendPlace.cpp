/*
 * Works out a legend's rectangle at a given corner of a plot, and tries all four corners to find
 * the one hiding the fewest points.
 */
#include "LegendPlace.h"

namespace LegendPlace {

QRectF box(const QRectF& plot, const QSizeF& size, Corner corner, const QPointF& inset)
{
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool top = corner == Corner::TopRight || corner == Corner::TopLeft;
    // The inset points inwards from either side: in a plot from 0 to 100, a box 30 wide with an
    // inset of 5 starts at 65 on the right and at 5 on the left.
    const double x = right ? plot.right() - inset.x() - size.width() : plot.left() + inset.x();
    const double y = top ? plot.top() + inset.y() : plot.bottom() - inset.y() - size.height();
    return QRectF(QPointF(x, y), size);
}

Corner choose(const QRectF& plot, const QSizeF& size, const QPointF& inset, const QVector<QPointF>& points)
{
    Corner best = Corner::TopRight;
    int fewest = -1;
    for (Corner c : {Corner::TopRight, Corner::TopLeft, Corner::BottomRight, Corner::BottomLeft}) {
        const QRectF b = box(plot, size, c, inset);
        int covered = 0;
        for (const QPointF& p : points)
            covered += b.contains(p) ? 1 : 0;
        // Strictly fewer, so a tie or an empty point list keeps the earlier corner.
        if (fewest < 0 || covered < fewest) {
            fewest = covered;
            best = c;
        }
    }
    return best;
}

}  // namespace LegendPlace
