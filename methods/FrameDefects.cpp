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
int outsideByCounting(const double* open, qint64 p, int width)
{
    const double v = open[p];
    const double low = Factor * v;
    int above = 0;
    int below = 0;
    int finite = 0;
    for (int dy = -Reach; dy <= Reach; ++dy) {
        const double* row = open + p + qint64(dy) * width - Reach;
        for (int dx = 0; dx < 2 * Reach + 1; ++dx) {
            const double u = row[dx];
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

    std::vector<double> open(static_cast<size_t>(n));
    double darkLimit = std::numeric_limits<double>::infinity();
    if (dark) {
        const auto at = [dark](qint64 i) { return dark->samples[size_t(i)]; };
        const double median = Methods::Select::quantile(at, n, 0.5);
        std::vector<double> deviation(static_cast<size_t>(n));
        const int bands = Parallel::threadsFor(h, LeastRowsEach);
        Parallel::inBands(bands, [&](int t) {
            for (qint64 p = n * t / bands; p < n * (t + 1) / bands; ++p)
                deviation[size_t(p)] = std::abs(dark->samples[size_t(p)] - median);
        });
        const auto dev = [&deviation](qint64 i) { return deviation[size_t(i)]; };
        double sd = MadToSd * Methods::Select::quantile(dev, n, 0.5);
        if (dark->isCounts())
            sd = std::max(sd, 1.0);
        if (std::isfinite(median))
            darkLimit = median + RobustSDs * sd;
    }
    const int bands = Parallel::threadsFor(h, LeastRowsEach);
    Parallel::inBands(bands, [&](int t) {
        for (qint64 p = n * t / bands; p < n * (t + 1) / bands; ++p)
            open[size_t(p)] = flat.samples[size_t(p)] - (dark ? dark->samples[size_t(p)] : 0.0);
    });
    Parallel::inBands(bands, [&](int t) {
        const int from = int(qint64(h) * t / bands);
        const int to = int(qint64(h) * (t + 1) / bands);
        double window[25];
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x) {
                const qint64 p = qint64(y) * w + x;
                bool bad = dark && dark->samples[size_t(p)] > darkLimit;
                if (!bad) {
                    const bool inner = x >= Reach && x < w - Reach && y >= Reach && y < h - Reach;
                    const int counted = inner ? outsideByCounting(open.data(), p, w) : -1;
                    bad = counted == 1;
                    const bool decided = counted >= 0;
                    if (!decided) {
                        int k = 0;
                        for (int yy = std::max(0, y - Reach); yy <= std::min(h - 1, y + Reach); ++yy)
                            for (int xx = std::max(0, x - Reach); xx <= std::min(w - 1, x + Reach); ++xx)
                                window[k++] = open[size_t(qint64(yy) * w + xx)];
                        bad = outside(open[size_t(p)], medianOf(window, k));
                    }
                }
                out.bad[size_t(p)] = bad ? 1 : 0;
            }
    });
    for (qint64 p = 0; p < n; ++p)
        if (out.bad[size_t(p)])
            out.pixels.push_back(p);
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
