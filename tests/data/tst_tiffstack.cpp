/*
 * Checks that TiffStack reads back what the TIFF writer stored and refuses damaged or unsupported
 * files with messages that name the file and frame. The tests write stacks into a shared temporary
 * directory, either through writeTiffStack or, for pages that function would not make, straight
 * through libtiff. Some then cut the bytes or overwrite parts of them. The result is opened from
 * disk or from memory, and frames are read one at a time and compared with the originals or with
 * the expected message.
 */
#include <QtTest>

#include <tiffio.h>

#include "FrameFixtures.h"
#include "TiffStack.h"
#include "TiffWriter.h"

// Lets a SampleKind be stored in a test data column and fetched back with QFETCH.
Q_DECLARE_METATYPE(SampleKind)

namespace {

// A short write counts as failure too. The file is closed when f goes out of scope, so the bytes
// are on disk before the caller opens it.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A page of tags the writer would never make: for the kinds of file the
// reader must refuse.
void oddPage(TIFF* tif, uint32_t w, uint32_t h, uint16_t samples, uint16_t bits, uint16_t format)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // All rows go into a single strip, so the one write to strip 0 below is the whole image.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    // Each row is rounded up to whole bytes before multiplying by the rows: 4 pixels of 12 bits
    // are 48 bits, so 6 bytes a row and 24 for 4 rows.
    std::vector<unsigned char> raw(size_t((qint64(w) * samples * bits + 7) / 8 * h), 7);
    TIFFWriteEncodedStrip(tif, 0, raw.data(), tmsize_t(raw.size()));
    // Finishes this page and starts a new one, so repeated calls on the same handle append pages.
    TIFFWriteDirectory(tif);
}

// The bytes of a little-endian file with one tag of its first page set
// to another value (a tag whose value sits in its entry).
QByteArray withTag(QByteArray bytes, uint16_t tag, uint32_t value)
{
    // The pointer is fetched anew at each call because bytes.data() below may detach the array
    // from the caller's copy and move it.
    const auto u16 = [&](qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    // Bytes 4 to 7 of the header hold the offset of the first directory.
    const qint64 ifd = qFromLittleEndian<quint32>(bytes.constData() + 4);
    for (int k = 0; k < u16(ifd); ++k) {
        // A directory is a 2-byte entry count followed by 12-byte entries: tag at 0, type at 2,
        // count at 4 and value at 8.
        const qint64 entry = ifd + 2 + 12 * k;
        if (u16(entry) != tag)
            continue;
        // A SHORT fills only the first two of the four value bytes, so it must be written at its
        // own width. If the tag is absent, the bytes come back unchanged.
        if (u16(entry + 2) == TIFF_SHORT)
            qToLittleEndian(quint16(value), bytes.data() + entry + 8);
        else
            qToLittleEndian(quint32(value), bytes.data() + entry + 8);
    }
    return bytes;
}

}  // namespace

class TestTiffStack : public QObject
{
    Q_OBJECT
private slots:
    void everySampleTypeAndLayout_data();
    void everySampleTypeAndLayout();
    void chosenFrameOfAStack();
    void damagedFrameLeavesTheOthers();
    void badFiles_data();
    void badFiles();
    void damagedPagesAlone_data();
    void damagedPagesAlone();
    void stackCutShort_data();
    void stackCutShort();
    void frameOutOfRange();
    void libraryStaysQuiet();

private:
    // Shared by all tests and removed with the test object. Rows and tests may reuse a file name,
    // so each must write its file before opening it.
    QTemporaryDir dir;
};

void TestTiffStack::everySampleTypeAndLayout_data()
{
    QTest::addColumn<SampleKind>("kind");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<bool>("deflate");
    const SampleKind u = SampleKind::Unsigned;
    const SampleKind s = SampleKind::Signed;
    const SampleKind f = SampleKind::Float;
    QTest::newRow("8-bit unsigned") << u << 8 << false << false << false;
    QTest::newRow("16-bit unsigned") << u << 16 << false << false << false;
    QTest::newRow("16-bit unsigned, big-endian") << u << 16 << true << false << false;
    QTest::newRow("16-bit unsigned, tiles") << u << 16 << false << true << false;
    QTest::newRow("16-bit unsigned, big-endian deflated tiles") << u << 16 << true << true << true;
    QTest::newRow("32-bit unsigned, big-endian") << u << 32 << true << false << false;
    QTest::newRow("16-bit signed, deflated") << s << 16 << false << false << true;
    QTest::newRow("32-bit signed, big-endian tiles") << s << 32 << true << true << false;
    QTest::newRow("32-bit float") << f << 32 << false << false << false;
    QTest::newRow("32-bit float, big-endian") << f << 32 << true << false << false;
    QTest::newRow("64-bit float, big-endian tiles") << f << 64 << true << true << false;
    QTest::newRow("64-bit float, deflated") << f << 64 << false << false << true;
}

