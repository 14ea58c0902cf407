#include "FitUncertainty.h"
#include "EnergyPlan.h"
#include "Fixtures.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "Mask.h"
#include "Neq.h"
#include "RegionStats.h"
#include "StackLcf.h"

#include <Eigen/Core>
#include <Eigen/LU>
#include <Eigen/QR>

#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool near(double got, double want, double tolerance)
{
    return std::fabs(got - want) <= tolerance * std::fabs(want) + 1e-15;
}

// The weighted fit the map should have made, by QR on the design and the
// data scaled by the square roots of the weights; with nonNegative the best
// of the subsets that hold references at zero. x in natural order.
QVector<double> weightedOracle(const QVector<double>& design, int n, int p, int m, const QVector<double>& y,
                               const QVector<double>& u, bool nonNegative)
{
    QVector<double> best;
    double bestRss = std::numeric_limits<double>::infinity();
    for (int held = 0; held < (nonNegative ? 1 << m : 1); ++held) {
        QVector<int> kept;
        for (int k = 0; k < p; ++k)
            if (k >= m || !(held & (1 << k)))
                kept.append(k);
        Eigen::MatrixXd X(n, kept.size());
        Eigen::VectorXd b(n);
        for (int j = 0; j < n; ++j) {
            const double s = std::sqrt(u[j]);
            for (int c = 0; c < kept.size(); ++c)
                X(j, c) = s * design[j * p + kept[c]];
            b[j] = s * y[j];
        }
        const Eigen::VectorXd z = X.colPivHouseholderQr().solve(b);
        QVector<double> x(p, 0.0);
        bool feasible = true;
        for (int c = 0; c < kept.size(); ++c) {
            x[kept[c]] = z[c];
            feasible = feasible && (!nonNegative || kept[c] >= m || z[c] >= 0.0);
        }
        if (!feasible)
            continue;
        const double rss = (X * z - b).squaredNorm();
        if (held == 0 && feasible)
            return x;
        if (rss < bestRss) {
            bestRss = rss;
            best = x;
        }
    }
    return best;
}

}  // namespace

// The map's standard deviations against the propagation of an explicitly
// computed covariance (QR of the design, as the target's log line makes it),
// for each source of errors, background and constraint.
class MapSdTest : public QObject
{
    Q_OBJECT

private:
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    AMutE ref3 = Fixtures::spectrum(0.2, 1.5, 0.9, 8370.0);
    A2DData images[8];
    MapHistogramRanges ranges{{0.0, 3.0, 31}, {-0.5, 3.5, 41}};

    // Images of width x height pixels of mixtures of the references, some
    // with a fraction near zero so that "Fractions >= 0" acts, as Poisson
    // counts of i0 photons through them: the absorbance and its variance
    // 1/I + 1/I0 per pixel (the variance kept only with variances).
    CalcInput input(int refs, bool vic, double i0, bool variances, const char* use = "11111111")
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        if (refs > 2)
            in.refs[2] = {true, &ref3, 4.0};
        Fixtures::setRows(in, use, "00000000");
        in.options.nonEquiv = true;
        in.options.bgLinear = !vic;
        std::mt19937 random(7);
        const int width = 24, height = 3;
        for (int r = 0; r < 8; ++r) {
            EnergyRow& row = in.rows[r];
            const double R[3] = {ref1.valueAt(SubPre, row.energy), ref2.valueAt(SubPre, row.energy),
                                 ref3.valueAt(SubPre, row.energy)};
            const double lambda = Methods::kHcEvAngstrom / row.energy;
            std::shared_ptr<double[]> var(new double[size_t(width * height)]);
            images[r] = Fixtures::absorbanceImage(width, height, [&](int x, int y) {
                const double c1 = 0.02 * x, c2 = 0.5 - 0.015 * x, c3 = refs > 2 ? 0.1 * y : 0.0;
                double mu = c1 * R[0] + c2 * R[1] + c3 * R[2] + 0.4;
                mu += vic ? 0.03 * std::pow(lambda, 3) - 0.004 * std::pow(lambda, 4) : 2e-5 * row.energy;
                std::poisson_distribution<long> through(i0 * std::exp(-mu)), open(i0);
                const double I = double(through(random)), I0 = double(open(random));
                var[size_t(x + width * y)] = 1.0 / I + 1.0 / I0;
                return std::log(I0 / I);
            });
            if (variances)
                images[r].setAbsorbanceVariance(var);
            row.image = &images[r];
            row.loaded = true;
        }
        return in;
    }

