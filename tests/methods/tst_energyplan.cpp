/*
 * Checks the planner that chooses measurement energies for a valence fit, and the standard
 * deviation it predicts. Two synthetic references feed predictedSD and plan. The predicted value
 * is held against a separate long double fit differentiated numerically; the plan is held against
 * random sets, the quarter-eV grid, a given list of candidates and inputs it must refuse. The
 * comparison with random sets uses predictedSD itself, so it means something only while the check
 * against the separate fit holds.
 */
#include <QtTest>

#include <cmath>
#include <random>

#include "EnergyPlan.h"
#include "Fixtures.h"

using Methods::EnergyPlanner;
using Methods::PlanMethod;
using Methods::PlanRequest;

namespace {

// Planck's constant times the speed of light in eV ångström: 8362 eV corresponds to about 1.483 Å.
constexpr double hc = 12398.424360387684;

// Two references that differ by a white line only, one much stronger than
// the other, over 8200 to 8600 eV.
struct Pair
{
    AMutE low = Fixtures::spectrum(0.1, 1.0, 0.1, 8362.0);
    AMutE high = Fixtures::spectrum(0.1, 1.0, 0.7, 8366.0);
    // The rows hold pointers to this object's spectra, so the Pair has to outlive them, and a
    // change to low or high, such as a new dE, is seen through rows returned earlier.
    QVector<RefRow> rows() const
    {
        RefRow a, b;
        a.use = b.use = true;
        a.spectrum = &low;
        b.spectrum = &high;
        a.valence = 2;
        b.valence = 3;
        return {a, b};
    }
};

// The valence of the weighted least-squares fit of observations y at the
// energies, solved directly in long double: the independent oracle.
long double fittedValence(const QVector<RefRow>& refs, const QVector<double>& e,
                          const QVector<long double>& y, const QVector<long double>& w, bool vic)
{
    // The unknowns are one coefficient per reference, then a constant and a slope, or a constant
    // and two wavelength terms: with two references p is 4 or 5. At least p distinct energies are
    // needed, or the matrix is singular and the divisions below break down.
    const int m = refs.size(), p = m + (vic ? 3 : 2), n = e.size();
    std::vector<long double> A(static_cast<size_t>(p * p), 0), b(static_cast<size_t>(p), 0),
        x(static_cast<size_t>(p));
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < m; ++k)
            x[size_t(k)] = refs[k].spectrum->valueAt(SubPre, e[j]);
        x[size_t(m)] = 1;
        if (vic) {
            const long double l = hc / e[j];
            x[size_t(m + 1)] = l * l * l;
            x[size_t(m + 2)] = l * l * l * l;
        } else {
            x[size_t(m + 1)] = e[j];
        }
        // Adds one energy's part to the normal equations, A = sum of w x x^T and b = sum of w x y.
        for (int a = 0; a < p; ++a) {
            b[size_t(a)] += w[j] * x[size_t(a)] * y[j];
            for (int c = 0; c < p; ++c)
                A[size_t(a * p + c)] += w[j] * x[size_t(a)] * x[size_t(c)];
        }
    }
    // Gauss-Jordan with partial pivoting.
    for (int c = 0; c < p; ++c) {
        int piv = c;
        for (int r = c + 1; r < p; ++r)
            if (std::fabs(A[size_t(r * p + c)]) > std::fabs(A[size_t(piv * p + c)]))
                piv = r;
        for (int k = 0; k < p; ++k)
            std::swap(A[size_t(c * p + k)], A[size_t(piv * p + k)]);
        std::swap(b[size_t(c)], b[size_t(piv)]);
        // Clearing the column above the pivot as well as below it leaves A diagonal, so a
        // coefficient is b divided by its diagonal entry and no back substitution is needed.
        for (int r = 0; r < p; ++r) {
            if (r == c)
                continue;
            const long double f = A[size_t(r * p + c)] / A[size_t(c * p + c)];
            for (int k = 0; k < p; ++k)
                A[size_t(r * p + k)] -= f * A[size_t(c * p + k)];
            b[size_t(r)] -= f * b[size_t(c)];
        }
    }
    // Coefficient times edge jump is a reference's part of the edge, and the valence is the mean
    // weighted by it: equal parts of valences 2 and 3 give 2.5.
    long double num = 0, den = 0;
    for (int k = 0; k < m; ++k) {
        const long double ck = b[size_t(k)] / A[size_t(k * p + k)];
        const long double jk = refs[k].spectrum->edgeJump();
        num += ck * jk * refs[k].valence;
        den += ck * jk;
    }
    return num / den;
}