// 37 x 23 fills neither whole tiles of 16 nor whole strips of 5 rows, so
// the pieces at the right and bottom edges are cut as they must be.
void TestTiffStack::everySampleTypeAndLayout()
{
    // In numbers: 37 columns are two tiles of 16 and 5 over, 23 rows are one tile and 7 over, or
    // four strips of 5 and 3 over.
    QFETCH(SampleKind, kind);
    QFETCH(int, bits);
    QFETCH(bool, bigEndian);
    QFETCH(bool, tiled);
    QFETCH(bool, deflate);
    TiffLayout layout;
    layout.bigEndian = bigEndian;
    layout.tiled = tiled;
    layout.rowsPerStrip = 5;
    layout.deflate = deflate;
    const DetectorFrame written = pattern(37, 23, kind, bits, 0);
    const QString path = dir.filePath(QStringLiteral("one.tif"));
    QString error;
    QVERIFY2(writeTiffStack(path, {written}, layout, error), qPrintable(error));

    const QByteArray bytes = fileBytes(path);
    // Makes sure the requested byte order really reached the file; otherwise the big-endian rows
    // could pass without testing any swapping.
    QCOMPARE(bytes.left(2), QByteArray(bigEndian ? "MM" : "II"));
    TiffStack fromFile;
    TiffStack fromMemory;
    QVERIFY2(fromFile.open(path, error), qPrintable(error));
    QVERIFY2(fromMemory.openData(bytes, QStringLiteral("memory"), error), qPrintable(error));
    // Opening by path and opening from memory must agree in everything, so both stacks go through
    // the same checks.
    for (TiffStack* stack : {&fromFile, &fromMemory}) {
        QCOMPARE(stack->frameCount(), 1);
        QCOMPARE(stack->width(), 37);
        QCOMPARE(stack->height(), 23);
        QCOMPARE(stack->kind(), kind);
        QCOMPARE(stack->bits(), bits);
        DetectorFrame read;
        QVERIFY2(stack->readFrame(0, read, error), qPrintable(error));
        QCOMPARE(read.width, 37);
        QCOMPARE(read.height, 23);
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.bits, bits);
        // The samples are compared as values in memory, so byte order, tiling and compression must
        // leave no trace in them.
        QCOMPARE(read.samples, written.samples);
    }
}

