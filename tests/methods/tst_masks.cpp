/*
 * Checks pixel masks and what they do to a map's histograms, statistics and region fits. The
 * quantile tests come first because the threshold masks take their limit from the 99th percentile;
 * mask building follows, then the counting and fitting that use the masks. Most map tests start
 * from input(), which synthesises a 9 x 7 image per energy row, and map(), which runs the map
 * calculation on it; expected values are worked out by hand or by a second, simpler route. The
 * fixture owns the reference spectra and images that every CalcInput points into, so they must
 * outlive it.
 */
#include "Fixtures.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "Mask.h"
#include "PixelView.h"
#include "RegionStats.h"
#include "TargetCalc.h"
#include "TargetResult.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// "1" for a kept pixel, "." for a masked one, rows from y = 0 up.
QString picture(const Mask& m)
{
    QString s;
    for (int r = 0; r < m.height; ++r) {
        // The slash goes between rows only, so a 5 x 4 mask gives four groups with no slash at
        // either end.
        if (r > 0)
            s += '/';
        for (int c = 0; c < m.width; ++c)
            s += m.kept(qint64(r) * m.width + c) ? '1' : '.';
    }
    return s;
}

// QVERIFY2 returns from this helper only: after a failure the calling test runs on, and the label
// in which tells the histograms apart in the log.
void compareBins(const HistBins& got, const HistBins& want, const char* which)
{
    QVERIFY2(got.counts == want.counts, which);
    QVERIFY2(got.under == want.under && got.over == want.over, which);
    QVERIFY2(got.maxCount == want.maxCount, which);
    // The axis must match exactly too, as equal counts over different bins would mean different
    // values.
    QVERIFY2(got.from == want.from && got.width == want.width && got.boxes == want.boxes, which);
}

// Bin by bin, a + b.
HistBins sum(HistBins a, const HistBins& b)
{
    a.merge(b);
    // The peak of a sum is not the sum of the peaks: {3, 1} and {0, 4} add up to {3, 5}, whose
    // peak is 5 and not 7. So it is taken afresh from the merged bins.
    a.maxCount = 0;
    for (int c : a.counts)
        a.maxCount = qMax(a.maxCount, c);
    return a;
}

}  // namespace

// Needed so that a QVector<MaskRegion> can be a test data column in regions_data().
Q_DECLARE_METATYPE(MaskRegion)

class MasksTest : public QObject
{
    Q_OBJECT

private:
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    // input() stores pointers to these images and refills them on each call, so two inputs made
    // one after the other share their pixels.
    A2DData images[8];
    MapHistogramRanges ranges{{1.5, 3.5, 21}, {-0.5, 3.5, 41}};

    // A 9 x 7 map of two references whose fractions vary over the image, and
    // a hole (no absorber) at the columns 6 .. 8 of rows 0 .. 2.
    MapResult map(bool nonEquiv, MapResult::Store store, bool quality = false)
    {
        CalcInput in = input(nonEquiv);
        in.options.fitQuality = quality;
        MapResult result;
        // Chosen before the calculation, which receives the result object and fills it in this
        // layout.
        result.store = store;
        const MapRun run = Methods::calcMap(in, ranges, result);
        // A failed run is only logged here; the caller still gets the result and its own
        // comparisons have to catch it.
        if (!run.ok)
            qWarning() << run.log;
        return result;
    }

