/*
 * Checks the text of result map files character by character, from single numbers up to whole
 * files. The number tests hold NumberText to QString over hand-picked rows, random bit patterns
 * and rounding ties. The layout tests build a MapResult and a Columns choice, let ResultMapFile
 * write them into memory and compare the text, mostly by line index, so a line added to the layout
 * shifts the indexes used here. The last test writes to a device that runs full. The tests share
 * no state and can run in any order.
 */
#include <QtTest>
#include <QBuffer>

#include <cmath>
#include <cstring>
#include <limits>

#include "MapResult.h"
#include "NumberText.h"
#include "ResultMapFile.h"

namespace {

// The formatter returns the number of characters it wrote, and that sets the size of the array, so
// no closing zero is needed. The ten extra bytes leave room for the padding.
QByteArray fast10(double v)
{
    char out[NumberText::kMaxNumberLength + 10];
    return QByteArray(out, NumberText::number10(v, out));
}

QByteArray fastG6(double v)
{
    char out[NumberText::kMaxNumberLength];
    return QByteArray(out, NumberText::numberG6(v, out));
}

QByteArray fileText(const MapResult& r, const ResultMapFile::Columns& c)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, which has to be declared first so that it outlives
    // the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ResultMapFile::write(buffer, r, c))
        return QByteArray("write failed");
    return bytes;
}

ResultPixel pixel(double x, double y, double a, double t, QVector<double> values = {})
{
    ResultPixel p;
    p.x = x;
    p.y = y;
    p.a = a;
    p.t = t;
    p.values = values;
    return p;
}

// A device that takes a limited number of bytes, like a disk that fills up.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 capacity)
        : room(capacity)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A block that does not fit is refused whole: with 990 of 1000 bytes written, a block of
        // 20 gives -1 and written stays 990, while a block of 10 still goes in.
        if (written + len > room)
            return -1;
        written += len;
        return len;
    }

private:
    qint64 room;
};

}  // namespace

class TestWriter : public QObject
{
    Q_OBJECT
private slots:
    void numbersAsQStringArg_data();
    void numbersAsQStringArg();
    void manyNumbersAsQString();
    void resultMagnitudesAsQString();
    void fourPointsLayout();
    void coordinatesAsNumber10_data();
    void coordinatesAsNumber10();
    void pixelLineOfTheExample();
    void nonEquivLayouts_data();
    void nonEquivLayouts();
    void missingRecordsAreZero();
    void noResultYet();
    void refusedWriteReported();
};

// Many rows sit where the text changes its form: 0.0001 against 1e-5, where the exponent form
// begins, 999999 against 1000000 at the upper end, and values halfway between two numbers of six
// digits. 999999.5 would need a seventh digit, so rounding carries it to 1e+06.
void TestWriter::numbersAsQStringArg_data()
{
    QTest::addColumn<double>("v");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0") << 0.0;
    QTest::newRow("-0") << -0.0;
    QTest::newRow("1") << 1.0;
    QTest::newRow("-1") << -1.0;
    QTest::newRow("0.25") << 0.25;
    QTest::newRow("2.75") << 2.75;
    QTest::newRow("1e-5") << 1e-5;
    QTest::newRow("0.0001") << 0.0001;
    QTest::newRow("123456") << 123456.0;
    QTest::newRow("-123456") << -123456.0;
    QTest::newRow("999999") << 999999.0;
    QTest::newRow("999999.5") << 999999.5;
    QTest::newRow("1000000") << 1000000.0;
    QTest::newRow("1234567") << 1234567.0;
    QTest::newRow("tie 123456.5") << 123456.5;
    QTest::newRow("tie 1234565") << 1234565.0;
    QTest::newRow("tie -0.0001234565 neighbour") << -0.0001234565;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e-300") << -1e-300;
    QTest::newRow("denormal") << 4.9e-324;
    QTest::newRow("max") << std::numeric_limits<double>::max();
    QTest::newRow("0.1+0.2") << 0.1 + 0.2;
    QTest::newRow("rounds up to 1e+06") << 999999.7;
    QTest::newRow("2/3") << 2.0 / 3.0;
    QTest::newRow("-8404.5") << -8404.5;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("-NaN") << -std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("inf") << inf;
    QTest::newRow("-inf") << -inf;
}

