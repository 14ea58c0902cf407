/*
 * Solves a least-squares fit whose leading coefficients may not go below zero, by comparing the
 * fits on subsets with some of them fixed at zero. The constructor does the costly part, inverting
 * the normal matrix for each subset; solve then needs only matrix-vector products and residual
 * sums for each data vector. One object can therefore serve many data vectors, provided they share
 * the basis and normal matrix it was built with.
 */
#include "NeqNonNegative.h"

#include <cmath>
#include <limits>

namespace {

// Gauss-Jordan with partial pivoting; false when the matrix is singular to
// the precision the coefficients can be told apart with.
bool invert(int n, std::vector<double> a, std::vector<double>& inv)
{
    inv.assign(size_t(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        inv[size_t(i * n + i)] = 1.0;
    // The pivot limit is relative to the largest entry, so multiplying the whole matrix by a
    // constant does not change what counts as singular. An all-zero matrix fails, as no pivot
    // exceeds 0.
    double scale = 0.0;
    for (double v : a)
        scale = std::fmax(scale, std::fabs(v));
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(pivot * n + c)]))
                pivot = r;
        const double p = a[size_t(pivot * n + c)];
        if (!(std::fabs(p) > scale * 1e-14))
            return false;
        for (int k = 0; k < n; ++k) {
            std::swap(a[size_t(c * n + k)], a[size_t(pivot * n + k)]);
            std::swap(inv[size_t(c * n + k)], inv[size_t(pivot * n + k)]);
        }
        for (int k = 0; k < n; ++k) {
            a[size_t(c * n + k)] /= p;
            inv[size_t(c * n + k)] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = a[size_t(r * n + c)];
            if (f == 0.0)
                continue;
            for (int k = 0; k < n; ++k) {
                a[size_t(r * n + k)] -= f * a[size_t(c * n + k)];
                inv[size_t(r * n + k)] -= f * inv[size_t(c * n + k)];
            }
        }
    }
    return true;
}

}  // namespace

NeqNonNegative::NeqNonNegative(int coefficients, int refs, const double M[SmallLu::kMax][SmallLu::kMax],
                               const FitResidual::SplitBasis& fitBasis)
    : nc(coefficients)
    , m(refs)
    , basis(fitBasis)
{
    // Counting up puts the unconstrained subset first, which the early exit in solve relies on.
    // For m = 2 the order is none, reference 0, reference 1, both.
    for (int held = 0; held < (1 << m); ++held) {
        Subset s;
        s.held = held;
        for (int k = 0; k < nc; ++k)
            if (k >= m || !(held & (1 << k)))
                s.free.push_back(k);
        const int n = int(s.free.size());
        std::vector<double> a(size_t(n * n));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                a[size_t(r * n + c)] = M[s.free[size_t(r)]][s.free[size_t(c)]];
        if (invert(n, a, s.inverse))
            subsets.push_back(std::move(s));
    }
}

double NeqNonNegative::solve(const double* b, const double* Y, double* x) const
{
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    double trial[SmallLu::kMax];
    for (const Subset& s : subsets) {
        const int n = int(s.free.size());
        for (int k = 0; k < nc; ++k)
            trial[k] = 0.0;
        bool feasible = true;
        for (int r = 0; r < n && feasible; ++r) {
            double v = 0.0;
            for (int c = 0; c < n; ++c)
                v += s.inverse[size_t(r * n + c)] * b[s.free[size_t(c)]];
            const int k = s.free[size_t(r)];
            trial[k] = v;
            // Background coefficients may take either sign. A NaN reference coefficient fails the
            // comparison and rules the subset out.
            feasible = k >= m || v >= 0.0;
        }
        if (!feasible)
            continue;
        // From the residuals themselves, exactly: sums of squares that Y.Y
        // less a correction would give would decide near ties by their
        // rounding.
        double rss = 0.0, signal = 0.0;
        FitResidual::sums(basis, m, Y, 1, trial, rss, signal, false);
        // x is written only for an improvement, and a tie keeps the earlier subset.
        if (!found || rss < best) {
            best = rss;
            found = true;
            for (int k = 0; k < nc; ++k)
                x[k] = trial[k];
        }
        // Reached only if subset 0 was invertible and feasible; otherwise the remaining subsets
        // are all tried.
        if (s.held == 0)
            break;  // the plain fit is feasible: nothing held can do better
    }
    // Happens when each subset was singular or infeasible; callers see NaN in both x and the
    // returned sum.
    if (!found) {
        for (int k = 0; k < nc; ++k)
            x[k] = std::numeric_limits<double>::quiet_NaN();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return best;
}
