/*
 * Checks the export of a map of doubles to a one-page 32-bit float TIFF and to a CSV of x, y and
 * value. The tests write into a temporary directory of their own, read the result back through
 * TiffStack, libtiff or as raw bytes, and compare it with the values they started from. The row
 * order in MapPlane decides which map row becomes the file's first, so the TIFF tests that vary it
 * work out the same flip for themselves. The failure tests go through both writers and look at the
 * returned flag and the error text.
 */
#include <QtTest>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cmath>
#include <limits>
#include <vector>

#include "MapExport.h"
#include "TiffStack.h"
#include "TiffWriter.h"

// Test table columns travel through QVariant, which needs the enum registered as a metatype. The
// macro has to stand outside the namespace and before the first column of this type.
Q_DECLARE_METATYPE(RowOrder)

namespace {

// Gives an empty array when the file cannot be opened, the same as for an empty file, so callers
// verify the write before they compare bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Distinct in every pixel and not all representable as floats, so that a
// transposed, flipped or shifted row, or a double written as is, shows.
std::vector<double> pattern(int w, int h)
{
    std::vector<double> v(size_t(w) * size_t(h));
    // Row-major order: in a 37-wide map, column 2 of row 1 stands at index 39 and is 0.2 - 3.7 +
    // 3e-9. Floats near 3.5 are about 2.4e-7 apart, so that last term is lost on narrowing.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            v[size_t(r) * w + c] = 0.1 * c - 3.7 * r + 1e-9 * (c + 1);
    return v;
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each table row.
class TestMapExport : public QObject
{
    Q_OBJECT
private slots:
    void tiffReadsBackTopRowFirst_data();
    void tiffReadsBackTopRowFirst();
    void tiffTagsAreBaselineFloat();
    void tiffIsTheGeneralWritersPage_data();
    void tiffIsTheGeneralWritersPage();
    void tiffKeepsNanAndInfinities();
    void csvListsEveryPixel();
    void csvNumbersReadBackExactly();
    void nothingToWrite_data();
    void nothingToWrite();
    void unwritablePathFails();
};

// Rows read with the program's own reader; the round trip through libtiff
// alone, as other programs read the file, is the detector test's.
void TestMapExport::tiffReadsBackTopRowFirst_data()
{
    // The column names and types must match the QFETCH calls of the test, which look them up by
    // name at run time.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<RowOrder>("rows");
    QTest::newRow("one pixel") << 1 << 1 << RowOrder::BottomUp;
    // Unlike sides make a swapped width and height show, and three rows are enough for a flip to
    // move the outer two and leave the middle one.
    QTest::newRow("wide") << 37 << 3 << RowOrder::BottomUp;
    QTest::newRow("tall") << 2 << 41 << RowOrder::BottomUp;
    QTest::newRow("wide, detector rows") << 37 << 3 << RowOrder::TopDown;
    QTest::newRow("tall, detector rows") << 2 << 41 << RowOrder::TopDown;
}

void TestMapExport::tiffReadsBackTopRowFirst()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(RowOrder, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath("map.tif");
    const std::vector<double> values = pattern(width, height);
    QString error;
    // The plane carries a bare pointer and the sizes, so the vector has to live until the write
    // returns.
    QVERIFY2(MapExport::writeTiff(path, MapPlane{values.data(), width, height, rows}, error),
             qPrintable(error));

    TiffStack stack;
    QVERIFY2(stack.open(path, error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 1);
    QCOMPARE(stack.width(), width);
    QCOMPARE(stack.height(), height);
    QCOMPARE(stack.kind(), SampleKind::Float);
    QCOMPARE(stack.bits(), 32);
    DetectorFrame frame;
    QVERIFY2(stack.readFrame(0, frame, error), qPrintable(error));
    // The file's first row is the map's top row as the window shows it: the
    // last of a map counted upwards, row 0 of a detector map.
    for (int r = 0; r < height; ++r) {
        // With 3 rows counted upwards, map row 0 is expected in file row 2 and map row 2 in file
        // row 0. Detector rows keep their number.
        const int fileRow = rows == RowOrder::TopDown ? r : height - 1 - r;
        // Samples come back as doubles, so the expected value is narrowed to float and widened
        // again. The plain double 0.1 would differ from its float by about 1.5e-8 of its size,
        // more than QCOMPARE allows for doubles.
        for (int c = 0; c < width; ++c)
            QCOMPARE(frame.samples[size_t(fileRow) * width + c],
                     double(float(values[size_t(r) * width + c])));
    }
}

void TestMapExport::tiffTagsAreBaselineFloat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("map.tif");
    const std::vector<double> values = pattern(64, 48);
    QString error;
    // The row order is left to MapPlane's default, as no check below looks at a pixel.
    QVERIFY(MapExport::writeTiff(path, MapPlane{values.data(), 64, 48}, error));

    // "c": the strips as written, not split up by libtiff for reading.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    // QVERIFY returns from the function on failure, so a null handle does not reach the calls
    // below.
    QVERIFY(tif);
    // TIFFGetField writes through untyped variadic pointers, so these must be the 16-bit type
    // libtiff uses for these tags. A tag that is not found leaves its 0, which none of the
    // comparisons below accepts.
    uint16_t format = 0, bits = 0, samples = 0, compression = 0, photometric = 0, planar = 0;
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    const int directories = TIFFNumberOfDirectories(tif);
    // Closed before the first comparison: a failing QCOMPARE returns at once and would leave the
    // handle open.
    TIFFClose(tif);
    QCOMPARE(format, uint16_t(SAMPLEFORMAT_IEEEFP));
    QCOMPARE(bits, uint16_t(32));
    QCOMPARE(samples, uint16_t(1));
    QCOMPARE(compression, uint16_t(COMPRESSION_NONE));
    QCOMPARE(photometric, uint16_t(PHOTOMETRIC_MINISBLACK));
    QCOMPARE(planar, uint16_t(PLANARCONFIG_CONTIG));
    QVERIFY(!tiled);
    QCOMPARE(strips, uint32_t(1));
    QCOMPARE(directories, 1);
    // 64 x 48 floats, the header and one directory: nothing else in the file.
    QVERIFY(fileBytes(path).size() < 64 * 48 * 4 + 400);
}

void TestMapExport::tiffIsTheGeneralWritersPage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<RowOrder>("rows");
    QTest::newRow("one pixel") << 1 << 1 << RowOrder::BottomUp;
    QTest::newRow("counted upwards") << 96 << 96 << RowOrder::BottomUp;
    QTest::newRow("detector rows, odd sizes") << 33 << 17 << RowOrder::TopDown;
    // Sizes above 65535 do not fit a 16-bit TIFF field. This row and the next bring the width and
    // the height past that limit one at a time.
    QTest::newRow("wider than a short") << 70000 << 2 << RowOrder::TopDown;
    QTest::newRow("taller than a short") << 1 << 70001 << RowOrder::BottomUp;
}

// The map's page is put together by hand, for speed; libtiff's writer of
// the same page is the oracle, byte for byte, so that every program that
// read an exported map before reads the same file.
void TestMapExport::tiffIsTheGeneralWritersPage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(RowOrder, rows);
    QTemporaryDir dir;
    std::vector<double> values = pattern(width, height);
    // The middle value, index 4608 of 96 x 96 and index 0 of a single pixel, becomes a NaN. Its
    // bit pattern has to agree too, since the files are compared as bytes.
    values[values.size() / 2] = std::nan("");
    QString error;
    const QString path = dir.filePath("map.tif");
    QVERIFY2(MapExport::writeTiff(path, MapPlane{values.data(), width, height, rows}, error),
             qPrintable(error));

