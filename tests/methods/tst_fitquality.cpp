#include "Fixtures.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "Neq.h"
#include "NeqNonNegative.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {

enum Form { LeastSquare, NeqLinear, NeqVic };

void setForm(CalcInput& in, int form)
{
    in.options.nonEquiv = form != LeastSquare;
    in.options.exactForm = false;
    in.options.leastSquareForm = true;
    in.options.bgLinear = form != NeqVic;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

constexpr int kResidual = int(MapKind::Residual);
constexpr int kRFactor = int(MapKind::RFactor);

} // namespace

class FitQualityTest : public QObject
{
    Q_OBJECT

private:
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    A2DData images[8];
    MapHistogramRanges ranges{{0.0, 3.0, 31}, {-0.5, 3.5, 41}};

    // An image per row of width x height pixels, each mu(x, y, row) plus
    // Gaussian noise of sigma; the table holds the references' values.
    CalcInput input(int width, int height, int form, double sigma,
                    const std::function<double(int, int, const EnergyRow&, double, double)>& mu)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        Fixtures::setRows(in, "11111111", form == LeastSquare ? "00100000" : "00000000");
        setForm(in, form);
        std::mt19937 random(19);
        std::normal_distribution<double> noise(0.0, sigma);
        for (int r = 0; r < 8; ++r) {
            EnergyRow& row = in.rows[r];
            const double R1 = ref1.valueAt(SubPre, row.energy);
            const double R2 = ref2.valueAt(SubPre, row.energy);
            row.mut[0] = R1;
            row.mut[1] = R2;
            images[r] = Fixtures::absorbanceImage(width, height, [&](int x, int y) {
                return mu(x, y, row, R1, R2) + (sigma > 0.0 ? noise(random) : 0.0);
            });
            row.image = &images[r];
            row.loaded = true;
        }
        return in;
    }

    // A mixture of the references on the background the form fits.
    static double mixture(int form, int x, int y, const EnergyRow& row, double R1, double R2)
    {
        if (form == LeastSquare) {
            // The form's model: the pixel at the isosbestic rows is
            // (R1 + R2 - b0 - b1 E) / b2.
            return (R1 + R2 + 0.2 + 1e-5 * row.energy) / (2.0 + 0.01 * x);
        }
        const double c1 = 0.2 + 0.02 * x;
        const double c2 = 0.3 + 0.01 * y;
        if (form == NeqVic) {
            const double lambda = Methods::kHcEvAngstrom / row.energy;
            return c1 * R1 + c2 * R2 + 0.2 + 0.05 * std::pow(lambda, 3) - 0.01 * std::pow(lambda, 4);
        }
        return c1 * R1 + c2 * R2 + 0.2 + 1e-5 * row.energy;
    }

private slots:
    void residualMatchesNoise_data();
    void residualMatchesNoise();
    void nonNegativeMap_data();
    void nonNegativeMap();
    void nonNegativeSolveMeetsOptimality_data();
    void nonNegativeSolveMeetsOptimality();
};

void FitQualityTest::residualMatchesNoise_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("store");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("dof");  // rows the fit uses less its coefficients

    const int records = int(MapResult::Store::Records), planes = int(MapResult::Store::Planes);
    QTest::newRow("NEQ linear, records") << int(NeqLinear) << records << 0.01 << 8 - 4;
    QTest::newRow("NEQ linear, planes") << int(NeqLinear) << planes << 0.01 << 8 - 4;
    QTest::newRow("NEQ Victoreen, planes") << int(NeqVic) << planes << 0.003 << 8 - 5;
    QTest::newRow("NEQ linear, no noise") << int(NeqLinear) << planes << 0.0 << 8 - 4;
    // Seven isosbestic rows (the V point is left out), three coefficients.
    QTest::newRow("least square, records") << int(LeastSquare) << records << 0.01 << 7 - 3;
    QTest::newRow("least square, planes") << int(LeastSquare) << planes << 0.01 << 7 - 3;
}

