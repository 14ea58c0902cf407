/*
 * Computes coefficient covariances for a small linear fit and carries them over to the standard
 * deviations of fractions and valence. weightedFit and heldCovariance both reduce the normal
 * matrix to its free coefficients, invert that part and spread the reference block back into an m
 * x m matrix with zeros for held references. That matrix is what shareErrors takes as C. Nothing
 * is shared between calls: results go to the caller's arrays, and work space is fixed by
 * SmallLu::kMax and kMaxRefs, which nc and m must not exceed.
 */
#include "NeqErrors.h"

#include <cmath>
#include <limits>

namespace NeqErrors {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The free coefficients of a subset: every background one, and the
// references not held.
int freeOf(int nc, int m, int held, int* kept)
{
    int q = 0;
    // Indices come out ascending, so free references precede the background. With nc = 4, m = 2
    // and held = 1, kept is 1, 2, 3 and q is 3.
    for (int k = 0; k < nc; ++k)
        if (k >= m || !(held & (1 << k)))
            kept[q++] = k;
    return q;
}

// The part of the nc x nc matrix a on the coefficients `kept` (q of them).
void restrict(int nc, const double* a, const int* kept, int q, double* out)
{
    for (int r = 0; r < q; ++r)
        for (int c = 0; c < q; ++c)
            out[r * q + c] = a[kept[r] * nc + kept[c]];
}

}  // namespace

// Gauss-Jordan on a scaled copy, so a itself stays unchanged. When a pivot fails, inv is left
// partly reduced and must not be read.
bool invertNormal(int n, const double* a, double* inv)
{
    constexpr int K = SmallLu::kMax;
    double s[K], b[K * K];
    for (int i = 0; i < n; ++i) {
        const double d = a[i * n + i];
        // The negated test also rejects a NaN diagonal, which d <= 0.0 would let through.
        if (!(d > 0.0) || !std::isfinite(d))
            return false;
        s[i] = 1.0 / std::sqrt(d);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Diagonals 4 and 1e6 give s = 0.5 and 0.001, so an off-diagonal 1000 becomes 0.5 and
            // both diagonals become 1.
            b[i * n + j] = a[i * n + j] * s[i] * s[j];
            inv[i * n + j] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(b[r * n + c]) > std::fabs(b[pivot * n + c]))
                pivot = r;
        // Held in a copy, because the division below overwrites the pivot entry itself when k
        // reaches c; f further down is copied for the same reason.
        const double p = b[pivot * n + c];
        // Unit diagonal: a pivot this small means columns that are one
        // another's multiples to the digits of a double.
        if (!(std::fabs(p) > 1e-13))
            return false;
        for (int k = 0; k < n; ++k) {
            std::swap(b[c * n + k], b[pivot * n + k]);
            std::swap(inv[c * n + k], inv[pivot * n + k]);
        }
        for (int k = 0; k < n; ++k) {
            b[c * n + k] /= p;
            inv[c * n + k] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = b[r * n + c];
            if (f == 0.0)
                continue;
            for (int k = 0; k < n; ++k) {
                b[r * n + k] -= f * b[c * n + k];
                inv[r * n + k] -= f * inv[c * n + k];
            }
        }
    }
    // The inverse of the scaled matrix is the wanted one divided by s on both sides, so the same
    // factors are applied once more.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            inv[i * n + j] *= s[i] * s[j];
    return true;
}

// The fractions depend on every coefficient through S, so the off-diagonal terms of C matter. NaN
// in C, as weightedFit leaves after a failure, passes through to the results.
void shareErrors(int m, const double* c, const double* w, const double* v, const double* C, double& valenceSD,
                 double* shareSD)
{
    double S = 0.0;
    for (int i = 0; i < m; ++i)
        S += w[i] * c[i];
    double V = 0.0;
    for (int i = 0; i < m; ++i)
        V += w[i] * c[i] / S * v[i];
    // var = g' C g for the gradient g of each quantity over the coefficients.
    const auto variance = [m, C](const double* g) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) {
            double row = 0.0;
            for (int j = 0; j < m; ++j)
                row += C[i * m + j] * g[j];
            sum += g[i] * row;
        }
        return sum;
    };
    double g[kMaxRefs];
    // Derivative of the mean valence by c_i. With w = 0.5, 0.5, c = 1, 1 and v = 2, 3, S is 1, V
    // is 2.5 and g is -0.25, 0.25; variances of 0.04 without covariance then give an SD of about
    // 0.071.
    for (int i = 0; i < m; ++i)
        g[i] = w[i] * (v[i] - V) / S;
    valenceSD = std::sqrt(variance(g));
    for (int k = 0; k < m; ++k) {
        const double share = w[k] * c[k] / S;
        // Quotient rule: c_i changes the numerator only when i is k, but changes S for each i.
        for (int i = 0; i < m; ++i)
            g[i] = ((i == k ? w[k] : 0.0) - share * w[i]) / S;
        shareSD[k] = std::sqrt(variance(g));
    }
}

