/*
 * Fits a pixel spectrum as a linear combination of a few references in closed form. prepare, which
 * has to succeed first, stores the references and their Gram matrix and has solveSubset turn
 * subsets of the references into affine maps from a pixel's products b to its fractions. fit
 * applies the map of the full set and, when fractions must not be negative and that one fails,
 * tries the smaller subsets. errors turns a finished fit's residual into standard deviations. fit
 * and errors change nothing in the object.
 */
#include "StackLcf.h"

#include <cmath>
#include <limits>

namespace {

// Gauss-Jordan with partial pivoting of an n x n matrix; false when it is
// singular to the precision its entries can be told apart with.
bool invert(int n, double a[kStackMaxReferences][kStackMaxReferences],
            double inv[kStackMaxReferences][kStackMaxReferences])
{
    // The largest entry sets the scale of the singularity test, so the units of the references do
    // not matter to it.
    double scale = 0.0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            inv[r][c] = r == c ? 1.0 : 0.0;
            scale = std::fmax(scale, std::fabs(a[r][c]));
        }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        const double p = a[pivot][c];
        // Written so that a NaN pivot and an all-zero matrix (0 > 0) are refused too.
        if (!(std::fabs(p) > scale * 1e-12))
            return false;
        for (int k = 0; k < n; ++k) {
            std::swap(a[c][k], a[pivot][k]);
            std::swap(inv[c][k], inv[pivot][k]);
        }
        for (int k = 0; k < n; ++k) {
            a[c][k] /= p;
            inv[c][k] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c || a[r][c] == 0.0)
                continue;
            // Copied first, because the loop below changes a[r][c] itself.
            const double f = a[r][c];
            for (int k = 0; k < n; ++k) {
                a[r][k] -= f * a[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    return true;
}

}  // namespace

// refs may hold at most kStackMaxReferences columns, the size of the fixed arrays, each with at
// least as many values as the first, whose length becomes n. An empty list is accepted.
bool StackLcf::prepare(const std::vector<std::vector<double>>& refs, bool sum, bool nonNeg)
{
    m = int(refs.size());
    n = m > 0 ? int(refs[0].size()) : 0;
    sumToOne = sum;
    nonNegative = nonNeg;
    columns.assign(size_t(m) * size_t(n), 0.0);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i)
            columns[size_t(k) * size_t(n) + size_t(i)] = refs[size_t(k)][size_t(i)];
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) {
            double s = 0.0;
            for (int i = 0; i < n; ++i)
                s += columns[size_t(r) * size_t(n) + size_t(i)] * columns[size_t(c) * size_t(n) + size_t(i)];
            gram[r][c] = s;
        }
    held.clear();
    if (m == 0)
        return true;
    if (!solveSubset((1 << m) - 1, full))
        return false;
    // With three references the loops hold the pairs 011, 101 and 110, then the singles, then,
    // without the fixed sum, 000. The bound leaves out 111, which fit tries first from full. Under
    // a sum of 1 the empty subset could not meet the condition.
    if (nonNegative) {
        // Larger subsets first: among feasible fits of equal residual the
        // one with more references is kept. Without the sum fixed, every
        // fraction at zero is a fit too (of a pixel unlike every reference).
        for (int size = m - 1; size >= (sumToOne ? 1 : 0); --size)
            for (int free = 0; free < (1 << m) - 1; ++free) {
                int bits = 0;
                for (int k = 0; k < m; ++k)
                    bits += (free >> k) & 1;
                Subset s;
                if (bits == size && solveSubset(free, s))
                    held.push_back(s);
            }
    }
    return true;
}

// Solves the compact k x k system of the free references and scatters the result back to their
// places among all m, so that fit can use one formula for each subset. For free = 5, index is {0,
// 2}. The empty subset has k = 0 and gives an all-zero map.
bool StackLcf::solveSubset(int free, Subset& out) const
{
    int index[kStackMaxReferences];
    int k = 0;
    for (int r = 0; r < m; ++r)
        if (free & (1 << r))
            index[k++] = r;
    double g[kStackMaxReferences][kStackMaxReferences];
    double h[kStackMaxReferences][kStackMaxReferences];
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            g[r][c] = gram[index[r]][index[c]];
    if (!invert(k, g, h))
        return false;
    out = Subset();
    out.free = free;
    // Without the sum fixed: f = H b. With it (Lagrange): f = H b - u (1'H b - 1) / q,
    // u = H 1, q = 1'H 1; both affine in b.
    double u[kStackMaxReferences] = {};
    double q = 0.0;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c)
            u[r] += h[r][c];
        q += u[r];
    }
    if (sumToOne && !(std::fabs(q) > 0.0))
        return false;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) {
            double v = h[r][c];
            if (sumToOne) {
                // (u 1'H)[r][c] = u[r] * (column sum of H)[c] = u[r] * u[c] (H symmetric)
                v -= u[r] * u[c] / q;
            }
            out.a[index[r]][index[c]] = v;
        }
        // With one free reference H, u and q are the same number, so A is 0 up to rounding and c
        // is 1: the fraction is 1 whatever the pixel.
        out.c[index[r]] = sumToOne ? u[r] / q : 0.0;
    }
    out.coefficients = sumToOne ? k - 1 : k;
    // The constant c adds nothing to the covariance, so A alone carries it over from b.
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) {
            double v = 0.0;
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    v += out.a[r][i] * gram[i][j] * out.a[c][j];
            out.cov[r][c] = v;
        }
    return true;
}