private slots:
    void matchesExplicitCovariance_data();
    void matchesExplicitCovariance();
    void coverage_data();
    void coverage();
    void plannedEnergiesKeepTheirPromise_data();
    void plannedEnergiesKeepTheirPromise();
    void stackLcfErrors_data();
    void stackLcfErrors();
    void fourPointsPlan_data();
    void fourPointsPlan();
    void regionErrors();
    void countsModeNeedsCounts();
    void undefinedWithoutSpareRows();
};

void MapSdTest::matchesExplicitCovariance_data()
{
    QTest::addColumn<int>("refs");
    QTest::addColumn<bool>("vic");
    QTest::addColumn<bool>("nonNegative");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("planes");
    QTest::addColumn<double>("gain");

    for (bool counts : {false, true})
        for (bool vic : {false, true})
            for (bool nonNegative : {false, true}) {
                const QString name = QString("%1, %2%3")
                                         .arg(counts ? "counts" : "residual", vic ? "Victoreen" : "linear",
                                              nonNegative ? ", fractions >= 0" : "");
                QTest::newRow(qPrintable(name)) << 2 << vic << nonNegative << counts << false << 1.0;
                QTest::newRow(qPrintable(name + ", planes, three references"))
                    << 3 << vic << nonNegative << counts << true << 1.0;
            }
    QTest::newRow("counts, gain 2.5") << 2 << false << true << true << true << 2.5;
}

