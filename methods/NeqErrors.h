#pragma once

#include "SmallLu.h"

// The per-pixel pieces of the standard deviations of a non-isosbestic map:
// covariances of the fitted coefficients, and their first-order propagation
// to the fractions and the valence. Plain doubles on the stack, so that the
// map's pixel loop can call them for one pixel at a time.
namespace NeqErrors {

constexpr int kMaxRefs = 4;

// The inverse of the symmetric positive n x n matrix a (row-major, n at most
// SmallLu::kMax), scaled to unit diagonal first: the background columns of
// a fit (1, E, lambda^3) differ from the references' by orders of magnitude,
// and pivots chosen on the raw entries would lose the small ones' digits.
// False when a pivot vanishes: the fit's design has dependent columns.
bool invertNormal(int n, const double* a, double* inv);

// The SDs of the fractions share_k = w_k c_k / S, S = sum w_i c_i, and of
// the valence sum share_k v_k, to first order with the full covariance C of
// the m reference coefficients (m x m, row-major). A coefficient a constraint
// holds at zero has a zero row and column in C, which leaves it out.
void shareErrors(int m, const double* c, const double* w, const double* v, const double* C, double& valenceSD,
                 double* shareSD);

// The weighted fit of one pixel: the coefficients x (nc, natural order) that
// minimise sum u_j (y_j - phi_j . x)^2 over the rows, phi row j at
// phi + j * nc, and the covariance (Phi' U Phi)^-1 of the first m
// (the references') in cov (m x m). With nonNegative, a fit with a negative
// reference coefficient is replaced by the best one on the subsets that hold
// some at zero (the same exhaustive search as the unweighted fit's), their
// rows and columns of cov zero. Returns the references held (bit r), or -1
// when no fit exists; x and cov are then NaN.
int weightedFit(int rows, int nc, int m, const double* phi, const double* y, const double* u,
                bool nonNegative, double* x, double* cov);

// The covariance of the reference coefficients of an unweighted fit whose
// references `held` (bit r) a constraint held at zero, sigma2 times the
// inverse of the normal matrix M (nc x nc, row-major) over the free
// coefficients; the free count through q. False when that part of M cannot
// be inverted.
bool heldCovariance(int nc, int m, const double* M, int held, double sigma2, double* cov, int& q);

}  // namespace NeqErrors
