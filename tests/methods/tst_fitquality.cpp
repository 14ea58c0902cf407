/*
 * Checks the residual RMS and R-factor that the map and target calculations report for a fit, and
 * the variant of the fit that holds reference shares at or above zero. Test images are built from
 * two synthetic references, a background of the kind the chosen form fits, and repeatable noise.
 * They pass through calcMap, and in places calcTarget, and the results are compared with residuals
 * recomputed here, with the noise put in, or with a run that has the option off. The last test
 * skips images and gives the non-negative solver random problems.
 */
#include "Fixtures.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "FourPoints.h"
#include "Neq.h"
#include "NeqNonNegative.h"
#include "TargetCalc.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {

enum Form { LeastSquare, NeqLinear, NeqVic };

// Sets the four flags together, so the form does not depend on their defaults. leastSquareForm
// stays on for the NEQ forms too, where nonEquiv tells them apart; bgLinear is off for Victoreen
// alone.
void setForm(CalcInput& in, int form)
{
    in.options.nonEquiv = form != LeastSquare;
    in.options.exactForm = false;
    in.options.leastSquareForm = true;
    in.options.bgLinear = form != NeqVic;
}

// NaNs count as equal whatever their payload, because two runs may reach an empty cell by
// different operations; otherwise the bits must match, the sign of zero included.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

constexpr int kResidual = int(MapKind::Residual);
constexpr int kRFactor = int(MapKind::RFactor);

}  // namespace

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
        // The returned input points at the members ref1, ref2 and images, so it is valid while the
        // fixture lives, and a later call to input() replaces the pixels an earlier input refers
        // to.
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        // The eight rows are all used. The least-square form also marks the third row as its V
        // point, which leaves seven isosbestic rows for its fit.
        Fixtures::setRows(in, "11111111", form == LeastSquare ? "00100000" : "00000000");
        setForm(in, form);
        // The seed is fixed, so a call with the same size and sigma yields the same noise; one
        // generator runs on through the rows, so they get different draws.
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

    double edgeRatio() const { return ref1.edgeJump() / ref2.edgeJump(); }

    // A mixture of the references on the background the form fits.
    static double mixture(int form, int x, int y, const EnergyRow& row, double R1, double R2)
    {
        // In the terms of the formula below b0 = -0.2, b1 = -1e-5 and b2 = 2 + 0.01 x, so the
        // values depend on x but not on y.
        if (form == LeastSquare) {
            // The form's model: the pixel at the isosbestic rows is
            // (R1 + R2 - b0 - b1 E) / b2.
            return (R1 + R2 + 0.2 + 1e-5 * row.energy) / (2.0 + 0.01 * x);
        }
        // Both coefficients are positive and grow along one axis each: pixel (5, 10) gets 0.3 and
        // 0.4. The smallest edge step is therefore at pixel (0, 0).
        const double c1 = 0.2 + 0.02 * x;
        const double c2 = 0.3 + 0.01 * y;
        if (form == NeqVic) {
            const double lambda = Methods::kHcEvAngstrom / row.energy;
            return c1 * R1 + c2 * R2 + 0.2 + 0.05 * std::pow(lambda, 3) - 0.01 * std::pow(lambda, 4);
        }
        return c1 * R1 + c2 * R2 + 0.2 + 1e-5 * row.energy;
    }

private slots:
    void matchesLongDoubleResidual_data();
    void matchesLongDoubleResidual();
    void residualMatchesNoise_data();
    void residualMatchesNoise();
    void undefinedWithoutSpareRows_data();
    void undefinedWithoutSpareRows();
    void nonNegativeMap_data();
    void nonNegativeMap();
    void nonNegativeSolveMeetsOptimality_data();
    void nonNegativeSolveMeetsOptimality();
};

void FitQualityTest::matchesLongDoubleResidual_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<double>("level");  // noise over the smallest edge step of the image

    const struct
    {
        const char* name;
        int form;
    } forms[] = {{"NEQ linear", NeqLinear}, {"NEQ Victoreen", NeqVic}, {"least square", LeastSquare}};
    for (const auto& f : forms) {
        // Noise of a millionth of the step is the hard case: the squared residual is then about
        // 1e-12 of the squared data, and a residual formed by subtracting sums of squares in
        // double would keep only about four digits.
        for (double level : {1e-2, 1e-4, 1e-6})
            QTest::newRow(qPrintable(QString("%1, noise %2").arg(f.name).arg(level))) << f.form << level;
    }
}