void MapSdTest::matchesExplicitCovariance()
{
    QFETCH(int, refs);
    QFETCH(bool, vic);
    QFETCH(bool, nonNegative);
    QFETCH(bool, counts);
    QFETCH(bool, planes);
    QFETCH(double, gain);

    CalcInput in = input(refs, vic, 2e4, counts);
    in.options.nonNegative = nonNegative;
    in.options.errors = counts ? ErrorSource::Counts : ErrorSource::Residual;
    in.options.gain = gain;
    MapResult plain;
    plain.store = planes ? MapResult::Store::Planes : MapResult::Store::Records;
    QVERIFY(Methods::calcMap(in, ranges, plain).ok);
    QVERIFY(!plain.hasKind(MapKind::ValenceSD));
    in.options.fitSD = true;
    MapResult result;
    result.store = plain.store;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY2(run.ok, qPrintable(run.log.join('\n')));
    QVERIFY(result.hasKind(MapKind::ValenceSD) && !result.hasKind(MapKind::Residual));

    const NeqData d = Methods::collectNeqData(in);
    const int n = d.E.size(), m = d.R.size(), p = Methods::neqCoefficients(m, vic);
    QVector<double> design(n * p);
    for (int j = 0; j < n; ++j)
        Methods::neqBasis(vic, d.R, d.E, j, design.data() + j * p);
    int heldPixels = 0;
    for (qint64 i = 0; i < result.count(); ++i) {
        QVector<double> Y, u;
        for (int row : d.usedRows) {
            Y.append(images[row].absorbanceAt(i));
            if (counts)
                u.append(1.0 / (gain * images[row].absorbanceVariance()[i]));
        }
        // The other kinds are those of the map without its SDs, bit for bit.
        for (MapKind k : {MapKind::Ratio1, MapKind::Ratio2, MapKind::Valence, MapKind::Mut0, MapKind::Amount})
            QVERIFY(sameBits(result.value(i, result.entryOf(k)), plain.value(i, plain.entryOf(k))));

        Methods::FitUncertainty want;
        QVector<double> x;
        if (counts) {
            x = weightedOracle(design, n, p, m, Y, u, nonNegative);
            QVERIFY(!x.isEmpty());
            QVector<double> scaled(design);
            int q = p;
            for (int k = 0; k < m; ++k)
                q -= nonNegative && x[k] == 0.0 ? 1 : 0;
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < p; ++k)
                    scaled[j * p + k] *= std::sqrt(u[j]);
            // rss = n - q makes sigma^2 one: the covariance is (X'WX)^-1.
            want = Methods::neqUncertainty(scaled, n, p, x, d.w, d.valences, n - q, nonNegative);
            // The values are the weighted fit's, to the digits its normal
            // equations keep of the Victoreen terms (as the unweighted fit's).
            double S = 0.0;
            for (int k = 0; k < m; ++k)
                S += d.w[k] * x[k];
            const double fraction = result.value(i, result.entryOf(MapKind::Ratio1));
            QVERIFY2(
                std::fabs(fraction - d.w[0] * x[0] / S) < 1e-7,
                qPrintable(QString("pixel %1: %2, want %3").arg(i).arg(fraction).arg(d.w[0] * x[0] / S)));
        } else {
            double A = 0.0;
            Methods::fitNeq(vic, Y, d.R, d.E, d.w, d.refRows, A, nonNegative, &x);
            double rss = 0.0, signal = 0.0;
            Methods::neqResidual(vic, Y, d.R, d.E, x, rss, signal);
            want = Methods::neqUncertainty(design, n, p, x, d.w, d.valences, rss, nonNegative);
        }
        QVERIFY(want.defined);
        heldPixels += want.held > 0 ? 1 : 0;
        const double got = result.value(i, result.entryOf(MapKind::ValenceSD));
        QVERIFY2(near(got, want.valenceSD, 1e-6),
                 qPrintable(QString("pixel %1: valence SD %2, want %3").arg(i).arg(got).arg(want.valenceSD)));
        for (int k = 0; k < m; ++k) {
            const double share = result.value(i, result.entryOf(MapKind(int(MapKind::Ratio1SD) + k)));
            QVERIFY2(near(share, want.shareSD[k], 1e-6),
                     qPrintable(QString("pixel %1: SD of fraction %2 is %3, want %4")
                                    .arg(i)
                                    .arg(k + 1)
                                    .arg(share)
                                    .arg(want.shareSD[k])));
        }
    }
    if (nonNegative) {
        QVERIFY(heldPixels > 0);  // the fixture reaches the constraint
        QVERIFY2(run.log.join('\n').contains(
                     QString("SD maps: %1 pixels have a fraction held at zero").arg(heldPixels)),
                 qPrintable(run.log.join('\n')));
    }
}

void MapSdTest::coverage_data()
{
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("vic");
    QTest::addColumn<bool>("nonNegative");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("photons");
    QTest::addColumn<double>("step");  // the sample's edge step in absorbance
    QTest::addColumn<double>("within1");
    QTest::addColumn<double>("within2");

    // Counting statistics: the normal shares. From the residual: Student's
    // t with n - p = 4 (linear) and 3 (Victoreen) degrees of freedom, for a
    // sample thin enough that every energy has nearly the same variance,
    // which is what sigma^2 (X'X)^-1 assumes.
    QTest::newRow("counts, linear") << true << false << false << 1.0 << 1e4 << 1.0 << 0.6827 << 0.9545;
    QTest::newRow("counts, Victoreen") << true << true << false << 1.0 << 1e4 << 1.0 << 0.6827 << 0.9545;
    QTest::newRow("counts, gain 3.7") << true << false << false << 3.7 << 3e3 << 1.0 << 0.6827 << 0.9545;
    QTest::newRow("counts, fractions >= 0") << true << false << true << 1.0 << 1e4 << 1.0 << 0.6827 << 0.9545;
    QTest::newRow("residual, linear") << false << false << false << 1.0 << 1e5 << 0.2 << 0.6261 << 0.8838;
    QTest::newRow("residual, Victoreen") << false << true << false << 1.0 << 1e5 << 0.2 << 0.6090 << 0.8607;
    QTest::newRow("residual, fractions >= 0")
        << false << false << true << 1.0 << 1e5 << 0.2 << 0.6261 << 0.8838;
}

