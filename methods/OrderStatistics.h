#pragma once

#include "Parallel.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Quantiles of millions of values without sorting or copying them: the
// values come from at(i), i = 0 .. count - 1, so that a threshold reads a
// map's plane in place. Shared by quantileOf and the threshold mask; the
// callers see only RegionStats.h and Mask.h.
namespace Methods::Select {

// The bands every pass splits the values into, the same for every pass.
inline int bandsFor(qint64 count)
{
    return qMax(1, Parallel::threadsFor(count, qint64(1) << 18));
}

// The k-th and (k + 1)-th smallest (from 0, the second never past the last)
// of the n finite values in lo .. hi. A histogram finds the bins that hold
// both ranks; while those bins still hold many values (far outliers crowd
// the others into a few bins), a finer histogram over those bins alone
// follows. Last only the values of the final bins are ordered. Any binning
// that never orders two values the other way round keeps the ranks right,
// so rounding at the bins' edges costs nothing but a few more candidates.
template <class At>
void orderStatistics(const At& at, qint64 count, qint64 k, qint64 n, double lo, double hi, double& first,
                     double& second)
{
    first = second = lo;
    if (!(hi > lo))
        return;
    // Few enough bins that every thread's counts stay in its first-level
    // cache.
    constexpr int kBins = 1 << 12;
    constexpr qint64 kFewEnough = qint64(1) << 15;
    constexpr int kLevels = 4;
    struct Level
    {
        double lo = 0.0;
        double scale = 0.0;
        int binFirst = 0;
        int binLast = kBins - 1;
        int binOf(double v) const
        {
            const double x = (v - lo) * scale;
            return x <= 0.0 ? 0 : x >= kBins - 1 ? kBins - 1 : int(x);
        }
    };
    std::vector<Level> levels;
    const auto within = [&](double v, size_t depth) {
        if (!std::isfinite(v))
            return false;
        for (size_t d = 0; d < depth; ++d) {
            const int bin = levels[d].binOf(v);
            if (bin < levels[d].binFirst || bin > levels[d].binLast)
                return false;
        }
        return true;
    };
    const int T = bandsFor(count);
    const qint64 last = std::min(k + 1, n - 1);
    qint64 below = 0;   // values ranked before the bins kept so far
    qint64 inside = n;  // values in those bins
    Level level;
    level.lo = lo;
    level.scale = kBins / (hi - lo);
    while (true) {
        const size_t depth = levels.size();
        std::vector<std::vector<std::uint32_t>> counts(static_cast<size_t>(T));
        Parallel::inBands(T, [&](int b) {
            std::vector<std::uint32_t> c(size_t(kBins), 0);
            for (qint64 i = count * b / T; i < count * (b + 1) / T; ++i) {
                const double v = at(i);
                if (within(v, depth))
                    ++c[size_t(level.binOf(v))];
            }
            counts[size_t(b)] = std::move(c);
        });
        qint64 passed = below, belowFirst = below;
        int binFirst = -1, binLast = kBins - 1;
        for (int bin = 0; bin < kBins; ++bin) {
            qint64 inBin = 0;
            for (const std::vector<std::uint32_t>& c : counts)
                inBin += c[size_t(bin)];
            if (binFirst < 0 && passed + inBin > k) {
                binFirst = bin;
                belowFirst = passed;
            }
            if (passed + inBin > last) {
                binLast = bin;
                break;
            }
            passed += inBin;
        }
        if (binFirst < 0) {
            binFirst = binLast;
            belowFirst = passed;
        }
        qint64 kept = 0;
        for (int bin = binFirst; bin <= binLast; ++bin)
            for (const std::vector<std::uint32_t>& c : counts)
                kept += c[size_t(bin)];
        level.binFirst = binFirst;
        level.binLast = binLast;
        levels.push_back(level);
        below = belowFirst;
        // No progress means equal values, which no finer bin separates.
        const bool done = kept <= kFewEnough || kept >= inside || int(levels.size()) == kLevels;
        inside = kept;
        if (done)
            break;
        const double from = level.lo + binFirst / level.scale;
        const double to = level.lo + (binLast + 1) / level.scale;
        if (!(to > from))
            break;
        level.lo = from;
        level.scale = kBins / (to - from);
    }
    const size_t depth = levels.size();
    std::vector<std::vector<double>> found(static_cast<size_t>(T));
    Parallel::inBands(T, [&](int b) {
        std::vector<double> f;
        for (qint64 i = count * b / T; i < count * (b + 1) / T; ++i) {
            const double v = at(i);
            if (within(v, depth))
                f.push_back(v);
        }
        found[size_t(b)] = std::move(f);
    });
    std::vector<double> candidates;
    candidates.reserve(size_t(inside));
    for (const std::vector<double>& f : found)
        candidates.insert(candidates.end(), f.begin(), f.end());
    if (candidates.empty())
        return;
    const auto rankOf = [&](qint64 rank) {
        const qint64 index = std::min<qint64>(rank - below, qint64(candidates.size()) - 1);
        std::nth_element(candidates.begin(), candidates.begin() + index, candidates.end());
        return candidates[size_t(index)];
    };
    first = rankOf(k);
    second = rankOf(last);
}

// An interval that almost surely holds the p-th quantile of the values
// at(i) and little else, from a sample of them; not valid for few values.
struct Bracket
{
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    bool valid = false;
};

template <class At>
Bracket bracketOf(const At& at, qint64 count, double p)
{
    p = std::min(1.0, std::max(0.0, p));
    // A few thousand values at places drawn by a fixed generator: evenly
    // spaced ones would follow the image's rows and columns, and its
    // gradients with them. Each costs a cache miss.
    constexpr qint64 kSamples = 8192;
    Bracket b;
    if (count < 64 * kSamples)
        return b;
    std::vector<double> sample;
    sample.reserve(size_t(kSamples));
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (qint64 j = 0; j < kSamples; ++j) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double v = at(qint64((state >> 32) * std::uint64_t(count) >> 32));
        if (std::isfinite(v))
            sample.push_back(v);
    }
    const qint64 m = qint64(sample.size());
    if (m < kSamples / 2)
        return b;
    // Four standard deviations of the sample's rank of the quantile, and a
    // few ranks more for ties.
    const double spread = 4.0 * std::sqrt(m * std::max(p * (1 - p), 1.0 / m)) + 8.0;
    const double rank = p * (m - 1);
    const qint64 r0 = qint64(std::floor(rank - spread));
    const qint64 r1 = qint64(std::ceil(rank + spread));
    // Everything after the r0-th is no smaller: the r1-th is among them.
    auto rest = sample.begin();
    if (r0 >= 0) {
        std::nth_element(sample.begin(), sample.begin() + r0, sample.end());
        b.from = sample[size_t(r0)];
        rest = sample.begin() + r0 + 1;
    }
    if (r1 < m) {
        std::nth_element(rest, sample.begin() + r1, sample.end());
        b.to = sample[size_t(r1)];
    }
    b.valid = true;
    return b;
}

