#include "FrameDefects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "OrderStatistics.h"
#include "Parallel.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Factor = 10.0;
constexpr double RobustSDs = 10.0;
constexpr double MadToSd = 1.4826;
constexpr int Reach = 2;  // the 5 x 5 neighbourhood
constexpr qint64 LeastRowsEach = 32;

// The median of the finite values (the mean of the middle two for an even
// number); NaN for none.
double medianOf(double* values, int n)
{
    int m = 0;
    for (int k = 0; k < n; ++k)
        if (std::isfinite(values[k]))
            values[m++] = values[k];
    if (m == 0)
        return NaN;
    std::nth_element(values, values + m / 2, values + m);
    const double upper = values[m / 2];
    if (m % 2)
        return upper;
    return 0.5 * (upper + *std::max_element(values, values + m / 2));
}

// The median of the finite values among at(i), exactly, for values with
// many ties, as a dark field of counts has: one pass counts the values
// below, at, and above the ends of a bracket from a sample and keeps only
// those strictly inside, which ties rarely fill. When the bracket misses,
// or holds too many, the general order statistics decide.
template <class At>
double medianWithTies(const At& at, qint64 count)
{
    const Methods::Select::Bracket bracket = Methods::Select::bracketOf(at, count, 0.5);
    if (!bracket.valid || !std::isfinite(bracket.from) || !std::isfinite(bracket.to))
        return Methods::Select::quantile(at, count, 0.5);
    const double from = bracket.from;
    const double to = bracket.to;
    const int bands = Parallel::threadsFor(count, qint64(1) << 18);
    struct Tally
    {
        qint64 finite = 0;
        qint64 below = 0;
        qint64 atFrom = 0;
        qint64 atTo = 0;
        qint64 inside = 0;
    };
    // Counting first, in a loop without branches; the values inside are
    // gathered only when a rank falls among them.
    std::vector<Tally> tallies(static_cast<size_t>(bands));
    Parallel::inBands(bands, [&](int t) {
        // Lanes of a fixed width, which the compiler turns into vector
        // instructions, and the rest one by one.
        constexpr int Lanes = 8;
        qint64 lanes[5][Lanes] = {};
        const qint64 begin = count * t / bands;
        const qint64 end = count * (t + 1) / bands;
        qint64 i = begin;
        for (; i + Lanes <= end; i += Lanes)
            for (int l = 0; l < Lanes; ++l) {
                const double v = at(i + l);
                lanes[0][l] += v - v == 0.0 ? 1 : 0;
                lanes[1][l] += v < from ? 1 : 0;
                lanes[2][l] += v == from ? 1 : 0;
                lanes[3][l] += v == to ? 1 : 0;
                lanes[4][l] += (v > from) & (v < to) ? 1 : 0;
            }
        for (; i < end; ++i) {
            const double v = at(i);
            lanes[0][0] += v - v == 0.0 ? 1 : 0;
            lanes[1][0] += v < from ? 1 : 0;
            lanes[2][0] += v == from ? 1 : 0;
            lanes[3][0] += v == to ? 1 : 0;
            lanes[4][0] += (v > from) & (v < to) ? 1 : 0;
        }
        qint64 sums[5] = {};
        for (int c = 0; c < 5; ++c)
            for (int l = 0; l < Lanes; ++l)
                sums[c] += lanes[c][l];
        tallies[size_t(t)] = {sums[0], sums[1], sums[2], sums[3], sums[4]};
    });
    Tally all;
    for (const Tally& t : tallies) {
        all.finite += t.finite;
        all.below += t.below;
        all.atFrom += t.atFrom;
        all.atTo += t.atTo;
        all.inside += t.inside;
    }
    if (from == to)
        all.atTo = 0;
    if (all.finite == 0)
        return NaN;
    const qint64 low = (all.finite - 1) / 2;
    const qint64 high = all.finite / 2;
    const qint64 upTo = all.below + all.atFrom + all.inside + all.atTo;
    if (low < all.below || high >= upTo || all.inside > std::max<qint64>(qint64(1) << 16, count / 8))
        return Methods::Select::quantile(at, count, 0.5);
    const auto among = [&](qint64 r) {
        return r >= all.below + all.atFrom && r < all.below + all.atFrom + all.inside;
    };
    std::vector<double> inside;
    if (among(low) || among(high)) {
        std::vector<std::vector<double>> gathered(static_cast<size_t>(bands));
        Parallel::inBands(bands, [&](int t) {
            // Every value is written and only those inside are kept, so
            // that no branch waits on the comparison: the band's count says
            // how many there are.
            std::vector<double>& mine = gathered[size_t(t)];
            mine.resize(size_t(tallies[size_t(t)].inside) + 1);
            double* into = mine.data();
            qint64 kept = 0;
            const qint64 end = count * (t + 1) / bands;
            for (qint64 i = count * t / bands; i < end; ++i) {
                const double v = at(i);
                into[kept] = v;
                kept += (v > from) & (v < to) ? 1 : 0;
            }
            mine.resize(size_t(kept));
        });
        inside.reserve(size_t(all.inside));
        for (const std::vector<double>& g : gathered)
            inside.insert(inside.end(), g.begin(), g.end());
    }
    const auto rank = [&](qint64 r) {
        r -= all.below;
        if (r < all.atFrom)
            return from;
        r -= all.atFrom;
        if (r >= qint64(inside.size()))
            return to;
        std::nth_element(inside.begin(), inside.begin() + r, inside.end());
        return inside[size_t(r)];
    };
    const double lower = rank(low);
    const double upper = low == high ? lower : rank(high);
    return 0.5 * (lower + upper);
}