void TestTiffStack::chosenFrameOfAStack()
{
    std::vector<DetectorFrame> pages;
    for (int k = 0; k < 4; ++k)
        pages.push_back(pattern(9, 6, SampleKind::Unsigned, 16, k));
    const QString path = dir.filePath(QStringLiteral("stack.tif"));
    QString error;
    QVERIFY2(writeTiffStack(path, pages, TiffLayout(), error), qPrintable(error));
    TiffStack stack;
    QVERIFY2(stack.open(path, error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 4);
    // Out of order and again: each read goes to its own page.
    for (int k : {2, 0, 3, 2, 1}) {
        DetectorFrame read;
        QVERIFY2(stack.readFrame(k, read, error), qPrintable(error));
        QCOMPARE(read.samples, pages[size_t(k)].samples);
    }
}

// Frames are read one by one: pixel data that cannot be decoded in the
// middle page spoils that frame alone.
void TestTiffStack::damagedFrameLeavesTheOthers()
{
    std::vector<DetectorFrame> pages;
    for (int k = 0; k < 3; ++k)
        pages.push_back(pattern(20, 10, SampleKind::Unsigned, 16, k));
    TiffLayout layout;
    // Compression is what makes the damage detectable: in uncompressed pixels the overwritten
    // bytes would simply be other sample values.
    layout.deflate = true;
    const QString path = dir.filePath(QStringLiteral("damaged.tif"));
    QString error;
    QVERIFY2(writeTiffStack(path, pages, layout, error), qPrintable(error));

    QByteArray bytes = fileBytes(path);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QVERIFY(tif);
    // Directories count from 0, so this is the middle page of three.
    QVERIFY(TIFFSetDirectory(tif, 1));
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    // The arrays belong to the TIFF handle and go away with TIFFClose, so the numbers are copied
    // out first.
    const qint64 offset = qint64(offsets[0]);
    const qint64 count = qint64(counts[0]);
    TIFFClose(tif);
    // The replacement has the same length, so every offset stored in the file stays right and only
    // the first strip of page 1 is spoiled. The file on disk is left as it was.
    bytes.replace(int(offset), int(count), QByteArray(int(count), '\xff'));

    TiffStack stack;
    QVERIFY2(stack.openData(bytes, QStringLiteral("damaged.tif"), error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 3);
    DetectorFrame read;
    QVERIFY(!stack.readFrame(1, read, error));
    // The name given to openData takes the place of a path at the front of the message.
    QVERIFY2(error.startsWith(QLatin1String("damaged.tif: frame 1 cannot be read")), qPrintable(error));
    // One neighbour lies before the damaged page and one after it, so the failed read must not
    // keep the stack from moving on.
    for (int k : {0, 2}) {
        QVERIFY2(stack.readFrame(k, read, error), qPrintable(error));
        QCOMPARE(read.samples, pages[size_t(k)].samples);
    }
}

// The file name also selects how badFiles builds the file, so a new row needs a matching branch
// there unless the file is meant not to exist.
void TestTiffStack::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "empty.tif"
                           << "is not a TIFF file that can be read";
    QTest::newRow("text") << "text.tif"
                          << "is not a TIFF file that can be read";
    // A TIFF header is 8 bytes, so this file has a valid start whose directory offset points past
    // its end.
    QTest::newRow("header only") << "header.tif"
                                 << "is not a TIFF file that can be read";
    QTest::newRow("truncated") << "truncated.tif"
                               << "is not a TIFF file that can be read";
    // At 2 bytes a sample, 64 x 60000 pixels need 7,680,000 bytes, while the frame written has 64
    // x 64 pixels, or 8,192 bytes.
    QTest::newRow("claims more rows than it holds") << "claims.tif"
                                                    << "claims 64 x 60000 pixels, more than the file's";
    QTest::newRow("three samples per pixel") << "rgb.tif"
                                             << "has 3 samples per pixel";
    QTest::newRow("one bit per sample") << "bilevel.tif"
                                        << "samples of 1 bits";
    QTest::newRow("12-bit unsigned") << "twelve.tif"
                                     << "samples of 12 bits";
    QTest::newRow("16-bit floating point") << "half.tif"
                                           << "samples of 16 bits in sample format 3";
    QTest::newRow("no such file") << "missing.tif"
                                  << "cannot be opened";
}

void TestTiffStack::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    QString error;
    // A valid one-page file is made for every row, as raw material for the cut and altered ones.
    const QByteArray goodBytes = [&] {
        const QString good = dir.filePath(QStringLiteral("good.tif"));
        writeTiffStack(good, {pattern(64, 64, SampleKind::Unsigned, 16, 0)}, TiffLayout(), error);
        return fileBytes(good);
    }();
    // Opens the row's path for writing, hands the handle to the given function to add its pages,
    // and closes it so that the file is complete.
    const auto odd = [&](auto pages) {
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
        pages(tif);
        TIFFClose(tif);
    };
    // No branch matches "missing.tif", which leaves that path without a file.
    if (name == "empty.tif")
        QVERIFY(writeBytes(path, QByteArray()));
    else if (name == "text.tif")
        QVERIFY(writeBytes(path, "# X-NUM 3\n0 0 1\n"));
    else if (name == "header.tif")
        QVERIFY(writeBytes(path, goodBytes.left(8)));
    else if (name == "truncated.tif")
        QVERIFY(writeBytes(path, goodBytes.left(goodBytes.size() / 2)));
    else if (name == "claims.tif")
        QVERIFY(writeBytes(path, withTag(goodBytes, TIFFTAG_IMAGELENGTH, 60000)));
    else if (name == "rgb.tif")
        odd([](TIFF* t) { oddPage(t, 4, 4, 3, 8, SAMPLEFORMAT_UINT); });
    else if (name == "bilevel.tif")
        odd([](TIFF* t) { oddPage(t, 8, 4, 1, 1, SAMPLEFORMAT_UINT); });
    else if (name == "twelve.tif")
        odd([](TIFF* t) { oddPage(t, 4, 4, 1, 12, SAMPLEFORMAT_UINT); });
    else if (name == "half.tif")
        odd([](TIFF* t) { oddPage(t, 4, 4, 1, 16, SAMPLEFORMAT_IEEEFP); });

    TiffStack stack;
    bool ok = stack.open(path, error);
    // The refusal may come from opening or only from reading the frame; either will do, as long as
    // the message fits.
    if (ok) {
        DetectorFrame read;
        ok = stack.readFrame(0, read, error);
        // A refused read must not hand back samples, not even some of them.
        QVERIFY(read.samples.empty());
    }
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(path), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

// Pages as (width, samples per pixel, bits, format), all 4 rows high.
using Pages = QVector<QVector<int>>;

void TestTiffStack::damagedPagesAlone_data()
{
    // Qt registers a vector of a known type by itself, so this column needs no metatype
    // declaration.
    QTest::addColumn<Pages>("pages");
    QTest::addColumn<QStringList>("expected");  // per frame: empty when it reads, else part of its message

    QTest::newRow("frames of different sizes")
        << Pages{{6, 1, 16, SAMPLEFORMAT_UINT}, {5, 1, 16, SAMPLEFORMAT_UINT}, {6, 1, 16, SAMPLEFORMAT_UINT}}
        << QStringList{QString(), "frame 1 is 5 x 4 pixels, frame 0 is 6 x 4", QString()};
    QTest::newRow("frames of different samples")
        << Pages{{6, 1, 16, SAMPLEFORMAT_UINT}, {6, 1, 32, SAMPLEFORMAT_IEEEFP}}
        << QStringList{QString(),
                       "frame 1 holds 32-bit floating-point samples, frame 0 16-bit unsigned integer"};
    // The first page that can be read sets the frames' size.
    QTest::newRow("first frame unreadable")
        << Pages{{6, 3, 8, SAMPLEFORMAT_UINT}, {6, 1, 16, SAMPLEFORMAT_UINT}, {5, 1, 16, SAMPLEFORMAT_UINT}}
        << QStringList{"frame 0 has 3 samples per pixel", QString(),
                       "frame 2 is 5 x 4 pixels, frame 1 is 6 x 4"};
}

void TestTiffStack::damagedPagesAlone()
{
    QFETCH(Pages, pages);
    QFETCH(QStringList, expected);
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tif);
    for (const QVector<int>& p : pages)
        oddPage(tif, uint32_t(p[0]), 4, uint16_t(p[1]), uint16_t(p[2]), uint16_t(p[3]));
    TIFFClose(tif);

    TiffStack stack;
    QString error;
    QVERIFY2(stack.open(path, error), qPrintable(error));
    // Pages that cannot be read still count and keep their numbers, so frame indexes match the
    // pages in the file.
    QCOMPARE(stack.frameCount(), pages.size());
    // The chain of pages is whole here; only a chain that breaks off is reported through
    // endError().
    QVERIFY(stack.endError().isEmpty());
    for (int k = 0; k < pages.size(); ++k) {
        DetectorFrame read;
        // Drops the previous frame's message, so that what is checked below comes from this read.
        error.clear();
        const bool ok = stack.readFrame(k, read, error);
        if (expected[k].isEmpty()) {
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(read.width, 6);
            // 6 x 4 pixels give 24 entries: samples holds one value per pixel, not bytes.
            QCOMPARE(read.samples.size(), size_t(24));
        } else {
            QVERIFY(!ok);
            // arg() applies to the literal alone, so a percent sign in the path is left untouched.
            // The space after the number keeps frame 1 from matching frame 10.
            QVERIFY2(error.startsWith(path + QStringLiteral(": frame %1 ").arg(k)), qPrintable(error));
            QVERIFY2(error.contains(expected[k]), qPrintable(error));
        }
    }
}