// The predicted SD by finite differences of the fit itself: sum over rows of
// (d valence / d y_j)^2 var_j, with the model's y and photon variances.
double finiteDifferenceSD(const QVector<RefRow>& refs, const PlanRequest& r, const QVector<double>& e)
{
    const int m = refs.size();
    QVector<long double> y(e.size()), w(e.size());
    for (int j = 0; j < e.size(); ++j) {
        long double share = 0;
        for (int k = 0; k < m; ++k)
            share += refs[k].spectrum->valueAt(SubPre, e[j]) / refs[k].spectrum->edgeJump();
        // Assumes equal parts of the references: where both normalised spectra are 1, matrix 0.4
        // and thickness 0.8 give y = 1.2, and with 20000 counts the variance is (1 + 3.32) /
        // 20000, about 2.16e-4.
        y[j] = r.matrix + r.thickness * share / m;
        const long double var = (1 + std::exp(y[j])) / r.counts;
        w[j] = 1 / var;
    }
    const bool vic = r.method == PlanMethod::NeqVictoreen;
    long double sum = 0;
    for (int j = 0; j < e.size(); ++j) {
        // A central difference cancels the second-order term of the valence, which is a ratio and
        // so not linear in y. The weights stay at their unperturbed values, as the propagation
        // treats them as constants.
        const long double h = 1e-6L;
        QVector<long double> up = y, down = y;
        up[j] += h;
        down[j] -= h;
        const long double d =
            (fittedValence(refs, e, up, w, vic) - fittedValence(refs, e, down, w, vic)) / (2 * h);
        sum += d * d / w[j];
    }
    return double(std::sqrt(sum));
}

}  // namespace

class TestEnergyPlan : public QObject
{
    Q_OBJECT
private slots:
    void sdEqualsTheFitsOwnPropagation_data();
    void sdEqualsTheFitsOwnPropagation();
    void planBeatsEveryRandomChoice_data();
    void planBeatsEveryRandomChoice();
    void planIsOnTheGridInsideTheRange();
    void planChoosesOnlyAmongTheCandidates();
    void moreCountsLowerTheSdAsTheirRoot();
    void refusals_data();
    void refusals();
};

void TestEnergyPlan::sdEqualsTheFitsOwnPropagation_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QVector<double>>("energies");
    QTest::newRow("linear, five") << int(PlanMethod::NeqLinear)
                                  << QVector<double>{8300, 8350, 8362, 8366, 8450};
    // Four energies for four coefficients: the fit passes through every point, yet the SD is
    // finite because it comes from the photon variances and not from a residual.
    QTest::newRow("linear, n = p") << int(PlanMethod::NeqLinear) << QVector<double>{8300, 8362, 8366, 8500};
    QTest::newRow("Victoreen, six") << int(PlanMethod::NeqVictoreen)
                                    << QVector<double>{8250, 8340, 8362, 8366, 8400, 8550};
}