// Tries the unconstrained fit first and searches subsets only if that is singular or has a
// negative reference coefficient. cov is not rescaled by the residual, so u must be inverse
// variances for it to be a true covariance.
int weightedFit(int rows, int nc, int m, const double* phi, const double* y, const double* u,
                bool nonNegative, double* x, double* cov)
{
    constexpr int K = SmallLu::kMax;
    double M[K * K] = {}, b[K] = {};
    for (int j = 0; j < rows; ++j) {
        const double* p = phi + j * nc;
        const double uj = u[j];
        for (int r = 0; r < nc; ++r) {
            const double up = uj * p[r];
            b[r] += up * y[j];
            for (int c = r; c < nc; ++c)
                M[r * nc + c] += up * p[c];
        }
    }
    // Only the upper triangle was summed; restrict and invertNormal need the full matrix.
    for (int r = 0; r < nc; ++r)
        for (int c = 0; c < r; ++c)
            M[r * nc + c] = M[c * nc + r];

    const auto fail = [&] {
        for (int k = 0; k < nc; ++k)
            x[k] = kNaN;
        for (int k = 0; k < m * m; ++k)
            cov[k] = kNaN;
        return -1;
    };
    // One subset: its solution into trial, its inverse into inverse; false
    // when singular or, for a constrained search, infeasible.
    const auto solveOn = [&](int held, double* trial, double* inverse, int* kept, int& q, bool feasibleOnly) {
        q = freeOf(nc, m, held, kept);
        double a[K * K] = {};  // q x q of it is filled and read; cleared so that the optimiser sees it set
        restrict(nc, M, kept, q, a);
        if (!invertNormal(q, a, inverse))
            return false;
        for (int k = 0; k < nc; ++k)
            trial[k] = 0.0;
        for (int r = 0; r < q; ++r) {
            double s = 0.0;
            for (int c = 0; c < q; ++c)
                s += inverse[r * q + c] * b[kept[c]];
            trial[kept[r]] = s;
            // Checked as each value appears, so a rejected subset leaves trial incomplete; callers
            // must not use it after false. NaN is rejected too.
            if (feasibleOnly && kept[r] < m && !(s >= 0.0))
                return false;
        }
        return true;
    };
    const auto store = [&](const double* trial, const double* inverse, const int* kept, int q) {
        for (int k = 0; k < nc; ++k)
            x[k] = trial[k];
        for (int k = 0; k < m * m; ++k)
            cov[k] = 0.0;
        // inverse is packed by free position, so kept maps it back: with m = 2 and reference 0
        // held, inverse[0] lands in cov[3]. Inverting with the background included keeps its
        // uncertainty in the references' variances.
        for (int r = 0; r < q; ++r)
            for (int c = 0; c < q; ++c)
                if (kept[r] < m && kept[c] < m)
                    cov[kept[r] * m + kept[c]] = inverse[r * q + c];
    };

    double trial[K] = {}, inverse[K * K] = {};
    int kept[K] = {}, q = 0;
    const bool plain = solveOn(0, trial, inverse, kept, q, false);
    bool negative = false;
    for (int k = 0; k < m && plain; ++k)
        negative = negative || trial[k] < 0.0;
    if (plain && !(nonNegative && negative)) {
        store(trial, inverse, kept, q);
        return 0;
    }
    if (!nonNegative)
        return fail();
    // The best feasible subset by the weighted residual.
    double best = std::numeric_limits<double>::infinity();
    int chosen = -1;
    double bestTrial[K], bestInverse[K * K];
    int bestFree[K] = {}, bestQ = 0;
    // Subset 0 has already been tried above. A singular plain fit still gets here, since holding
    // one of two dependent references can make the rest solvable. For m = 2 the masks are 1, 2 and
    // 3, the last leaving background alone.
    for (int held = 1; held < (1 << m); ++held) {
        if (!solveOn(held, trial, inverse, kept, q, true))
            continue;
        double rss = 0.0;
        for (int j = 0; j < rows; ++j) {
            double r = y[j];
            for (int k = 0; k < nc; ++k)
                r -= phi[j * nc + k] * trial[k];
            rss += u[j] * r * r;
        }
        // The first feasible subset is always taken; on a tie the earlier mask stays.
        if (chosen < 0 || rss < best) {
            best = rss;
            chosen = held;
            bestQ = q;
            for (int k = 0; k < nc; ++k) {
                bestTrial[k] = trial[k];
                bestFree[k] = kept[k];
            }
            for (int k = 0; k < q * q; ++k)
                bestInverse[k] = inverse[k];
        }
    }
    if (chosen < 0)
        return fail();
    store(bestTrial, bestInverse, bestFree, bestQ);
    return chosen;
}

// M must be the full, unweighted matrix, both triangles filled. On false cov is left untouched,
// unlike weightedFit's NaN, though q is already set.
bool heldCovariance(int nc, int m, const double* M, int held, double sigma2, double* cov, int& q)
{
    constexpr int K = SmallLu::kMax;
    int kept[K] = {};
    q = freeOf(nc, m, held, kept);
    double a[K * K], inverse[K * K];
    restrict(nc, M, kept, q, a);
    if (!invertNormal(q, a, inverse))
        return false;
    for (int k = 0; k < m * m; ++k)
        cov[k] = 0.0;
    for (int r = 0; r < q; ++r)
        for (int c = 0; c < q; ++c)
            if (kept[r] < m && kept[c] < m)
                cov[kept[r] * m + kept[c]] = sigma2 * inverse[r * q + c];
    return true;
}

}  // namespace NeqErrors
