/*
 * Builds small AMutE models in memory and checks the lines fitted below and above the edge, the
 * edge search, the segment lookup and the values derived from them. Points keep the energy as
 * read, while fits, lookups and results work on E' = energy - dE, so expected values stand on that
 * corrected scale. Tests of the fit fill the points, call fitLines and then read the lines or
 * their coefficients; tests of derived values set the coefficients by hand and need no fit. The
 * tests share no model, so their order does not matter.
 */
#include <QtTest>

#include <cmath>

#include "AMutE.h"

namespace {

// Planck's constant times the speed of light in eV times angstrom: Hc / e is a wavelength in
// angstroms, about 1.5498 at 8000 eV.
constexpr double Hc = 12398.424360387684;

// Reference curve for the fits, worked out apart from the model. The arguments follow the order of
// the coefficients: preCoef[0] is held against a, postCoef[2] against c. The energy e must not be
// 0.
double victoreen(double a, double b, double c, double e)
{
    const double l = Hc / e;
    return a + b * l * l * l + c * l * l * l * l;
}

// Stores the energies unshifted and dE beside them, as the model does the correction itself. `mus`
// needs at least as many values as `energies`. No fit is run, so a test that wants lines calls
// fitLines or sets the coefficients.
AMutE modelOf(const QVector<double>& energies, const QVector<double>& mus, double dE = 0.0)
{
    AMutE m;
    for (int k = 0; k < energies.size(); ++k)
        m.points.append(MutPoint{0.0, energies[k], mus[k]});
    m.dE = dE;
    return m;
}

}  // namespace

// Qt Test runs the private slots as test functions; one named like another plus _data fills that
// one's table, and the test then runs once per row. A new test must be declared here to run.
class TestAMutE : public QObject
{
    Q_OBJECT
private slots:
    void fitRecoversKnownLines();
    void regionBoundsBelongToNeither();
    void regionsUseCorrectedEnergies();
    void emptyRegionGivesNaN();
    void findEdge_data();
    void findEdge();
    void segmentIndex_data();
    void segmentIndex();
    void bisectionFindsTheWalksSegment_data();
    void bisectionFindsTheWalksSegment();
    void valueAtExtrapolates_data();
    void valueAtExtrapolates();
    void modes_data();
    void modes();
    void valueRangeWidensOnly();
    void bgSubtracted_data();
    void bgSubtracted();
};

void TestAMutE::fitRecoversKnownLines()
{
    AMutE m;
    for (double e = 7000; e < 8000; e += 10)
        m.points.append(MutPoint{0, e, victoreen(0.3, 0.02, -0.004, e)});
    for (double e = 8000; e <= 8500; e += 10)
        m.points.append(MutPoint{0, e, 5.0});  // the edge: in neither region
    for (double e = 8510; e < 9500; e += 10)
        m.points.append(MutPoint{0, e, victoreen(1.2, -0.05, 0.01, e)});
    m.fitLines();
    // Each line is also read far outside the region it was fitted to, the pre line at 8300 and the
    // post line at 7000. Had one point of the plateau at 5.0 entered a fit, these would miss by
    // far more than 1e-9.
    for (double e : {7000.0, 7500.0, 7990.0, 8300.0}) {
        QVERIFY(std::fabs(m.preLine(e) - victoreen(0.3, 0.02, -0.004, e)) < 1e-9);
        QVERIFY(std::fabs(m.postLine(e) - victoreen(1.2, -0.05, 0.01, e)) < 1e-9);
    }
    // The coefficients get a wider tolerance than the curve: over a narrow range the cubic and
    // quartic terms nearly stand in for each other, so small rounding errors shift the
    // coefficients more than the values.
    QVERIFY(std::fabs(m.preCoef[0] - 0.3) < 1e-6);
    QVERIFY(std::fabs(m.postCoef[2] - 0.01) < 1e-6);
}

void TestAMutE::regionBoundsBelongToNeither()
{
    // Points exactly at preEdgeEnd and postEdgeStart lie off both lines; a
    // fit that took them in would not reproduce the lines.
    AMutE m;
    for (double e = 7000; e < 8000; e += 25)
        m.points.append(MutPoint{0, e, victoreen(0.3, 0.02, -0.004, e)});
    m.points.append(MutPoint{0, 8000, 100.0});
    m.points.append(MutPoint{0, 8500, -100.0});
    for (double e = 8525; e < 9500; e += 25)
        m.points.append(MutPoint{0, e, victoreen(1.2, -0.05, 0.01, e)});
    m.fitLines();
    QVERIFY(std::fabs(m.preLine(7500) - victoreen(0.3, 0.02, -0.004, 7500)) < 1e-9);
    QVERIFY(std::fabs(m.postLine(9000) - victoreen(1.2, -0.05, 0.01, 9000)) < 1e-9);
}