StackLcf::Fit StackLcf::fit(const double* y) const
{
    Fit out{};
    double b[kStackMaxReferences] = {};
    double yy = 0.0;
    for (int i = 0; i < n; ++i)
        yy += y[i] * y[i];
    for (int k = 0; k < m; ++k) {
        const double* col = columns.data() + size_t(k) * size_t(n);
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += col[i] * y[i];
        b[k] = s;
    }
    out.yy = yy;
    // Held references are set to exactly 0, so only free ones can make a trial infeasible; a NaN
    // fraction among these fails the comparison too.
    const auto solve = [&](const Subset& s, double* f) {
        bool feasible = true;
        for (int r = 0; r < m; ++r) {
            double v = s.c[r];
            for (int c = 0; c < m; ++c)
                v += s.a[r][c] * b[c];
            f[r] = (s.free & (1 << r)) ? v : 0.0;
            feasible = feasible && f[r] >= 0.0;
        }
        return feasible;
    };
    // y'y - 2 f'b + f'G f: the residual of a trial without forming it.
    const auto rssOf = [&](const double* f) {
        double fb = 0.0, fgf = 0.0;
        for (int r = 0; r < m; ++r) {
            fb += f[r] * b[r];
            for (int c = 0; c < m; ++c)
                fgf += f[r] * gram[r][c] * f[c];
        }
        return yy - 2.0 * fb + fgf;
    };
    double f[kStackMaxReferences] = {};
    const bool feasible = solve(full, f);
    // Without the sign condition the full solution stands, negative fractions included.
    bool found = feasible || !nonNegative;
    const Subset* chosen = &full;
    if (found) {
        for (int r = 0; r < m; ++r)
            out.fraction[r] = f[r];
    } else {
        double best = std::numeric_limits<double>::infinity();
        for (const Subset& s : held) {
            double t[kStackMaxReferences];
            if (!solve(s, t))
                continue;
            const double rss = rssOf(t);
            // Strictly less, so on a tie the earlier subset stays, which is never the smaller one.
            if (!found || rss < best) {
                best = rss;
                found = true;
                chosen = &s;
                for (int r = 0; r < m; ++r)
                    out.fraction[r] = t[r];
            }
        }
    }
    out.ok = found;
    if (!found) {
        for (int r = 0; r < m; ++r)
            out.fraction[r] = std::numeric_limits<double>::quiet_NaN();
        out.rss = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    // The residual itself, not the expansion above, whose rounding is
    // relative to y'y and would swamp a good fit's residual.
    double rss = 0.0;
    for (int i = 0; i < n; ++i) {
        double r = y[i];
        for (int k = 0; k < m; ++k)
            r -= out.fraction[k] * columns[size_t(k) * size_t(n) + size_t(i)];
        rss += r * r;
    }
    out.rss = rss;
    out.coefficients = chosen->coefficients;
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
            out.unitCov[r][c] = chosen->cov[r][c];
    return out;
}

// valences and fractionSD hold one entry per reference. A failed fit makes sigma2 NaN, which
// carries into each result.
void StackLcf::errors(const Fit& f, const double* valences, double& valenceSD, double* fractionSD) const
{
    const double sigma2 = f.ok && n > f.coefficients ? f.rss / double(n - f.coefficients)
                                                     : std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0, weighted = 0.0;
    for (int r = 0; r < m; ++r) {
        sum += f.fraction[r];
        weighted += f.fraction[r] * valences[r];
        // A reference held at zero has a zero covariance row, so with a finite sigma2 its SD is 0.
        fractionSD[r] = std::sqrt(sigma2 * f.unitCov[r][r]);
    }
    // Fractions all at zero give 0 / 0, so the valence's SD is then NaN.
    const double V = weighted / sum;
    double g[kStackMaxReferences], var = 0.0;
    // The derivative of V by each fraction: for fractions 0.25 and 0.75 with valences 2 and 3, V =
    // 2.75 and g = -0.75 and 0.25.
    for (int r = 0; r < m; ++r)
        g[r] = (valences[r] - V) / sum;
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
            var += g[r] * f.unitCov[r][c] * g[c];
    valenceSD = std::sqrt(sigma2 * var);
}