// The residual of a good fit is a millionth of the data it comes from: the
// map's and the target's residual RMS and R-factor agree with the residual of
// the same coefficients formed in long double.
void FitQualityTest::matchesLongDoubleResidual()
{
    QFETCH(int, form);
    QFETCH(double, level);

    const int width = 12, height = 12;
    // The edge step of pixel (0, 0), with the coefficients 0.2 and 0.3 that mixture() gives there.
    const double step = 0.2 * ref1.edgeJump() + 0.3 * ref2.edgeJump();
    CalcInput in = input(width, height, form, level * step,
                         [form](int x, int y, const EnergyRow& row, double R1, double R2) {
                             return mixture(form, x, y, row, R1, R2);
                         });
    in.options.fitQuality = true;
    MapResult result;
    result.store = MapResult::Store::Planes;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    const bool vic = form == NeqVic;
    const NeqData d = Methods::collectNeqData(in);
    // Divides by the expected value, which the noise keeps away from zero; a NaN from the
    // calculation fails the <= tests below.
    const auto relative = [](double got, long double want) {
        return double(std::fabs((static_cast<long double>(got) - want) / want));
    };

    for (qint64 i = 0; i < result.count(); ++i) {
        long double rss = 0.0L, signal = 0.0L;
        int rows = 0, coefficients = 0;
        QVector<double> Y;
        if (form == LeastSquare) {
            QVector<double> T, R1, R2, E;
            for (int r = 0; r < 8; ++r) {
                // The V point takes no part in the least-square fit, so seven rows remain and 7 -
                // 3 = 4 degrees of freedom.
                if (in.rows[r].vPoint)
                    continue;
                T.append(images[r].absorbanceAt(i));
                R1.append(in.rows[r].mut[0]);
                R2.append(in.rows[r].mut[1]);
                E.append(in.rows[r].energy);
            }
            double t = 0.0, beta[3];
            const double a = Methods::solveFourPointsLeastSquare(images[2].absorbanceAt(i), in.rows[2].mut[0],
                                                                 in.rows[2].mut[1], in.rows[2].energy, T, R1,
                                                                 R2, E, edgeRatio(), t, beta);
            QVERIFY(sameBits(a, result.a(i)));  // the coefficients are the map's
            for (int j = 0; j < T.size(); ++j) {
                const long double b0 = beta[0], b1 = beta[1], b2 = beta[2];
                const long double S = R1[j] + R2[j];
                const long double e = T[j] - (S - b0 - b1 * E[j]) / b2;
                // The fit says T = (S - b0 - b1 E) / b2, so adding the background back leaves S /
                // b2, the part owed to the references. Its squares make the R-factor's
                // denominator.
                const long double dj = T[j] + (b0 + b1 * E[j]) / b2;
                rss += e * e;
                signal += dj * dj;
            }
            rows = T.size();
            coefficients = 3;
            // The target below is given a value for each of the eight rows, so Y includes the V
            // point and not just the seven fitted rows.
            for (int r = 0; r < 8; ++r)
                Y.append(images[r].absorbanceAt(i));
        } else {
            for (int row : d.usedRows)
                Y.append(images[row].absorbanceAt(i));
            double A = 0.0;
            QVector<double> x;
            Methods::fitNeq(vic, Y, d.R, d.E, d.w, d.refRows, A, false, &x);
            // The references' coefficients come first and the background's after them, so x[2] is
            // the background's constant term; its match ties this fit to the map's.
            QVERIFY(sameBits(x[2], result.value(i, int(MapKind::Mut0))));
            const int m = d.R.size();
            QVector<double> phi(x.size());
            for (int j = 0; j < Y.size(); ++j) {
                Methods::neqBasis(vic, d.R, d.E, j, phi.data());
                long double bg = 0.0L, fit = 0.0L;
                for (int k = 0; k < x.size(); ++k) {
                    const long double term = static_cast<long double>(phi[k]) * x[k];
                    fit += term;
                    if (k >= m)
                        bg += term;
                }
                rss += (Y[j] - fit) * (Y[j] - fit);
                signal += (Y[j] - bg) * (Y[j] - bg);
            }
            rows = Y.size();
            coefficients = x.size();
        }
        // The RMS divides by the spare points, 8 - 4 = 4 for NEQ linear and 8 - 5 = 3 for
        // Victoreen, while the R-factor is a plain ratio of sums.
        const long double rms = std::sqrt(rss / (rows - coefficients));
        const long double rFactor = rss / signal;
        const double rmsError = relative(result.value(i, kResidual), rms);
        const double rFactorError = relative(result.value(i, kRFactor), rFactor);
        QVERIFY2(rmsError <= 1e-9 && rFactorError <= 1e-9,
                 qPrintable(QString("pixel %1: RMS %2 (%3 off), R-factor %4 (%5 off)")
                                .arg(i)
                                .arg(double(rms))
                                .arg(rmsError)
                                .arg(double(rFactor))
                                .arg(rFactorError)));

        // The target: the pixel's values as a region's means, as one fitted spectrum.
        if (i % 29 == 0) {
            CalcInput target = in;
            target.regionMut = Y;
            target.rows[2].vPoint = true;  // asked for by every form; one more row to the fit
            const TargetResult r = Methods::calcTarget(target);
            QVERIFY(r.ok);
            QVERIFY2(relative(r.residualRms, rms) <= 1e-9 && relative(r.rFactor, rFactor) <= 1e-9,
                     qPrintable(r.log.join('\n')));
        }
    }
}

