/*
 * Checks the 2dData reader and writer against files built byte by byte, so an error made alike in
 * reading and writing can't hide. The helpers build little-endian doubles, whole files and a
 * two-pixel object, and the tests compare these with what TDData0 writes or reads. Damaged files
 * go through both TDData0 and the A2DData loader, which differ on failure: the first keeps its old
 * contents, the second is left empty. Debug output is off except in the one test that checks it.
 */
#include <QtTest>

#include <cstring>

#include "A2DData.h"
#include "TDData0.h"

namespace {

// Goes through an integer of the same bits, so the bytes come out little-endian on any host.
QByteArray le(double v)
{
    quint64 b;
    std::memcpy(&b, &v, 8);
    char out[8];
    qToLittleEndian(b, out);
    return QByteArray(out, 8);
}

// A 2dData file written by hand: header lines in the given order, padded to
// headerSize, then the pixel block.
QByteArray handMade(const QByteArray& keys, int headerSize, const QByteArray& pixels)
{
    // This text takes 24 bytes before the number; blanks fill the line to 64 and the line feed is
    // byte 64. The keys must fit in the headerSize - 65 bytes left, 191 for a header of 256, or
    // the pixels would not start at headerSize.
    QByteArray first = "2dData-V0.0 HeaderSize: " + QByteArray::number(headerSize);
    first += QByteArray(64 - first.size(), ' ');
    QByteArray h = first + "\n" + keys;
    h += QByteArray(headerSize - h.size(), '\0');
    return h + pixels;
}

// The caller owns the object. One flag is set and one is not, so swapped or lost flags show.
TDData0* example()
{
    auto* d = new TDData0(2, 1);
    d->values = {1.5, -2.0};
    d->validFlags = {true, false};
    d->dataId = "test";
    d->minVal = -2;
    d->maxVal = 1.5;
    return d;
}

}  // namespace

// QtTest runs initTestCase first, then the slots in this order. A slot with a _data partner runs
// once for each row the partner adds.
class TestTDData0 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newObjects();
    void exampleFile();
    void roundTrip();
    void keysInAnyOrder();
    void sizeItemNotANumber_data();
    void sizeItemNotANumber();
    void magic_data();
    void magic();
    void claimsMoreThanItHolds_data();
    void claimsMoreThanItHolds();
    void messages();
    void processedImage();
    void region();
};

void TestTDData0::initTestCase()
{
    QLoggingCategory::setFilterRules("ostra.readers.debug=false");
}

void TestTDData0::newObjects()
{
    TDData0 empty;
    // Minimum above maximum: a range that no value has entered yet. The sized object below starts
    // at 0 instead, in line with its zero values.
    QCOMPARE(empty.minVal, 1e300);
    QCOMPARE(empty.maxVal, -1e300);
    TDData0 sized(3, 2);
    QCOMPARE(sized.values, QVector<double>(6, 0.0));
    QCOMPARE(sized.validFlags, QVector<bool>(6, false));
    QCOMPARE(sized.minVal, 0.0);
    QCOMPARE(sized.maxVal, 0.0);
    QVERIFY(sized.dataId.isEmpty());
}

void TestTDData0::exampleFile()
{
    QScopedPointer<TDData0> d(example());
    const QByteArray bytes = d->toData();
    // 512 header bytes, two doubles of 8 bytes and two flags of 1 byte: 512 + 16 + 2.
    QCOMPARE(bytes.size(), 530);
    QVERIFY(bytes.startsWith("2dData-V0.0 HeaderSize: 512 "));
    // 15 is the length of the end mark with its line feed.
    const int textEnd = bytes.indexOf("END_OF_HEADER:\n") + 15;
    QCOMPARE(textEnd, 330);
    QCOMPARE(bytes.mid(64, 1), QByteArray("\n"));
    QCOMPARE(bytes.mid(330, 512 - 330), QByteArray(512 - 330, '\0'));
    const QByteArray text = bytes.left(textEnd);
    QVERIFY(text.contains("\nWIDTH: 2\nHEIGHT: 1\nDATA_ID: test\nDATA_STRUCTURE: Header of Size"));
    QVERIFY(
        text.contains("\nSIZE_OF_DOUBLE: 8\nSIZE_OF_BOOL: 1\nMIN_VAL: -2\nMAX_VAL: 1.5\nEND_OF_HEADER:\n"));
    QCOMPARE(bytes.mid(512, 8), le(1.5));
    QCOMPARE(bytes.mid(520, 8), le(-2.0));
    // The length is given because the second flag is a zero byte, which would end a plain C
    // string.
    QCOMPARE(bytes.mid(528), QByteArray("\1\0", 2));
}

