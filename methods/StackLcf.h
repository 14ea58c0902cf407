#pragma once

#include <vector>

#include "StackKind.h"

// The linear combination of normalised references that fits a normalised
// pixel spectrum best over the fit window, the same for every pixel of a
// stack, so that everything but the pixel's own products is made once.
//
// With "sum to one" the fractions are fitted under sum f = 1 (the last
// reference takes the rest); with "fractions >= 0" the answer is the best of
// the fits on each subset of the references with the others held at zero
// that comes out feasible, which is the exact constrained optimum for at
// most four references, without the iterations of a general solver.
class StackLcf
{
public:
    StackLcf() = default;
    // refs: m columns of n values each (reference k at refs[k]). False when
    // the references are not independent over the window.
    bool prepare(const std::vector<std::vector<double>>& refs, bool sumToOne, bool nonNegative);

    int references() const { return m; }
    int frames() const { return n; }
    // Coefficients the fit is free in: the fractions, one fewer with the sum fixed.
    int freeCoefficients() const { return sumToOne ? m - 1 : m; }

    struct Fit
    {
        double fraction[kStackMaxReferences];
        double rss;  // residual sum of squares
        double yy;   // sum of the squared data
        bool ok;     // false: no subset gave a feasible fit
        // The fractions' covariance over sigma^2, and the coefficients the
        // fit was free in, of the subset that gave them.
        double unitCov[kStackMaxReferences][kStackMaxReferences];
        int coefficients;
    };
    // y: the pixel's n normalised values over the window.
    Fit fit(const double* y) const;

    // The SDs of a fit's fractions and of its valence sum f v / sum f, from
    // its residual: sigma^2 = rss / (n - p) times the covariance, carried to
    // the valence to first order. NaN where n is not above p.
    void errors(const Fit& f, const double* valences, double& valenceSD, double* fractionSD) const;

private:
    struct Subset
    {
        int free = 0;  // bit k: reference k takes part
        // f = A b + c, b = R^T y over every reference (held ones get 0 rows)
        double a[kStackMaxReferences][kStackMaxReferences] = {};
        double c[kStackMaxReferences] = {};
        // cov(f) / sigma^2 = A G A' (G the references' Gram matrix, the
        // covariance of b over sigma^2).
        double cov[kStackMaxReferences][kStackMaxReferences] = {};
        int coefficients = 0;
    };
    bool solveSubset(int free, Subset& out) const;

    int m = 0;
    int n = 0;
    bool sumToOne = true;
    bool nonNegative = false;
    std::vector<double> columns;  // m x n, reference-major
    double gram[kStackMaxReferences][kStackMaxReferences] = {};
    Subset full;
    std::vector<Subset> held;  // the subsets with some reference at zero
};