void TestTiffStack::stackCutShort_data()
{
    QTest::addColumn<int>("eighths");  // of the file kept
    QTest::addColumn<int>("frames");   // found before the cut
    // Each page's link to the next follows its pixels: the cut falls in a
    // link, or leaves a link to a page past the end.
    QTest::newRow("cut in half") << 4 << 4;
    QTest::newRow("cut at five eighths") << 5 << 5;
    // If the eight pages take p bytes each after the 8-byte header, an eighth of the file is p + 1
    // bytes. The first page ends at p + 8, so not even that one is whole.
    QTest::newRow("cut in the first frame") << 1 << 0;
}

// A stack cut short keeps the frames before the cut; those after it are
// refused one by one, each naming its own frame.
void TestTiffStack::stackCutShort()
{
    QFETCH(int, eighths);
    QFETCH(int, frames);
    std::vector<DetectorFrame> pages;
    for (int k = 0; k < 8; ++k)
        pages.push_back(pattern(20, 10, SampleKind::Unsigned, 16, k));
    const QString whole = dir.filePath(QStringLiteral("whole.tif"));
    QString error;
    QVERIFY2(writeTiffStack(whole, pages, TiffLayout(), error), qPrintable(error));
    const QByteArray bytes = fileBytes(whole);
    const QString path = dir.filePath(QStringLiteral("half.tif"));
    // Multiplying before dividing rounds only once, down to a whole byte.
    QVERIFY(writeBytes(path, bytes.left(bytes.size() * eighths / 8)));

    TiffStack stack;
    const bool opened = stack.open(path, error);
    // With no whole frame before the cut there is nothing to offer, so opening itself must fail.
    if (frames == 0) {
        QVERIFY(!opened);
        QVERIFY2(error.startsWith(path), qPrintable(error));
        return;
    }
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(stack.frameCount(), frames);
    // Frames count from 0, so the number of frames found is also the index of the first one lost.
    QVERIFY2(stack.endError().startsWith(
                 path + QStringLiteral(": the frames from %1 on cannot be read (").arg(stack.frameCount())),
             qPrintable(stack.endError()));
    DetectorFrame read;
    for (int k = 0; k < stack.frameCount(); ++k) {
        QVERIFY2(stack.readFrame(k, read, error), qPrintable(error));
        QCOMPARE(read.samples, pages[size_t(k)].samples);
    }
    // Frame 6 lies past the cut in both rows that get here, with 4 and 5 frames found. It is
    // reported as unreadable, not as a number the stack never had.
    QVERIFY(!stack.readFrame(6, read, error));
    QVERIFY2(error.startsWith(path + QStringLiteral(": frame 6 cannot be read (")), qPrintable(error));
}