void TestTDData0::roundTrip()
{
    QScopedPointer<TDData0> d(example());
    // Two blanks, to show that the text is not simplified on the way. The id grows by 6 bytes,
    // which the header padding absorbs, so the file stays at 530.
    d->dataId = "two  words";
    QTemporaryDir dir;
    const QString path = dir.filePath("x.2d");
    QVERIFY(d->save(path));
    QCOMPARE(QFileInfo(path).size(), qint64(530));
    QVERIFY(TDData0::isTDData0File(path));

    TDData0 back;
    QVERIFY(back.read(path));
    QCOMPARE(back.width, 2);
    QCOMPARE(back.height, 1);
    QCOMPARE(back.dataId, QString("two  words"));
    QCOMPARE(back.values, d->values);
    QCOMPARE(back.validFlags, d->validFlags);
    QCOMPARE(back.minVal, -2.0);
    QCOMPARE(back.maxVal, 1.5);

    TDData0Header h;
    QVERIFY(TDData0::readHeader(path, h));
    QVERIFY(h.ok);
    QCOMPARE(h.headerSize, qint64(512));
}

void TestTDData0::keysInAnyOrder()
{
    // The limits -1 and 9 lie outside the pixel values 3 and 4, so they can only come from the
    // header and not from a recount.
    const QByteArray file = handMade("MAX_VAL: 9\nCOMMENT: extra key\nHEIGHT: 2\nDATA_ID: a b\nWIDTH: 1\n"
                                     "MIN_VAL: -1\nEND_OF_HEADER:\n",
                                     256, le(3) + le(4) + QByteArray("\1\1", 2));
    TDData0 d;
    QVERIFY(d.readData(file));
    QCOMPARE(d.width, 1);
    QCOMPARE(d.height, 2);
    QCOMPARE(d.dataId, QString("a b"));
    QCOMPARE(d.values, QVector<double>({3, 4}));
    QCOMPARE(d.minVal, -1.0);
    QCOMPARE(d.maxVal, 9.0);
}

void TestTDData0::sizeItemNotANumber_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::newRow("not a number") << QByteArray("abc");
    QTest::newRow("negative") << QByteArray("-256");
    QTest::newRow("missing") << QByteArray();
}

void TestTDData0::sizeItemNotANumber()
{
    QFETCH(QByteArray, size);
    QByteArray file = "2dData-V0.0 HeaderSize: " + size;
    // The size lines are well formed, yet they lie past a header of 0 bytes and must not be taken
    // up.
    file += QByteArray(64 - file.size(), ' ') + "\nWIDTH: 2\nHEIGHT: 2\n";
    TDData0 d;
    QVERIFY(d.readData(file));  // a header of 0 bytes: no size, no pixels
    QCOMPARE(d.width, 0);
    QCOMPARE(d.height, 0);
    QVERIFY(d.values.isEmpty());
}

void TestTDData0::magic_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("format");
    // Another version number still counts as the format.
    QTest::newRow("2dData") << QByteArray("2dData-V9.9 HeaderSize: 0") << true;
    QTest::newRow("2dDat then another letter") << QByteArray("2dDatX") << false;
    QTest::newRow("cut short") << QByteArray("2dDat") << false;
    // With the length given, the array keeps all 7 bytes and the zero byte is really tested.
    QTest::newRow("zero byte inside") << QByteArray("2d\0Data", 7) << false;
    QTest::newRow("text image") << QByteArray("# 2003901") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestTDData0::magic()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, format);
    QCOMPARE(TDData0::isTDData0Data(bytes), format);
    TDData0 d;
    // A mark that a refused read must leave as it is.
    d.width = 5;
    if (!format) {
        QVERIFY(!d.readData(bytes));
        QCOMPARE(d.width, 5);
    }
}

void TestTDData0::claimsMoreThanItHolds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 18 bytes: two values, then two flags. Three pixels would need 27.
    const QByteArray twoPixels = le(1) + le(2) + QByteArray("\1\1", 2);
    QTest::newRow("one pixel short") << handMade("WIDTH: 3\nHEIGHT: 1\n", 256, twoPixels);
    QTest::newRow("flags cut off") << handMade("WIDTH: 2\nHEIGHT: 1\n", 256, twoPixels.left(17));
    QTest::newRow("huge sizes") << handMade("WIDTH: 2000000000\nHEIGHT: 2000000000\n", 256, twoPixels);
    // 65536 * 65536 is 2^32, which is 0 in 32 bits and would seem to need no pixel bytes at all.
    QTest::newRow("product overflows int") << handMade("WIDTH: 65536\nHEIGHT: 65536\n", 256, twoPixels);
    // The product is +2, which fits the block exactly, so the sign of each size has to be looked
    // at.
    QTest::newRow("negative sizes") << handMade("WIDTH: -1\nHEIGHT: -2\n", 256, twoPixels);
    QTest::newRow("one negative size") << handMade("WIDTH: -2\nHEIGHT: 0\n", 256, twoPixels);
    QTest::newRow("header size past the end")
        << handMade("WIDTH: 1\nHEIGHT: 1\n", 256, twoPixels).replace("HeaderSize: 256", "HeaderSize: 999");
    // The largest signed 64-bit number: adding the pixel bytes to it would overflow.
    QTest::newRow("header size enormous")
        << handMade("WIDTH: 1\nHEIGHT: 1\n", 256, twoPixels)
               .replace("HeaderSize: 256", "HeaderSize: 9223372036854775807");
}

