/*
 * Groups points by k-means: centres are seeded one at a time, then points are relabelled and
 * centres moved in turn until a pass changes no label or the limit is reached. Work on points is
 * split into fixed pieces that threads claim, while the random draws and the merging of sums stay
 * on the calling thread in a fixed order. That split is what keeps results independent of the
 * thread count, so piece bounds must never depend on it.
 */
#include "StackClusters.h"

#include <atomic>
#include <cmath>
#include <random>

#include "Parallel.h"

namespace StackClusters {

namespace {

// Points per piece: the unit of work and of the ordered sums.
constexpr long long Piece = 1 << 15;

// fn(piece, from, to) for every piece, on up to `threads` threads.
template <class Fn>
void forPieces(long long count, int threads, Fn fn)
{
    // Rounds up: 70000 points give 3 pieces of up to 32768, the last covering 65536 to 69999.
    const long long pieces = (count + Piece - 1) / Piece;
    std::atomic<long long> next{0};
    // No more threads than pieces, and at least one, so a thread count of 0 runs as 1.
    const int use = int(std::max<long long>(1, std::min<long long>(threads, pieces)));
    Parallel::together(
        use,
        [&] {
            // The atomic increment hands each piece to exactly one thread, so fn may write to its
            // own range or piece slot without locking.
            for (long long p = next++; p < pieces; p = next++)
                fn(p, p * Piece, std::min(count, (p + 1) * Piece));
        },
        [] {});
}

double squared(const double* a, const double* b, int dims)
{
    double s = 0.0;
    for (int d = 0; d < dims; ++d) {
        const double t = a[d] - b[d];
        s += t * t;
    }
    return s;
}

// A uniform number in [0, 1) from the generator's bits, the same on every
// platform (the standard distributions are not).
double uniform(std::mt19937_64& g)
{
    // The shift keeps 53 bits, which a double holds exactly; scaling by 2^-53 then gives at most 1
    // - 2^-53, never 1.
    return double(g() >> 11) * 0x1.0p-53;
}

}  // namespace

Outcome kMeans(const std::vector<double>& points, int dims, int k, std::uint64_t seed, int threads,
               int mostIterations)
{
    Outcome out;
    // With dims of 0 or less n is 0, and the outcome returns empty with converged false.
    const long long n = dims > 0 ? (long long)(points.size()) / dims : 0;
    if (n == 0 || k < 1)
        return out;
    std::mt19937_64 g(seed);
    std::vector<double> c(size_t(k) * size_t(dims), 0.0);
    const auto point = [&](long long i) { return points.data() + size_t(i) * size_t(dims); };
    const auto centre = [&](int j) { return c.data() + size_t(j) * size_t(dims); };
    const auto take = [&](int j, long long i) {
        for (int d = 0; d < dims; ++d)
            centre(j)[d] = point(i)[d];
    };

    // k-means++: each further centre drawn with probability proportional to
    // the squared distance to the nearest centre so far.
    take(0, std::min(n - 1, (long long)(uniform(g) * double(n))));
    // Squared distance from each point to its nearest centre so far; each new centre only needs a
    // min against it.
    std::vector<double> d2(static_cast<size_t>(n));
    forPieces(n, threads, [&](long long, long long from, long long to) {
        for (long long i = from; i < to; ++i)
            d2[size_t(i)] = squared(point(i), centre(0), dims);
    });
    for (int j = 1; j < k; ++j) {
        double total = 0.0;
        for (long long i = 0; i < n; ++i)
            total += d2[size_t(i)];
        // Stands if rounding keeps the running sum from exceeding r.
        long long pick = n - 1;
        if (total > 0.0) {
            const double r = uniform(g) * total;
            double run = 0.0;
            for (long long i = 0; i < n; ++i) {
                run += d2[size_t(i)];
                // Strict, so a point at distance 0 is not drawn. With d2 = 0, 4, 0, 12 and r = 4
                // the sums run 0, 4, 4, 16 and index 3 is picked.
                if (run > r) {
                    pick = i;
                    break;
                }
            }
        } else {
            // Every point already coincides with a centre, so the weights are all zero and any
            // point will do.
            pick = std::min(n - 1, (long long)(uniform(g) * double(n)));
        }
        take(j, pick);
        forPieces(n, threads, [&](long long, long long from, long long to) {
            for (long long i = from; i < to; ++i)
                d2[size_t(i)] = std::min(d2[size_t(i)], squared(point(i), centre(j), dims));
        });
    }

    // No cluster is -1, so the first pass counts every point as moved.
    out.labels.assign(size_t(n), -1);
    const long long pieces = (n + Piece - 1) / Piece;
    // Each piece has its own k x dims block. With k = 3 and dims = 2, cluster 2 of piece 1 has its
    // count at 5 and its sums at 10 and 11.
    std::vector<double> sums(size_t(pieces) * size_t(k) * size_t(dims));
    std::vector<long long> counts(size_t(pieces) * size_t(k));
    // char rather than bool: vector<bool> packs flags into shared words, which threads could not
    // write independently.
    std::vector<char> changed(static_cast<size_t>(pieces));
    for (int it = 0; it < mostIterations; ++it) {
        forPieces(n, threads, [&](long long p, long long from, long long to) {
            double* s = sums.data() + size_t(p) * size_t(k) * size_t(dims);
            long long* cnt = counts.data() + size_t(p) * size_t(k);
            std::fill(s, s + size_t(k) * size_t(dims), 0.0);
            std::fill(cnt, cnt + k, 0LL);
            bool moved = false;
            for (long long i = from; i < to; ++i) {
                const double* x = point(i);
                int best = 0;
                double bestD = squared(x, centre(0), dims);
                for (int j = 1; j < k; ++j) {
                    const double dj = squared(x, centre(j), dims);
                    // A tie goes to the lower index, which keeps labels repeatable when centres
                    // coincide.
                    if (dj < bestD) {
                        bestD = dj;
                        best = j;
                    }
                }
                if (out.labels[size_t(i)] != best) {
                    out.labels[size_t(i)] = best;
                    moved = true;
                }
                ++cnt[best];
                for (int d = 0; d < dims; ++d)
                    s[size_t(best) * size_t(dims) + size_t(d)] += x[d];
            }
            changed[size_t(p)] = moved;
        });
        out.iterations = it + 1;
        bool moved = false;
        for (char m : changed)
            moved = moved || m;
        // Leaves before the centres move, so they are the ones the labels were chosen against. The
        // confirming pass is included in iterations.
        if (!moved) {
            out.converged = true;
            break;
        }
        // New centres from the pieces' sums in piece order; a cluster left
        // empty keeps its centre.
        for (int j = 0; j < k; ++j) {
            long long total = 0;
            std::vector<double> s(size_t(dims), 0.0);
            for (long long p = 0; p < pieces; ++p) {
                total += counts[size_t(p) * size_t(k) + size_t(j)];
                for (int d = 0; d < dims; ++d)
                    s[size_t(d)] += sums[(size_t(p) * size_t(k) + size_t(j)) * size_t(dims) + size_t(d)];
            }
            if (total > 0)
                for (int d = 0; d < dims; ++d)
                    centre(j)[d] = s[size_t(d)] / double(total);
        }
    }
    // Roots are taken only here, as comparing squares gives the same nearest centre. If the limit
    // ended the loop, these distances are to centres moved once after the last labelling.
    out.distance.assign(size_t(n), 0.0);
    forPieces(n, threads, [&](long long, long long from, long long to) {
        for (long long i = from; i < to; ++i)
            out.distance[size_t(i)] = std::sqrt(squared(point(i), centre(out.labels[size_t(i)]), dims));
    });
    out.sizes.assign(size_t(k), 0);
    for (int label : out.labels)
        ++out.sizes[size_t(label)];
    for (int j = 0; j < k; ++j)
        out.centres.emplace_back(centre(j), centre(j) + dims);
    return out;
}

}  // namespace StackClusters
