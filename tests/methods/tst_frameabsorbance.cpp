/*
 * Checks how FrameAbsorbance::absorbance turns detector frames into a map of absorbance. Integer
 * frames are counts and need a flat field, with an optional dark field subtracted from both; float
 * frames pass through as absorbance unless a flat field is given. The tests build small synthetic
 * frames, call the function and compare values, the count of missing pixels, the variances or the
 * refusal message. Expected values are mostly compared bit for bit, so the order of arithmetic
 * matters as well as the formula.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "FrameAbsorbance.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The samples run row by row, and the caller has to pass w * h of them.
DetectorFrame frame(int w, int h, SampleKind kind, std::vector<double> samples)
{
    DetectorFrame f;
    f.width = w;
    f.height = h;
    f.kind = kind;
    f.bits = kind == SampleKind::Float ? 32 : 16;
    f.samples.assign(samples.begin(), samples.end());
    return f;
}

// A repeatable pattern between base and base + 96. The tests choose their bases so that the dark
// pattern stays below the data.
DetectorFrame counts(int w, int h, double base, int step)
{
    std::vector<double> v;
    for (int k = 0; k < w * h; ++k)
        v.push_back(base + (k * step) % 97);
    return frame(w, h, SampleKind::Unsigned, v);
}

// Stricter than ==, as it tells 0.0 from -0.0, yet it accepts two NaNs whatever their bits, which
// == would not.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace

class TestFrameAbsorbance : public QObject
{
    Q_OBJECT
private slots:
    void countsRule_data();
    void countsRule();
    void countsNeedAFlatField();
    void countVarianceMatchesScatter_data();
    void countVarianceMatchesScatter();
    void floatIsAbsorbanceAlready();
    void binning_data();
    void binning();
    void refusals_data();
    void refusals();
};

void TestFrameAbsorbance::countsRule_data()
{
    QTest::addColumn<double>("data");
    QTest::addColumn<double>("flat");
    QTest::addColumn<double>("dark");  // NaN: no dark field
    QTest::addColumn<double>("expected");
    QTest::newRow("no dark field") << 100.0 << 1000.0 << NaN << std::log(1000.0 / 100.0);
    // 110 - 10 = 100 and 1010 - 10 = 1000, so the result has to match the row above exactly.
    QTest::newRow("dark subtracted from both") << 110.0 << 1010.0 << 10.0 << std::log(1000.0 / 100.0);
    QTest::newRow("data at the dark level") << 10.0 << 1010.0 << 10.0 << NaN;
    QTest::newRow("data below the dark level") << 5.0 << 1010.0 << 10.0 << NaN;
    QTest::newRow("flat at the dark level") << 100.0 << 10.0 << 10.0 << NaN;
    QTest::newRow("zero counts, no dark") << 0.0 << 1000.0 << NaN << NaN;
    // More light than the open beam gives a negative absorbance, ln 0.5 = -0.693, which is a value
    // and not a missing pixel.
    QTest::newRow("more through than open") << 2000.0 << 1000.0 << NaN << std::log(1000.0 / 2000.0);
    // A negative count is valid as long as it lies above the dark level: -5 + 20 = 15 and 1000 +
    // 20 = 1020.
    QTest::newRow("signed counts below zero") << -5.0 << 1000.0 << -20.0 << std::log(1020.0 / 15.0);
}

void TestFrameAbsorbance::countsRule()
{
    QFETCH(double, data);
    QFETCH(double, flat);
    QFETCH(double, dark);
    QFETCH(double, expected);
    const SampleKind kind = data < 0 ? SampleKind::Signed : SampleKind::Unsigned;
    // The pixel under test beside one that is always fine, so that the
    // missing count is of that pixel alone.
    const DetectorFrame d = frame(2, 1, kind, {data, 50.0});
    const DetectorFrame f = frame(2, 1, kind, {flat, 500.0});
    // A NaN in the dark column stands for no dark field: a null pointer is passed below and this
    // frame goes unused. The neighbour has a dark of 0, so it gives ln(500 / 50) in every row.
    const DetectorFrame z = frame(2, 1, kind, {std::isnan(dark) ? 0.0 : dark, 0.0});
    AbsorbanceMap map;
    QString error;
    QVERIFY2(FrameAbsorbance::absorbance(d, &f, std::isnan(dark) ? nullptr : &z, 1, "row", map, error),
             qPrintable(error));
    QCOMPARE(map.width, 2);
    QCOMPARE(map.height, 1);
    // Bit equality holds for the logarithm of one ratio of net counts; a difference of two
    // logarithms can round differently.
    QVERIFY2(sameBits(map.values[0], expected), qPrintable(QString::number(map.values[0], 'g', 17)));
    QVERIFY(sameBits(map.values[1], std::log(10.0)));
    QCOMPARE(map.missing, qint64(std::isnan(expected) ? 1 : 0));
}

void TestFrameAbsorbance::countVarianceMatchesScatter_data()
{
    QTest::addColumn<int>("flats");
    QTest::addColumn<int>("darks");
    QTest::addColumn<double>("darkLevel");
    QTest::addColumn<int>("binning");
    QTest::newRow("no dark field") << 1 << 0 << 0.0 << 1;
    QTest::newRow("one flat, one dark") << 1 << 1 << 300.0 << 1;
    QTest::newRow("ten flats, four darks") << 10 << 4 << 300.0 << 1;
    QTest::newRow("binned by 2") << 3 << 2 << 300.0 << 2;
}

// The variance given for each pixel is the scatter that Poisson counts of
// the same means give the absorbance, over many pixels of one frame.
void TestFrameAbsorbance::countVarianceMatchesScatter()
{
    QFETCH(int, flats);
    QFETCH(int, darks);
    QFETCH(double, darkLevel);
    QFETCH(int, binning);

    const int w = 256, h = 256;
    const double open = 2000.0, through = 400.0;
    std::mt19937 random(5);
    // Averages n Poisson draws per pixel, which leaves a variance of level / n. The draws come
    // from one shared generator, so changing the order of the calls changes the frames.
    const auto mean = [&](double level, int n) {
        std::vector<double> v(size_t(w * h), 0.0);
        for (double& x : v) {
            for (int k = 0; k < n; ++k)
                x += double(std::poisson_distribution<long>(level)(random));
            x /= n;
        }
        return v;
    };
    // The dark level is added to both beams, so the net means stay at 400 and 2000 while the noise
    // grows. With one flat and one dark at 300, the first-order variance is 700 / 400² + 2300 /
    // 2000² + 300 (1 / 400 - 1 / 2000)² = 0.00615; the dark's two effects partly cancel because it
    // enters both differences.
    DetectorFrame data = frame(w, h, SampleKind::Unsigned, mean(through + darkLevel, 1));
    DetectorFrame flat = frame(w, h, SampleKind::Unsigned, mean(open + darkLevel, flats));
    flat.averaged = flats;
    // With darks at 0, qMax keeps the divisor in mean() at 1; the frame is then left out of the
    // first call by the null pointer.
    DetectorFrame dark = frame(w, h, SampleKind::Unsigned, mean(darkLevel, qMax(1, darks)));
    dark.averaged = darks;
    AbsorbanceMap out;
    // Has to be set before the call, as this flag is what asks for the variances.
    out.counts = true;
    QString error;
    QVERIFY(FrameAbsorbance::absorbance(data, &flat, darks > 0 ? &dark : nullptr, binning, "f", out, error));
    QCOMPARE(out.variance.size(), out.values.size());
    double sum = 0.0, sum2 = 0.0, given = 0.0;
    const double n = double(out.values.size());
    for (size_t p = 0; p < out.values.size(); ++p) {
        sum += out.values[p];
        sum2 += out.values[p] * out.values[p];
        given += out.variance[p];
    }
    // The first two sums give the sample variance of the absorbance; the third, divided by n, is
    // the mean of the predicted variances. The true absorbance is the same in every pixel, so the
    // spread is noise alone.
    const double scatter = (sum2 - sum * sum / n) / (n - 1);
    // Some 16000 pixels: the sample variance is good to about 1 %.
    QVERIFY2(std::fabs(given / n / scatter - 1.0) < 0.04,
             qPrintable(QString("given %1, scatter %2").arg(given / n).arg(scatter)));

    AbsorbanceMap plain;
    QVERIFY(FrameAbsorbance::absorbance(data, &flat, &dark, binning, "f", plain, error));
    QVERIFY(plain.variance.empty());  // only when asked for
}

void TestFrameAbsorbance::countsNeedAFlatField()
{
    for (SampleKind kind : {SampleKind::Unsigned, SampleKind::Signed}) {
        AbsorbanceMap map;
        QString error;
        // The name passed in opens the message, so the text can be matched whole.
        QVERIFY(!FrameAbsorbance::absorbance(frame(1, 1, kind, {5}), nullptr, nullptr, 1, "scan.tif", map,
                                             error));
        QCOMPARE(error, QStringLiteral("scan.tif holds counts and needs a flat field to give absorbance"));
    }
}

// Infinities in a float frame were kept as values and left out of the
// log's count of missing pixels.
void TestFrameAbsorbance::floatIsAbsorbanceAlready()
{
    const double inf = std::numeric_limits<double>::infinity();
    const DetectorFrame d = frame(5, 1, SampleKind::Float, {0.25, NaN, -1.5, -inf, inf});
    AbsorbanceMap map;
    QString error;
    QVERIFY(FrameAbsorbance::absorbance(d, nullptr, nullptr, 1, "row", map, error));
    QCOMPARE(map.missing, qint64(3));
    QVERIFY(sameBits(map.values[0], 0.25) && std::isnan(map.values[1]) && sameBits(map.values[2], -1.5));
    QVERIFY(std::isnan(map.values[3]) && std::isnan(map.values[4]));

    // Taken as intensities with a flat field: an infinite one gives none.
    const DetectorFrame through = frame(2, 1, SampleKind::Float, {100, 100});
    const DetectorFrame flat = frame(2, 1, SampleKind::Float, {1000, inf});
    QVERIFY(FrameAbsorbance::absorbance(through, &flat, nullptr, 1, "row", map, error));
    // The map still holds 3 missing pixels from the call before, so a count of 1 also shows that
    // it starts afresh.
    QCOMPARE(map.missing, qint64(1));
    QVERIFY(sameBits(map.values[0], std::log(10.0)) && std::isnan(map.values[1]));
}

void TestFrameAbsorbance::binning_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("n");
    QTest::newRow("1, nothing changes") << 5 << 3 << 1;
    // Incomplete blocks are dropped: 7 x 5 becomes 3 x 2, without column 6 and row 4.
    QTest::newRow("2, a row and a column left over") << 7 << 5 << 2;
    QTest::newRow("4, three columns left over") << 11 << 8 << 4;
    QTest::newRow("8, exactly one block") << 8 << 8 << 8;
    QTest::newRow("2 on a frame shared among threads") << 601 << 530 << 2;
}

// Against the block sums written out pixel by pixel: counts and fields are
// summed before the logarithm, floating-point absorbance is averaged.
void TestFrameAbsorbance::binning()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, n);
    const DetectorFrame d = counts(width, height, 100, 13);
    const DetectorFrame f = counts(width, height, 2000, 7);
    // The dark reaches at most 3 + 96 = 99, below the lowest data count of 100, so each net count
    // is positive and no pixel may be missing.
    const DetectorFrame z = counts(width, height, 3, 1);
    std::vector<double> floats;
    for (double v : d.samples)
        floats.push_back(v / 64.0);
    const DetectorFrame a = frame(width, height, SampleKind::Float, floats);

    AbsorbanceMap fromCounts;
    AbsorbanceMap fromFloat;
    QString error;
    QVERIFY2(FrameAbsorbance::absorbance(d, &f, &z, n, "row", fromCounts, error), qPrintable(error));
    QVERIFY2(FrameAbsorbance::absorbance(a, nullptr, nullptr, n, "row", fromFloat, error), qPrintable(error));
    const int w = width / n;
    const int h = height / n;
    for (const AbsorbanceMap* m : {&fromCounts, &fromFloat}) {
        QCOMPARE(m->width, w);
        QCOMPARE(m->height, h);
        QCOMPARE(int(m->values.size()), w * h);
        QCOMPARE(m->missing, qint64(0));
    }
    for (int by = 0; by < h; ++by)
        for (int bx = 0; bx < w; ++bx) {
            double sd = 0, sf = 0, sz = 0, sa = 0;
            for (int y = by * n; y < by * n + n; ++y)
                for (int x = bx * n; x < bx * n + n; ++x) {
                    // Steps by the full frame width, not w * n, so that leftover columns are
                    // skipped.
                    const size_t p = size_t(y * width + x);
                    sd += d.samples[p];
                    sf += f.samples[p];
                    sz += z.samples[p];
                    sa += a.samples[p];
                }
            const size_t q = size_t(by * w + bx);
            // Sums of whole counts are exact in a double, so the order of adding cannot change the
            // bits.
            QVERIFY(sameBits(fromCounts.values[q], std::log((sf - sz) / (sd - sz))));
            QCOMPARE(fromFloat.values[q], sa / (n * n));
        }
}

void TestFrameAbsorbance::refusals_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("flatWidth");
    QTest::addColumn<int>("darkWidth");
    QTest::addColumn<QString>("message");
    // Binning by 3 would also leave no row of the two, so this message requires n itself to be
    // checked before the size after binning.
    QTest::newRow("binning by 3") << 3 << 4 << 4 << "row: binning by 3 is not one of 1, 2, 4 and 8";
    QTest::newRow("blocks larger than the frame")
        << 8 << 4 << 4 << "row: a frame of 4 x 2 pixels has no pixel left after binning by 8";
    // Only the flat field differs in size here, and only the dark field in the next row, so each
    // message has a single cause.
    QTest::newRow("flat field of another size")
        << 1 << 5 << 4 << "row: the flat field is 5 x 2 pixels, the frame 4 x 2";
    QTest::newRow("dark field of another size")
        << 1 << 4 << 3 << "row: the dark field is 3 x 2 pixels, the frame 4 x 2";
}

void TestFrameAbsorbance::refusals()
{
    QFETCH(int, n);
    QFETCH(int, flatWidth);
    QFETCH(int, darkWidth);
    QFETCH(QString, message);
    const DetectorFrame d = counts(4, 2, 10, 1);
    const DetectorFrame f = counts(flatWidth, 2, 100, 1);
    const DetectorFrame z = counts(darkWidth, 2, 1, 1);
    AbsorbanceMap map;
    QString error;
    QVERIFY(!FrameAbsorbance::absorbance(d, &f, &z, n, "row", map, error));
    QCOMPARE(error, message);
}

QTEST_GUILESS_MAIN(TestFrameAbsorbance)
#include "tst_frameabsorbance.moc"