// The file is read by other tools that were written against QString::arg's
// text; the fast formatter must give the very same characters.
void TestWriter::numbersAsQStringArg()
{
    QFETCH(double, v);
    // Width 10 pads on the left, so 1 becomes nine spaces and a 1. Longer text is not cut: the
    // largest double, 1.79769e+308, keeps its 12 characters.
    QCOMPARE(QString::fromLatin1(fast10(v)), QString("%1").arg(v, 10, 'g', 6));
    QCOMPARE(QString::fromLatin1(fastG6(v)), QString::number(v, 'g', 6));
}

// The fast formatter against QString over every magnitude, with values at
// and next to the rounding ties of the sixth digit, where a scaled number can
// round the other way, and next to the powers of ten, where the number of
// digits changes.
void TestWriter::manyNumbersAsQString()
{
    QVector<double> values;
    // A fixed start value gives the same numbers in every run, so a failure can be repeated. It
    // must not be zero, because the shifts below would then give zero for ever.
    quint64 bits = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 100000; ++k) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        values << v;
    }
    const char* mantissas[] = {
        "1",         "1.234565",          "9.999995",     "1.000005",        "2.5",
        "7.0000005", "3.141592653589793", "9.9999949999", "1.2345650000001", "4.4444449999999"};
    // The exponents reach past both ends of the range of double: 1e-325 reads as 0 and 1e310 as
    // infinity.
    for (int e = -325; e <= 310; ++e) {
        for (const char* m : mantissas) {
            const double v = QByteArray(m).append('e').append(QByteArray::number(e)).toDouble();
            // A decimal tie such as 1.234565 is stored as the nearest double, a little off the
            // tie, so the neighbours on both sides are tested too. For infinity both steps give
            // the largest double.
            values << v << -v << std::nextafter(v, 0.0) << std::nextafter(v, 1e308);
        }
    }
    for (double v : values) {
        const QString expected = QString::number(v, 'g', 6);
        // The message shows v with 17 digits, enough to get the very same double back. QFAIL
        // leaves the function, so the first mismatch ends the test.
        if (QString::fromLatin1(fastG6(v)) != expected)
            QFAIL(
                qPrintable(QStringLiteral("%1: %2 instead of %3")
                               .arg(QString::number(v, 'g', 17), QString::fromLatin1(fastG6(v)), expected)));
    }
}

// The magnitudes result files hold take a path of their own, laid out in
// words: every length of text from "1" to six digits with the point at each
// place, zeros after "0.", the exponent forms beside them, and the ties of a
// seventh digit 5, against QString.
void TestWriter::resultMagnitudesAsQString()
{
    // Powers of ten up to 10^22 are exact in a double, so the repeated multiplication picks up no
    // rounding error.
    double powers[23];
    powers[0] = 1.0;
    for (int k = 1; k < 23; ++k)
        powers[k] = powers[k - 1] * 10.0;
    quint64 bits = 0x2545F4914F6CDD1Dull;
    const auto next = [&bits] {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        return bits;
    };
    for (int k = 0; k < 1000000; ++k) {
        // A whole number of one to eight digits times 10^-12 .. 10^9, or a
        // number with all its digits in the same range.
        const quint64 r = next();
        const int digits = 1 + int(r % 8);
        const int power = int((r >> 8) % 22) - 12;
        // Gives 1 to 10^digits - 1, leaving out zero: for one digit the remainder by 9 is 0 to 8,
        // and adding 1 makes it 1 to 9.
        const quint64 whole = 1 + (r >> 16) % quint64(powers[digits] - 1);
        double v = 0.0;
        if ((r >> 60) % 4 == 0) {
            // The upper 53 bits over 2^53 give a number from 0 to just below 1, so the product
            // with 10 stays within one digit before the point until the power scales it.
            v = (double(r >> 11) / double(1ull << 53)) * 10.0
                * (power < 0 ? 1.0 / powers[-power] : powers[power]);
        } else {
            const double m = double(whole);
            // Both operands are exact, so the result is rounded once and is the double nearest to
            // the decimal: 1234565 / 10^3 is the nearest to 1234.565, a tie of the seventh digit.
            // Multiplying by 1 / 10^3 would round twice and could miss it.
            v = power < 0 ? m / powers[-power] : m * powers[power];
        }
        if (r >> 63)
            v = -v;
        const QString expected = QString::number(v, 'g', 6);
        if (QString::fromLatin1(fastG6(v)) != expected)
            QFAIL(
                qPrintable(QStringLiteral("%1: %2 instead of %3")
                               .arg(QString::number(v, 'g', 17), QString::fromLatin1(fastG6(v)), expected)));
    }
}