// The covariance propagation (coefficients, then the valence's gradient)
// against the fit differentiated numerically, row by row.
void TestEnergyPlan::sdEqualsTheFitsOwnPropagation()
{
    QFETCH(int, method);
    QFETCH(QVector<double>, energies);
    Pair pair;
    PlanRequest r;
    r.method = PlanMethod(method);
    r.counts = 20000;
    r.thickness = 0.8;
    r.matrix = 0.4;
    const double sd = EnergyPlanner::predictedSD(pair.rows(), r, energies);
    const double oracle = finiteDifferenceSD(pair.rows(), r, energies);
    QVERIFY2(std::isfinite(sd) && sd > 0, qPrintable(QString::number(sd)));
    QVERIFY2(std::fabs(sd - oracle) <= 1e-5 * oracle,
             qPrintable(QStringLiteral("%1 against %2").arg(sd, 0, 'g', 12).arg(oracle, 0, 'g', 12)));
}

void TestEnergyPlan::planBeatsEveryRandomChoice_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("n");
    QTest::newRow("linear, 5") << int(PlanMethod::NeqLinear) << 5;
    QTest::newRow("linear, 8") << int(PlanMethod::NeqLinear) << 8;
    QTest::newRow("Victoreen, 6") << int(PlanMethod::NeqVictoreen) << 6;
}

// No set of energies of the same size does better: a search that stopped
// early, or a variance computed wrongly, loses to some random set.
void TestEnergyPlan::planBeatsEveryRandomChoice()
{
    QFETCH(int, method);
    QFETCH(int, n);
    Pair pair;
    PlanRequest r;
    r.method = PlanMethod(method);
    r.energies = n;
    const Methods::PlanResult plan = EnergyPlanner::plan(pair.rows(), r);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    QCOMPARE(plan.energies.size(), n);
    // The search's own figure has to be the one predictedSD gives for the energies returned, or
    // the comparison below would set two different measures against each other.
    QVERIFY(std::fabs(plan.plannedSD - EnergyPlanner::predictedSD(pair.rows(), r, plan.energies))
            <= 1e-12 * plan.plannedSD);
    // A fixed seed makes the trials repeatable. Grid index 0 is 8200 eV and 1600 is 8600 eV, the
    // ends of the references' range.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grid(0, 1600);
    for (int trial = 0; trial < 300; ++trial) {
        QVector<double> e;
        while (e.size() < n) {
            const double v = 8200 + 0.25 * grid(random);
            if (!e.contains(v))
                e << v;
        }
        const double sd = EnergyPlanner::predictedSD(pair.rows(), r, e);
        // Written as a negation so that a set whose SD is not a number does not count as better.
        QVERIFY2(!(sd < plan.plannedSD),
                 qPrintable(QStringLiteral("trial %1: %2 < %3").arg(trial).arg(sd).arg(plan.plannedSD)));
    }
}

void TestEnergyPlan::planIsOnTheGridInsideTheRange()
{
    Pair pair;
    pair.high.dE = 3.1;  // the common range is then 8200 to 8596.9 eV
    PlanRequest r;
    r.energies = 6;
    const Methods::PlanResult first = EnergyPlanner::plan(pair.rows(), r);
    QVERIFY2(first.ok, qPrintable(first.error));
    for (int k = 0; k < first.energies.size(); ++k) {
        const double e = first.energies[k];
        QVERIFY(e >= 8200 && e <= 8596.9);
        // An exact test: multiples of 0.25 have exact binary forms, and QCOMPARE's relative
        // tolerance vanishes at zero.
        QCOMPARE(std::fmod(e, 0.25), 0.0);
        if (k > 0)
            QVERIFY(e > first.energies[k - 1]);
    }
    const Methods::PlanResult again = EnergyPlanner::plan(pair.rows(), r);
    QCOMPARE(again.energies, first.energies);
    QCOMPARE(again.plannedSD, first.plannedSD);
}