void TestAMutE::regionsUseCorrectedEnergies()
{
    // With dE = 5 the point read at 8003 eV lies at 7998, inside the
    // pre-edge region; an off-line value there would spoil the fit.
    AMutE m;
    m.dE = 5;
    // The values are computed at e - 5 but stored at e. A fit on the energies as read would give
    // at 7998 the value that belongs to 7993, which is off by much more than 1e-9.
    for (double e = 7005; e < 8000; e += 25)
        m.points.append(MutPoint{0, e, victoreen(0.3, 0.02, -0.004, e - 5)});
    m.points.append(MutPoint{0, 8003, victoreen(0.3, 0.02, -0.004, 7998)});
    m.points.append(MutPoint{0, 8006, 50.0});  // E' = 8001: outside
    for (double e = 8530; e < 9500; e += 25)
        m.points.append(MutPoint{0, e, 1.0});
    m.fitLines();
    QVERIFY(std::fabs(m.preLine(7998) - victoreen(0.3, 0.02, -0.004, 7998)) < 1e-9);
}

void TestAMutE::emptyRegionGivesNaN()
{
    // All three energies lie between the two regions, so neither line has a point to fit. NaN
    // coefficients then carry into every value that uses the line, which keeps a missing fit from
    // passing for a line at zero.
    AMutE m = modelOf({8100, 8200, 8300}, {1, 2, 3});
    m.fitLines();  // no point below 8000 nor above 8500
    for (int k = 0; k < 3; ++k) {
        QVERIFY(std::isnan(m.preCoef[k]));
        QVERIFY(std::isnan(m.postCoef[k]));
    }
    QVERIFY(std::isnan(m.preLine(8200)));
    QVERIFY(std::isnan(m.valueAt(SubPre, 8250)));

    // Without any points fitLines returns with the coefficients at their initial 0, unlike the
    // case above, where points exist but none lies in a region.
    AMutE empty;
    empty.fitLines();  // nothing happens without points
    QCOMPARE(empty.preCoef[0], 0.0);
}

void TestAMutE::findEdge_data()
{
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QVector<double>>("mus");
    QTest::addColumn<double>("dE");
    QTest::addColumn<double>("edge");

    // The edge is the middle of the pair with the largest rise, less dE. Here the rises are 1, 4
    // and 1, so the pair 20 and 30 gives 25.
    QTest::newRow("largest rise") << QVector<double>{10, 20, 30, 40} << QVector<double>{0, 1, 5, 6} << 0.0
                                  << 25.0;
    QTest::newRow("equal rises: the first pair")
        << QVector<double>{10, 20, 30, 40} << QVector<double>{0, 2, 2, 4} << 0.0 << 15.0;
    QTest::newRow("shifted by dE") << QVector<double>{10, 20, 30} << QVector<double>{0, 0, 1} << 4.0 << 21.0;
    // A rise has to exceed -1 to be chosen. Steps of -1 and -2 choose no pair and leave 100 / 2 =
    // 50; in the next row -0.5 is enough, giving (100 + 110) / 2 = 105.
    QTest::newRow("falling by 1 or more: half the first energy")
        << QVector<double>{100, 110, 120} << QVector<double>{5, 4, 2} << 0.0 << 50.0;
    QTest::newRow("falling by less than 1 is chosen")
        << QVector<double>{100, 110, 120} << QVector<double>{5, 4.5, 2} << 0.0 << 105.0;
    // With no pair to compare, the result is half the corrected first energy: (100 - 10) / 2 = 45.
    QTest::newRow("one point") << QVector<double>{100} << QVector<double>{5} << 10.0 << 45.0;
    QTest::newRow("empty") << QVector<double>{} << QVector<double>{} << 0.0 << 0.0;
}

void TestAMutE::findEdge()
{
    QFETCH(QVector<double>, energies);
    QFETCH(QVector<double>, mus);
    QFETCH(double, dE);
    QFETCH(double, edge);
    QCOMPARE(modelOf(energies, mus, dE).findEdge(), edge);
}

