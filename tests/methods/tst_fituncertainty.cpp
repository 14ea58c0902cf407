/*
 * Checks Methods::neqUncertainty, which gives standard deviations for two reference shares and for
 * the valence they average to. The main test rebuilds these numbers independently: it forms the
 * normal matrix of a fixed design, inverts it, scales it by the residual variance and propagates
 * it through finite-difference gradients. Two further tests cover a fit with no points to spare
 * and a fit with one reference held at zero.
 */
#include <QtTest>

#include <cmath>

#include "FitUncertainty.h"

// The propagation of the fit's covariance to the shares and the valence,
// against an explicit covariance in long double and a valence function
// differentiated numerically.
class TestFitUncertainty : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this slot by the test's name plus _data and runs the test once per row it
    // adds.
    void agreesWithAnExplicitCovariance_data();
    void agreesWithAnExplicitCovariance();
    void undefinedWithoutMorePointsThanCoefficients();
    void aHeldReferenceLeavesTheDesign();
};

namespace {

// Two references over six energies with a linear background, p = 4.
const int kRows = 6, kP = 4;
// Stored row by row, kP values per energy. The slope column is centred, running from -25 to 25, so
// it sums to zero against the constant column.
QVector<double> design()
{
    const double r1[kRows] = {0.01, 0.20, 0.95, 1.30, 1.05, 1.00};
    const double r2[kRows] = {0.02, 0.05, 0.60, 1.00, 1.10, 1.02};
    QVector<double> d;
    for (int j = 0; j < kRows; ++j)
        d << r1[j] << r2[j] << 1.0 << (j - 2.5) * 10.0;
    return d;
}

// Inverse of a small symmetric matrix by Gauss-Jordan in long double.
std::vector<long double> inverse(std::vector<long double> a, int n)
{
    std::vector<long double> inv(size_t(n * n), 0);
    for (int i = 0; i < n; ++i)
        inv[size_t(i * n + i)] = 1;
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(piv * n + c)]))
                piv = r;
        for (int k = 0; k < n; ++k) {
            std::swap(a[size_t(c * n + k)], a[size_t(piv * n + k)]);
            std::swap(inv[size_t(c * n + k)], inv[size_t(piv * n + k)]);
        }
        // Copied first, because the division at k = c turns this very element into 1; f below is a
        // copy too, as its element becomes 0.
        const long double d = a[size_t(c * n + c)];
        for (int k = 0; k < n; ++k) {
            a[size_t(c * n + k)] /= d;
            inv[size_t(c * n + k)] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const long double f = a[size_t(r * n + c)];
            for (int k = 0; k < n; ++k) {
                a[size_t(r * n + k)] -= f * a[size_t(c * n + k)];
                inv[size_t(r * n + k)] -= f * inv[size_t(c * n + k)];
            }
        }
    }
    return inv;
}

}  // namespace

void TestFitUncertainty::agreesWithAnExplicitCovariance_data()
{
    QTest::addColumn<double>("c1");
    QTest::addColumn<double>("c2");
    QTest::addColumn<double>("rss");
    QTest::newRow("mostly the first") << 0.8 << 0.3 << 1e-4;
    QTest::newRow("even") << 0.5 << 0.5 << 2.5e-3;
    QTest::newRow("mostly the second") << 0.1 << 1.2 << 1e-6;
}

void TestFitUncertainty::agreesWithAnExplicitCovariance()
{
    QFETCH(double, c1);
    QFETCH(double, c2);
    QFETCH(double, rss);
    const QVector<double> d = design();
    const QVector<double> x{c1, c2, 0.05, 0.001};
    const QVector<double> w{1.2, 0.9};
    const QVector<double> v{2.0, 3.0};
    const Methods::FitUncertainty u = Methods::neqUncertainty(d, kRows, kP, x, w, v, rss, false);
    QVERIFY(u.defined);

    std::vector<long double> ata(size_t(kP * kP), 0);
    for (int j = 0; j < kRows; ++j)
        for (int a = 0; a < kP; ++a)
            for (int b = 0; b < kP; ++b)
                ata[size_t(a * kP + b)] += (long double)d[j * kP + a] * d[j * kP + b];
    const std::vector<long double> cov = inverse(ata, kP);
    // Six points less four coefficients leave 2 degrees of freedom, so an rss of 1e-4 gives 5e-5.
    const long double sigma2 = rss / (kRows - kP);
    // Valence and shares as functions of the coefficients, differentiated numerically.
    const auto quantity = [&](const long double c[2], int which) -> long double {
        const long double s = c[0] * w[0] + c[1] * w[1];
        if (which < 2)
            return c[which] * w[which] / s;
        return (c[0] * w[0] * v[0] + c[1] * w[1] * v[1]) / s;
    };
    for (int which = 0; which < 3; ++which) {
        // The background entries stay zero, since no quantity depends on them. The background
        // still counts, because cov comes from inverting the full 4 x 4 matrix.
        long double g[kP] = {0, 0, 0, 0};
        for (int i = 0; i < 2; ++i) {
            const long double h = 1e-7L;
            long double up[2] = {x[0], x[1]}, down[2] = {x[0], x[1]};
            up[i] += h;
            down[i] -= h;
            g[i] = (quantity(up, which) - quantity(down, which)) / (2 * h);
        }
        long double var = 0;
        for (int a = 0; a < kP; ++a)
            for (int b = 0; b < kP; ++b)
                var += g[a] * cov[size_t(a * kP + b)] * g[b];
        const double oracle = double(std::sqrt(sigma2 * var));
        const double got = which < 2 ? u.shareSD[which] : u.valenceSD;
        QVERIFY2(
            std::fabs(got - oracle) <= 1e-6 * oracle,
            qPrintable(
                QStringLiteral("%1: %2 against %3").arg(which).arg(got, 0, 'g', 12).arg(oracle, 0, 'g', 12)));
    }
}

void TestFitUncertainty::undefinedWithoutMorePointsThanCoefficients()
{
    // Four rows for four coefficients leave no degree of freedom, so rss / (rows - p) would be 0 /
    // 0.
    const QVector<double> d = design().mid(0, 4 * kP);
    const Methods::FitUncertainty u =
        Methods::neqUncertainty(d, 4, kP, {0.5, 0.5, 0, 0}, {1, 1}, {2, 3}, 0.0, false);
    QVERIFY(!u.defined);
}

// "Fractions >= 0" held the second reference at zero: the fit had three
// free coefficients, and the held share is exactly known.
void TestFitUncertainty::aHeldReferenceLeavesTheDesign()
{
    const QVector<double> d = design();
    const Methods::FitUncertainty u =
        Methods::neqUncertainty(d, kRows, kP, {0.9, 0.0, 0.05, 0.001}, {1, 1}, {2, 3}, 1e-4, true);
    QVERIFY(u.defined);
    QCOMPARE(u.held, 1);
    // QCOMPARE is relative for doubles, so against 0.0 it passes on an exact zero alone.
    QCOMPARE(u.shareSD[1], 0.0);
    // One reference alone: its share is 1 whatever its coefficient.
    QVERIFY(u.shareSD[0] < 1e-12);
    QVERIFY(u.valenceSD < 1e-12);
}

QTEST_GUILESS_MAIN(TestFitUncertainty)
#include "tst_fituncertainty.moc"