void FitQualityTest::residualMatchesNoise()
{
    QFETCH(int, form);
    QFETCH(int, store);
    QFETCH(double, sigma);
    QFETCH(int, dof);

    const int width = 64, height = 64;
    CalcInput in = input(width, height, form, sigma, [form](int x, int y, const EnergyRow& row,
                                                            double R1, double R2) {
        return mixture(form, x, y, row, R1, R2);
    });
    MapResult plain;
    plain.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, plain).ok);
    QVERIFY(!plain.quality);
    QCOMPARE(plain.value(0, kResidual), 0.0);

    in.options.fitQuality = true;
    MapResult result;
    result.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QVERIFY(result.quality);
    QCOMPARE(result.valueCount(), kMapKindCount);

    // The squared RMS estimates sigma^2 without bias: its mean over the
    // pixels is close to it.
    double meanSquare = 0.0;
    for (qint64 i = 0; i < result.count(); ++i) {
        const double rms = result.value(i, kResidual);
        QVERIFY2(rms >= 0.0, qPrintable(QString::number(rms)));
        meanSquare += rms * rms;
        // Every other number is the plain map's.
        QVERIFY(sameBits(result.a(i), plain.a(i)) && sameBits(result.t(i), plain.t(i)));
        for (int k = 0; k < plain.valueCount(); ++k)
            QVERIFY(sameBits(result.value(i, k), plain.value(i, k)));

        double yy = 0.0;
        for (int r = 0; r < 8; ++r) {
            if (form == LeastSquare && in.rows[r].vPoint)
                continue;
            yy += images[r].absorbanceAt(i) * images[r].absorbanceAt(i);
        }
        const double rFactor = result.value(i, kRFactor);
        if (sigma > 0.0)
            QVERIFY2(qAbs(rFactor * yy - rms * rms * dof) <= 1e-9 * rms * rms * dof,
                     qPrintable(QString("%1 %2 %3").arg(rFactor).arg(yy).arg(rms)));
        else
            QVERIFY(rFactor < 1e-12);
    }
    meanSquare /= double(result.count());
    if (sigma > 0.0)
        QVERIFY2(qAbs(std::sqrt(meanSquare) / sigma - 1.0) < 0.05,
                 qPrintable(QString::number(std::sqrt(meanSquare))));
    else
        QVERIFY2(std::sqrt(meanSquare) < 1e-6, qPrintable(QString::number(std::sqrt(meanSquare))));
}

void FitQualityTest::nonNegativeMap_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("store");
    QTest::newRow("linear, records") << int(NeqLinear) << int(MapResult::Store::Records);
    QTest::newRow("linear, planes") << int(NeqLinear) << int(MapResult::Store::Planes);
    QTest::newRow("Victoreen, planes") << int(NeqVic) << int(MapResult::Store::Planes);
}

void FitQualityTest::nonNegativeMap()
{
    QFETCH(int, form);
    QFETCH(int, store);

    // The second reference's share runs from -0.4 to 0.5 down the image,
    // the first's from -0.2 to 0.9 across it.
    const int width = 12, height = 10;
    CalcInput in = input(width, height, form, 0.0, [form](int x, int y, const EnergyRow& row,
                                                          double R1, double R2) {
        const double c1 = -0.2 + 0.1 * x, c2 = -0.4 + 0.1 * y;
        double bg = 0.2 + 1e-5 * row.energy;
        if (form == NeqVic)
            bg = 0.2 + 0.05 * std::pow(Methods::kHcEvAngstrom / row.energy, 3);
        return c1 * R1 + c2 * R2 + bg;
    });
    in.options.fitQuality = true;
    MapResult plain;
    plain.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, plain).ok);
    in.options.nonNegative = true;
    MapResult held;
    held.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, held).ok);

    const NeqData d = Methods::collectNeqData(in);
    const bool vic = form == NeqVic;
    int changed = 0;
    for (qint64 i = 0; i < held.count(); ++i) {
        const double p1 = plain.value(i, 0) * plain.value(i, 12);
        const double p2 = plain.value(i, 1) * plain.value(i, 12);
        const double h1 = held.value(i, 0), h2 = held.value(i, 1);
        if (p1 >= 0.0 && p2 >= 0.0) {
            // Where the plain fit holds no negative share it is kept as it is.
            for (int k = 0; k < kMapKindCount; ++k)
                QVERIFY2(sameBits(held.value(i, k), plain.value(i, k)), qPrintable(QString::number(i)));
            continue;
        }
        ++changed;
        if (held.value(i, 12) == 0.0) {
            // Both held at zero: no edge, and so no share of it either.
            QVERIFY(qIsNaN(h1) && qIsNaN(h2));
            continue;
        }
        QVERIFY2(h1 >= 0.0 && h2 >= 0.0, qPrintable(QString("%1: %2 %3").arg(i).arg(h1).arg(h2)));
        // Never better than the plain fit (which is exact here, to rounding).
        QVERIFY(held.value(i, kResidual) >= plain.value(i, kResidual) - 1e-7);
        // The best fit with a share held at zero is the plain fit of the
        // other reference alone, when that one comes out positive.
        QVector<double> Y;
        for (int row : d.usedRows)
            Y.append(images[row].absorbanceAt(i));
        for (int keep = 0; keep < 2; ++keep) {
            double A = 0.0;
            QVector<double> x;
            Methods::fitNeq(vic, Y, {d.R[keep]}, d.E, {1.0}, 1, A, false, &x);
            if (x[0] < 0.0 || (keep == 0 ? h1 : h2) != 1.0)
                continue;
            // The same fit: its residual is the one-reference fit's (the
            // coefficients themselves are ill-conditioned with Victoreen).
            double rss = 0.0, yy = 0.0;
            Methods::neqResidual(vic, Y, {d.R[keep]}, d.E, x, rss, yy);
            const int dof = Y.size() - x.size() - 1;
            const double rms = std::sqrt(rss / dof);
            // To the precision the normal equations allow.
            QVERIFY(qAbs(held.value(i, kResidual) - rms) < 1e-6 + 1e-5 * rms);
        }
    }
    QVERIFY(changed > 10);
}

