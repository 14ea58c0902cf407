#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "A2DData.h"
#include "Progress.h"
#include "TextImage.h"

namespace {

// The layouts read the plain way, line by line through a QTextStream: the
// reference that the byte reader (split over threads for big files) must
// match pixel for pixel.
TextImageLoad referenceLoad(const QByteArray& bytes, A2DData& image)
{
    TextImageLoad result;
    result.opened = true;
    image = A2DData();
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    // Text mode drops the carriage returns before the stream sees them, so a CR in mid-line joins
    // what stands on either side of it.
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    bool pair = false;
    bool first = true;
    int iCol = 0, i0Col = 0;
    QVector<Pixel2D> records;
    // Gives the integer after the first colon, or 0 when there is no colon, nothing after it, or
    // no integer there. "# I0 counts : 0" gives 0 and "# I : -3" gives -3.
    auto afterColon = [](const QString& raw) {
        const int c = raw.indexOf(':');
        const QStringList f = raw.mid(c + 1).simplified().split(' ', Qt::SkipEmptyParts);
        return (c < 0 || f.isEmpty()) ? 0 : f[0].toInt();
    };
    while (!stream.atEnd()) {
        const QString raw = stream.readLine();
        // Only the very first line can choose the pair layout, and it is tested raw: a blank
        // before the mark leaves the file in the plain layout.
        if (first)
            pair = raw.startsWith("# 2003901");
        first = false;
        const QStringList f = raw.simplified().split(' ', Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        // A header is known by its first field, wherever it stands in the file. Headers among the
        // pixels therefore still count, and a later one overrides an earlier one.
        if (f[0].startsWith('#')) {
            image.headerLines << raw;
            // value(1) gives an empty string when the mark stands alone, where an index would run
            // past the list.
            const QString key = f.value(1).toUpper();
            // An AXIS line gives the last index, not a count: "# AXIS 0 a b c d 255" has 255 in
            // f[7] and makes the width 256. Eight fields are needed for f[7] to exist.
            if (f.size() >= 8 && key == "AXIS") {
                if (f[2].toInt() == 0)
                    image.width = f[7].toInt() + 1;
                else if (f[2].toInt() == 1)
                    image.height = f[7].toInt() + 1;
            } else if (f.size() >= 3 && key == "X-NUM") {
                image.width = f[2].toInt();
            } else if (f.size() >= 3 && key == "Y-NUM") {
                image.height = f[2].toInt();
            } else if (f.size() >= 4 && key == "ENERGY") {
                result.energyTexts << f[3];
            } else if (f.size() >= 3 && key == "I0") {
                i0Col = afterColon(raw);
            } else if (f.size() >= 3 && key == "I") {
                iCol = afterColon(raw);
            }
            continue;
        }
        Pixel2D p;
        if (pair) {
            // Column numbers count from the field after x and y, hence the + 2. Both must fall
            // inside this line, and since headers can change them in mid-file the test is made for
            // each line.
            if (iCol + 2 < 0 || i0Col + 2 < 0 || iCol + 2 >= f.size() || i0Col + 2 >= f.size())
                continue;
            p.x = f[0].toDouble();
            p.y = f[1].toDouble();
            p.i = f[iCol + 2].toDouble();
            p.i0 = f[i0Col + 2].toDouble();
        } else {
            if (f.size() < 3)
                continue;
            p.x = f[0].toDouble();
            p.y = f[1].toDouble();
            p.i = f[2].toDouble();
            // Without a fourth field i0 is 1, so the absorbance ln(i0 / i) comes down to -ln(i).
            p.i0 = f.size() >= 4 ? f[3].toDouble() : 1.0;
        }
        records << p;
    }
    image.setPixels(records);
    // In the pair layout the coordinates decide the size, replacing what X-NUM, Y-NUM or AXIS
    // headers gave. This has to follow setPixels, which brings the coordinates in.
    if (pair)
        image.sizeFromCoordinates();
    result.loaded = image.width > 0 && image.height > 0 && !image.isEmpty();
    return result;
}

// Compares the stored bytes, because == would call -0 and 0 equal and would call a NaN different
// from itself.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The counts are compared first, so that one index is valid in both images. Intensities are
// checked through the absorbance they give.
bool samePixels(const A2DData& a, const A2DData& b)
{
    if (a.pixelCount() != b.pixelCount())
        return false;
    for (int k = 0; k < a.pixelCount(); ++k) {
        if (!sameBits(a.pixelX(k), b.pixelX(k)) || !sameBits(a.pixelY(k), b.pixelY(k))
            || !sameBits(a.absorbanceAt(k), b.absorbanceAt(k)))
            return false;
    }
    return true;
}

A2DData load(const QByteArray& bytes, TextImageLoad* result = nullptr)
{
    A2DData image;
    const TextImageLoad r = loadTextImageData(bytes, image);
    if (result)
        *result = r;
    return image;
}

// The two reads agree in everything the load gives; a QtTest check, so
// callers return when QTest::currentTestFailed().
void compareReads(const A2DData& img, const TextImageLoad& got, const A2DData& expected,
                  const TextImageLoad& want)
{
    QCOMPARE(img.headerLines, expected.headerLines);
    QCOMPARE(got.energyTexts, want.energyTexts);
    QCOMPARE(got.loaded, want.loaded);
    QCOMPARE(img.width, expected.width);
    QCOMPARE(img.height, expected.height);
    QCOMPARE(img.pixelCount(), expected.pixelCount());
    QVERIFY(samePixels(img, expected));
    QCOMPARE(img.keepsCoordinates(), expected.keepsCoordinates());
}

}  // namespace

class TestTextImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void plainLayout();
    void plainPixelWithI0();
    void absorbanceOfTheImageRead();
    void sizeHeaders_data();
    void sizeHeaders();
    void energyHeaders();
    void pairLayout();
    void pairColumnsBeforeTheLine();
    void countsOfPairs();
    void noSizeMeansNotLoaded();
    void coordinatesKeptOffTheGrid_data();
    void coordinatesKeptOffTheGrid();
    void logsSize();
    void matchesReference_data();
    void matchesReference();
    void bigFilesMatchReference_data();
    void bigFilesMatchReference();
    void splitReadsMatch_data();
    void splitReadsMatch();
    void damagedRowsAtTheParallelSize_data();
    void damagedRowsAtTheParallelSize();
    void openFailureLeavesImage();
    void cancelledReadGivesNoImage_data();
    void cancelledReadGivesNoImage();
    void badInput_data();
    void badInput();
};