    DetectorFrame frame;
    frame.width = width;
    frame.height = height;
    frame.kind = SampleKind::Float;
    frame.bits = 32;
    // Here r counts file rows and row is the map row that belongs there. The formula is the one of
    // the reading test, because the flip is its own inverse.
    for (int r = 0; r < height; ++r) {
        const int row = rows == RowOrder::TopDown ? r : height - 1 - r;
        // The offsets are computed in 64 bits. Row 1 of the 70000-wide map is copied from index
        // 70000 up to, but not including, 140000.
        frame.samples.insert(frame.samples.end(), values.begin() + qint64(row) * width,
                             values.begin() + qint64(row + 1) * width);
    }
    const QString general = dir.filePath("general.tif");
    // The default layout is the one the map's page has to equal. A change of those defaults that
    // alters the bytes fails here until the map's writer follows.
    QVERIFY2(writeTiffStack(general, {frame}, TiffLayout(), error), qPrintable(error));
    QCOMPARE(fileBytes(path), fileBytes(general));
}

void TestMapExport::tiffKeepsNanAndInfinities()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("map.tif");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {std::nan(""), inf, -inf, 1e300};
    QString error;
    QVERIFY(MapExport::writeTiff(path, MapPlane{values.data(), 4, 1}, error));
    TiffStack stack;
    DetectorFrame frame;
    // The && keeps readFrame from running on a stack that did not open.
    QVERIFY(stack.open(path, error) && stack.readFrame(0, frame, error));
    QVERIFY(std::isnan(frame.samples[0]));
    QCOMPARE(frame.samples[1], inf);
    QCOMPARE(frame.samples[2], -inf);
    QCOMPARE(frame.samples[3], inf);  // beyond a float's range
}

