/*
 * Computes the edge-jump ratio, the least-squares solution and the absorbance of a single pixel.
 * The least-squares path gathers sums over the isosbestic points, solves a 3 x 3 system and passes
 * the resulting background line to the same closing formula as the exact form.
 */
#include "FourPoints.h"

#include "A2DData.h"
#include "AMutE.h"
#include "MatrixOps.h"
#include "PixelView.h"

namespace Methods {

double edgeJumpRatio(const AMutE& r1, const AMutE& r2)
{
    return r1.edgeJump() / r2.edgeJump();
}

double solveFourPointsLeastSquare(double TV, double R1V, double R2V, double EV, const QVector<double>& T,
                                  const QVector<double>& R1, const QVector<double>& R2,
                                  const QVector<double>& E, double rho, double& t, double* beta)
{
    Q_ASSERT(R1.size() >= T.size() && R2.size() >= T.size() && E.size() >= T.size());
    // Where Q_ASSERT is compiled out, the shortest array still bounds the loop.
    const int points = qMin(qMin(T.size(), R1.size()), qMin(R2.size(), E.size()));
    double n = 0.0, sE = 0.0, sE2 = 0.0, sT = 0.0, sT2 = 0.0, sET = 0.0;
    double sS = 0.0, sES = 0.0, sTS = 0.0;
    for (int j = 0; j < points; ++j) {
        const double S = R1[j] + R2[j];
        n += 1.0;
        sE += E[j];
        sE2 += E[j] * E[j];
        sT += T[j];
        sT2 += T[j] * T[j];
        sET += E[j] * T[j];
        sS += S;
        sES += E[j] * S;
        sTS += T[j] * S;
    }

    // Normal equations for the columns 1, E and T.
    const double A[9] = {n, sE, sT, sE, sE2, sET, sT, sET, sT2};
    const double b[3] = {sS, sES, sTS};
    double x[3];
    MatrixOps().solve(3, A, b, x);
    const double beta0 = x[0];
    const double beta1 = x[1];
    const double beta2 = x[2];

    if (beta) {
        beta[0] = beta0;
        beta[1] = beta1;
        beta[2] = beta2;
    }
    // The regression turned round to T = S / beta2 + mu0 + k * E: beta of 1, 2 and 4 give mu0 =
    // -0.25, k = -0.5 and t = 0.5.
    const double mu0 = -beta0 / beta2;
    const double k = -beta1 / beta2;
    t = 1 / (beta2 * 0.5);
    return fourPointsAFromBackground(mu0, k, beta2, TV, R1V, R2V, EV, rho);
}

double pixelMut(const A2DData& image, qint64 x, qint64 y)
{
    return PixelView(&image).mut(x, y);
}

}  // namespace Methods