void TestTextImage::initTestCase()
{
    // Every load logs its size; only logsSize looks at the line.
    QLoggingCategory::setFilterRules("ostra.readers.debug=false");
}

// Three fields a line leave i0 at 1: pixel 1 has i = 0.25 and absorbance -ln(0.25), about 1.386.
// Pixel 5 is the last line, "2 1 8", so its y is 1.
void TestTextImage::plainLayout()
{
    TextImageLoad r;
    const A2DData img = load("#  X-NUM   3\n# Y-NUM 2\n0 0 0.5\n1 0 0.25\n2 0 1\n0 1 2\n1 1 4\n2 1 8\n", &r);
    QVERIFY(r.opened);
    QVERIFY(r.loaded);
    QCOMPARE(img.width, 3);
    QCOMPARE(img.height, 2);
    QCOMPARE(img.headerLines, QStringList({"#  X-NUM   3", "# Y-NUM 2"}));  // as they stood
    QCOMPARE(img.pixelCount(), 6);
    QCOMPARE(img.pixelX(1), 1.0);
    QCOMPARE(img.absorbanceAt(1), -std::log(0.25));
    QCOMPARE(img.pixelY(5), 1.0);
}

// The absorbance an image keeps must be that of the pixels it holds: a
// second read into the same image drops the first image's values, even
// when the pixel counts agree.
void TestTextImage::absorbanceOfTheImageRead()
{
    A2DData img;
    loadTextImageData("# X-NUM 2\n# Y-NUM 1\n0 0 0.5 1\n1 0 0 5\n", img);
    // Asking for the absorbance between the two loads matters: values left from the first image
    // would then show up below as ln 2, about 0.693, where ln 4, about 1.386, is due.
    QCOMPARE(img.absorbance()[0], std::log(1 / 0.5));
    // An intensity of 0 has no finite logarithm; the absorbance expected for it is 1.
    QCOMPARE(img.absorbance()[1], 1.0);
    loadTextImageData("# X-NUM 2\n# Y-NUM 1\n0 0 0.25 1\n1 0 4 1\n", img);
    QCOMPARE(img.absorbance()[0], std::log(1 / 0.25));
    QCOMPARE(img.absorbance()[1], std::log(1 / 4.0));
}

// The fourth field is i0, so the absorbance is ln(1000 / 100) = ln 10. The fifth field, 77, has no
// effect, and "1 2" has too few fields to be a pixel.
void TestTextImage::plainPixelWithI0()
{
    const A2DData img = load("# 1306\n# X-NUM 1\n# Y-NUM 1\n0 0 100 1000 77\n1 2\n");
    QCOMPARE(img.pixelCount(), 1);
    QCOMPARE(img.absorbanceAt(0), std::log(10.0));
}