void TestMapExport::csvListsEveryPixel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("map.csv");
    // Three wide and two high, so the NaN at index 3 is x 0, y 1. Its line keeps both commas and
    // leaves the value empty.
    const std::vector<double> values = {0.5, -2, 1e-20, std::nan(""), 3, 7.25};
    QString error;
    QVERIFY2(MapExport::writeCsv(path, MapPlane{values.data(), 3, 2}, error), qPrintable(error));
    // Comparing whole bytes also fixes the line end as a bare newline, x as the faster index, and
    // the short number forms: -2 without decimals, 1e-20 with an exponent.
    QCOMPARE(fileBytes(path), QByteArray("x,y,value\n"
                                         "0,0,0.5\n1,0,-2\n2,0,1e-20\n"
                                         "0,1,\n1,1,3\n2,1,7.25\n"));
}

void TestMapExport::csvNumbersReadBackExactly()
{
    // Enough pixels to fill several of the writer's blocks.
    const int w = 300, h = 200;
    const std::vector<double> values = pattern(w, h);
    QTemporaryDir dir;
    const QString path = dir.filePath("map.csv");
    QString error;
    QVERIFY(MapExport::writeCsv(path, MapPlane{values.data(), w, h}, error));
    const QList<QByteArray> lines = fileBytes(path).split('\n');
    QCOMPARE(lines.size(), w * h + 2);  // the header, and an empty piece after the last newline
    QVERIFY(lines.last().isEmpty());
    // Pixel k is on line k + 1, after the header. Pixel 301 of the 300-wide map has to read x 1, y
    // 1.
    for (int k = 0; k < w * h; ++k) {
        const QList<QByteArray> f = lines[k + 1].split(',');
        QCOMPARE(f.size(), 3);
        QCOMPARE(f[0].toInt(), k % w);
        QCOMPARE(f[1].toInt(), k / w);
        QCOMPARE(f[2].toDouble(), values[size_t(k)]);
    }
}

void TestMapExport::nothingToWrite_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("values");
    QTest::newRow("no values") << 2 << 2 << false;
    QTest::newRow("no width") << 0 << 2 << true;
    QTest::newRow("negative height") << 2 << -1 << true;
    // The test's array holds four values, so a map of 1 x 268435456 has to be refused by its size
    // before a value beyond them is read.
    QTest::newRow("more pixels than a frame may have") << 1 << (1 << 28) << true;
}

void TestMapExport::nothingToWrite()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, values);
    const double v[4] = {1, 2, 3, 4};
    const MapPlane map{values ? v : nullptr, width, height};
    QTemporaryDir dir;
    // The ending of the name picks the writer, so both have to refuse the same maps in the same
    // way.
    for (const char* name : {"map.tif", "map.csv"}) {
        const QString path = dir.filePath(name);
        QString error;
        const bool ok = QString(name).endsWith("tif") ? MapExport::writeTiff(path, map, error)
                                                      : MapExport::writeCsv(path, map, error);
        QVERIFY(!ok);
        QVERIFY(error.contains(path));
        // Not even an empty file may be left behind, so the refusal has to come before the file is
        // created or be followed by its removal.
        QVERIFY(!QFile::exists(path));
    }
}

void TestMapExport::unwritablePathFails()
{
    QTemporaryDir dir;
    // A valid map of one pixel, so that the missing folders are the reason for the failure.
    const double v[1] = {1};
    for (const char* name : {"no/such/map.tif", "no/such/map.csv"}) {
        QString error;
        const QString path = dir.filePath(name);
        const bool ok = QString(name).endsWith("tif") ? MapExport::writeTiff(path, MapPlane{v, 1, 1}, error)
                                                      : MapExport::writeCsv(path, MapPlane{v, 1, 1}, error);
        QVERIFY(!ok);
        QVERIFY2(error.contains(path), qPrintable(error));
    }
}

// The guiless main needs no display. The moc output is included after it because the Q_OBJECT
// class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestMapExport)
#include "tst_mapexport.moc"