// Outside the flat's rule, as the rule reads: `open` against the median of
// its neighbourhood.
bool outside(double open, double median)
{
    return !std::isfinite(open) || Factor * open < median || open > Factor * median;
}

// The flat rule at a pixel whose whole neighbourhood lies inside the frame:
// the median of 25 values lies above Factor * open when at least 13 of them
// do, and below open / Factor when at least 13 lie there, so counting
// decides without ordering anything. Counting holds for 25 finite values
// only: -1 asks for the median itself.
template <class Open>
int outsideByCounting(const Open& open, qint64 p, int width)
{
    const double v = open(p);
    const double low = Factor * v;
    int above = 0;
    int below = 0;
    int finite = 0;
    for (int dy = -Reach; dy <= Reach; ++dy) {
        const qint64 row = p + qint64(dy) * width - Reach;
        for (int dx = 0; dx < 2 * Reach + 1; ++dx) {
            const double u = open(row + dx);
            above += low < u;
            below += Factor * u < v;
            finite += u == u;
        }
    }
    if (finite < 25)
        return -1;
    return above >= 13 || below >= 13 ? 1 : 0;
}

}  // namespace

namespace FrameDefects {

DefectMap find(const DetectorFrame& flat, const DetectorFrame* dark)
{
    DefectMap out;
    const int w = flat.width;
    const int h = flat.height;
    const qint64 n = qint64(w) * h;
    if (w <= 0 || h <= 0 || qint64(flat.samples.size()) != n)
        return out;
    if (dark && (dark->width != w || dark->height != h || qint64(dark->samples.size()) != n))
        dark = nullptr;
    out.width = w;
    out.height = h;
    out.bad.assign(size_t(n), 0);

    double darkLimit = std::numeric_limits<double>::infinity();
    if (dark) {
        const double* z = dark->samples.data();
        const double median = medianWithTies([z](qint64 i) { return z[i]; }, n);
        const double mad = medianWithTies([z, median](qint64 i) { return std::abs(z[i] - median); }, n);
        double sd = MadToSd * mad;
        if (dark->isCounts())
            sd = std::max(sd, 1.0);
        if (std::isfinite(median))
            darkLimit = median + RobustSDs * sd;
    }
    const double* f = flat.samples.data();
    const double* z = dark ? dark->samples.data() : nullptr;
    const auto openAt = [f, z](qint64 p) { return z ? f[p] - z[p] : f[p]; };
    const int bands = Parallel::threadsFor(h, LeastRowsEach);
    std::vector<std::vector<qint64>> found(static_cast<size_t>(bands));
    Parallel::inBands(bands, [&](int t) {
        const int from = int(qint64(h) * t / bands);
        const int to = int(qint64(h) * (t + 1) / bands);
        // The least and largest open value of each row's 5 pixels around
        // every column, for the rows a band's 5 x 5 neighbourhoods reach:
        // a pixel within a tenth and ten times of both is no defect by the
        // flat's rule, whatever the median, and most pixels are such.
        const int rows = 2 * Reach + 1;
        std::vector<double> least(size_t(rows) * size_t(w));
        std::vector<double> largest(size_t(rows) * size_t(w));
        constexpr double Inf = std::numeric_limits<double>::infinity();
        std::vector<double> lowest(static_cast<size_t>(w));
        std::vector<double> highest(static_cast<size_t>(w));
        std::vector<unsigned char> suspect(static_cast<size_t>(w));
        const auto fill = [&](int y) {
            double* lo = least.data() + size_t((y + rows) % rows) * size_t(w);
            double* hi = largest.data() + size_t((y + rows) % rows) * size_t(w);
            if (y < 0 || y >= h) {
                std::fill(lo, lo + w, Inf);
                std::fill(hi, hi + w, -Inf);
                return;
            }
            const qint64 row = qint64(y) * w;
            // A missing value leaves the median to be found: it widens its
            // neighbours' range to everything.
            // Lanes of a fixed width, so that the compiler makes vector
            // instructions of them, and the rest one by one.
            constexpr int Lanes = 8;
            const auto mapped = [&](int x) {
                const double v = openAt(row + x);
                lo[x] = v == v ? v : -Inf;
                hi[x] = v == v ? v : Inf;
            };
            int at = 0;
            for (; at + Lanes <= w; at += Lanes)
                for (int l = 0; l < Lanes; ++l)
                    mapped(at + l);
            for (; at < w; ++at)
                mapped(at);
            const auto span = [&](int x) {
                double a = lo[x];
                double b = hi[x];
                for (int i = std::max(0, x - Reach); i <= std::min(w - 1, x + Reach); ++i) {
                    a = std::min(a, lo[i]);
                    b = std::max(b, hi[i]);
                }
                lowest[size_t(x)] = a;
                highest[size_t(x)] = b;
            };
            int x = 0;
            for (; x < std::min(w, Reach); ++x)
                span(x);
            for (; x + Lanes + Reach <= w; x += Lanes)
                for (int l = 0; l < Lanes; ++l) {
                    const int c = x + l;
                    lowest[size_t(c)] = std::min(
                        std::min(std::min(lo[c - 2], lo[c - 1]), std::min(lo[c], lo[c + 1])), lo[c + 2]);
                    highest[size_t(c)] = std::max(
                        std::max(std::max(hi[c - 2], hi[c - 1]), std::max(hi[c], hi[c + 1])), hi[c + 2]);
                }
            for (; x < w; ++x)
                span(x);
            std::copy(lowest.begin(), lowest.end(), lo);
            std::copy(highest.begin(), highest.end(), hi);
        };
        for (int y = from - Reach; y < from + Reach; ++y)
            fill(y);
        std::vector<qint64>& mine = found[size_t(t)];
        double window[25];
        for (int y = from; y < to; ++y) {
            fill(y + Reach);
            std::copy(least.begin(), least.begin() + w, lowest.begin());
            std::copy(largest.begin(), largest.begin() + w, highest.begin());
            for (int r = 1; r < rows; ++r) {
                const double* lo = least.data() + size_t(r) * size_t(w);
                const double* hi = largest.data() + size_t(r) * size_t(w);
                double* a = lowest.data();
                double* b = highest.data();
                constexpr int Lanes = 8;
                int x = 0;
                for (; x + Lanes <= w; x += Lanes)
                    for (int l = 0; l < Lanes; ++l) {
                        a[x + l] = std::min(a[x + l], lo[x + l]);
                        b[x + l] = std::max(b[x + l], hi[x + l]);
                    }
                for (; x < w; ++x) {
                    a[x] = std::min(a[x], lo[x]);
                    b[x] = std::max(b[x], hi[x]);
                }
            }
            const qint64 row = qint64(y) * w;
            // Which pixels need a closer look, in lanes; most need none.
            {
                constexpr int Lanes = 8;
                const auto look = [&](int x) {
                    const qint64 p = row + x;
                    const double v = openAt(p);
                    const bool hot = z && z[p] > darkLimit;
                    const bool within = Factor * v >= highest[size_t(x)] && v <= Factor * lowest[size_t(x)];
                    suspect[size_t(x)] = hot || !within ? 1 : 0;
                };
                int x = 0;
                for (; x + Lanes <= w; x += Lanes)
                    for (int l = 0; l < Lanes; ++l)
                        look(x + l);
                for (; x < w; ++x)
                    look(x);
            }
            for (int x = 0; x < w; ++x) {
                if (!suspect[size_t(x)])
                    continue;
                const qint64 p = row + x;
                const double v = openAt(p);
                bool bad = z && z[p] > darkLimit;
                if (!bad) {
                    const bool inner = x >= Reach && x < w - Reach && y >= Reach && y < h - Reach;
                    const int counted = inner ? outsideByCounting(openAt, p, w) : -1;
                    bad = counted == 1;
                    if (counted < 0) {
                        int k = 0;
                        for (int yy = std::max(0, y - Reach); yy <= std::min(h - 1, y + Reach); ++yy)
                            for (int xx = std::max(0, x - Reach); xx <= std::min(w - 1, x + Reach); ++xx)
                                window[k++] = openAt(qint64(yy) * w + xx);
                        bad = outside(v, medianOf(window, k));
                    }
                }
                if (bad) {
                    out.bad[size_t(p)] = 1;
                    mine.push_back(p);
                }
            }
        }
    });
    for (const std::vector<qint64>& band : found)
        out.pixels.insert(out.pixels.end(), band.begin(), band.end());
    return out;
}

qint64 repair(DetectorFrame& frame, const DefectMap& defects)
{
    const int w = defects.width;
    const int h = defects.height;
    if (frame.width != w || frame.height != h || qint64(frame.samples.size()) != qint64(w) * h)
        return 0;
    // Every value is taken from the frame as it was read, so that the order
    // of the repairs does not matter where defects touch.
    std::vector<double> taken(defects.pixels.size());
    qint64 lost = 0;
    for (size_t k = 0; k < defects.pixels.size(); ++k) {
        const qint64 p = defects.pixels[k];
        const int x = int(p % w);
        const int y = int(p / w);
        double around[8];
        int m = 0;
        for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                const qint64 q = qint64(yy) * w + xx;
                if (q != p && !defects.bad[size_t(q)] && std::isfinite(frame.samples[size_t(q)]))
                    around[m++] = frame.samples[size_t(q)];
            }
        taken[k] = m ? medianOf(around, m) : NaN;
        lost += m ? 0 : 1;
    }
    for (size_t k = 0; k < defects.pixels.size(); ++k)
        frame.samples[size_t(defects.pixels[k])] = taken[k];
    return lost;
}

}  // namespace FrameDefects