    // Each image is built from the same R1 and R2 that its row carries as reference values, so a
    // fit should find about c1 and c2 again. What the caller changes in the returned input, such
    // as a null image pointer, does not touch the fixture's images.
    CalcInput input(bool nonEquiv)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        Fixtures::setRows(in, nonEquiv ? "11111111" : "11110000", "00100000");
        in.options.nonEquiv = nonEquiv;
        const int W = 9, H = 7;
        for (int r = 0; r < 8; ++r) {
            EnergyRow& row = in.rows[r];
            const double R1 = ref1.valueAt(SubPre, row.energy);
            const double R2 = ref2.valueAt(SubPre, row.energy);
            row.mut[0] = R1;
            row.mut[1] = R2;
            images[r] = Fixtures::absorbanceImage(W, H, [&](int x, int y) {
                // Nine pixels, 3 columns by 3 rows. The tests below rely on this count, as in 63 -
                // 9 = 54.
                const bool hole = x >= 6 && y <= 2;
                // The product is a double before the division, so nothing is truncated: c1 runs
                // from 0.2 at x = 0 to 0.2 + 0.6 * 8 / 9 = 0.733 at x = 8.
                const double c1 = hole ? 0.0 : 0.2 + 0.6 * x / W;
                const double c2 = hole ? 0.0 : 0.3 + 0.5 * y / H;
                // The last term is a ripple of 0 to 0.04 that changes with the row, so the rows do
                // not fit the references perfectly. In the hole it is all there is, which makes
                // ratios and valences there meaningless while the amount stays small.
                return c1 * R1 + c2 * R2 + 0.01 * ((x * 7 + y * 3 + r) % 5);
            });
            row.image = &images[r];
            row.loaded = true;
        }
        return in;
    }

private slots:
    // Qt Test runs each private slot as a test; one with a partner ending in _data runs once for
    // every row of that table.
    void quantiles_data();
    void quantiles();
    void quantileWithoutSortingEqualsSorted_data();
    void quantileWithoutSortingEqualsSorted();
    void describeLeavesOutWhatIsNotFinite();
    void thresholdMasksTheHole();
    void thresholdNearTheLimitOfAMillionPixels();
    void thresholdOnAResultEqualsThresholdOnItsValues_data();
    void thresholdOnAResultEqualsThresholdOnItsValues();
    void regions_data();
    void regions();
    void maskRemovesExactlyItsPixelsFromHistograms_data();
    void maskRemovesExactlyItsPixelsFromHistograms();
    void maskRemovesExactlyItsPixelsFromStatistics();
    void maskOfAnotherSizeIsNotApplied();
    void regionFitOfOnePixelIsThatPixel_data();
    void regionFitOfOnePixelIsThatPixel();
    void regionMeansLeaveOutMaskedPixels();
    void regionSpectrumOfUsedRows();
};

void MasksTest::quantiles_data()
{
    QTest::addColumn<QVector<double>>("sorted");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("expected");

    // By hand: h = (n - 1) p, x[floor h] + frac(h) (x[floor h + 1] - x[floor h]).
    const QVector<double> five{1, 2, 3, 4, 10};
    QTest::newRow("five, median") << five << 0.5 << 3.0;
    QTest::newRow("five, 5 %: h 0.2") << five << 0.05 << 1.2;
    // Between x[3] = 4 and x[4] = 10: 4 + 0.8 * 6 = 8.8.
    QTest::newRow("five, 95 %: h 3.8") << five << 0.95 << 8.8;
    QTest::newRow("five, 0") << five << 0.0 << 1.0;
    // Here h = 4 is the last index, and x[floor h + 1] does not exist.
    QTest::newRow("five, 1") << five << 1.0 << 10.0;
    const QVector<double> four{0, 10, 20, 40};
    QTest::newRow("four, median between the middle two") << four << 0.5 << 15.0;
    QTest::newRow("four, 95 %: h 2.85") << four << 0.95 << 37.0;
    QTest::newRow("four, 99 %: h 2.97") << four << 0.99 << 39.4;
    // With n = 1, h is 0 for every p, so the value itself is the answer.
    QTest::newRow("one value") << QVector<double>{7} << 0.05 << 7.0;
    QTest::newRow("two, 5 %") << QVector<double>{0, 10} << 0.05 << 0.5;
}

void MasksTest::quantiles()
{
    QFETCH(QVector<double>, sorted);
    QFETCH(double, p);
    QFETCH(double, expected);
    // QCOMPARE allows a tiny relative difference for doubles, which the hand-written decimals
    // need.
    QCOMPARE(Methods::quantileOfSorted(sorted, p), expected);
}

