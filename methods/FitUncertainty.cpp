/*
 * Carries a fit's residual over to standard deviations of the shares and the valence through a
 * single QR decomposition. The free coefficients are gathered first, the design is cut down to
 * their columns and factored, and each gradient, laid out in that same order, then goes through
 * sdOf. A return before the end leaves defined false, though held may already have been counted.
 */
#include "FitUncertainty.h"

#include <Eigen/Core>
#include <Eigen/QR>

#include <cmath>
#include <vector>

namespace Methods {

FitUncertainty neqUncertainty(const QVector<double>& design, int n, int p, const QVector<double>& x,
                              const QVector<double>& w, const QVector<double>& valences, double rss,
                              bool heldAtZero)
{
    FitUncertainty u;
    const int m = valences.size();
    u.shareSD = QVector<double>(m, 0.0);
    if (m == 0 || x.size() != p || w.size() != m || design.size() < n * p)
        return u;
    // The free coefficients: all, or those a constraint did not hold at 0.
    std::vector<int> free;
    for (int a = 0; a < p; ++a) {
        // Only the first m coefficients are references, so a later one that comes out at exactly 0
        // stays free.
        if (heldAtZero && a < m && x[a] == 0.0)
            ++u.held;
        else
            free.push_back(a);
    }
    const int q = int(free.size());
    // n - q divides the residual below, so at least one degree of freedom must be left.
    if (n <= q)
        return u;
    double S = 0.0, V = 0.0;
    for (int k = 0; k < m; ++k)
        S += x[k] * w[k];
    if (!(std::isfinite(S) && S != 0.0))
        return u;
    for (int k = 0; k < m; ++k)
        V += x[k] * w[k] / S * valences[k];

    // A QR decomposition of the design, its columns scaled to unit length:
    // the conditioning of the design, not of its square.
    Eigen::MatrixXd X(n, q);
    for (int j = 0; j < n; ++j)
        for (int b = 0; b < q; ++b)
            X(j, b) = design[j * p + free[size_t(b)]];
    Eigen::VectorXd scale(q);
    for (int b = 0; b < q; ++b) {
        const double norm = X.col(b).norm();
        // A column of zeros keeps the scale 1 instead of dividing by zero; the rank test then
        // turns the design down.
        scale[b] = norm > 0 ? 1.0 / norm : 1.0;
        X.col(b) *= scale[b];
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(X);
    qr.setThreshold(1e-12);
    if (qr.rank() < q)
        return u;
    const double sigma2 = rss / (n - q);
    // sd of g'c for a gradient g over the free coefficients.
    const auto sdOf = [&](const Eigen::VectorXd& g) {
        // With the scaled design times the permutation equal to QR, g'(X'X)^-1 g is the squared
        // length of R^-T P'(scale g), so no inverse is formed. The gradient is scaled because the
        // factored columns were.
        const Eigen::VectorXd h = qr.colsPermutation().transpose() * scale.cwiseProduct(g);
        const Eigen::VectorXd z =
            qr.matrixR().topLeftCorner(q, q).template triangularView<Eigen::Upper>().transpose().solve(h);
        return std::sqrt(sigma2 * z.squaredNorm());
    };
    Eigen::VectorXd gv = Eigen::VectorXd::Zero(q);
    for (int b = 0; b < q; ++b) {
        const int i = free[size_t(b)];
        // Coefficients 1 and 3 with unit weights and valences 2 and 3 give S = 4, V = 2.75 and the
        // gradient -0.1875, 0.0625. Columns past the references keep 0.
        if (i < m)
            gv[b] = w[i] * (valences[i] - V) / S;
    }
    u.valenceSD = sdOf(gv);
    for (int k = 0; k < m; ++k) {
        if (heldAtZero && x[k] == 0.0)
            continue;
        const double share = x[k] * w[k] / S;
        Eigen::VectorXd g = Eigen::VectorXd::Zero(q);
        for (int b = 0; b < q; ++b) {
            const int i = free[size_t(b)];
            if (i < m)
                g[b] = ((i == k ? w[k] : 0.0) - share * w[i]) / S;
        }
        u.shareSD[k] = sdOf(g);
    }
    // A NaN rss ends here as undefined, with shareSD already filled.
    u.defined = std::isfinite(u.valenceSD);
    return u;
}

}  // namespace Methods