void TestTextImage::sizeHeaders_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("AXIS 0") << QByteArray("# AXIS 0 a b c d 255\n# Y-NUM 1\n") << 256 << 1;
    QTest::newRow("AXIS 1") << QByteArray("# X-NUM 1\n# axis 1 a b c d 255\n") << 1 << 256;
    QTest::newRow("AXIS with seven fields") << QByteArray("# AXIS 0 a b c 255\n# Y-NUM 1\n") << 0 << 1;
    QTest::newRow("AXIS 2") << QByteArray("# AXIS 2 a b c d 255\n# Y-NUM 1\n") << 0 << 1;
    QTest::newRow("lower case") << QByteArray("# x-num 4\n# y-Num 5\n") << 4 << 5;
    QTest::newRow("the last one wins") << QByteArray("# X-NUM 4\n# Y-NUM 5\n# X-NUM 6\n") << 6 << 5;
    QTest::newRow("no blank after the mark") << QByteArray("#X-NUM 4\n# Y-NUM 5\n") << 0 << 5;
    QTest::newRow("not an integer") << QByteArray("# X-NUM 4.0\n# Y-NUM 5\n") << 0 << 5;
    QTest::newRow("negative") << QByteArray("# X-NUM -4\n# Y-NUM 5\n") << -4 << 5;
    QTest::newRow("AXIS at the int limit")
        << QByteArray("# AXIS 0 a b c d 2147483647\n# Y-NUM 1\n") << 0 << 1;
}

void TestTextImage::sizeHeaders()
{
    QFETCH(QByteArray, header);
    QFETCH(int, width);
    QFETCH(int, height);
    TextImageLoad r;
    // The one pixel line makes sure the image is not empty, so that loaded depends on the two
    // sizes alone.
    const A2DData img = load(header + "0 0 1\n", &r);
    QCOMPARE(img.width, width);
    QCOMPARE(img.height, height);
    QCOMPARE(r.loaded, width > 0 && height > 0);
}

// The energy is the fourth field, kept as text. "#ENERGY = 1" has "=" as its key and "# ENERGY ="
// has only three fields, so neither adds an entry; in the last line the unit after 8400 is
// dropped.
void TestTextImage::energyHeaders()
{
    TextImageLoad r;
    load("# energy = 8333.5\n#ENERGY = 1\n# ENERGY =\n# Energy : 8400 eV\n", &r);
    QCOMPARE(r.energyTexts, QStringList({"8333.5", "8400"}));
}

void TestTextImage::pairLayout()
{
    TextImageLoad r;
    const A2DData img = load("# 2003901 pair\n# X-NUM 9\n# I0 counts : 0\n# I counts : 1\n"
                             "0 0 1000 100\n1 0 1000 200\n2 0 1000 300\n"
                             "0 1 2000 10\n1 1 2000 20\n2 1 2000 30\n"
                             "0 1 2000\n",  // too few fields: skipped
                             &r);
    QVERIFY(r.loaded);
    QCOMPARE(img.pixelCount(), 6);
    QCOMPARE(img.width, 3);  // from the coordinates, not the header
    QCOMPARE(img.height, 2);
    QCOMPARE(img.absorbanceAt(4), std::log(2000.0 / 20.0));
}

// Only the intensity pairs are counts: their variances come with the image
// when asked for, and nothing comes without the asking or from other layouts.
void TestTextImage::countsOfPairs()
{
    const QByteArray pairs("# 2003901 pair\n# X-NUM 9\n# I0 counts : 0\n# I counts : 1\n"
                           "0 0 1000 100\n1 0 1000 200\n2 0 1000 0\n"
                           "0 1 2000 10\n1 1 2000 20\n2 1 2000 30\n");
    A2DData img;
    QVERIFY(loadTextImageData(pairs, img, true).loaded);
    const double* var = img.absorbanceVariance();
    QVERIFY(var);
    QCOMPARE(var[0], 1.0 / 100 + 1.0 / 1000);
    QCOMPARE(var[4], 1.0 / 20 + 1.0 / 2000);
    QVERIFY(std::isinf(var[2]));                             // nothing counted through: no weight
    QCOMPARE(img.absorbanceAt(4), std::log(2000.0 / 20.0));  // the absorbance as without counts

    QVERIFY(!load(pairs).absorbanceVariance());
    A2DData plain;
    QVERIFY(loadTextImageData("# 1306\n# X-NUM 1\n# Y-NUM 1\n0 0 100 1000 77\n", plain, true).loaded);
    QVERIFY(!plain.absorbanceVariance());
}

void TestTextImage::pairColumnsBeforeTheLine()
{
    // A column number below -2 would point before the line: no pixel.
    const A2DData img = load("# 2003901\n# I : -3\n0 0 5 6\n# I : -1\n0 0 5 6\n");
    QCOMPARE(img.pixelCount(), 1);
    // i is field 2, the y coordinate: 0, which lets nothing through.
    QCOMPARE(img.absorbanceAt(0), 1.0);
}

