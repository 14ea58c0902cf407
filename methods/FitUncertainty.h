#pragma once

#include <QVector>

namespace Methods {

// Standard deviations of a non-isosbestic fit's shares and valence from the
// fit's own residual: the coefficients' covariance sigma^2 (X'X)^-1 with
// sigma^2 = rss / (n - p), carried to-first order through
// share_k = c_k w_k / sum c_i w_i and valence = sum share_k v_k with the full
// covariance. Coefficients a constraint holds at zero ("Fractions >= 0")
// are left out of the fit's design, and their shares' SD is 0.
struct FitUncertainty
{
    bool defined = false;  // false: n <= p, or a design that cannot be inverted
    double valenceSD = 0.0;
    QVector<double> shareSD;  // one per fitted reference
    int held = 0;             // references a constraint held at zero
};

// design: n rows of p basis values (row-major), the first m of each the
// references'; x the p coefficients; w the m reference weights (edge jumps
// or any multiple of them); valences the m valences.
FitUncertainty neqUncertainty(const QVector<double>& design, int n, int p, const QVector<double>& x,
                              const QVector<double>& w, const QVector<double>& valences, double rss,
                              bool heldAtZero);

}  // namespace Methods