// On images of Poisson counts whose true valence is known, the true valence
// lies within one and two SDs of the mapped one as often as the SDs claim.
void MapSdTest::coverage()
{
    QFETCH(bool, counts);
    QFETCH(bool, vic);
    QFETCH(bool, nonNegative);
    QFETCH(double, gain);
    QFETCH(double, photons);
    QFETCH(double, step);
    QFETCH(double, within1);
    QFETCH(double, within2);

    CalcInput in = Fixtures::emptyInput();
    in.refs[0] = {true, &ref1, 2.0};
    in.refs[1] = {true, &ref2, 3.0};
    Fixtures::setRows(in, "11111111", "00000000");
    in.options.nonEquiv = true;
    in.options.bgLinear = !vic;
    in.options.nonNegative = nonNegative;
    in.options.errors = counts ? ErrorSource::Counts : ErrorSource::Residual;
    in.options.gain = gain;
    in.options.fitSD = true;
    const int width = 64, height = 64;
    const double J1 = ref1.edgeJump(), J2 = ref2.edgeJump();
    // Pixel p holds the share f of reference 1 in an edge step `step`.
    const auto share = [](int x, int y) { return 0.15 + 0.7 * (x + width * y) / double(width * height); };
    std::mt19937 random(2027);
    for (int r = 0; r < 8; ++r) {
        EnergyRow& row = in.rows[r];
        const double R1 = ref1.valueAt(SubPre, row.energy), R2 = ref2.valueAt(SubPre, row.energy);
        const double lambda = Methods::kHcEvAngstrom / row.energy;
        std::shared_ptr<double[]> var(new double[size_t(width * height)]);
        images[r] = Fixtures::absorbanceImage(width, height, [&](int x, int y) {
            const double f = share(x, y);
            double mu = step * (f / J1 * R1 + (1.0 - f) / J2 * R2) + 0.5;
            mu += vic ? 0.02 * std::pow(lambda, 3) - 0.003 * std::pow(lambda, 4) : 1e-5 * row.energy;
            // The detector gives gain counts for every photon.
            std::poisson_distribution<long> through(photons * std::exp(-mu)), open(photons);
            const double I = gain * double(through(random)), I0 = gain * double(open(random));
            var[size_t(x + width * y)] = 1.0 / I + 1.0 / I0;
            return std::log(I0 / I);
        });
        images[r].setAbsorbanceVariance(var);
        row.image = &images[r];
        row.loaded = true;
    }
    MapResult result;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY2(run.ok, qPrintable(run.log.join('\n')));

    int kept = 0, one = 0, two = 0;
    for (qint64 i = 0; i < result.count(); ++i) {
        const int x = int(i % width), y = int(i / width);
        // A pixel with a fraction held at zero has the SDs of the others only.
        if (result.value(i, result.entryOf(MapKind::Ratio1)) == 0.0
            || result.value(i, result.entryOf(MapKind::Ratio2)) == 0.0)
            continue;
        const double truth = share(x, y) * 2.0 + (1.0 - share(x, y)) * 3.0;
        const double z = (result.value(i, result.entryOf(MapKind::Valence)) - truth)
                         / result.value(i, result.entryOf(MapKind::ValenceSD));
        ++kept;
        one += std::fabs(z) < 1.0 ? 1 : 0;
        two += std::fabs(z) < 2.0 ? 1 : 0;
    }
    QVERIFY(kept > width * height * 9 / 10);
    const double got1 = double(one) / kept, got2 = double(two) / kept;
    qInfo("%s: %d pixels, %.3f within 1 SD (want %.3f), %.3f within 2 SD (want %.3f)",
          QTest::currentDataTag(), kept, got1, within1, got2, within2);
    QVERIFY(std::fabs(got1 - within1) <= 0.03);
    QVERIFY(std::fabs(got2 - within2) <= 0.02);
}

