#pragma once

#include <QVector>

class A2DData;
class AMutE;

// The arithmetic of the four-points method, on plain numbers: the target
// calculation applies it to the target's table values, the maps to every
// pixel. Nothing is guarded: zero denominators give infinities or NaN.
namespace Methods {

// J(R1) / J(R2), each J being the gap between the post-edge and pre-edge
// lines at the spectrum's own edge.
double edgeJumpRatio(const AMutE& r1, const AMutE& r2);

// Each spectrum's value at the V point on the scale of its own two
// isosbestic values; energies play no part.
inline double threePointsA(double T1, double T2, double TV, double R1_1, double R1_2, double R1V, double R2_1,
                           double R2_2, double R2V)
{
    const double q1 = (R1V - R1_1) / (R1_2 - R1_1);
    const double q2 = (R2V - R2_1) / (R2_2 - R2_1);
    const double qT = (TV - T1) / (T2 - T1);
    return (qT - q2) / (q1 - q2);
}

// Thickness of the three-point map. The t column of a three-point result is
// defined with this denominator, 0.5 ((R1_2 - R2_1) + (R1_2 - R1_1)): the
// first reference's value at the second isosbestic point counts twice and
// the second reference's not at all. It is not the mean of the two jumps,
// and making it one would change every three-point result file.
inline double threePointsT(double m1, double m2, double R1_1, double R1_2, double R2_1)
{
    return (m2 - m1) / (0.5 * ((R1_2 - R2_1) + (R1_2 - R1_1)));
}

// Solves TV = B + tau * (a * R1V / J1 + (1 - a) * R2V / J2) for a, with the
// background B = mu0 + k * EV and D = (J1 + J2) / tau. T is double, or Lanes
// for several pixels at once.
template <class T>
inline T fourPointsAFromBackground(T mu0, T k, T D, T TV, double R1V, double R2V, double EV, double rho)
{
    const T B = mu0 + k * EV;
    const T f1 = D / (rho + 1);
    const T f2 = rho * D / (rho + 1);
    return ((B - TV) * f2 * f1 + R2V * f2) / (R2V * f2 - R1V * f1);
}

// T_i = alpha * S_i + mu0 + k * E_i through three isosbestic points, solved
// by Cramer's rule; t = 2 / D is the target's edge jump relative to the mean
// of the references'.
inline double solveFourPointsExact(double T1, double T2, double T3, double TV, double R1_1, double R1_2,
                                   double R1_3, double R1V, double R2_1, double R2_2, double R2_3, double R2V,
                                   double E1, double E2, double E3, double EV, double rho, double& t)
{
    const double c1 = E3 - E2;
    const double c2 = E1 - E3;
    const double c3 = E2 - E1;
    const double S1 = R1_1 + R2_1;
    const double S2 = R1_2 + R2_2;
    const double S3 = R1_3 + R2_3;
    const double N = c1 * S1 + c2 * S2 + c3 * S3;
    const double M = c1 * T1 + c2 * T2 + c3 * T3;
    const double D = N / M;
    t = 1 / (D * 0.5);
    const double mu0 =
        -((E1 * T2 - E2 * T1) * S3 + (E2 * S1 - E1 * S2) * T3 + E3 * T1 * S2 - E3 * S1 * T2) / N;
    const double k = ((T2 - T1) * S3 + T3 * (S1 - S2) + T1 * S2 - T2 * S1) / N;
    return fourPointsAFromBackground(mu0, k, D, TV, R1V, R2V, EV, rho);
}

// The reverse regression S = beta0 + beta1 * E + beta2 * T over all
// isosbestic points, solved through MatrixOps. The loop runs over T; R1, R2
// and E hold one entry per isosbestic row as well. beta, when given,
// receives beta0, beta1 and beta2.
double solveFourPointsLeastSquare(double TV, double R1V, double R2V, double EV, const QVector<double>& T,
                                  const QVector<double>& R1, const QVector<double>& R2,
                                  const QVector<double>& E, double rho, double& t, double* beta = nullptr);

// The absorbance of one pixel: ln(i0 / i); 1.0 when i is 0; i itself when
// i0 is 0 (the file held absorbance); -1.0 outside the image's records. The
// index is y * width + x with the image's own width.
double pixelMut(const A2DData& image, qint64 x, qint64 y);

}  // namespace Methods