void TestTDData0::claimsMoreThanItHolds()
{
    // Read as a file that is not in the format: false and untouched.
    QFETCH(QByteArray, bytes);
    TDData0 d(1, 1);
    d.values[0] = 42;
    d.dataId = "kept";
    QVERIFY(!d.readData(bytes));
    QCOMPARE(d.width, 1);
    QCOMPARE(d.values, QVector<double>({42}));
    QCOMPARE(d.dataId, QString("kept"));

    // Starts with four pixels, to show that a failed load clears the image rather than leaving old
    // ones.
    A2DData image;
    image.setPixels(QVector<Pixel2D>(4));
    QVERIFY(!loadProcessedImageData(bytes, image));
    QVERIFY(image.isEmpty());
    QCOMPARE(image.width, 0);
    QCOMPARE(image.height, 0);
}

void TestTDData0::messages()
{
    QLoggingCategory::setFilterRules("ostra.readers.debug=true");
    const QString missing = "/nonexistent/x.2d";
    QTest::ignoreMessage(QtDebugMsg, "can't open /nonexistent/x.2d");
    QVERIFY(!TDData0::isTDData0File(missing));
    // Messages must be announced before the call that logs them, and one that never comes fails
    // the test. A failed read logs two: the open, then the format.
    QTest::ignoreMessage(QtDebugMsg, "can't open /nonexistent/x.2d");
    QTest::ignoreMessage(QtDebugMsg, "/nonexistent/x.2d is not a TDData0 file.");
    TDData0 d;
    QVERIFY(!d.read(missing));
    QTest::ignoreMessage(QtDebugMsg, "can't open /nonexistent/x.2d to save 2dData");
    // The logged header holds line feeds, so the dot must match them too. 330 is where the header
    // text of the example ends.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^2dData save: 2dData-V0.0 HeaderSize: 512 .* 330$",
                                                        QRegularExpression::DotMatchesEverythingOption));
    QScopedPointer<TDData0> e(example());
    QVERIFY(!e->save(missing));
    QLoggingCategory::setFilterRules("ostra.readers.debug=false");
}

void TestTDData0::processedImage()
{
    // The flags all stay false here, and the image still gets all six pixels.
    TDData0 d(3, 2);
    for (int k = 0; k < 6; ++k)
        d.values[k] = 10 + k;
    QTemporaryDir dir;
    const QString path = dir.filePath("p.2d");
    QVERIFY(d.save(path));

    A2DData image;
    image.headerLines << "# from a text image";
    QVERIFY(loadProcessedImage(path, image));
    QVERIFY(image.headerLines.isEmpty());
    QCOMPARE(image.width, 3);
    QCOMPARE(image.height, 2);
    QCOMPARE(image.pixelCount(), 6);
    // Rows outer: pixel 4 is column 1 of row 1, value index 1 + 3 * 1.
    QCOMPARE(image.pixelX(4), 1.0);
    QCOMPARE(image.pixelY(4), 1.0);
    // The stored value is the absorbance itself; no logarithm is taken, and i0 stays 0.
    QCOMPARE(image.absorbanceAt(4), 14.0);
    QCOMPARE(image.pixel(4).i, 14.0);
    QCOMPARE(image.pixel(4).i0, 0.0);

    // The image still holds the six pixels from before, which the failed load must drop.
    QVERIFY(!loadProcessedImage(dir.filePath("none.2d"), image));
    QVERIFY(image.isEmpty());
}

void TestTDData0::region()
{
    TDData0 d;
    QVERIFY(!d.hasRegion());
    d.setRegion(QRectF(1, 2, 3, 4));
    QVERIFY(d.hasRegion());
    QCOMPARE(d.region(), QRectF(1, 2, 3, 4));
    d.regionCleared();
    QVERIFY(!d.hasRegion());
}

// Runs without an application object. The moc output is included below because the Q_OBJECT class
// is declared in a source file.
QTEST_APPLESS_MAIN(TestTDData0)
#include "tst_tddata0.moc"