// Pixels are kept even when no header gives a size; only loaded tells the caller that the image
// has no usable shape.
void TestTextImage::noSizeMeansNotLoaded()
{
    TextImageLoad r;
    const A2DData img = load("# nothing\n0 0 1\n1 0 2\n", &r);
    QVERIFY(r.opened);
    QVERIFY(!r.loaded);
    QCOMPARE(img.pixelCount(), 2);
}

// The plain grid counts x and y from 0 with x running fastest. As long as the lines follow that
// order, a pixel's coordinates can be told from its position, and kept is false.
void TestTextImage::coordinatesKeptOffTheGrid_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("the grid") << QByteArray("0 0 5\n1 0 6\n2 0 7\n0 1 8\n1 1 9\n2 1 4\n") << false << 3 << 2;
    QTest::newRow("the grid, last row short") << QByteArray("0 0 5\n1 0 6\n0 1 8\n") << false << 2 << 2;
    QTest::newRow("one pixel") << QByteArray("0 0 5\n") << false << 1 << 1;
    QTest::newRow("counted from 1") << QByteArray("1 1 5\n2 1 6\n1 2 8\n2 2 9\n") << true << 2 << 2;
    QTest::newRow("columns outer") << QByteArray("0 0 5\n0 1 6\n1 0 8\n1 1 9\n") << true << 2 << 2;
    // -0 equals 0 but differs in its sign bit, so a coordinate worked out from the position would
    // not be the file's.
    QTest::newRow("negative zero") << QByteArray("-0 0 5\n1 0 6\n") << true << 2 << 1;
    QTest::newRow("not a whole number") << QByteArray("0 0 5\n1.5 0 6\n") << true << 2 << 1;
    // The expected 4 by 2 fits a count of pixels, not of distinct coordinates: four lines share y
    // = 0 and two share x = 0.
    QTest::newRow("a row repeated") << QByteArray("0 0 5\n1 0 6\n0 0 7\n1 0 8\n") << true << 4 << 2;
    // "y" is not a number and reads as 0, so these lines still lie on the grid.
    QTest::newRow("text that reads as 0") << QByteArray("0 y 5\n1 y 6\n") << false << 2 << 1;
}

// The image keeps the file's coordinates only off the plain grid; either
// way every coordinate and the size they give are the file's, bit for bit.
void TestTextImage::coordinatesKeptOffTheGrid()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, kept);
    QFETCH(int, width);
    QFETCH(int, height);

    const QByteArray bytes = "# 2003901\n" + lines;
    TextImageLoad got, want;
    const A2DData img = load(bytes, &got);
    A2DData expected;
    want = referenceLoad(bytes, expected);
    compareReads(img, got, expected, want);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(img.keepsCoordinates(), kept);
    QCOMPARE(img.width, width);
    QCOMPARE(img.height, height);
    // A copy shares the planes and reads the same.
    const A2DData copy = img;
    QVERIFY(samePixels(copy, expected));
}

void TestTextImage::logsSize()
{
    QLoggingCategory::setFilterRules("ostra.readers.debug=true");
    // The expected message must be set before the load. QtTest fails the test if it never comes,
    // so this checks the text of the line as well as silencing it.
    QTest::ignoreMessage(QtDebugMsg, "size 3 2");
    load("# X-NUM 3\n# Y-NUM 2\n0 0 1\n");
    QLoggingCategory::setFilterRules("ostra.readers.debug=false");
}