void FitQualityTest::residualMatchesNoise_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("store");
    QTest::addColumn<double>("sigma");

    const int records = int(MapResult::Store::Records), planes = int(MapResult::Store::Planes);
    QTest::newRow("NEQ linear, records") << int(NeqLinear) << records << 0.01;
    QTest::newRow("NEQ linear, planes") << int(NeqLinear) << planes << 0.01;
    QTest::newRow("NEQ Victoreen, planes") << int(NeqVic) << planes << 0.003;
    QTest::newRow("NEQ linear, no noise") << int(NeqLinear) << planes << 0.0;
    // Seven isosbestic rows (the V point is left out).
    QTest::newRow("least square, records") << int(LeastSquare) << records << 0.01;
    QTest::newRow("least square, planes") << int(LeastSquare) << planes << 0.01;
}

void FitQualityTest::residualMatchesNoise()
{
    QFETCH(int, form);
    QFETCH(int, store);
    QFETCH(double, sigma);

    const int width = 64, height = 64;
    CalcInput in =
        input(width, height, form, sigma, [form](int x, int y, const EnergyRow& row, double R1, double R2) {
            return mixture(form, x, y, row, R1, R2);
        });
    // The run without the option is the baseline: turning fitQuality on adds the two quality
    // values but must not move a bit of the others.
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
    QCOMPARE(result.valueCount(), kFourPointsKindCount);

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

        if (sigma == 0.0)
            QVERIFY(result.value(i, kRFactor) < 1e-12);
    }
    meanSquare /= double(result.count());
    // With four spare rows at 4096 pixels the mean square scatters by about sqrt(2 / 16384) =
    // 1.1%, and its root by half that, so 5% leaves ample room. Dividing by eight rows instead of
    // the four spare ones would put the RMS about 29% low and fail.
    if (sigma > 0.0)
        QVERIFY2(qAbs(std::sqrt(meanSquare) / sigma - 1.0) < 0.05,
                 qPrintable(QString::number(std::sqrt(meanSquare))));
    else
        QVERIFY2(std::sqrt(meanSquare) < 1e-6, qPrintable(QString::number(std::sqrt(meanSquare))));
}

void FitQualityTest::undefinedWithoutSpareRows_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("coefficients");
    // The linear NEQ form has two references, a constant and a slope, four coefficients together;
    // Victoreen has one background term more. The least-square case uses four energies, but the V
    // point among them is not fitted, which leaves three.
    QTest::newRow("NEQ linear, 4 rows") << int(NeqLinear) << "11110000" << 4;
    QTest::newRow("NEQ Victoreen, 5 rows") << int(NeqVic) << "11111000" << 5;
    QTest::newRow("least square, 3 isosbestic rows") << int(LeastSquare) << "11110000" << 3;
}

