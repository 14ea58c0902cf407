/*
 * Checks the search for defective detector pixels and their repair. The map that
 * FrameDefects::find returns is held against oracle, a slower computation that sorts each
 * neighbourhood, first on a small frame with one altered pixel, then on a random one with planted
 * defects. Another test works out the dark limit by sorting about a million values and plants
 * pixels close to it. The repair is checked on a 5 x 4 frame with medians worked out by hand.
 * Frames are built through counts, and the fixed seeds repeat the same data on the same standard
 * library.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "FrameDefects.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// v holds the rows one after another, w * h values in all. The 16-bit unsigned label does not
// restrict the samples: fractions such as 113.3 and NaN also pass through here.
DetectorFrame counts(int w, int h, const std::vector<double>& v)
{
    DetectorFrame f;
    f.width = w;
    f.height = h;
    f.kind = SampleKind::Unsigned;
    f.bits = 16;
    f.samples.assign(v.begin(), v.end());
    return f;
}

// Works on its own copy, which it filters and sorts. An even count gives the mean of the two
// middle values, so 0, 10, 20 and 120 give 15; with nothing finite left the result is NaN.
double median(std::vector<double> v)
{
    // NaN does not fit the ordering std::sort requires, so it has to go before the sort.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t m = v.size();
    return m % 2 ? v[m / 2] : 0.5 * (v[m / 2 - 1] + v[m / 2]);
}

// The rules written out with sorted neighbourhoods.
std::vector<unsigned char> oracle(const DetectorFrame& flat, const DetectorFrame& dark)
{
    const int w = flat.width;
    const int h = flat.height;
    std::vector<double> all(dark.samples.begin(), dark.samples.end());
    const double m = median(all);
    for (double& v : all)
        v = std::abs(v - m);
    // By now all holds distances from m, so this second median is the MAD; 1.4826 scales it to the
    // standard deviation of normal noise. The floor of 1 keeps the limit 10 above m even for a
    // uniform dark with MAD 0. For a dark of 98 .. 102, m is 100 and the MAD 1, which puts the
    // limit at 114.826.
    const double limit = m + 10 * std::max(1.0, 1.4826 * median(all));
    std::vector<unsigned char> bad(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<double> around;
            // The 5 x 5 window is cut off at the frame's borders: 25 values inside, 15 in the
            // middle of an edge, 9 in a corner. The pixel itself is one of them.
            for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
                for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx)
                    around.push_back(flat.samples[size_t(yy * w + xx)] - dark.samples[size_t(yy * w + xx)]);
            const double open = flat.samples[size_t(y * w + x)] - dark.samples[size_t(y * w + x)];
            const double med = median(around);
            // med is NaN only when nothing around is finite, and then open is not finite either
            // and the first test has decided. Multiplying avoids a division by a median of 0. A
            // negative median marks the pixel whatever it reads: with med and open both -100,
            // -1000 < -100 holds.
            bad[size_t(y * w + x)] = !std::isfinite(open) || 10 * open < med || open > 10 * med
                                     || dark.samples[size_t(y * w + x)] > limit;
        }
    return bad;
}

}  // namespace

class TestFrameDefects : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void sameAsTheMediansThemselves();
    void darkOfManyTies_data();
    void darkOfManyTies();
    void repairTakesValidNeighbours();
};

void TestFrameDefects::rules_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("flat");
    QTest::addColumn<double>("dark");
    QTest::addColumn<bool>("defective");
    // Around it the flat reads 1100 and the dark 98 .. 102 (median 100,
    // robust SD 1.48): the open beam is 1000.
    QTest::newRow("normal") << 4 << 4 << 1100.0 << 100.0 << false;
    QTest::newRow("dead") << 4 << 4 << 2.0 << 1.0 << true;
    // A tenth of the median is 100: here 210 - 100 = 110 stays above it, in the next row 190 - 100
    // = 90 does not.
    QTest::newRow("flat at 11 %") << 4 << 4 << 210.0 << 100.0 << false;
    QTest::newRow("flat at 9 %") << 4 << 4 << 190.0 << 100.0 << true;
    QTest::newRow("flat at 9.9 times") << 4 << 4 << 10000.0 << 100.0 << false;
    QTest::newRow("flat at 11 times") << 4 << 4 << 11100.0 << 100.0 << true;
    QTest::newRow("dark 9 SDs up") << 4 << 4 << 1114.0 << 113.3 << false;
    // The dark limit is 114.826. The flat is raised along with the dark, 1116 - 116.3 = 999.7, so
    // the dark alone decides.
    QTest::newRow("dark 11 SDs up") << 4 << 4 << 1116.0 << 116.3 << true;
    QTest::newRow("hot: dark above the flat") << 4 << 4 << 1100.0 << 40000.0 << true;
    QTest::newRow("flat not a number") << 4 << 4 << NaN << 100.0 << true;
    QTest::newRow("dead in the corner") << 0 << 0 << 2.0 << 1.0 << true;
    QTest::newRow("low at the edge") << 0 << 5 << 190.0 << 100.0 << true;
    QTest::newRow("normal at the edge") << 8 << 3 << 1100.0 << 100.0 << false;
}

void TestFrameDefects::rules()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(double, flat);
    QFETCH(double, dark);
    QFETCH(bool, defective);
    std::vector<double> f(81, 1100.0);
    std::vector<double> d;
    for (int k = 0; k < 81; ++k)
        d.push_back(98.0 + k % 5);
    // Puts the dark's pattern into the flat as well, so flat minus dark is 1000 everywhere: a dark
    // of 98 meets a flat of 1098.
    for (int k = 0; k < 81; ++k)
        f[size_t(k)] += d[size_t(k)] - 100.0;
    f[size_t(y * 9 + x)] = flat;
    d[size_t(y * 9 + x)] = dark;
    const DetectorFrame flatFrame = counts(9, 9, f);
    const DetectorFrame darkFrame = counts(9, 9, d);
    const DefectMap map = FrameDefects::find(flatFrame, &darkFrame);
    QCOMPARE(bool(map.bad[size_t(y * 9 + x)]), defective);
    // One odd value among at least nine cannot move a median of 1000, so no neighbour may be
    // marked along with the pixel.
    QCOMPARE(map.count(), defective ? qint64(1) : qint64(0));
    QCOMPARE(map.bad, oracle(flatFrame, darkFrame));
}

// Counting decides the inner pixels, the medians the edges and the
// neighbourhoods with a missing value: both must give what the medians
// give, on a flat with a strong gradient, clusters of defects and NaNs.
void TestFrameDefects::sameAsTheMediansThemselves()
{
    const int w = 61;
    const int h = 47;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> f;
    std::vector<double> d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            d.push_back(std::round(100 + 3 * noise(random)));
            f.push_back(d.back() + 200 + 40 * x + 300 * std::sin(y * 0.4) + 20 * noise(random));
        }
    std::uniform_int_distribution<int> where(0, w * h - 1);
    std::uniform_real_distribution<double> scale(0.0, 15.0);
    for (int k = 0; k < 250; ++k) {
        const int p = where(random);
        // Scales only the signal above the dark. Factors below 0.1 or above 10 tend to cross a
        // limit, those between tend not to. A pixel that is already NaN stays NaN.
        f[size_t(p)] = d[size_t(p)] + (f[size_t(p)] - d[size_t(p)]) * scale(random);
        // The product is formed before the remainder, so k = 10 adds 20 + 100 % 37 = 46 to a dark
        // pixel drawn at random.
        if (k % 10 == 0)
            d[size_t(where(random))] += 20 + 10 * k % 37;
        if (k % 25 == 0)
            f[size_t(where(random))] = NaN;
    }
    const DetectorFrame flat = counts(w, h, f);
    const DetectorFrame dark = counts(w, h, d);
    const DefectMap map = FrameDefects::find(flat, &dark);
    const std::vector<unsigned char> expected = oracle(flat, dark);
    QCOMPARE(map.bad, expected);
    // Two empty maps would agree too; this ensures that there was something to find.
    QVERIFY(map.count() > 100);
    QCOMPARE(map.count(), qint64(std::count(expected.begin(), expected.end(), 1)));
}

void TestFrameDefects::darkOfManyTies_data()
{
    QTest::addColumn<int>("frames");
    QTest::newRow("one dark frame: whole counts") << 1;
    QTest::newRow("the mean of two: halves") << 2;
    QTest::newRow("the mean of three") << 3;
}

// A large dark of counts holds each value many times over, and its median
// and MAD are found by counting ties: the rule must still draw the line
// where the sorted values put it, for darks of whole counts and for means
// of a few frames.
void TestFrameDefects::darkOfManyTies()
{
    QFETCH(int, frames);
    const int w = 1024;
    const int h = 1024;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    std::vector<double> d;
    for (int k = 0; k < w * h; ++k) {
        double sum = 0;
        for (int j = 0; j < frames; ++j)
            sum += std::round(100 + noise(random));
        d.push_back(sum / frames);
    }
    std::vector<double> sorted = d;
    std::sort(sorted.begin(), sorted.end());
    // w * h is even, so the median is the mean of the two middle values.
    const double m = 0.5 * (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]);
    for (double& v : sorted)
        v = std::abs(v - m);
    std::sort(sorted.begin(), sorted.end());
    const double mad = 0.5 * (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]);
    const double limit = m + 10 * std::max(1.0, 1.4826 * mad);
    // Pixels just either side of the line.
    std::uniform_int_distribution<int> where(0, w * h - 1);
    // Even k plants a pixel 0.25 below the line, odd k one 0.25 above. A place drawn twice keeps
    // the later value, so up to 20 end above the line, and the last check asks for 15.
    for (int k = 0; k < 40; ++k)
        d[size_t(where(random))] = limit + (k % 2 ? 0.25 : -0.25);
    // A flat 1000 above its own dark gives an even open beam, which leaves the dark limit as the
    // only rule that can mark a pixel.
    std::vector<double> f;
    for (double v : d)
        f.push_back(v + 1000.0);
    const DetectorFrame flat = counts(w, h, f);
    const DetectorFrame dark = counts(w, h, d);
    const DefectMap map = FrameDefects::find(flat, &dark);
    qint64 expected = 0;
    for (int p = 0; p < w * h; ++p) {
        const bool above = d[size_t(p)] > limit;
        expected += above ? 1 : 0;
        QVERIFY2(bool(map.bad[size_t(p)]) == above,
                 qPrintable(QStringLiteral("pixel %1: %2 against %3").arg(p).arg(d[size_t(p)]).arg(limit)));
    }
    QCOMPARE(map.count(), expected);
    QVERIFY(expected >= 15);
}

// A defect takes the median of its neighbours that are neither defective
// nor missing; one whose neighbours all are becomes missing.
void TestFrameDefects::repairTakesValidNeighbours()
{
    DefectMap map;
    map.width = 5;
    map.height = 4;
    map.bad.assign(20, 0);
    for (int p : {6, 7, 15, 16, 10, 11})
        map.bad[size_t(p)] = 1;
    // bad and pixels must name the same defects. Walking the frame lists them in ascending order,
    // whatever the order above.
    for (qint64 p = 0; p < 20; ++p)
        if (map.bad[size_t(p)])
            map.pixels.push_back(p);
    // Pixel k holds 10 * k, so the medians can be checked by hand. If pixel 7 saw the 15 already
    // written to pixel 6, its median would be 30 and not 55.
    std::vector<double> v;
    for (int k = 0; k < 20; ++k)
        v.push_back(10.0 * k);
    // Missing, but not in the map: it gives nothing to its neighbours, is not repaired itself and
    // is not among the 2 that repair returns.
    v[5] = NaN;
    DetectorFrame frame = counts(5, 4, v);
    // 10's neighbours are 5 (missing) and defects only, 15's defects only.
    QCOMPARE(FrameDefects::repair(frame, map), qint64(2));
    QVERIFY(std::isnan(frame.samples[10]));
    QVERIFY(std::isnan(frame.samples[15]));
    // 6: 0, 1, 2 and 12 are valid; 5 is missing, 7, 10 and 11 defective.
    QCOMPARE(frame.samples[6], 15.0);
    // 7: 1, 2, 3, 8, 12 and 13, read before 6 was repaired.
    QCOMPARE(frame.samples[7], 55.0);
    // 16: 12 and 17.
    QCOMPARE(frame.samples[16], 145.0);
    QCOMPARE(frame.samples[0], 0.0);
    QVERIFY(std::isnan(frame.samples[5]));

    // Each pixel's only neighbour is the other defect, so the old 3 and 4 must not survive in
    // either place.
    DefectMap all;
    all.width = 2;
    all.height = 1;
    all.bad = {1, 1};
    all.pixels = {0, 1};
    DetectorFrame pair = counts(2, 1, {3.0, 4.0});
    QCOMPARE(FrameDefects::repair(pair, all), qint64(2));
    QVERIFY(std::isnan(pair.samples[0]) && std::isnan(pair.samples[1]));
}

QTEST_GUILESS_MAIN(TestFrameDefects)
#include "tst_framedefects.moc"