void TestWriter::fourPointsLayout()
{
    MapResult r;
    r.header = QStringList{QStringLiteral("# X-NUM 2"), QStringLiteral("# Y-NUM 2")};
    r.width = 2;
    r.height = 2;
    r.pixels = {pixel(0, 0, 1, 2), pixel(1, 0, 0.5, 1), pixel(0, 1, 0.25, 1.5), pixel(1, 1, 0, 0)};
    ResultMapFile::Columns c;
    c.withValence = true;
    c.valence1 = 2;
    c.valence2 = 3;

    const QList<QByteArray> lines = fileText(r, c).split('\n');
    // Title, two header lines and a blank make 4; two rows of two pixels, each closed by a blank
    // line, make 6 more; the empty piece after the last break is the eleventh.
    QCOMPARE(lines.size(), 11);  // the last entry follows the final line break
    QCOMPARE(lines[0], QByteArray("# ostrel result map V1.0"));
    QCOMPARE(lines[1], QByteArray("# X-NUM 2"));
    QCOMPARE(lines[2], QByteArray("# Y-NUM 2"));
    QCOMPARE(lines[3], QByteArray());
    // Alpha has a field three columns wider than the others. The valence mixes valence1 and
    // valence2 by alpha: 1 * 2 + 0 * 3 = 2 here, 0.5 * 2 + 0.5 * 3 = 2.5 on the next line.
    QCOMPARE(lines[4], QByteArray("          0          0             1          2          2"));
    QCOMPARE(lines[5], QByteArray("          1          0           0.5        2.5          1"));
    QCOMPARE(lines[6], QByteArray());
    QCOMPARE(lines[8], QByteArray("          1          1             0          3          0"));
    QCOMPARE(lines[9], QByteArray());
    QCOMPARE(lines[10], QByteArray());
}

void TestWriter::coordinatesAsNumber10_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("grid") << 7.0 << 0.0;
    QTest::newRow("last of the row") << 99.0 << 1.0;
    QTest::newRow("just beyond the image") << 100.0 << 1e5;
    QTest::newRow("-0") << -0.0 << -0.0;
    QTest::newRow("negative") << -1.0 << -99.0;
    QTest::newRow("halves") << 2.5 << 0.5;
    QTest::newRow("tiny") << 1e-300 << 4.9e-324;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN()
                         << std::numeric_limits<double>::infinity();
}

// A file's own coordinates are written as any number is, whether or not they
// are the whole numbers of a grid.
void TestWriter::coordinatesAsNumber10()
{
    QFETCH(double, x);
    QFETCH(double, y);
    MapResult r;
    r.width = 100;
    r.height = 1;
    for (int k = 0; k < r.width; ++k)
        r.pixels << pixel(k, 0, 0.5, 1);
    // Only the first record gets the coordinates of the row. Its neighbour stays on the grid and
    // is checked as well, so an odd pixel must not change how the next one is written.
    r.pixels[0] = pixel(x, y, 0.5, 1);
    ResultMapFile::Columns c;
    const QList<QByteArray> lines = fileText(r, c).split('\n');
    QVERIFY(lines.size() > 3);
    // Without header lines the first pixel follows the title and a blank, at index 2. The expected
    // text comes from fast10, which numbersAsQStringArg holds to QString.
    QVERIFY2(lines[2].startsWith(' ' + fast10(x) + ' ' + fast10(y) + ' '), lines[2].constData());
    QVERIFY(lines[3].startsWith(' ' + fast10(1.0) + ' ' + fast10(0.0) + ' '));
}

void TestWriter::pixelLineOfTheExample()
{
    MapResult r;
    r.width = 1;
    r.height = 2;
    r.pixels = {pixel(0, 0, 0, 0), pixel(0, 1, 0.25, 1.5)};
    ResultMapFile::Columns c;
    c.withValence = true;
    c.valence1 = 2;
    c.valence2 = 3;
    // With one pixel in a row, the second pixel comes after title, blank, first pixel and blank,
    // at index 4. Its valence is 0.25 * 2 + 0.75 * 3 = 2.75.
    const QList<QByteArray> lines = fileText(r, c).split('\n');
    const QByteArray expected = " " + QByteArray(9, ' ') + "0 " + QByteArray(9, ' ') + "1    "
                                + QByteArray(6, ' ') + "0.25 " + QByteArray(6, ' ') + "2.75 "
                                + QByteArray(7, ' ') + "1.5";
    QCOMPARE(lines[4], expected);
}