void FitQualityTest::nonNegativeSolveMeetsOptimality_data()
{
    QTest::addColumn<int>("refs");
    QTest::addColumn<int>("background");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("two, linear") << 2 << 2 << 1u;
    QTest::newRow("three, Victoreen") << 3 << 3 << 2u;
    QTest::newRow("four, linear") << 4 << 2 << 3u;
    QTest::newRow("four, Victoreen") << 4 << 3 << 4u;
}

void FitQualityTest::nonNegativeSolveMeetsOptimality()
{
    QFETCH(int, refs);
    QFETCH(int, background);
    QFETCH(unsigned, seed);

    // Random problems meet the conditions of a constrained optimum: every
    // reference coefficient at or above zero, the gradient zero along the
    // free ones and pointing into the constraint along the held ones.
    const int nc = refs + background, rows = nc + 4;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> phi(size_t(rows * nc));
        std::vector<double> Y(static_cast<size_t>(rows));
        for (double& v : phi)
            v = u(random);
        for (double& v : Y)
            v = u(random);
        double M[SmallLu::kMax][SmallLu::kMax] = {};
        double b[SmallLu::kMax] = {};
        double yy = 0.0;
        for (int j = 0; j < rows; ++j) {
            for (int r = 0; r < nc; ++r) {
                for (int c = 0; c < nc; ++c)
                    M[r][c] += phi[size_t(j * nc + r)] * phi[size_t(j * nc + c)];
                b[r] += phi[size_t(j * nc + r)] * Y[size_t(j)];
            }
            yy += Y[size_t(j)] * Y[size_t(j)];
        }
        double x[SmallLu::kMax];
        const double rss = NeqNonNegative(nc, refs, M).solve(b, yy, x);
        double direct = 0.0;
        for (int j = 0; j < rows; ++j) {
            double fit = 0.0;
            for (int k = 0; k < nc; ++k)
                fit += phi[size_t(j * nc + k)] * x[k];
            direct += (Y[size_t(j)] - fit) * (Y[size_t(j)] - fit);
        }
        QVERIFY(qAbs(rss - direct) < 1e-9);
        for (int k = 0; k < nc; ++k) {
            double gradient = -b[k];
            for (int c = 0; c < nc; ++c)
                gradient += M[k][c] * x[c];
            if (k < refs)
                QVERIFY2(x[k] >= 0.0, qPrintable(QString::number(x[k])));
            if (k < refs && x[k] == 0.0)
                QVERIFY2(gradient > -1e-9, qPrintable(QString::number(gradient)));
            else
                QVERIFY2(qAbs(gradient) < 1e-9, qPrintable(QString::number(gradient)));
        }
    }
}

QTEST_GUILESS_MAIN(FitQualityTest)
#include "tst_fitquality.moc"