struct Quantile
{
    double value = std::numeric_limits<double>::quiet_NaN();
    bool inBracket = false;  // both order statistics lay in the bracket
};

// The p-th quantile (p in 0 .. 1) of the finite values among at(i), by
// linear interpolation between the order statistics at (n - 1) p; NaN for
// none. One pass counts the values below a valid bracket and collects those
// inside; when the bracket misses (ties, an unlucky sample) the histograms
// above find the order statistics. Either way they are the exact ones.
// The pass calls each(band, first, end) for every few thousand values
// first .. end - 1 it has read, band by band in parallel, for work that
// wants the same pass.
template <class At, class Each>
Quantile quantileIn(const At& at, qint64 count, double p, const Bracket& bracket, const Each& each)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    p = std::min(1.0, std::max(0.0, p));
    struct Band
    {
        double lo = kInf;
        double hi = -kInf;
        qint64 n = 0;
        qint64 below = 0;  // finite values below bracket.from
        bool overflow = false;
        std::vector<double> inside;  // the values in the bracket
    };
    const int T = bandsFor(count);
    const qint64 most = std::max<qint64>(qint64(1) << 16, count / 16) / T;
    std::vector<Band> bands(static_cast<size_t>(T));
    const double from = bracket.from, to = bracket.to;
    const bool collect = bracket.valid;
    // Chunks small enough that each() finds them still in the cache.
    constexpr qint64 kChunk = 2048;
    Parallel::inBands(T, [&](int b) {
        Band r;
        double lo = kInf, hi = -kInf;
        qint64 n = 0, below = 0;
        const qint64 end = count * (b + 1) / T;
        for (qint64 start = count * b / T; start < end; start += kChunk) {
            const qint64 stop = std::min(end, start + kChunk);
            for (qint64 i = start; i < stop; ++i) {
                const double v = at(i);
                if (!std::isfinite(v))
                    continue;
                ++n;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                if (!collect || r.overflow)
                    continue;
                if (v < from) {
                    ++below;
                } else if (v <= to) {
                    if (qint64(r.inside.size()) >= most)
                        r.overflow = true;
                    else
                        r.inside.push_back(v);
                }
            }
            each(b, start, stop);
        }
        r.lo = lo;
        r.hi = hi;
        r.n = n;
        r.below = below;
        bands[size_t(b)] = std::move(r);
    });
    Band all;
    qint64 insideCount = 0;
    for (const Band& r : bands) {
        all.n += r.n;
        all.lo = std::min(all.lo, r.lo);
        all.hi = std::max(all.hi, r.hi);
        all.below += r.below;
        all.overflow = all.overflow || r.overflow;
        insideCount += qint64(r.inside.size());
    }
    Quantile q;
    if (all.n == 0)
        return q;
    const double h = (all.n - 1) * p;
    const qint64 k = qint64(std::floor(h));
    const qint64 last = std::min(k + 1, all.n - 1);
    double low = 0.0, high = 0.0;
    q.inBracket = collect && !all.overflow && all.below <= k && last < all.below + insideCount;
    if (q.inBracket) {
        std::vector<double> candidates;
        candidates.reserve(size_t(insideCount));
        for (const Band& r : bands)
            candidates.insert(candidates.end(), r.inside.begin(), r.inside.end());
        const auto rankOf = [&](qint64 rank) {
            const size_t index = size_t(rank - all.below);
            std::nth_element(candidates.begin(), candidates.begin() + qint64(index), candidates.end());
            return candidates[index];
        };
        low = rankOf(k);
        high = rankOf(last);
    } else {
        orderStatistics(at, count, k, all.n, all.lo, all.hi, low, high);
    }
    q.value = k + 1 >= all.n || h == double(k) ? low : low + (h - k) * (high - low);
    return q;
}

template <class At>
double quantile(const At& at, qint64 count, double p)
{
    return quantileIn(at, count, p, bracketOf(at, count, p), [](int, qint64, qint64) {}).value;
}

}  // namespace Methods::Select