void TestWriter::nonEquivLayouts_data()
{
    QTest::addColumn<QVector<int>>("kinds");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("firstPixel");

    QTest::newRow("valence and amount") << QVector<int>{11, 12} << QStringList{"Valence", "Total-dMut"}
                                        << QByteArray("# x y Valence Total-dMut")
                                        << QByteArray("          3          4        2.7        1.5");
    // With nothing recorded only the coordinates remain: the pixel's a and t are not written in
    // this layout.
    QTest::newRow("nothing recorded")
        << QVector<int>{} << QStringList{} << QByteArray("# x y") << QByteArray("          3          4");
    QTest::newRow("first and last kind")
        << QVector<int>{0, 12} << QStringList{"alpha1", "Total-dMut"} << QByteArray("# x y alpha1 Total-dMut")
        << QByteArray("          3          4        0.3        1.5");
}

void TestWriter::nonEquivLayouts()
{
    QFETCH(QVector<int>, kinds);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, firstPixel);

    // The kinds are indexes into this vector, so it needs 13 entries for the highest kind, 12.
    QVector<double> values(13, 0.0);
    values[0] = 0.3;
    values[11] = 2.7;
    values[12] = 1.5;
    MapResult r;
    r.nonEquiv = true;
    r.header = QStringList{QStringLiteral("# a header")};
    r.width = 1;
    r.height = 1;
    r.pixels = {pixel(3, 4, 0.3, 1.5, values)};
    ResultMapFile::Columns c;
    c.recorded = kinds;
    c.recordedNames = names;

    const QList<QByteArray> lines = fileText(r, c).split('\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[1], QByteArray("# a header"));
    QCOMPARE(lines[2], QByteArray());
    QCOMPARE(lines[3], title);
    QCOMPARE(lines[4], firstPixel);
    QCOMPARE(lines[5], QByteArray());
}

// A result with fewer records than its size, or records without the value
// vector, is written with zeros rather than read past its end.
void TestWriter::missingRecordsAreZero()
{
    MapResult r;
    r.nonEquiv = true;
    r.width = 2;
    r.height = 1;
    // Two pixels are due but one is there, with a single value. Kind 0 finds the 1, kind 12 lies
    // past the end and gives 0, and the second pixel gives zeros throughout, coordinates included.
    r.pixels = {pixel(5, 6, 0, 0, {1.0})};
    ResultMapFile::Columns c;
    c.recorded = {0, 12};
    c.recordedNames = QStringList{"alpha1", "Total-dMut"};
    QList<QByteArray> lines = fileText(r, c).split('\n');
    QCOMPARE(lines[3], QByteArray("          5          6          1          0"));
    QCOMPARE(lines[4], QByteArray("          0          0          0          0"));

    r.nonEquiv = false;
    c.withValence = true;
    c.valence1 = 2;
    c.valence2 = 3;
    lines = fileText(r, c).split('\n');
    // Zero is put in for alpha before the valence is worked out, so a missing record shows 0 * 2 +
    // 1 * 3 = 3 and not 0. This layout has no line of column names, so the pixels start one line
    // earlier.
    QCOMPARE(lines[2], QByteArray("          5          6             0          3          0"));
    QCOMPARE(lines[3], QByteArray("          0          0             0          3          0"));
}

void TestWriter::noResultYet()
{
    QCOMPARE(fileText(MapResult(), ResultMapFile::Columns()), QByteArray("# ostrel result map V1.0\n\n"));
}

void TestWriter::refusedWriteReported()
{
    MapResult r;
    r.width = 300;
    r.height = 300;
    r.pixels.resize(300 * 300);
    // 90000 pixels need far more than 1000 bytes, so a block is refused at some point however the
    // writer divides its output.
    FullDevice device(1000);
    QVERIFY(!ResultMapFile::write(device, r, ResultMapFile::Columns()));
}

QTEST_APPLESS_MAIN(TestWriter)
#include "tst_writer.moc"