// A fit with as many coefficients as points passes through every point: its
// residual is no measure of anything (it is rounding), so the cells are empty
// and the log says why, once.
void FitQualityTest::undefinedWithoutSpareRows()
{
    QFETCH(int, form);
    QFETCH(QString, use);
    QFETCH(int, coefficients);

    CalcInput in = input(6, 5, form, 0.01, [form](int x, int y, const EnergyRow& row, double R1, double R2) {
        return mixture(form, x, y, row, R1, R2);
    });
    // Replaces the row marks that input() set. The third row is marked as the V point for the NEQ
    // forms too, where it still counts as a fitted row.
    Fixtures::setRows(in, use.toLatin1().constData(), "00100000");
    in.options.fitQuality = true;
    MapResult result;
    result.store = MapResult::Store::Planes;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(run.ok);
    const QString why =
        QString(
            "The Residual and R-factor maps are empty: the fit has %1 energy points for its %1 coefficients, and a residual needs more points than coefficients.")
            .arg(coefficients);
    QCOMPARE(run.log.count(why), 1);
    for (qint64 i = 0; i < result.count(); ++i)
        QVERIFY(std::isnan(result.value(i, kResidual)) && std::isnan(result.value(i, kRFactor)));
    QVERIFY(std::isfinite(result.a(0)));

    in.regionMut.clear();
    for (int r = 0; r < 8; ++r)
        in.regionMut.append(images[r].absorbanceAt(0));
    const TargetResult target = Methods::calcTarget(in);
    QVERIFY(target.ok);
    QVERIFY(std::isnan(target.residualRms) && std::isnan(target.rFactor));
    QCOMPARE(
        target.log.last(),
        QString(
            "Fit quality: not defined: the fit has %1 energy points for its %1 coefficients, and a residual needs more points than coefficients.")
            .arg(coefficients));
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
    CalcInput in =
        input(width, height, form, 0.0, [form](int x, int y, const EnergyRow& row, double R1, double R2) {
            // The coefficients cross zero on both axes: c1 is negative at x = 0 and 1, c2 at y = 0
            // to 3. At x = 2 and at y = 4 one of them is zero up to rounding, so its fitted sign
            // may go either way.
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
        // Values 0 and 1 are shares of the total edge, value 12. With both coefficients negative
        // the total is negative too and the shares come out positive, so the product is what
        // recovers a coefficient's sign.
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
            // A share of exactly 1 means the other reference is held at zero, which is the case
            // this fit describes. A negative x[0] would itself be held, so there is nothing to
            // compare.
            if (x[0] < 0.0 || (keep == 0 ? h1 : h2) != 1.0)
                continue;
            // The same fit: its residual is the one-reference fit's (the
            // coefficients themselves are ill-conditioned with Victoreen).
            double rss = 0.0, yy = 0.0;
            Methods::neqResidual(vic, Y, {d.R[keep]}, d.E, x, rss, yy);
            // The extra 1 counts the held reference as a coefficient still: with one reference and
            // a linear background 8 - 3 - 1 = 4, the same divisor as for the plain fit.
            const int dof = Y.size() - x.size() - 1;
            const double rms = std::sqrt(rss / dof);
            // To the precision the normal equations allow.
            QVERIFY(qAbs(held.value(i, kResidual) - rms) < 1e-6 + 1e-5 * rms);
        }
    }
    // Guards against a run in which nothing was held: 20 + 48 - 8 = 60 of the 120 pixels are built
    // with a clearly negative coefficient.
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
        for (int j = 0; j < rows; ++j) {
            for (int r = 0; r < nc; ++r) {
                for (int c = 0; c < nc; ++c)
                    M[r][c] += phi[size_t(j * nc + r)] * phi[size_t(j * nc + c)];
                b[r] += phi[size_t(j * nc + r)] * Y[size_t(j)];
            }
        }
        double x[SmallLu::kMax];
        const FitResidual::SplitBasis basis(phi.data(), rows, nc);
        // M and b are read again below for the gradient, so the solve must leave them unchanged.
        const double rss = NeqNonNegative(nc, refs, M, basis).solve(b, Y.data(), x);
        // The residual returned is checked against the one recomputed from x, so a wrong sum is
        // caught even when the coefficients are right.
        double direct = 0.0;
        for (int j = 0; j < rows; ++j) {
            double fit = 0.0;
            for (int k = 0; k < nc; ++k)
                fit += phi[size_t(j * nc + k)] * x[k];
            direct += (Y[size_t(j)] - fit) * (Y[size_t(j)] - fit);
        }
        QVERIFY(qAbs(rss - direct) < 1e-9);
        for (int k = 0; k < nc; ++k) {
            // Half the derivative of the residual sum with respect to x[k], that is M x - b at k.
            // The problem is convex, so meeting the conditions proves the optimum, whichever way
            // the solver reached it.
            double gradient = -b[k];
            for (int c = 0; c < nc; ++c)
                gradient += M[k][c] * x[c];
            if (k < refs)
                QVERIFY2(x[k] >= 0.0, qPrintable(QString::number(x[k])));
            // The comparison is exact: a held coefficient has to come back as 0.0 itself, since a
            // tiny positive remnant would be judged as a free one. At a held one the gradient may
            // be positive, because the lower x[k] it asks for is not allowed.
            if (k < refs && x[k] == 0.0)
                QVERIFY2(gradient > -1e-9, qPrintable(QString::number(gradient)));
            else
                QVERIFY2(qAbs(gradient) < 1e-9, qPrintable(QString::number(gradient)));
        }
    }
}

QTEST_GUILESS_MAIN(FitQualityTest)
#include "tst_fitquality.moc"
