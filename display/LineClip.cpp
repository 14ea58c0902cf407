/*
 * Shortens a segment to its part inside a rectangle by narrowing the parameter range t0..t1
 * against one edge after another; a rejected segment is left unchanged.
 */
#include "LineClip.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>

namespace LineClip {

bool clip(const QRectF& r, QLineF& line)
{
    const double x0 = line.x1(), y0 = line.y1();
    const double dx = line.x2() - x0, dy = line.y2() - y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge: either wholly outside it or not limited by it.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        // Entering raises the start, leaving lowers the end: x from -10 to 10 against a left edge
        // at 0 gives t0 = 0.5.
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    line = QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
    return true;
}

}  // namespace LineClip
