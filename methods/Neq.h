#pragma once

#include "NeqData.h"

#include <QVector>

struct CalcInput;

// The non-isosbestic-point method: a least-squares fit of the values at all
// used energies to the background-subtracted references plus a linear or
// Victoreen background. Positions in the value vector, with N reference rows:
// 0..N-1 Ratio, N..2N-1 dMut, 2N C0, 2N+1 C1, 2N+2 C2, 2N+3 valence,
// 2N+4 t: the map kinds in order (neqEntry).
namespace Methods {

// hc in eV * angstrom: the wavelength of a photon of E eV is hc / E.
constexpr double kHcEvAngstrom = 12398.424360387684;

NeqData collectNeqData(const CalcInput& in);

inline int neqCoefficients(int m, bool vic)
{
    return m + 2 + (vic ? 1 : 0);
}

// The basis of used row j: R_1..R_m, 1.0, then E (linear) or lambda^3 and
// lambda^4 (Victoreen). phi holds neqCoefficients(m, vic) entries.
inline void neqBasis(bool vic, const QVector<QVector<double>>& R, const QVector<double>& E, int j,
                     double* phi)
{
    const int m = R.size();
    for (int k = 0; k < m; ++k)
        phi[k] = R[k][j];
    phi[m] = 1.0;
    if (vic) {
        const double lambda = kHcEvAngstrom / E[j];
        phi[m + 1] = lambda * lambda * lambda;
        phi[m + 2] = lambda * lambda * lambda * lambda;
    } else {
        phi[m + 1] = E[j];
    }
}

// Values 0..2N+2 filled (Ratios already divided by the amount A), the rest 0;
// A, the sum of the weighted coefficients, through the out-parameter. Runs
// the full least-squares sequence through MatrixOps. With nonNegative, a
// fit with a negative reference coefficient is replaced by the best one that
// has none (NeqNonNegative). coefficients, when given, receives the fitted
// coefficients in basis order.
QVector<double> fitNeq(bool vic, const QVector<double>& Y, const QVector<QVector<double>>& R,
                       const QVector<double>& E, const QVector<double>& w, int N, double& A,
                       bool nonNegative = false, QVector<double>* coefficients = nullptr);

// The residual sum of squares of coefficients x over the rows of Y, from
// the residuals themselves, and the sum of squares of Y less the fitted
// background (the edge signal).
void neqResidual(bool vic, const QVector<double>& Y, const QVector<QVector<double>>& R,
                 const QVector<double>& E, const QVector<double>& x, double& rss, double& signal);

// t, dMut, valence and amount from the Ratios; m is valences.size().
void completeNeq(double* values, double A, double sumJ, const QVector<double>& valences, int N);

}  // namespace Methods
