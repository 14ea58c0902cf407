/*
 * Checks that masks survive being written as PNG and read back, that TIFF masks are read, and that
 * unsuitable files are refused with a message. MaskFile translates between the rows of a file and
 * the rows of the map according to a RowOrder, so the first two tests run once for each order. All
 * the files are made in one temporary folder shared by the tests. The refusals also check that a
 * failed read leaves the caller's mask as it was.
 */
#include "Mask.h"
#include "MaskFile.h"
#include "TiffWriter.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// QTest columns pass their values through QVariant, which needs the type declared before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(RowOrder)

class MaskFileTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so paths put into a row by a _data slot still lead to
    // their files when the test runs. File names must differ between tests.
    QTemporaryDir dir;

    // Writes a one-frame TIFF whose sample at column c, file row r is at(c, r), and returns its
    // path. A failed write only gives a warning; the path is returned all the same, and the test
    // that reads it then fails.
    QString tiff(const char* name, int w, int h, int bits, const std::function<double(int, int)>& at)
    {
        DetectorFrame f;
        f.width = w;
        f.height = h;
        f.bits = bits;
        sizeSamples(f.samples, qint64(w) * h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                f.samples[size_t(r * w + c)] = at(c, r);
        QString error;
        const QString path = dir.filePath(name);
        if (!writeTiffStack(path, {f}, TiffLayout(), error))
            qWarning() << error;
        return path;
    }

private slots:
    void pngRoundTripLooksLikeTheMap_data();
    void pngRoundTripLooksLikeTheMap();
    void tiffZeroMasks_data();
    void tiffZeroMasks();
    void refusals_data();
    void refusals();
};

void MaskFileTest::pngRoundTripLooksLikeTheMap_data()
{
    QTest::addColumn<RowOrder>("rows");
    QTest::addColumn<int>("imageRowOf0");  // the image row that holds map row 0
    QTest::newRow("counted upwards") << RowOrder::BottomUp << 2;
    // A detector map's mask lies on its frames: the file's row is the map's.
    QTest::newRow("detector rows") << RowOrder::TopDown << 0;
}

// Two masked pixels in opposite corners show a wrong row order. Counted upwards, map row 0 is
// image row 2 and map row 2 is image row 0; the corner above or below the first masked pixel must
// stay white, so a flip cannot go unnoticed.
void MaskFileTest::pngRoundTripLooksLikeTheMap()
{
    QFETCH(RowOrder, rows);
    QFETCH(int, imageRowOf0);
    Mask mask = Mask::keepingAll(4, 3);
    mask.keep[0] = 0;          // map pixel (0, 0)
    mask.keep[2 * 4 + 3] = 0;  // (3, 2)
    const QString path = dir.filePath("mask.png");
    QString error;
    QVERIFY2(MaskFile::write(path, mask, rows, error), qPrintable(error));

    const QImage image(path);
    QCOMPARE(image.size(), QSize(4, 3));
    QCOMPARE(qGray(image.pixel(0, imageRowOf0)), 0);
    QCOMPARE(qGray(image.pixel(3, 2 - imageRowOf0)), 0);
    QCOMPARE(qGray(image.pixel(0, 2 - imageRowOf0)), 255);
    QCOMPARE(qGray(image.pixel(1, 1)), 255);

    Mask back;
    QVERIFY2(MaskFile::read(path, 4, 3, rows, back, error), qPrintable(error));
    // Kept pixels are 255 in the file but 1 in the mask, so reading has to bring them back to 1
    // for the bytes to match.
    QCOMPARE(back.keep, mask.keep);
    QCOMPARE(back.width, 4);
    QCOMPARE(back.height, 3);
}

void MaskFileTest::tiffZeroMasks_data()
{
    QTest::addColumn<RowOrder>("rows");
    // The length is given because the bytes contain a zero, which would otherwise end the string.
    // The zero at file column 1, row 0 becomes index 1 * 3 + 1 = 4 when rows count upwards, and
    // index 1 when they do not.
    QTest::addColumn<QByteArray>("keep");
    // The file's first row is the map's top row as the window shows it.
    QTest::newRow("counted upwards") << RowOrder::BottomUp << QByteArray("\1\1\1\1\0\1", 6);
    QTest::newRow("detector rows") << RowOrder::TopDown << QByteArray("\1\0\1\1\1\1", 6);
}