void TestTiffStack::frameOutOfRange()
{
    const QString path = dir.filePath(QStringLiteral("two.tif"));
    QString error;
    QVERIFY(writeTiffStack(
        path, {pattern(3, 2, SampleKind::Unsigned, 8, 0), pattern(3, 2, SampleKind::Unsigned, 8, 1)},
        TiffLayout(), error));
    TiffStack stack;
    QVERIFY(stack.open(path, error));
    DetectorFrame read;
    // The nearest invalid index on either side of the valid 0 and 1.
    for (int k : {-1, 2}) {
        QVERIFY(!stack.readFrame(k, read, error));
        QCOMPARE(error, QStringLiteral("%1 has no frame %2; its frames are 0 to 1").arg(path).arg(k));
    }
}

// libtiff prints its errors and warnings unless every path through it has
// handlers: a damaged file must not reach the terminal.
void TestTiffStack::libraryStaysQuiet()
{
    // The file is made before the capture starts, so only what the reader prints is counted.
    QByteArray good;
    {
        const QString path = dir.filePath(QStringLiteral("quiet.tif"));
        QString error;
        TiffLayout layout;
        layout.deflate = true;
        QVERIFY(writeTiffStack(path, {pattern(30, 30, SampleKind::Unsigned, 16, 0)}, layout, error));
        good = fileBytes(path);
    }
    const QByteArray printed = stderrOf([&] {
        // The cuts fall inside the 8-byte header, right after it, a little further on, in the
        // middle and near the end, to stop the library at different stages.
        for (int cut : {4, 8, 20, int(good.size() / 2), int(good.size() - 30), int(good.size() - 1)}) {
            QByteArray bytes = good.left(cut);
            TiffStack stack;
            QString error;
            DetectorFrame read;
            if (stack.openData(bytes, QStringLiteral("cut"), error))
                stack.readFrame(0, read, error);
            bytes = good;
            // Starting at 8 leaves the header intact, so the file is still taken for a TIFF and
            // the damage is met further in. XOR with a nonzero value changes every byte it
            // touches.
            for (int k = 8; k < bytes.size(); k += 7)
                bytes[k] = char(bytes[k] ^ 0x5a);
            // Whether these calls succeed does not matter here; only their silence is tested. The
            // same stack object is opened a second time, whatever became of the first input.
            if (stack.openData(bytes, QStringLiteral("scrambled"), error))
                stack.readFrame(0, read, error);
        }
    });
    QVERIFY2(printed.isEmpty(), printed.constData());
}

// Runs the tests with a core application object but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestTiffStack)
#include "tst_tiffstack.moc"