void TestAMutE::segmentIndex_data()
{
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<double>("e");
    QTest::addColumn<int>("index");
    const QVector<double> up{10, 20, 30, 40};
    // An index k stands for the segment from point k to point k + 1, so four points give 0 to 2.
    // Energies beyond either end get the nearest end segment, which is what lets valueAt
    // extrapolate.
    QTest::newRow("below") << up << 5.0 << 0;
    QTest::newRow("above") << up << 50.0 << 2;
    QTest::newRow("inside") << up << 25.0 << 1;
    QTest::newRow("at a point: the first bracket") << up << 20.0 << 0;
    QTest::newRow("at the last point") << up << 40.0 << 2;
    // The walk takes the first pair that encloses the energy: 25 lies between 10 and 30, although
    // 20 and 40 enclose it too.
    QTest::newRow("not ascending") << QVector<double>{10, 30, 20, 40} << 25.0 << 0;
    QTest::newRow("one point") << QVector<double>{10} << 50.0 << 0;
    const QVector<double> repeated{10, 20, 20, 20, 30};
    QTest::newRow("at a repeated point") << repeated << 20.0 << 0;
    // Segments 1 and 2 have no width, and 25 falls in segment 3, from the last 20 to 30. Choosing
    // a segment of no width would mean dividing by zero when interpolating.
    QTest::newRow("after a repeated point") << repeated << 25.0 << 3;
    QTest::newRow("NaN") << up << std::nan("") << 0;
    // Comparisons with NaN are false, so no pair encloses 30 and the index falls back to 0.
    QTest::newRow("NaN among the points") << QVector<double>{10, 20, std::nan(""), 40} << 30.0 << 0;
}

void TestAMutE::segmentIndex()
{
    QFETCH(QVector<double>, energies);
    QFETCH(double, e);
    QFETCH(int, index);
    const AMutE m = modelOf(energies, QVector<double>(energies.size(), 0.0));
    QCOMPARE(m.segmentIndex(e), index);
    // The bisection, where it may be used, finds the walk's segment.
    QCOMPARE(m.segmentIndex(e, m.energiesAscend()), index);
}

void TestAMutE::bisectionFindsTheWalksSegment_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("dE");
    QTest::newRow("two points") << 2 << 0.0;
    QTest::newRow("three points, shifted") << 3 << 2.5;
    QTest::newRow("400 points") << 400 << 0.0;
    QTest::newRow("1001 points, shifted") << 1001 << -7.0;
}

void TestAMutE::bisectionFindsTheWalksSegment()
{
    QFETCH(int, points);
    QFETCH(double, dE);
    // Ascending energies with repeats and uneven steps; every point, the
    // middles of the segments and the ends beyond are looked up.
    QVector<double> energies;
    double e = 8000.0;
    for (int k = 0; k < points; ++k) {
        energies.append(e);
        // No step follows k = 3, 10, 17 and so on, which repeats the energy: the list begins 8000,
        // 8000.5, 8001.75, 8003.75, 8003.75. The steps are multiples of 0.25, exact in binary, so
        // a probe at a point hits it exactly even after dE is taken off.
        if (k % 7 != 3)
            e += 0.5 + (k % 5) * 0.75;
    }
    const AMutE m = modelOf(energies, QVector<double>(points, 0.0), dE);
    QVERIFY(m.energiesAscend());
    // The lookup takes corrected energies, hence dE is subtracted from each probe. The first two
    // lie 1 eV beyond the ends.
    QVector<double> probes = {energies.first() - dE - 1.0, energies.last() - dE + 1.0};
    for (int k = 0; k < points; ++k) {
        probes.append(energies[k] - dE);
        if (k + 1 < points)
            probes.append((energies[k] + energies[k + 1]) / 2 - dE);
    }
    for (double probe : probes)
        QCOMPARE(m.segmentIndex(probe, true), m.segmentIndex(probe));

    // The first two energies always differ by 0.5, so swapping them breaks the order even with two
    // points. Repeats alone do not: the unswapped list counted as ascending.
    energies.swapItemsAt(0, 1);
    QVERIFY(!modelOf(energies, QVector<double>(points, 0.0), dE).energiesAscend());
}

void TestAMutE::valueAtExtrapolates_data()
{
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("value");
    // Points (10, 1), (20, 3), (30, 4) on the corrected scale (dE = 2).
    QTest::newRow("below along the first segment") << 5.0 << 0.0;
    QTest::newRow("inside") << 15.0 << 2.0;
    QTest::newRow("above along the last segment") << 40.0 << 5.0;
}

