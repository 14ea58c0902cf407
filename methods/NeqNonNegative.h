#pragma once

#include "FitResidual.h"
#include "SmallLu.h"

#include <vector>

// The non-isosbestic fit with every reference coefficient held at zero or
// above. With at most four references there are at most sixteen ways of
// holding some of them at zero; the constrained optimum is the best of the
// unconstrained fits on those subsets that come out feasible, so trying them
// all gives the exact answer without the iterations of a general solver.
// The normal matrix is the same for every pixel, so each subset's inverse is
// made once.
class NeqNonNegative
{
public:
    // M: the normal matrix of nc coefficients, the first m of which are
    // the references' (the ones held non-negative); basis: the fit's basis
    // Phi, whose residuals decide between the subsets.
    NeqNonNegative(int nc, int m, const double M[SmallLu::kMax][SmallLu::kMax],
                   const FitResidual::SplitBasis& basis);
    NeqNonNegative() = default;

    // The coefficients x (natural order, nc of them) that minimise the
    // residual for the data Y (one per row of the basis), b = Phi^T Y;
    // returns the residual sum of squares. A subset whose matrix is singular
    // is not tried.
    double solve(const double* b, const double* Y, double* x) const;

private:
    struct Subset
    {
        int held = 0;                 // bit r: reference r held at zero
        std::vector<int> free;        // coefficients left to fit
        std::vector<double> inverse;  // free.size()^2, row-major
    };
    int nc = 0;
    int m = 0;
    FitResidual::SplitBasis basis;
    std::vector<Subset> subsets;
};