void MasksTest::quantileWithoutSortingEqualsSorted_data()
{
    QTest::addColumn<QVector<double>>("values");
    QVector<double> spread, ties, wide;
    // A fixed seed repeats the same values in every run, so a failure can be reproduced.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The unsigned product wraps modulo 2^32. Dropping the low 8 bits leaves 24, and dividing
        // by 2^24 gives a number from 0 up to, but not including, 1.
        return (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 300000; ++i) {
        // Every 97th value is NaN, the others lie in [-1, 2).
        spread << (i % 97 == 0 ? kNan : next() * 3.0 - 1.0);
        ties << double(int(next() * 4));
        // A few far outliers put almost every value into one histogram bin.
        wide << (i % 50000 == 0 ? 1e12 : next());
    }
    // Infinity has to be left out just as NaN is; counted, it would shift every rank above it.
    ties[7] = kInf;
    // Enough values for the sampled bracket: a gradient (as in a map) for
    // a bracket that holds the quantile; many ties, which overflow it.
    QVector<double> gradient, manyTies;
    // 2^20 values seen as 1024 rows of 1024: i >> 10 is the row, so the base climbs from 0 to
    // 1.023 under noise of up to 0.5.
    for (int i = 0; i < 1 << 20; ++i) {
        gradient << (i % 1001 == 0 ? kNan : (i >> 10) * 1e-3 + next() * 0.5);
        manyTies << double(int(next() * 3));
    }
    QTest::newRow("spread, with NaN") << spread;
    QTest::newRow("a million, gradient") << gradient;
    QTest::newRow("a million, ties") << manyTies;
    QTest::newRow("ties, with an infinity") << ties;
    QTest::newRow("far outliers") << wide;
    // All equal gives a value range of zero width, which cannot be divided into bins.
    QTest::newRow("all equal") << QVector<double>(1000, 0.25);
    QTest::newRow("two") << QVector<double>{5.0, -1.0};
    QTest::newRow("none finite") << QVector<double>{kNan, kInf};
}