// A stack's frames as the only energies: the plan takes some of them and
// nothing between, whatever their order and repeats; too few inside the
// references' range is refused.
void TestEnergyPlan::planChoosesOnlyAmongTheCandidates()
{
    Pair pair;
    PlanRequest r;
    r.energies = 6;
    // Runs downwards from 8580 to 8150.7 eV, so the planner gets a descending list whose last ten
    // values lie below the common range.
    for (double e = 8580; e >= 8150; e -= 5.3)
        r.candidates << e;
    r.candidates << 8367.1 << 8367.1;
    const Methods::PlanResult plan = EnergyPlanner::plan(pair.rows(), r);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    QCOMPARE(plan.energies.size(), 6);
    for (int k = 0; k < plan.energies.size(); ++k) {
        // An exact match: the plan has to hand back the candidates' own values, neither rounded
        // nor moved to the grid.
        QVERIFY(r.candidates.contains(plan.energies[k]));
        QVERIFY(plan.energies[k] >= 8200);
        if (k > 0)
            QVERIFY(plan.energies[k] > plan.energies[k - 1]);
    }
    QCOMPARE(plan.plannedSD, EnergyPlanner::predictedSD(pair.rows(), r, plan.energies));

    // 8100 and 8700 lie outside 8200 to 8600, which leaves four for the six asked.
    r.candidates = {8100, 8300, 8350, 8400, 8450, 8700};
    const Methods::PlanResult few = EnergyPlanner::plan(pair.rows(), r);
    QVERIFY(!few.ok);
    QVERIFY2(few.error.startsWith(QStringLiteral("The common range of the references holds only 4 of the")),
             qPrintable(few.error));
}

// Photon noise alone: four times the photons halve every SD.
void TestEnergyPlan::moreCountsLowerTheSdAsTheirRoot()
{
    Pair pair;
    PlanRequest r;
    const QVector<double> e{8300, 8350, 8362, 8366, 8450, 8500};
    r.counts = 1e4;
    const double sd1 = EnergyPlanner::predictedSD(pair.rows(), r, e);
    r.counts = 4e4;
    const double sd4 = EnergyPlanner::predictedSD(pair.rows(), r, e);
    QVERIFY(std::fabs(sd1 / sd4 - 2.0) < 1e-9);
}

void TestEnergyPlan::refusals_data()
{
    QTest::addColumn<double>("counts");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("references");
    QTest::addColumn<bool>("disjoint");
    QTest::addColumn<QString>("says");
    // Each row breaks one condition and leaves the others valid, so the text looked for belongs to
    // that condition.
    QTest::newRow("no counts") << 0.0 << 6 << 2 << false << "count level 0";
    QTest::newRow("negative counts") << -5.0 << 6 << 2 << false << "count level -5";
    // Comparisons with a NaN are false, so a check written as counts <= 0 alone would let this one
    // through.
    QTest::newRow("counts not a number") << std::nan("") << 6 << 2 << false << "count level nan";
    QTest::newRow("too few energies") << 1e4 << 4 << 2 << false << "choose from 5 to 8";
    QTest::newRow("too many energies") << 1e4 << 9 << 2 << false << "choose from 5 to 8";
    QTest::newRow("one reference") << 1e4 << 6 << 1 << false << "at least two used references";
    QTest::newRow("no common range") << 1e4 << 6 << 2 << true << "no measured energy range in common";
}

void TestEnergyPlan::refusals()
{
    QFETCH(double, counts);
    QFETCH(int, n);
    QFETCH(int, references);
    QFETCH(bool, disjoint);
    QFETCH(QString, says);
    Pair pair;
    // The references span 400 eV, so a shift of 500 leaves no overlap.
    if (disjoint)
        pair.high.dE = -500;
    QVector<RefRow> rows = pair.rows();
    rows.resize(references);
    PlanRequest r;
    r.counts = counts;
    r.energies = n;
    const Methods::PlanResult plan = EnergyPlanner::plan(rows, r);
    QVERIFY(!plan.ok);
    QVERIFY2(plan.error.contains(says), qPrintable(plan.error));
    QVERIFY(plan.energies.isEmpty());
}

QTEST_GUILESS_MAIN(TestEnergyPlan)
#include "tst_energyplan.moc"