void MapSdTest::plannedEnergiesKeepTheirPromise_data()
{
    QTest::addColumn<bool>("vic");
    QTest::addColumn<int>("energies");
    QTest::addColumn<double>("photons");
    QTest::newRow("linear, 6 energies") << false << 6 << 1e4;
    QTest::newRow("linear, 5 energies, dim") << false << 5 << 2e3;
    QTest::newRow("Victoreen, 7 energies") << true << 7 << 1e4;
}

// The planner's predicted SD of the valence is what a map of Poisson images
// taken at the planned energies shows: the scatter of its valence over
// pixels of one true mixture, and the SDs it gives them.
void MapSdTest::plannedEnergiesKeepTheirPromise()
{
    QFETCH(bool, vic);
    QFETCH(int, energies);
    QFETCH(double, photons);

    CalcInput in = Fixtures::emptyInput();
    in.refs[0] = {true, &ref1, 2.0};
    in.refs[1] = {true, &ref2, 3.0};
    Methods::PlanRequest request;
    request.method = vic ? Methods::PlanMethod::NeqVictoreen : Methods::PlanMethod::NeqLinear;
    request.energies = energies;
    request.counts = photons;
    request.thickness = 1.0;
    request.matrix = 0.5;
    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(in.refs, request);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    QCOMPARE(plan.energies.size(), energies);

    in.options.nonEquiv = true;
    in.options.bgLinear = !vic;
    in.options.errors = ErrorSource::Counts;
    in.options.fitSD = true;
    const int width = 64, height = 64;
    std::mt19937 random(11);
    for (int r = 0; r < 8; ++r) {
        EnergyRow& row = in.rows[r];
        row.use = r < energies;
        row.vPoint = false;
        if (!row.use)
            continue;
        row.energy = plan.energies[r];
        // The planner's sample: equal shares of edge steps summing to T on
        // the matrix's absorbance.
        const double mu = request.matrix
                          + request.thickness * 0.5
                                * (ref1.valueAt(SubPre, row.energy) / ref1.edgeJump()
                                   + ref2.valueAt(SubPre, row.energy) / ref2.edgeJump());
        std::shared_ptr<double[]> var(new double[size_t(width * height)]);
        images[r] = Fixtures::absorbanceImage(width, height, [&](int x, int y) {
            std::poisson_distribution<long> through(photons * std::exp(-mu)), open(photons);
            const double I = double(through(random)), I0 = double(open(random));
            var[size_t(x + width * y)] = 1.0 / I + 1.0 / I0;
            return std::log(I0 / I);
        });
        images[r].setAbsorbanceVariance(var);
        row.image = &images[r];
        row.loaded = true;
    }
    MapResult result;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY2(run.ok, qPrintable(run.log.join('\n')));
    double sum = 0.0, sum2 = 0.0, given = 0.0;
    const double n = double(result.count());
    for (qint64 i = 0; i < result.count(); ++i) {
        const double v = result.value(i, result.entryOf(MapKind::Valence));
        sum += v;
        sum2 += v * v;
        given += result.value(i, result.entryOf(MapKind::ValenceSD));
    }
    const double measured = std::sqrt((sum2 - sum * sum / n) / (n - 1));
    qInfo("%s: predicted %.5f, measured %.5f, mapped SD %.5f", QTest::currentDataTag(), plan.plannedSD,
          measured, given / n);
    QVERIFY(std::fabs(measured / plan.plannedSD - 1.0) < 0.10);
    QVERIFY(std::fabs(given / n / plan.plannedSD - 1.0) < 0.10);
}