void TestTextImage::matchesReference_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("crlf and bom") << QByteArray(
        "\xEF\xBB\xBF# X-NUM 2\r\n# Y-NUM 1\r\n0 0 1.5\r\n1 0 2.5 3\r\n");
    QTest::newRow("cr inside joins fields") << QByteArray("# X-NUM 2\n# Y-NUM 1\n0 0 1\r5\n1 0\r 2 3\n");
    QTest::newRow("utf-8 in header and data")
        << QByteArray("# X-NUM 1 \xC3\xA9t\xC3\xA9\n# Y-NUM 1\n0 0 7 8 \xC3\xA9\n0\xC2\xA0"
                      "0 1\n");
    QTest::newRow("odd numbers") << QByteArray(
        "# X-NUM 1\n# Y-NUM 1\n+1 -0 1e400 nan\n.5 5. 0x10 1,5\ninf 1e-400 1e-310 5abc\n");
    QTest::newRow("pair, columns beyond the kept fields") << QByteArray(
        "# 2003901\n# I0 : 9\n# I : 10\n0 0 0 1 2 3 4 5 6 7 8 9 10 11\n1 0 0 1 2 3 4 5 6 7 8 9\n");
    QTest::newRow("tabs and form feeds") << QByteArray("#\tX-NUM\t2\n#\fY-NUM\v1\n\t0\v0\f9\t\n");
    QTest::newRow("plain layout named 1306") << QByteArray("# 1306\n# X-NUM 1\n# Y-NUM 1\n1 2 3\n");
    QTest::newRow("first line not the tag") << QByteArray(" # 2003901\n# X-NUM 1\n# Y-NUM 1\n1 2 3 4\n");
    QTest::newRow("no final line feed") << QByteArray("# X-NUM 1\n# Y-NUM 1\n1 2 3");
    // Lines of four whole numbers with one blank between them are read
    // without the general walk; these differ from that shape in one byte
    // each, and the last lines lie too near the end for eight-byte loads.
    QTest::newRow("near the shape of four whole numbers")
        << QByteArray("# X-NUM 2\n# Y-NUM 2\n0 0 5 7\n1 0 5 7 9\n0 1 5 1234567\n1 1 5 12345678\n"
                      "0 2 5 7\r\n1 2 5 7\xC2\xA0\n0 3  5 7\n1 3 5 7 \n0 4 5 -7\n1 4 5 7\n0 5 5 7");
    const QString text = "# X-NUM 1\n# Y-NUM 1\n1 2 3";
    QTest::newRow("utf-16") << QByteArray("\xFF\xFE")
                                   + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

void TestTextImage::matchesReference()
{
    QFETCH(QByteArray, bytes);
    A2DData expected;
    const TextImageLoad want = referenceLoad(bytes, expected);
    TextImageLoad got;
    const A2DData img = load(bytes, &got);
    compareReads(img, got, expected, want);
}

void TestTextImage::bigFilesMatchReference_data()
{
    // Big enough to be split over threads. The pair file moves its columns
    // in mid-file, so the stretches after the move must be read with the
    // new columns; odd lines fall in every stretch.
    QTest::addColumn<QByteArray>("bytes");
    QByteArray plain = "# 1306\n# X-NUM 600\n# Y-NUM 500\n";
    QByteArray pair = "# 2003901\n# I0 : 0\n# I : 1\n";
    quint32 seed = 1;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 600; ++x) {
            const QByteArray v = QByteArray::number(rnd() % 100000) + "." + QByteArray::number(rnd() % 10000);
            plain += QByteArray::number(x) + " " + QByteArray::number(y) + " " + v + " "
                     + QByteArray::number(rnd() % 9000) + "\n";
            pair += QByteArray::number(x) + "\t" + QByteArray::number(y) + " " + v + " 1e3 "
                    + QByteArray::number(rnd()) + "\n";
        }
        if (y % 97 == 13) {
            plain += "# ENERGY = " + QByteArray::number(8000 + y)
                     + "\n1 2\n\xC2\xA0"
                       "5 6 7\n8 9\r10 11\n";
            pair += "# ENERGY = " + QByteArray::number(8000 + y) + "\n";
        }
        if (y == 300)
            pair += "# I : 2\n# I0 : 1\n";
    }
    QTest::newRow("plain") << plain;
    QTest::newRow("pair") << pair;

    // Lines that may be pixels by their look but are not (two fields, a
    // blank line of spaces, a comment after blanks), more in some stretches
    // than in others, so that the pixels read must be closed up; and whole
    // numbers of every length up to ten digits, with leading zeros, signs
    // and what may follow digits.
    const char* const oddFields[] = {"00000012", "99999999", "12345678", "123456789",  "0000000000",
                                     "-5",       "+7",       "007",      "12345678.5", "1e5",
                                     "8\t",      "1x",       "0"};
    QByteArray sparse = "# X-NUM 700\n# Y-NUM 500\n";
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 700; ++x) {
            const QByteArray i =
                x % 5 == 4 ? QByteArray(oddFields[rnd() % 13]) : QByteArray::number(rnd() % 100000000);
            sparse += QByteArray::number(x) + " " + QByteArray::number(y) + " " + i + " "
                      + QByteArray::number(rnd() % 9000) + "\n";
            if (y % 50 < 7 && x % 3 == 0)
                sparse += QByteArray::number(rnd() % 100000) + "  " + QByteArray::number(rnd()) + "\n";
        }
        if (y % 31 == 5)
            sparse += "      \n   # ENERGY = 8000\n\t\t\t\t\t\n";
    }
    QTest::newRow("plain, look-alike lines") << sparse;
}