void MasksTest::quantileWithoutSortingEqualsSorted()
{
    QFETCH(QVector<double>, values);
    QVector<double> sorted;
    for (double v : values)
        if (std::isfinite(v))
            sorted << v;
    std::sort(sorted.begin(), sorted.end());
    // 0 and 1 ask for the smallest and the largest value, the ends where a neighbour is missing.
    for (const double p : {0.0, 0.05, 0.5, 0.95, 0.99, 1.0}) {
        const double want = Methods::quantileOfSorted(sorted, p);
        const double got = Methods::quantileOf(values, p);
        // The two routes must agree to the last bit, hence == and no tolerance. NaN never equals
        // itself, so the row without finite values needs the second condition.
        QVERIFY2(
            got == want || (std::isnan(got) && std::isnan(want)),
            qPrintable(QString("p %1: %2, sorted %3").arg(p).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
    }
}

void MasksTest::describeLeavesOutWhatIsNotFinite()
{
    const QuantityStats s = Methods::describe("Valence", {3.0, kNan, 1.0, kInf, 2.0, -kInf, 6.0});
    // Left are 3, 1, 2 and 6, with the mean 12 / 4 = 3.
    QCOMPARE(s.count, qint64(4));
    QCOMPARE(s.mean, 3.0);
    // The squares add up to 0 + 4 + 1 + 9 = 14 and are divided by n - 1 = 3, the sample standard
    // deviation.
    QCOMPARE(s.sd, std::sqrt(14.0 / 3.0));  // deviations 0, -2, -1, 3
    // Sorted 1, 2, 3, 6 with h = 3 * 0.5 = 1.5: halfway between 2 and 3.
    QCOMPARE(s.median, 2.5);
    QCOMPARE(s.p5, 1.15);   // h 0.15
    QCOMPARE(s.p95, 5.55);  // h 2.85: 3 + 0.85 (6 - 3)

    const QuantityStats one = Methods::describe("Valence", {kNan, 2.5});
    QCOMPARE(one.count, qint64(1));
    // With one value n - 1 is 0; the spread is defined as 0 instead of 0 / 0.
    QCOMPARE(one.sd, 0.0);
    QCOMPARE(one.p95, 2.5);

    const QuantityStats none = Methods::describe("Valence", {kNan, kNan});
    QCOMPARE(none.count, qint64(0));
    // Without a finite value the numbers are NaN, so that an empty selection is not mistaken for a
    // measured 0.
    QVERIFY(std::isnan(none.mean) && std::isnan(none.sd) && std::isnan(none.median));
}

void MasksTest::thresholdMasksTheHole()
{
    // 99th percentile of the 20 values: 1.0; 5 % of it is 0.05.
    QVector<double> amount(20, 1.0);
    amount[3] = 0.049;  // below
    amount[4] = 0.05;   // at the limit: kept
    amount[7] = -0.2;   // noise in a hole
    amount[8] = kNan;
    // NaN and infinity are masked and also stay out of the percentile. The 18 finite values give h
    // = 17 * 0.99 = 16.83, between two ones; with the infinity counted in, the limit would itself
    // be infinite and mask the whole map.
    amount[9] = kInf;
    const Mask m = Masks::fromThreshold(amount, 5, 4, Masks::kDefaultThresholdPercent);
    // Index 3 is the gap in the first row; 7, 8 and 9 are the three that end the second.
    QCOMPARE(picture(m), QString("111.1/11.../11111/11111"));
    QCOMPARE(m.keptCount(), qint64(16));

    // Other percentages scale the limit.
    QCOMPARE(picture(Masks::fromThreshold(amount, 5, 4, 100.0)), QString("111../11.../11111/11111"));
    // Values that do not fill the map mask nothing.
    QCOMPARE(Masks::fromThreshold(amount, 4, 4, 5.0).keptCount(), qint64(16));
}

void MasksTest::thresholdNearTheLimitOfAMillionPixels()
{
    // A fault in deciding pixels during the percentile's pass shows on
    // pixels next to the limit, so many are put there.
    const int w = 1024, h = 1024;
    QVector<double> amount(w * h);
    quint32 seed = 777;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    // Every seventh pixel lies within 0.05 of zero and plays the hole, the others lie between 1.0
    // and about 1.4.
    for (int i = 0; i < amount.size(); ++i)
        amount[i] = i % 7 == 0 ? 0.1 * (next() - 0.5) : 1.0 + 0.3 * next() + (i / w) * 1e-4;
    amount[5] = kNan;
    // A negative percentage puts the limit below zero, so the untouched hole pixels are kept.
    for (double percent : {5.0, 50.0, -5.0}) {
        QVector<double> sorted;
        for (double v : amount)
            if (std::isfinite(v))
                sorted << v;
        std::sort(sorted.begin(), sorted.end());
        // Must equal the limit inside fromThreshold to the last bit, since the pixels set below
        // differ from it by a single step of a double.
        const double limit = Methods::quantileOfSorted(sorted, 0.99) * percent / 100.0;
        // A fresh copy for each percentage, so that pixels placed around one limit do not stay for
        // the next.
        QVector<double> values = amount;
        // Only pixels far below the 99th percentile are moved, so it stays;
        // a few thousand, as many as a map's edge of a hole has.
        for (int i = 0; i < values.size(); i += 7) {
            // 343 is 7 * 49, so these four cases take 4 of every 49 hole pixels, 3058 pixels each:
            // at the limit (kept), one step below (masked), one step above (kept), and within
            // 0.005 % either side.
            if (i % 343 == 0)
                values[i] = limit;
            else if (i % 343 == 7)
                values[i] = std::nextafter(limit, -kInf);
            else if (i % 343 == 14)
                values[i] = std::nextafter(limit, kInf);
            else if (i % 343 == 21)
                values[i] = limit * (1 + 1e-4 * (next() - 0.5));
        }
        const Mask m = Masks::fromThreshold(values, w, h, percent);
        QCOMPARE(m.keep.size(), values.size());
        int wrong = 0;
        // Adds 1 for each pixel whose state differs from the plain rule: finite and not below the
        // limit.
        for (int i = 0; i < values.size(); ++i)
            wrong += m.kept(i) != (std::isfinite(values[i]) && values[i] >= limit);
        QVERIFY2(wrong == 0, qPrintable(QString("%1 % : %2 pixels wrong").arg(percent).arg(wrong)));
    }
}

void MasksTest::thresholdOnAResultEqualsThresholdOnItsValues_data()
{
    QTest::addColumn<bool>("nonEquiv");
    QTest::addColumn<int>("store");
    QTest::addColumn<int>("kind");
    // The enums travel through the test table as int and are cast back in the test.
    const int records = int(MapResult::Store::Records), planes = int(MapResult::Store::Planes);
    QTest::newRow("non-isosbestic, planes, amount") << true << planes << int(MapKind::Amount);
    QTest::newRow("non-isosbestic, planes, ratio 2") << true << planes << int(MapKind::Ratio2);
    QTest::newRow("non-isosbestic, planes, valence") << true << planes << int(MapKind::Valence);
    QTest::newRow("non-isosbestic, records, amount") << true << records << int(MapKind::Amount);
    QTest::newRow("least square, planes, t") << false << planes << int(MapKind::Amount);
    QTest::newRow("least square, planes, valence") << false << planes << int(MapKind::Valence);
    QTest::newRow("least square, planes, ratio 1") << false << planes << int(MapKind::Ratio1);
}

void MasksTest::thresholdOnAResultEqualsThresholdOnItsValues()
{
    QFETCH(bool, nonEquiv);
    QFETCH(int, store);
    QFETCH(int, kind);
    const QVector<double> valences{2.0, 3.0};
    const MapResult full = map(nonEquiv, MapResult::Store(store));
    // At 100 the limit is the 99th percentile itself, so just the top of the values is kept.
    for (double percent : {5.0, 60.0, 100.0}) {
        // The expected mask goes the long way, by first copying the kind's values out of the
        // result; the other overload works on the result directly.
        const Mask want =
            Masks::fromThreshold(Methods::kindValues(full, MapKind(kind), valences), 9, 7, percent);
        const Mask got = Masks::fromThreshold(full, MapKind(kind), valences, percent);
        QCOMPARE(got.width, 9);
        QCOMPARE(got.height, 7);
        QCOMPARE(picture(got), picture(want));
    }
}

void MasksTest::regions_data()
{
    QTest::addColumn<QVector<MaskRegion>>("regions");
    QTest::addColumn<QString>("expected");

    using S = MaskRegion::Shape;
    const auto rect = [](double x0, double y0, double x1, double y1, bool sub = false) {
        return MaskRegion{S::Rectangle, {QPointF(x0, y0), QPointF(x1, y1)}, sub};
    };
    // Pixel (c, r) has its centre at (c + 0.5, r + 0.5). In x the centres 1.5 and 2.5 lie between
    // 1 and 3.2 while 3.5 does not, so columns 1 and 2 are kept. When the first region adds,
    // everything outside it is masked.
    QTest::newRow("rectangle holds the centres inside")
        << QVector<MaskRegion>{rect(1, 1, 3.2, 3)} << QString("...../.11../.11../...../.....");
    QTest::newRow("corners in any order")
        << QVector<MaskRegion>{rect(3.2, 3, 1, 1)} << QString("...../.11../.11../...../.....");
    QTest::newRow("a subtracted first region starts from everything kept")
        << QVector<MaskRegion>{rect(0, 0, 2, 2, true)} << QString("..111/..111/11111/11111/11111");
    // Regions apply in order and the later one wins: all 25 pixels, less the 3 x 3 in the middle,
    // plus the centre pixel again.
    QTest::newRow("add, then subtract")
        << QVector<MaskRegion>{rect(0, 0, 5, 5), rect(1, 1, 4, 4, true), rect(2, 2, 3, 3)}
        << QString("11111/1...1/1.1.1/1...1/11111");
    // Centre and radii are 2.5. For the corner pixel (2 / 2.5)^2 twice is 1.28, outside; for its
    // neighbour 0.16 + 0.64 = 0.8, inside.
    QTest::newRow("ellipse") << QVector<MaskRegion>{MaskRegion{
        S::Ellipse, {QPointF(0, 0), QPointF(5, 5)}, false}}
                             << QString(".111./11111/11111/11111/.111.");
    // Centres with x + y below 5 are inside. Those exactly on the slanted edge, such as (4.5,
    // 0.5), are left out.
    QTest::newRow("triangle") << QVector<MaskRegion>{MaskRegion{
        S::Polygon, {QPointF(0, 0), QPointF(5, 0), QPointF(0, 5)}, false}}
                              << QString("1111./111../11.../1..../.....");
    QTest::newRow("beyond the map is clipped")
        << QVector<MaskRegion>{rect(-10, 3, 100, 100)} << QString("...../...../...../11111/11111");
    QTest::newRow("a polygon of two points changes nothing")
        << QVector<MaskRegion>{rect(0, 0, 1, 1),
                               MaskRegion{S::Polygon, {QPointF(0, 0), QPointF(5, 5)}, false}}
        << QString("1..../...../...../...../.....");
    QTest::newRow("not a number changes nothing")
        << QVector<MaskRegion>{rect(0, 0, 1, 1), rect(kNan, 0, 5, 5)}
        << QString("1..../...../...../...../.....");
}

void MasksTest::regions()
{
    QFETCH(QVector<MaskRegion>, regions);
    QFETCH(QString, expected);
    QCOMPARE(picture(Masks::fromRegions(5, 5, regions)), expected);
}

void MasksTest::maskRemovesExactlyItsPixelsFromHistograms_data()
{
    QTest::addColumn<bool>("nonEquiv");
    QTest::addColumn<int>("store");
    QTest::addColumn<bool>("quality");
    QTest::newRow("non-isosbestic, records") << true << int(MapResult::Store::Records) << false;
    QTest::newRow("non-isosbestic, planes") << true << int(MapResult::Store::Planes) << false;
    QTest::newRow("least square, planes") << false << int(MapResult::Store::Planes) << false;
    // Two more values a record: the valence is still where it was.
    QTest::newRow("non-isosbestic, records, fit quality") << true << int(MapResult::Store::Records) << true;
    QTest::newRow("non-isosbestic, planes, fit quality") << true << int(MapResult::Store::Planes) << true;
}

void MasksTest::maskRemovesExactlyItsPixelsFromHistograms()
{
    QFETCH(bool, nonEquiv);
    QFETCH(int, store);
    QFETCH(bool, quality);
    // The same valences that input() gives the two references; with others the recounted valence
    // histogram could not match the map's own.
    const QVector<double> valences{2.0, 3.0};
    const MapResult full = map(nonEquiv, MapResult::Store(store), quality);
    QCOMPARE(full.count(), qint64(63));
    QCOMPARE(full.nonEquiv, nonEquiv);

    // Keeping everything counts what the map's own loop counted.
    MapResult all = full;
    // Recounts the histograms of the result it is given, so each use below works on a copy and
    // full stays as the reference.
    Methods::countKeptPixels(all, Mask::keepingAll(9, 7), valences);
    compareBins(all.valence, full.valence, "valence, all kept");
    compareBins(all.thickness, full.thickness, "thickness, all kept");

    // A mask and its complement split every bin, under and over count.
    Mask mask = Masks::fromThreshold(Methods::kindValues(full, MapKind::Amount, valences), 9, 7, 5.0);
    Masks::applyRegion(mask, {MaskRegion::Shape::Rectangle, {QPointF(0, 0), QPointF(3, 7)}, true});
    // Writing through the loop detaches the copy's pixel data, so mask itself is unchanged.
    Mask complement = mask;
    for (char& c : complement.keep)
        c = !c;
    // The hole is in columns 6 to 8 and the rectangle takes columns 0 to 2 over 7 rows, so they do
    // not overlap: 63 - 9 - 21 = 33.
    QCOMPARE(mask.keptCount(), qint64(63 - 9 - 21 + 0));  // the hole and three columns
    MapResult kept = full, removed = full;
    Methods::countKeptPixels(kept, mask, valences);
    Methods::countKeptPixels(removed, complement, valences);
    const auto total = [](const HistBins& h) {
        // Values beyond the axis count too, so the total is the number of kept pixels wherever
        // their values fall.
        int n = h.under + h.over;
        for (int c : h.counts)
            n += c;
        return n;
    };
    QCOMPARE(total(kept.thickness), 33);
    if (quality) {
        // The quality kinds change no count of the others.
        MapResult without = map(nonEquiv, MapResult::Store(store));
        Methods::countKeptPixels(without, mask, valences);
        compareBins(kept.valence, without.valence, "valence, with and without the fit quality");
        compareBins(kept.thickness, without.thickness, "thickness, with and without the fit quality");
    }
    compareBins(sum(kept.valence, removed.valence), full.valence, "valence");
    compareBins(sum(kept.thickness, removed.thickness), full.thickness, "thickness");
    if (nonEquiv) {
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(total(kept.ratio[r]), 33);
            compareBins(sum(kept.ratio[r], removed.ratio[r]), full.ratio[r], "ratio");
            compareBins(sum(kept.dMut[r], removed.dMut[r]), full.dMut[r], "dMut");
        }
    }
}

void MasksTest::maskRemovesExactlyItsPixelsFromStatistics()
{
    const QVector<double> valences{2.0, 3.0};
    const MapResult full = map(true, MapResult::Store::Planes);
    // A default-constructed mask selects the whole map.
    const QVector<QuantityStats> whole = Methods::regionStatistics(full, Mask(), valences);
    QStringList names;
    for (const QuantityStats& s : whole)
        names << s.name;
    // The order matters: the checks below pick the quantities by index.
    QCOMPARE(names, (QStringList{"Valence", "alpha1", "alpha2", "Total-dMut"}));
    QCOMPARE(whole[0].count, qint64(63));

    // The region of one pixel has that pixel's numbers.
    Mask one = Mask::maskingAll(9, 7);
    // Row 4, column 2, that is pixel 38, outside the hole. The index is row * width + column, as
    // in picture().
    one.keep[4 * 9 + 2] = 1;
    const QVector<QuantityStats> single = Methods::regionStatistics(full, one, valences);
    QCOMPARE(single[0].count, qint64(1));
    QCOMPARE(single[0].mean, full.value(4 * 9 + 2, int(MapKind::Valence)));
    QCOMPARE(single[2].median, full.value(4 * 9 + 2, int(MapKind::Ratio2)));
    QCOMPARE(single[3].sd, 0.0);

    // Masking the hole leaves the statistics of the other pixels: the same
    // as those of their values taken by hand.
    const QVector<double> amount = Methods::kindValues(full, MapKind::Amount, valences);
    const Mask sample = Masks::fromThreshold(amount, 9, 7, 5.0);
    QCOMPARE(sample.keptCount(), qint64(54));
    QVector<double> valence;
    // i % 9 is the column and i / 9 the row: the same hole as in input(), written out again so the
    // expected values do not depend on a mask.
    for (int i = 0; i < 63; ++i)
        if (!(i % 9 >= 6 && i / 9 <= 2))
            valence << full.value(i, int(MapKind::Valence));
    const QuantityStats want = Methods::describe("Valence", valence);
    const QuantityStats got = Methods::regionStatistics(full, sample, valences)[0];
    QCOMPARE(got.count, qint64(54));
    QCOMPARE(got.mean, want.mean);
    QCOMPARE(got.p95, want.p95);
    QVERIFY(got.p95 < 3.0 && got.p5 > 2.0);  // the hole's valences range far wider
}

void MasksTest::maskOfAnotherSizeIsNotApplied()
{
    const QVector<double> valences{2.0, 3.0};
    const MapResult full = map(true, MapResult::Store::Planes);
    MapResult other = full;
    // 7 x 9 has 63 pixels just like 9 x 7, so comparing the pixel count is not enough; width and
    // height must match. The mask keeps nothing, so applying it would empty the histograms.
    Methods::countKeptPixels(other, Mask::maskingAll(7, 9), valences);
    compareBins(other.valence, full.valence, "valence");
    QCOMPARE(Methods::regionStatistics(full, Mask::maskingAll(7, 9), valences)[0].count, qint64(63));
}

void MasksTest::regionFitOfOnePixelIsThatPixel_data()
{
    QTest::addColumn<bool>("nonEquiv");
    QTest::newRow("non-isosbestic") << true;
    QTest::newRow("least square") << false;
}

// Averaging one pixel gives that pixel, so the fit of the region means has to agree with the map's
// fit there. The two take different routes, hence the tolerance of 1e-9.
void MasksTest::regionFitOfOnePixelIsThatPixel()
{
    QFETCH(bool, nonEquiv);
    const MapResult full = map(nonEquiv, MapResult::Store::Planes);
    CalcInput in = input(nonEquiv);
    in.target = nullptr;  // a region needs no target spectrum
    const qint64 pixel = 4 * 9 + 2;
    Mask one = Mask::maskingAll(9, 7);
    one.keep[int(pixel)] = 1;
    in.regionMut = Methods::regionMeans(in, one);
    const TargetResult r = Methods::calcTarget(in);
    QVERIFY2(r.ok, qPrintable(r.log.join(' ')));
    const double a = nonEquiv ? full.value(pixel, int(MapKind::Ratio1)) : full.a(pixel);
    QVERIFY2(std::fabs(r.a - a) < 1e-9, qPrintable(QString("%1 %2").arg(r.a).arg(a)));
    // The valence is the mean of 2.0 and 3.0 weighted by a, which is 3 - a: a = 0.4 would give
    // 2.6.
    QVERIFY(std::fabs(r.valence - (2.0 * a + 3.0 * (1 - a))) < 1e-9);
}

void MasksTest::regionMeansLeaveOutMaskedPixels()
{
    CalcInput in = input(true);
    Mask two = Mask::maskingAll(9, 7);
    // Pixel 10 is row 1, column 1; both pixels lie outside the hole.
    two.keep[0] = two.keep[10] = 1;
    const QVector<double> means = Methods::regionMeans(in, two);
    QCOMPARE(means.size(), 8);
    for (int r = 0; r < 8; ++r) {
        const PixelView image(in.rows[r].image);
        QCOMPARE(means[r], (image.at(0) + image.at(10)) / 2);
    }
    // No image: nothing to average.
    in.rows[3].image = nullptr;
    // The entry stays in place as NaN, so index r still means row r.
    QVERIFY(std::isnan(Methods::regionMeans(in, two)[3]));
}

// Unused rows have no line, a row without pixels says so with nan, and one
// pixel has no spread.
void MasksTest::regionSpectrumOfUsedRows()
{
    CalcInput in = input(true);
    in.rows[1].use = false;
    in.rows[3].image = nullptr;
    Mask one = Mask::maskingAll(9, 7);
    one.keep[10] = 1;
    const QVector<RegionSpectrumPoint> single = Methods::regionSpectrum(in, one);
    // Counted from the rows, as the spectrum holds one point per used row and none for the others.
    int used = 0;
    for (const EnergyRow& row : in.rows)
        used += row.use;
    QCOMPARE(single.size(), used);
    QCOMPARE(single[0].energy, in.rows[0].energy);
    QCOMPARE(single[1].energy, in.rows[2].energy);  // row 1 left out
    QCOMPARE(single[0].mean, PixelView(in.rows[0].image).at(10));
    QCOMPARE(single[0].sd, 0.0);
    QCOMPARE(single[0].pixels, qint64(1));
    // Row 1 has no point, so later ones move up by one: index 2 is row 3. Its missing image does
    // not remove it.
    QVERIFY(std::isnan(single[2].mean) && std::isnan(single[2].sd));  // row 3: no image
    QCOMPARE(single[2].pixels, qint64(0));

    const QList<QByteArray> lines = Methods::regionSpectrumCsv(single).split('\n');
    QCOMPARE(lines[0], QByteArray("energy,mean,sd,pixels\r"));
    QCOMPARE(lines[3], QByteArray::number(in.rows[3].energy, 'g', 10) + ",nan,nan,0\r");
    // The last line also ends in CRLF, so the split yields one empty piece after it.
    QCOMPARE(lines.size(), used + 2);  // the title, the rows, nothing after the last CRLF
}

// Runs the tests without creating an application object. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(MasksTest)
#include "tst_masks.moc"