void MapSdTest::stackLcfErrors_data()
{
    QTest::addColumn<bool>("sumToOne");
    QTest::newRow("free fractions") << false;
    QTest::newRow("fractions sum to one") << true;
}

// The stack LCF's SDs against the covariance of the same fit made explicitly:
// least squares by QR on the references, or with the sum fixed on the
// differences from the last reference, the last fraction what is left.
void MapSdTest::stackLcfErrors()
{
    QFETCH(bool, sumToOne);
    const int n = 40, m = 3;
    std::vector<std::vector<double>> refs(m, std::vector<double>(n));
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<double> y(n);
    const double truth[m] = {0.2, 0.5, 0.3}, valences[m] = {2.0, 3.0, 4.0};
    for (int i = 0; i < n; ++i) {
        const double e = i / double(n - 1);
        refs[0][i] = 1.0 / (1.0 + std::exp(-(e - 0.3) * 20));
        refs[1][i] = 1.0 / (1.0 + std::exp(-(e - 0.5) * 15)) + 0.3 * std::exp(-std::pow((e - 0.55) * 10, 2));
        refs[2][i] = 1.0 / (1.0 + std::exp(-(e - 0.7) * 25));
        y[i] = noise(random);
        for (int k = 0; k < m; ++k)
            y[i] += truth[k] * refs[k][i];
    }
    StackLcf lcf;
    QVERIFY(lcf.prepare(refs, sumToOne, false));
    const StackLcf::Fit fit = lcf.fit(y.data());
    QVERIFY(fit.ok);
    double valenceSD = 0.0, fractionSD[kStackMaxReferences];
    lcf.errors(fit, valences, valenceSD, fractionSD);

    const int q = sumToOne ? m - 1 : m;
    Eigen::MatrixXd X(n, q);
    Eigen::VectorXd b(n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < q; ++k)
            X(i, k) = sumToOne ? refs[k][i] - refs[m - 1][i] : refs[k][i];
        b[i] = sumToOne ? y[i] - refs[m - 1][i] : y[i];
    }
    const Eigen::VectorXd z = X.colPivHouseholderQr().solve(b);
    const double sigma2 = (X * z - b).squaredNorm() / (n - q);
    // The covariance of all m fractions: T maps the free ones onto them.
    Eigen::MatrixXd T = Eigen::MatrixXd::Zero(m, q);
    for (int k = 0; k < q; ++k) {
        T(k, k) = 1.0;
        if (sumToOne)
            T(m - 1, k) = -1.0;
    }
    const Eigen::MatrixXd C = sigma2 * T * (X.transpose() * X).inverse() * T.transpose();
    Eigen::VectorXd f = T * z;
    if (sumToOne)
        f[m - 1] += 1.0;
    for (int k = 0; k < m; ++k) {
        QVERIFY(std::fabs(fit.fraction[k] - f[k]) < 1e-10);
        QVERIFY2(near(fractionSD[k], std::sqrt(C(k, k)), 1e-8),
                 qPrintable(
                     QString("fraction %1: %2, want %3").arg(k).arg(fractionSD[k]).arg(std::sqrt(C(k, k)))));
    }
    // The valence by finite differences of its function of the fractions.
    Eigen::VectorXd g(m);
    for (int k = 0; k < m; ++k) {
        const double h = 1e-6;
        Eigen::VectorXd up = f, down = f;
        up[k] += h;
        down[k] -= h;
        const auto valenceOf = [&](const Eigen::VectorXd& x) {
            double w = 0.0;
            for (int r = 0; r < m; ++r)
                w += x[r] * valences[r];
            return w / x.sum();
        };
        g[k] = (valenceOf(up) - valenceOf(down)) / (2 * h);
    }
    QVERIFY2(near(valenceSD, std::sqrt(g.dot(C * g)), 1e-6),
             qPrintable(QString("valence SD %1, want %2").arg(valenceSD).arg(std::sqrt(g.dot(C * g)))));
}