void TestTextImage::bigFilesMatchReference()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bytes.size() > (6 << 20));  // several stretches
    A2DData expected;
    const TextImageLoad want = referenceLoad(bytes, expected);
    TextImageLoad got;
    const A2DData img = load(bytes, &got);
    compareReads(img, got, expected, want);
    if (QTest::currentTestFailed())
        return;
    // Two reads that both failed would also agree, so success is checked on its own.
    QVERIFY(got.loaded);
}

void TestTextImage::splitReadsMatch_data()
{
    // Small texts split as big ones are, so that every stretch boundary and
    // the columns that a stretch first assumes are met within a few lines.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onePass");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("stretch");
    QTest::addColumn<int>("maxStretches");
    // The one pass once kept the y of a line that was no pixel under the
    // columns a stretch first assumed, for a one-field line that is a
    // pixel under the columns that hold there.
    QTest::newRow("pair, one field after the columns move")
        << QByteArray("# 2003901\n# I : -2\n# I0 : -2\n5\n6 7\n") << true << 1 << 1 << 6;
    const QByteArray pair = "# 2003901\n# I0 : 0\n# I : 1\n0 0 10 20\n1 0 11 21\n# I : 2\n"
                            "0 1 12 22 32\n1 2\n\xC3\xA9 1 2 3\n1 1 13 23 33\r\n# ENERGY = 8000\n";
    const QByteArray plain = "\xEF\xBB\xBF# X-NUM 2\n0 0 1\n1 0 2 3\n  \n# Y-NUM 2\n1 2\n"
                             "0\xC2\xA0"
                             "1 4\n1 1\r 5 6\n12345678 00000012 99999999\n0 1 nan";
    const QString text = "# X-NUM 1\n# Y-NUM 2\n1 2 3\n4 5 6\n";
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The one pass stores no coordinates for pixels on the grid; these
    // leave it in ways that show only where the stretches are joined, or
    // part-way through a stretch, whose pixels before then must be stored.
    const QByteArray head = "# X-NUM 3\n# Y-NUM 3\n";
    const QByteArray grid = head + "0 0 5\n1 0 6\n2 0 7\n0 1 8\n1 1 9\n2 1 4\n0 2 3\n1 2 2\n";
    const QByteArray fromOne = head + "1 1 5\n2 1 6\n3 1 7\n1 2 8\n2 2 9\n3 2 4\n1 3 3\n";
    const QByteArray shortRow = head + "0 0 5\n1 0 6\n2 0 7\n0 1 8\n1 1 9\n0 2 4\n1 2 3\n2 2 2\n";
    const QByteArray longRow = head + "0 0 5\n1 0 6\n0 1 7\n1 1 8\n2 1 9\n0 2 4\n1 2 3\n";
    const QByteArray negativeZero = head + "0 0 5\n1 0 6\n2 0 7\n0 1 8\n1 1 9\n2 1 4\n-0 2 3\n1 2 2\n";
    const QByteArray repeated = head + "0 0 5\n1 0 6\n2 0 7\n0 1 8\n1 1 9\n1 1 4\n2 1 3\n0 2 2\n";
    const QByteArray columnsOuter = head + "0 0 5\n0 1 6\n0 2 7\n1 0 8\n1 1 9\n1 2 4\n";
    for (const auto& file :
         {std::make_pair("pair", pair), std::make_pair("plain", plain), std::make_pair("utf-16", utf16),
          std::make_pair("grid", grid), std::make_pair("grid from 1", fromOne),
          std::make_pair("short row", shortRow), std::make_pair("long row", longRow),
          std::make_pair("-0 on the grid", negativeZero), std::make_pair("a pixel repeated", repeated),
          std::make_pair("columns outer", columnsOuter)}) {
        const QByteArray name(file.first);
        QTest::newRow((name + ", two passes, a line each").constData())
            << file.second << false << 1 << 1 << 512;
        QTest::newRow((name + ", one pass, a line each").constData()) << file.second << true << 1 << 1 << 512;
        QTest::newRow((name + ", one pass, four threads").constData())
            << file.second << true << 4 << 7 << 512;
        QTest::newRow((name + ", one pass, a few lines each").constData())
            << file.second << true << 2 << 20 << 512;
        QTest::newRow((name + ", two passes, three stretches").constData())
            << file.second << false << 3 << 1 << 3;
    }
}

// The split must not show in the result: the same as the read on one
// thread, down to the bits.
void TestTextImage::splitReadsMatch()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onePass);
    QFETCH(int, threads);
    QFETCH(int, stretch);
    QFETCH(int, maxStretches);
    TextImageDetail::Tuning tuning;
    tuning.parallelFrom = 0;
    tuning.bytesPerStretch = stretch;
    tuning.maxStretches = maxStretches;
    tuning.threads = threads;
    tuning.onePass =
        onePass ? TextImageDetail::Tuning::OnePass::Always : TextImageDetail::Tuning::OnePass::Never;
    TextImageLoad want;
    const A2DData expected = load(bytes, &want);
    A2DData img;
    img.setPixels(QVector<Pixel2D>(3));
    const TextImageLoad got = TextImageDetail::loadBytes(bytes.constData(), bytes.size(), img, tuning);
    compareReads(img, got, expected, want);
}