void TestAMutE::valueAtExtrapolates()
{
    QFETCH(double, e);
    QFETCH(double, value);
    const AMutE m = modelOf({12, 22, 32}, {1, 3, 4}, 2.0);
    QCOMPARE(m.valueAt(Raw, e), value);
    // One point makes no segment, so the value is 0 at every energy instead of the point's own 1.
    QCOMPARE(modelOf({12}, {1}).valueAt(Raw, e), 0.0);
}

void TestAMutE::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    // Lines set by hand: pre(E') = 1 + lambda^3 / 1000, post = 3 + 0 at every
    // energy; point 1 is read at 8005 eV with dE = 5, so E' = 8000.
    const double l = Hc / 8000;
    const double pre = 1 + l * l * l / 1000;
    const double preAtEdge = 1 + std::pow(Hc / 8100, 3) / 1000;
    QTest::newRow("raw") << int(Raw) << 1 << 4.0;
    QTest::newRow("sub pre") << int(SubPre) << 1 << 4.0 - pre;
    QTest::newRow("sub post") << int(SubPost) << 1 << 1.0;
    // Both modes divide the value above the pre line by the distance between the lines, this one
    // at the edge and the next at the point itself. The results, about 1.50083 and 1.50093, are
    // far enough apart for QCOMPARE.
    QTest::newRow("by edge jump") << int(ByEdgeJump) << 1 << (4.0 - pre) / (3.0 - preAtEdge);
    QTest::newRow("by two lines") << int(ByTwoLines) << 1 << (4.0 - pre) / (3.0 - pre);
    QTest::newRow("unknown mode") << 5 << 1 << 0.0;
    QTest::newRow("index -1") << int(Raw) << -1 << 0.0;
    QTest::newRow("index past the end") << int(Raw) << 2 << 0.0;
}

void TestAMutE::modes()
{
    QFETCH(int, mode);
    QFETCH(int, index);
    QFETCH(double, value);
    // The edge is set away from the point at E' = 8000; with both at one energy the two normalised
    // modes would give the same number.
    AMutE m = modelOf({7905, 8005}, {2.0, 4.0}, 5.0);
    m.preCoef[0] = 1;
    m.preCoef[1] = 1.0 / 1000;
    m.postCoef[0] = 3;
    m.edge = 8100;
    QCOMPARE(m.valueAtIndex(mode, index), value);
}

void TestAMutE::valueRangeWidensOnly()
{
    const AMutE m = modelOf({10, 20, 30, 40}, {5, -1, 7, 100}, 0.0);
    double min = 0, max = 6;
    // min and max go in as well as out. The points at 20 and 30 widen 0..6 to -1..7, while the 100
    // at 40 lies outside the window and must not count.
    m.valueRange(Raw, 20, 30, min, max);  // both ends included
    QCOMPARE(min, -1.0);
    QCOMPARE(max, 7.0);
    min = -50;
    max = 50;
    m.valueRange(Raw, 11, 19, min, max);  // empty window leaves them
    QCOMPARE(min, -50.0);
    QCOMPARE(max, 50.0);
}

void TestAMutE::bgSubtracted_data()
{
    QTest::addColumn<double>("e");
    QTest::addColumn<bool>("subPost");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("value");
    // Points (100, 2) and (200, 4) on the corrected scale (dE = 10); pre line
    // 0.5, post line 1.5 everywhere.
    QTest::newRow("below the first point, from (0, 0)") << 50.0 << false << true << 1.0 - 0.5;
    QTest::newRow("between") << 150.0 << false << true << 3.0 - 0.5;
    QTest::newRow("at the last point") << 200.0 << false << true << 4.0 - 0.5;
    QTest::newRow("post line") << 150.0 << true << true << 3.0 - 1.5;
    // Unlike valueAt, nothing is extrapolated past the last point; the call returns false, and the
    // value in this row is not compared.
    QTest::newRow("above the last point") << 201.0 << false << false << 0.0;
}

void TestAMutE::bgSubtracted()
{
    QFETCH(double, e);
    QFETCH(bool, subPost);
    QFETCH(bool, found);
    QFETCH(double, value);
    AMutE m = modelOf({110, 210}, {2, 4}, 10.0);
    m.preCoef[0] = 0.5;
    m.postCoef[0] = 1.5;
    // No row expects -99, so a found row also proves that the call wrote its result.
    double out = -99;
    QCOMPARE(m.bgSubtractedAt(e, subPost, out), found);
    if (found)
        QCOMPARE(out, value);
    QVERIFY(!AMutE().bgSubtractedAt(e, subPost, out));
}

// Runs the tests without an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestAMutE)
#include "tst_amute.moc"