// The file rows hold 1 0 3 and 1 2 3; every nonzero value must arrive as 1, not as its own grey
// level.
void MaskFileTest::tiffZeroMasks()
{
    QFETCH(RowOrder, rows);
    QFETCH(QByteArray, keep);
    // Any value but 0 keeps.
    const QString path =
        tiff("mask.tif", 3, 2, 8, [](int c, int r) { return r == 0 && c == 1 ? 0.0 : c + 1.0; });
    Mask mask;
    QString error;
    QVERIFY2(MaskFile::read(path, 3, 2, rows, mask, error), qPrintable(error));
    QCOMPARE(mask.keep, keep);
}

void MaskFileTest::refusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    // Each picture here differs from a valid 4 x 3 grey mask in one respect, so that its message
    // has a single cause: this one has the right size but is in colour, the next is grey but too
    // wide.
    QImage rgb(4, 3, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    rgb.save(dir.filePath("rgb.png"));
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.save(dir.filePath("wide.png"));
    QFile text(dir.filePath("text.png"));
    text.open(QIODevice::WriteOnly);
    text.write("not an image\n");
    text.close();
    QFile cut(dir.filePath("cut.png"));
    cut.open(QIODevice::WriteOnly);
    QFile whole(dir.filePath("wide.png"));
    whole.open(QIODevice::ReadOnly);
    // A PNG signature and header chunk take 33 bytes, so 40 bytes keep the size and format
    // readable but hold no picture data. The source must have been saved before this point.
    cut.write(whole.readAll().left(40));
    cut.close();
    const QString sixteen = tiff("sixteen.tif", 4, 3, 16, [](int, int) { return 1000.0; });
    const QString tall = tiff("tall.tif", 4, 4, 8, [](int, int) { return 1.0; });

    const auto p = [this](const char* n) { return dir.filePath(n); };
    QTest::newRow("missing") << p("none.png") << QString("The mask %1 cannot be opened.").arg(p("none.png"));
    QTest::newRow("colour") << p("rgb.png")
                            << QString("The mask %1 is not an 8-bit grey image.").arg(p("rgb.png"));
    QTest::newRow("other size") << p(
        "wide.png") << QString("The mask %1 is 5 x 3 pixels, the map is 4 x 3.").arg(p("wide.png"));
    QTest::newRow("not an image") << p(
        "text.png") << QString("The mask %1 is neither a PNG nor a TIFF image.").arg(p("text.png"));
    QTest::newRow("16-bit TIFF") << sixteen
                                 << QString("The mask %1 is not an 8-bit grey image.").arg(sixteen);
    QTest::newRow("TIFF of another size")
        << tall << QString("The mask %1 is 4 x 4 pixels, the map is 4 x 3.").arg(tall);
    // The empty message tells refusals() to accept any error text, as long as there is one.
    QTest::newRow("truncated") << p("cut.png") << QString();
    QTest::newRow("a folder")
        << dir.path()
        << QString("The mask %1 cannot be read: it is not a regular file (a folder).").arg(dir.path());
    // This device never reaches an end, so it has to be refused by its kind before its content is
    // read.
    QTest::newRow("a device") << QString(
        "/dev/zero") << QString("The mask /dev/zero cannot be read: it is not a regular file (a device).");
}

void MaskFileTest::refusals()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    // Four bytes, where the 4 x 3 mask asked for would have twelve: the size checked at the end
    // shows whether a failed read has touched it.
    Mask mask = Mask::keepingAll(2, 2);
    QString error;
    QVERIFY(!MaskFile::read(path, 4, 3, RowOrder::BottomUp, mask, error));
    if (!message.isEmpty())
        QCOMPARE(error, message);
    else
        QVERIFY(!error.isEmpty());
    QCOMPARE(mask.keep.size(), 4);  // what the caller had stays
}

QTEST_GUILESS_MAIN(MaskFileTest)
#include "tst_maskfile.moc"