namespace {

enum class Damage { None, Truncated, ShortRow, LongRow, LineCut, CoordinateNotANumber, RowStartsLate };

// A grid image of exactly `size` bytes, 512 columns wide, with one row
// damaged in the second of the four stretches that a parallel read of
// 4 MiB takes: a comment line at the top pads it to the size.
QByteArray damagedGrid(qint64 size, Damage damage)
{
    const int width = 512;
    QByteArray body;
    quint32 seed = 7;
    auto line = [&seed](int x, int y) {
        seed = seed * 1664525u + 1013904223u;
        return QByteArray::number(x) + " " + QByteArray::number(y) + " " + QByteArray::number(seed >> 12)
               + " " + QByteArray::number(seed % 977 + 1) + "\n";
    };
    QByteArray row;
    for (int y = 0;; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x)
            row += line(x, y);
        if (damage != Damage::Truncated && body.size() + 2 * row.size() > size)
            break;
        const bool damaged = body.size() > size * 3 / 8 && body.size() - row.size() <= size * 3 / 8;
        if (damaged) {
            QList<QByteArray> lines = row.split('\n');
            lines.removeLast();  // after the last line feed
            switch (damage) {
            case Damage::ShortRow:
                lines.removeLast();
                break;
            case Damage::LongRow:
                lines << line(width, y).trimmed();
                break;
            case Damage::LineCut:
                lines[width / 2] = QByteArray::number(width / 2) + " " + QByteArray::number(y);
                break;
            case Damage::CoordinateNotANumber:
                lines[width / 2] = "x " + QByteArray::number(y) + " 5 6";
                break;
            case Damage::RowStartsLate:
                lines.removeFirst();
                break;
            case Damage::None:
            case Damage::Truncated:
                break;
            }
            row = lines.join('\n') + "\n";
        }
        body += row;
        if (damage == Damage::Truncated && body.size() > size)
            break;
    }
    QByteArray head = "# X-NUM " + QByteArray::number(width) + "\n# Y-NUM 8\n";
    if (damage == Damage::Truncated) {
        // Cut inside a line, between the fields of its last pixel.
        QByteArray cut = head + body;
        cut.truncate(int(size));
        if (cut.endsWith('\n') || cut.endsWith(' '))
            cut.chop(2);
        return cut + QByteArray(int(size) - cut.size(), '7');
    }
    const qint64 pad = size - head.size() - body.size() - 3;
    return head + "# " + QByteArray(int(pad), 'p') + "\n" + body;
}

}  // namespace

void TestTextImage::damagedRowsAtTheParallelSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const qint64 from = TextImageDetail::Tuning().parallelFrom;
    const std::pair<const char*, Damage> damages[] = {
        {"intact", Damage::None},
        {"truncated in its last line", Damage::Truncated},
        {"a row one pixel short", Damage::ShortRow},
        {"a row one pixel long", Damage::LongRow},
        {"a row without its first pixel", Damage::RowStartsLate},
        {"a line cut to two fields", Damage::LineCut},
        {"a coordinate that is no number", Damage::CoordinateNotANumber},
    };
    for (const auto& d : damages) {
        for (const auto& size : {std::make_pair("one byte below", from - 1), std::make_pair("at", from)}) {
            const QByteArray name = QByteArray(d.first) + ", " + size.first + " the parallel size";
            QTest::newRow(name.constData()) << damagedGrid(size.second, d.second);
        }
    }
}

// A row that breaks off inside a stretch once made the parallel read
// continue the grid with that row's length: thousands of pixels took the
// coordinates of others. Every damage must read as the plain reader reads
// it, and as the read on the calling thread alone.
void TestTextImage::damagedRowsAtTheParallelSize()
{
    QFETCH(QByteArray, bytes);
    A2DData expected;
    const TextImageLoad want = referenceLoad(bytes, expected);
    TextImageLoad got;
    const A2DData img = load(bytes, &got);
    compareReads(img, got, expected, want);
    if (QTest::currentTestFailed())
        return;
    TextImageDetail::Tuning alone;
    alone.parallelFrom = std::numeric_limits<qint64>::max();
    A2DData serial;
    const TextImageLoad serialLoad =
        TextImageDetail::loadBytes(bytes.constData(), bytes.size(), serial, alone);
    compareReads(img, got, serial, serialLoad);
}