void MapSdTest::fourPointsPlan_data()
{
    QTest::addColumn<int>("energies");
    QTest::newRow("four") << 4;
    QTest::newRow("six") << 6;
}

// A four-points plan: isosbestic rows where the normalised references meet,
// one V point, and the SD it predicts is the scatter of the least-square
// form's valence over Poisson images taken there.
void MapSdTest::fourPointsPlan()
{
    QFETCH(int, energies);
    CalcInput in = Fixtures::emptyInput();
    in.refs[0] = {true, &ref1, 2.0};
    in.refs[1] = {true, &ref2, 3.0};
    Methods::PlanRequest request;
    request.method = Methods::PlanMethod::FourPoints;
    request.energies = energies;
    request.counts = 1e4;
    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(in.refs, request);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    QCOMPARE(plan.energies.size(), energies);
    QVERIFY(plan.vPoint >= 0 && plan.vPoint < energies);
    const double J1 = ref1.edgeJump(), J2 = ref2.edgeJump();
    for (int k = 0; k < energies; ++k) {
        const double e = plan.energies[k];
        const double contrast = ref1.valueAt(SubPre, e) / J1 - ref2.valueAt(SubPre, e) / J2;
        QVERIFY2(k == plan.vPoint ? std::fabs(contrast) > 0.1 : std::fabs(contrast) <= 0.01,
                 qPrintable(QString("%1 eV: %2").arg(e).arg(contrast)));
    }
    QVERIFY(near(Methods::EnergyPlanner::predictedFourPointsSD(in.refs, request, plan.energies, plan.vPoint),
                 plan.plannedSD, 1e-4));

    in.options.nonEquiv = false;
    in.options.exactForm = false;
    in.options.leastSquareForm = true;
    const int width = 64, height = 64;
    std::mt19937 random(13);
    for (int r = 0; r < 8; ++r) {
        EnergyRow& row = in.rows[r];
        row.use = r < energies;
        row.vPoint = r == plan.vPoint;
        if (!row.use)
            continue;
        row.energy = plan.energies[r];
        row.mut[0] = ref1.valueAt(SubPre, row.energy);
        row.mut[1] = ref2.valueAt(SubPre, row.energy);
        const double mu = request.matrix + request.thickness * 0.5 * (row.mut[0] / J1 + row.mut[1] / J2);
        images[r] = Fixtures::absorbanceImage(width, height, [&](int, int) {
            std::poisson_distribution<long> through(request.counts * std::exp(-mu)), open(request.counts);
            return std::log(double(open(random)) / double(through(random)));
        });
        row.image = &images[r];
        row.loaded = true;
    }
    MapResult result;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY2(run.ok, qPrintable(run.log.join('\n')));
    double sum = 0.0, sum2 = 0.0;
    const double n = double(result.count());
    for (qint64 i = 0; i < result.count(); ++i) {
        const double v = 2.0 * result.a(i) + 3.0 * (1.0 - result.a(i));
        sum += v;
        sum2 += v * v;
    }
    const double measured = std::sqrt((sum2 - sum * sum / n) / (n - 1));
    qInfo("%s: predicted %.5f, measured %.5f, mean valence %.4f", QTest::currentDataTag(), plan.plannedSD,
          measured, sum / n);
    QVERIFY(std::fabs(measured / plan.plannedSD - 1.0) < 0.10);
    QVERIFY(std::fabs(sum / n - 2.5) < 3 * plan.plannedSD);  // the isosbestic rows hold: no bias to speak of
}

