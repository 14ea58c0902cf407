/*
 * Builds and edits byte masks over a map, either from a threshold on the pixel values or from
 * drawn regions. fromRegions picks the starting state and then lets applyRegion write each region
 * in turn, which asks MaskRegion::contains about pixel centres. Later regions overwrite earlier
 * ones, so their order matters.
 */
#include "Mask.h"

#include "RegionStats.h"

#include <algorithm>
#include <cmath>

Mask Mask::keepingAll(int w, int h)
{
    // Negative sizes count as 0 and give an empty mask, which keeps everything; that holds for
    // maskingAll too.
    Mask m;
    m.width = qMax(0, w);
    m.height = qMax(0, h);
    m.keep = QByteArray(int(qint64(m.width) * m.height), char(1));
    return m;
}

Mask Mask::maskingAll(int w, int h)
{
    Mask m = keepingAll(w, h);
    m.keep.fill(char(0));
    return m;
}

qint64 Mask::keptCount() const
{
    // Any non-zero byte counts as kept. An empty mask gives 0 although it keeps everything.
    return keep.size() - keep.count(char(0));
}

bool MaskRegion::contains(double x, double y) const
{
    if (points.size() < 2)
        return false;
    if (shape == Shape::Polygon) {
        if (points.size() < 3)
            return false;
        bool inside = false;
        // j trails i, so the first pass takes the closing edge. The y test is true for just one
        // end of an edge that crosses the height y, which skips horizontal edges and keeps the
        // division from a zero denominator.
        for (int i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const QPointF& a = points[i];
            const QPointF& b = points[j];
            if ((a.y() > y) != (b.y() > y)
                && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
                inside = !inside;
        }
        return inside;
    }
    const double x0 = std::min(points[0].x(), points[1].x());
    const double x1 = std::max(points[0].x(), points[1].x());
    const double y0 = std::min(points[0].y(), points[1].y());
    const double y1 = std::max(points[0].y(), points[1].y());
    if (shape == Shape::Rectangle)
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    // A flat ellipse contains nothing; the negated form also turns away NaN radii.
    if (!(rx > 0) || !(ry > 0))
        return false;
    // Corners (0, 0) and (4, 2) give radii 2 and 1; the point (3.5, 1.5) has dx = 0.75, dy = 0.5
    // and a sum of 0.8125, so it is inside.
    const double dx = (x - (x0 + rx)) / rx, dy = (y - (y0 + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

namespace Masks {

Mask fromThreshold(const QVector<double>& values, int w, int h, double percent)
{
    Mask m = Mask::keepingAll(w, h);
    if (values.size() != m.keep.size())
        return m;
    const double p99 = Methods::quantileOf(values, 0.99);
    if (std::isnan(p99))
        return m;
    // A 99th percentile of 2.0 at 5 percent gives a limit of 0.1; a value equal to the limit is
    // kept.
    const double limit = p99 * percent / 100.0;
    char* keep = m.keep.data();
    for (int i = 0; i < values.size(); ++i)
        keep[i] = std::isfinite(values[i]) && values[i] >= limit;
    return m;
}

void applyRegion(Mask& mask, const MaskRegion& region)
{
    if (region.points.size() < (region.shape == MaskRegion::Shape::Polygon ? 3 : 2))
        return;
    // Only the rows and columns the region's corners span can change.
    double xl = region.points[0].x(), xh = xl, yl = region.points[0].y(), yh = yl;
    for (const QPointF& p : region.points) {
        xl = std::min(xl, p.x());
        xh = std::max(xh, p.x());
        yl = std::min(yl, p.y());
        yh = std::max(yh, p.y());
    }
    if (!std::isfinite(xl) || !std::isfinite(xh) || !std::isfinite(yl) || !std::isfinite(yh))
        return;
    // The bounds may be a pixel too wide, since contains decides: x from 2.2 to 4.7 gives columns
    // 1 to 5, of which 2, 3 and 4 have their centres inside. Cutting them to the map keeps the
    // index into keep in range.
    const int c0 = int(std::max(0.0, std::floor(xl - 0.5)));
    const int c1 = int(std::min(double(mask.width - 1), std::ceil(xh)));
    const int r0 = int(std::max(0.0, std::floor(yl - 0.5)));
    const int r1 = int(std::min(double(mask.height - 1), std::ceil(yh)));
    const char value = region.subtract ? char(0) : char(1);
    char* keep = mask.keep.data();
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (region.contains(c + 0.5, r + 0.5))
                keep[qint64(r) * mask.width + c] = value;
}

Mask fromRegions(int w, int h, const QVector<MaskRegion>& regions)
{
    // The first region sets the start even if it has too few points to change anything itself.
    Mask m = regions.isEmpty() || regions.first().subtract ? Mask::keepingAll(w, h)
                                                            : Mask::maskingAll(w, h);
    for (const MaskRegion& r : regions)
        applyRegion(m, r);
    return m;
}

} // namespace Masks