// A failed open must leave both the pixels and the size as they were. The same image is then
// loaded from a real file, which must replace its three pixels with one.
void TestTextImage::openFailureLeavesImage()
{
    A2DData img;
    img.setPixels(QVector<Pixel2D>(3));
    img.width = 7;
    const TextImageLoad r = loadTextImage("/nonexistent/image.txt", img);
    QVERIFY(!r.opened);
    QVERIFY(!r.loaded);
    QCOMPARE(img.pixelCount(), 3);
    QCOMPARE(img.width, 7);

    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("# X-NUM 1\n# Y-NUM 1\n1 2 3\n");
    // Closing writes out the buffered bytes; the file itself stays on disk until the object goes,
    // so it can be opened again by name.
    file.close();
    const TextImageLoad ok = loadTextImage(file.fileName(), img);
    QVERIFY(ok.opened && ok.loaded);
    QCOMPARE(img.pixelCount(), 1);
}

void TestTextImage::cancelledReadGivesNoImage_data()
{
    QTest::addColumn<bool>("onePass");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("stopAfter");
    // 40 stretches: the first pass counts 40 pieces, the second (or the
    // one pass's reading, after its look for candidates) 40 more.
    QTest::newRow("two passes, before any") << false << 1 << 0;
    QTest::newRow("two passes, in the first") << false << 3 << 7;
    QTest::newRow("two passes, in the second") << false << 3 << 55;
    QTest::newRow("one pass, among the candidates") << true << 3 << 5;
    QTest::newRow("one pass, in the reading") << true << 4 << 50;
    QTest::newRow("one pass, at its last stretch") << true << 1 << 79;
}

// A cancel at any point gives no image at all rather than part of one,
// and the stretches not read are not taken for moved columns (which would
// read them all again on one thread).
void TestTextImage::cancelledReadGivesNoImage()
{
    QFETCH(bool, onePass);
    QFETCH(int, threads);
    QFETCH(int, stopAfter);
    QByteArray bytes = "# X-NUM 40\n# Y-NUM 40\n# ENERGY = 8313\n";
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            bytes += QByteArray::number(x) + ' ' + QByteArray::number(y) + " 0.5\n";
    TextImageDetail::Tuning tuning;
    tuning.parallelFrom = 0;
    tuning.bytesPerStretch = bytes.size() / 40;
    tuning.maxStretches = 40;
    tuning.threads = threads;
    tuning.onePass =
        onePass ? TextImageDetail::Tuning::OnePass::Always : TextImageDetail::Tuning::OnePass::Never;
    Progress progress;
    if (stopAfter == 0)
        progress.cancel();
    else
        progress.stopAfter(stopAfter);
    tuning.progress = &progress;
    A2DData img;
    const TextImageLoad got = TextImageDetail::loadBytes(bytes.constData(), bytes.size(), img, tuning);
    QVERIFY(got.cancelled);
    QVERIFY(!got.loaded);
    QVERIFY(img.isEmpty());
    QCOMPARE(img.width, 0);
    QVERIFY(img.headerLines.isEmpty());
    QVERIFY(progress.piecesDone() <= 80);

    // Not cancelled, the same read gives the whole image.
    Progress whole;
    tuning.progress = &whole;
    const TextImageLoad read = TextImageDetail::loadBytes(bytes.constData(), bytes.size(), img, tuning);
    QVERIFY(read.loaded && !read.cancelled);
    QCOMPARE(img.pixelCount(), 1600);
    QCOMPARE(whole.fraction(), 1.0);
}

void TestTextImage::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray binary(4 << 20, '\0');
    quint32 x = 3;
    for (char& c : binary) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << binary;
    QTest::newRow("pair tag then binary") << QByteArray("# 2003901\n") + binary;
    QTest::newRow("one line of 100 MB") << QByteArray(100 << 20, '5');
    QTest::newRow("100 MB of line feeds") << QByteArray(100 << 20, '\n');
    QTest::newRow("huge column numbers")
        << QByteArray("# 2003901\n# I : 2147483647\n# I0 : -2147483648\n1 2 3 4\n");
    QTest::newRow("truncated sequence") << QByteArray("# X-NUM 1\n# Y-NUM 1\n1 2 3 \xE3");
}

void TestTextImage::badInput()
{
    QFETCH(QByteArray, bytes);
    A2DData img;
    const TextImageLoad r = loadTextImageData(bytes, img);
    QVERIFY(r.opened);
    // Never more pixels than lines that could hold one.
    QVERIFY(img.pixelCount() <= bytes.size() / 5 + 1);
}

// Runs the tests without creating an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestTextImage)
#include "tst_textimage.moc"