// A region's mean pixel SD and the standard error of its mean over the
// pixels the mask keeps; the statistics file has the two columns only for a
// map with SDs, and otherwise its bytes of before.
void MapSdTest::regionErrors()
{
    CalcInput in = input(2, false, 1e4, true);
    MapResult plain;
    QVERIFY(Methods::calcMap(in, ranges, plain).ok);
    const QVector<double> valences{2.0, 3.0};
    const QByteArray before = Methods::statisticsCsv(Methods::regionStatistics(plain, Mask(), valences));
    QVERIFY(before.startsWith("quantity,pixels,mean,sd,median,p5,p95\r\nValence,"));
    QVERIFY(!before.contains("se_of_mean"));

    in.options.fitSD = true;
    MapResult result;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    Mask mask = Mask::keepingAll(result.width, result.height);
    for (int i = 0; i < mask.keep.size(); i += 3)
        mask.keep[i] = 0;
    const QVector<QuantityStats> rows = Methods::regionStatistics(result, mask, valences);
    double sum = 0.0, squares = 0.0;
    int n = 0;
    for (qint64 i = 0; i < result.count(); ++i) {
        if (!mask.kept(i))
            continue;
        const double sd = result.value(i, result.entryOf(MapKind::Ratio2SD));
        sum += sd;
        squares += sd * sd;
        ++n;
    }
    QCOMPARE(rows.size(), 4);  // valence, two fractions, the edge step
    QVERIFY(rows[0].hasErrors && rows[2].hasErrors && !rows[3].hasErrors);
    QCOMPARE(rows[2].name, QString("alpha2"));
    QCOMPARE(rows[2].count, qint64(n));
    QVERIFY(qFuzzyCompare(rows[2].meanSD, sum / n));
    QVERIFY(qFuzzyCompare(rows[2].standardError, std::sqrt(squares) / n));
    const QByteArray csv = Methods::statisticsCsv(rows);
    QVERIFY(csv.startsWith("quantity,pixels,mean,sd,median,p5,p95,pixel_sd_mean,se_of_mean\r\n"));
    QVERIFY(csv.contains(",nan,nan\r\n"));  // the edge step has no SD
}

void MapSdTest::countsModeNeedsCounts()
{
    CalcInput in = input(2, false, 1e4, true);
    in.options.errors = ErrorSource::Counts;
    images[4].setAbsorbanceVariance(nullptr);
    MapResult result;
    MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(!run.ok);
    QVERIFY2(run.log.last().startsWith("Row 5 has no counts to take errors from"),
             qPrintable(run.log.last()));
    QCOMPARE(result.count(), qint64(0));  // refused before anything is made

    in = input(2, false, 1e4, true);
    in.options.errors = ErrorSource::Counts;
    in.options.gain = 0.0;
    run = Methods::calcMap(in, ranges, result);
    QVERIFY(!run.ok);
    QCOMPARE(run.log.last(), QString("Gain 0 is not a positive number of counts per photon."));
}

// Four rows for the four coefficients of two references on a linear
// background: the residual is zero and says nothing about the errors.
void MapSdTest::undefinedWithoutSpareRows()
{
    CalcInput in = input(2, false, 1e4, true, "10101010");
    in.options.fitSD = true;
    MapResult result;
    MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(run.ok);
    QVERIFY(std::isnan(result.value(0, result.entryOf(MapKind::ValenceSD))));
    QCOMPARE(run.log.filter("The SD maps are empty").size(), 1);

    // From the counts they are defined all the same.
    in.options.errors = ErrorSource::Counts;
    run = Methods::calcMap(in, ranges, result);
    QVERIFY(run.ok);
    QVERIFY(std::isfinite(result.value(0, result.entryOf(MapKind::ValenceSD))));
    QCOMPARE(run.log.filter("The SD maps are empty").size(), 0);
}

QTEST_APPLESS_MAIN(MapSdTest)
#include "tst_mapsd.moc"
