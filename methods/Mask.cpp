/*
 * Builds masks in two ways: from a threshold on the pixel values, or from drawn regions. Both
 * fromThreshold() overloads only choose how a value is read and hand that accessor to
 * thresholdOf(), which finds the 99th percentile and decides the pixels, if possible in the same
 * pass. fromRegions() picks a starting mask and lets applyRegion() overwrite it region by region,
 * so a later region wins where two overlap.
 */
#include "Mask.h"

#include "MapKind.h"
#include "MapResult.h"
#include "OrderStatistics.h"
#include "Parallel.h"
#include "RegionStats.h"

#include <algorithm>
#include <cmath>

// Negative sizes become 0, which gives an empty mask.
Mask Mask::keepingAll(int w, int h)
{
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
    // Counts the zeros and subtracts, since any nonzero byte means kept.
    return keep.size() - keep.count(char(0));
}

bool MaskRegion::contains(double x, double y) const
{
    if (points.size() < 2)
        return false;
    if (shape == Shape::Polygon) {
        if (points.size() < 3)
            return false;
        // Counts the edges crossed by a ray running from the point towards larger x. The strict
        // comparison on one side only makes a corner shared by two edges count once, and skips
        // horizontal edges, so the division never has a zero divisor. In the square (0,0), (4,0),
        // (4,4), (0,4) the point (1,1) crosses only the edge at x = 4: one flip, inside.
        bool inside = false;
        for (int i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const QPointF& a = points[i];
            const QPointF& b = points[j];
            if ((a.y() > y) != (b.y() > y) && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
                inside = !inside;
        }
        return inside;
    }
    // The two corners may come in either order.
    const double x0 = std::min(points[0].x(), points[1].x());
    const double x1 = std::max(points[0].x(), points[1].x());
    const double y0 = std::min(points[0].y(), points[1].y());
    const double y1 = std::max(points[0].y(), points[1].y());
    if (shape == Shape::Rectangle)
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    // Written as a negation so that NaN radii are refused along with zero ones, before the
    // divisions.
    if (!(rx > 0) || !(ry > 0))
        return false;
    const double dx = (x - (x0 + rx)) / rx, dy = (y - (y0 + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

namespace Masks {

namespace {

// The mask of the values at(i) of a w x h map; what fromThreshold says.
// The pass that finds the percentile decides already every pixel far from
// the limit the sample's bracket allows, and notes the few near it.
template <class At>
Mask thresholdOf(const At& at, qint64 count, int w, int h, double percent)
{
    namespace Select = Methods::Select;
    // Values that do not match the size cannot be placed on the map, so nothing is masked.
    if (count != qint64(qMax(0, w)) * qMax(0, h))
        return Mask::keepingAll(w, h);
    Mask m;
    m.width = w;
    m.height = h;
    // Every byte is written later, either by decide() and its lists or by the full pass at the
    // end.
    m.keep = QByteArray(int(count), Qt::Uninitialized);
    char* keep = m.keep.data();
    const int T = Select::bandsFor(count);
    const Select::Bracket bracket = Select::bracketOf(at, count, 0.99);
    // The limit percent % of a quantile inside the bracket can take, a few
    // units in the last place wider for the interpolation's rounding.
    double lowest = -std::numeric_limits<double>::infinity(), highest = -lowest;
    bool early = bracket.valid && std::isfinite(percent);
    if (early && std::isfinite(bracket.from) && std::isfinite(bracket.to)) {
        // Both ends are computed and then sorted, because a negative percent reverses them. A
        // bracket of 9 to 11 at 5 % puts the limit between 0.45 and 0.55: 0.2 is masked at once, 3
        // is kept, and 0.5 is noted for later.
        const double a = bracket.from * percent / 100.0, b = bracket.to * percent / 100.0;
        lowest = std::min(a, b);
        highest = std::max(a, b);
        lowest -= std::abs(lowest) * 1e-12;
        highest += std::abs(highest) * 1e-12;
    } else {
        early = false;
    }
    // Bounds the noted pixels of each band. For 2048 x 2048 pixels and 8 bands it is 262144 / 8 =
    // 32768.
    const qint64 most = std::max<qint64>(qint64(1) << 16, count / 16) / T;
    std::vector<std::vector<qint64>> near(static_cast<size_t>(T));
    std::vector<char> tooMany(static_cast<size_t>(T), 0);
    // Runs inside the percentile pass, on several bands. Each band touches only its own list, flag
    // and pixels, so no locking is needed.
    const auto decide = [&](int b, qint64 first, qint64 end) {
        if (!early)
            return;
        // Locals: the compiler must assume that a byte written through keep
        // changes anything it could reach through a reference.
        const double below = lowest, above = highest;
        char* const out = keep;
        std::vector<qint64>& list = near[size_t(b)];
        for (qint64 i = first; i < end; ++i) {
            const double v = at(i);
            // Non-finite values are settled here, so the lists hold finite ones only and their
            // later check needs just the comparison.
            if (!std::isfinite(v) || v < below) {
                out[i] = 0;
            } else if (v > above) {
                out[i] = 1;
            } else if (!tooMany[size_t(b)]) {
                // Once a list is full, further near pixels of the band are left undecided; the
                // flag then forces the full pass.
                if (qint64(list.size()) >= most)
                    tooMany[size_t(b)] = 1;
                else
                    list.push_back(i);
            }
        }
    };
    const Select::Quantile p99 = Select::quantileIn(at, count, 0.99, bracket, decide);
    if (std::isnan(p99.value))
        return Mask::keepingAll(w, h);
    const double limit = p99.value * percent / 100.0;
    // The early decisions hold only if the percentile really fell inside the bracket they were
    // derived from, and no band dropped a pixel.
    const bool decided =
        early && p99.inBracket && std::find(tooMany.begin(), tooMany.end(), char(1)) == tooMany.end();
    if (decided) {
        for (const std::vector<qint64>& list : near)
            for (const qint64 i : list)
                keep[i] = at(i) >= limit;
        return m;
    }
    // Decides every pixel again from the exact limit, overwriting whatever decide() left.
    // Neighbouring bands share their bounds, so no pixel is missed or done twice: 10 pixels in 4
    // bands split at 2, 5 and 7. A NaN percent makes the limit NaN and masks everything.
    Parallel::inBands(T, [&](int b) {
        for (qint64 i = count * b / T; i < count * (b + 1) / T; ++i) {
            const double v = at(i);
            keep[i] = std::isfinite(v) && v >= limit;
        }
    });
    return m;
}

}  // namespace

Mask fromThreshold(const QVector<double>& values, int w, int h, double percent)
{
    const double* v = values.constData();
    return thresholdOf([v](qint64 i) { return v[i]; }, values.size(), w, h, percent);
}

Mask fromThreshold(const MapResult& result, MapKind kind, const QVector<double>& valences, double percent)
{
    const qint64 n = result.count();
    double factor = 1.0;
    // A kind that is one plane times a constant is read in place, with the factor applied to each
    // value as it is fetched.
    if (const double* plane = Methods::kindPlane(result, kind, factor)) {
        return thresholdOf([plane, factor](qint64 i) { return factor * plane[i]; }, n, result.width,
                           result.height, percent);
    }
    if (result.store == MapResult::Store::Records && result.nonEquiv) {
        // MapResult::value of a record, without a call per pixel.
        const ResultPixel* pixels = result.pixels.constData();
        const int entry = result.entryOf(kind);
        const auto at = [pixels, entry](qint64 i) {
            const QVector<double>& v = pixels[i].values;
            return entry >= 0 && entry < v.size() ? v[entry] : 0.0;
        };
        return thresholdOf(at, n, result.width, result.height, percent);
    }
    // A kind computed from several planes: each pass takes a value as it
    // goes, which costs no more than a copy would.
    const auto at = [&](qint64 i) {
        // The value is a local of the call, because several bands call the accessor at once.
        double v;
        Methods::kindValuesInto(result, kind, valences, i, 1, &v);
        return v;
    };
    return thresholdOf(at, n, result.width, result.height, percent);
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
    // Checked before the conversions to int below, which are undefined for NaN and infinities.
    if (!std::isfinite(xl) || !std::isfinite(xh) || !std::isfinite(yl) || !std::isfinite(yh))
        return;
    // The box may be a pixel too wide but never too narrow, as contains() has the last word. A
    // left edge at 2.7 gives column 2, whose centre 2.5 is then rejected. A region wholly beside
    // the map gives an empty range.
    const int c0 = int(std::max(0.0, std::floor(xl - 0.5)));
    const int c1 = int(std::min(double(mask.width - 1), std::ceil(xh)));
    const int r0 = int(std::max(0.0, std::floor(yl - 0.5)));
    const int r1 = int(std::min(double(mask.height - 1), std::ceil(yh)));
    const char value = region.subtract ? char(0) : char(1);
    // data() detaches the bytes first, so copies of the mask keep theirs.
    char* keep = mask.keep.data();
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (region.contains(c + 0.5, r + 0.5))
                keep[qint64(r) * mask.width + c] = value;
}

Mask fromRegions(int w, int h, const QVector<MaskRegion>& regions)
{
    // Starting from everything kept would make a first added region pointless, as its pixels would
    // be kept already. With no regions at all nothing is masked.
    Mask m = regions.isEmpty() || regions.first().subtract ? Mask::keepingAll(w, h) : Mask::maskingAll(w, h);
    for (const MaskRegion& r : regions)
        applyRegion(m, r);
    return m;
}

}  // namespace Masks
