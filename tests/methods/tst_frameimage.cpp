/*
 * Follows detector frames from files on disk to the absorbance image. initTestCase writes TIFF,
 * HDF5 and text files into a temporary directory and keeps the same frames in memory, so the tests
 * can work out expected values from the counts that went into the files. Each test then fills a
 * FrameSource with paths and a frame number and hands it to FrameImage::contents for the frame
 * count and energies, or to FrameImage::read for an AbsorbanceMap, which fill turns into an
 * A2DData. Besides good input, the tests cover missing pixels, dead blocks in the flat field and
 * refusals with their messages.
 */
#include <QtTest>
#include <QLoggingCategory>

#include <cmath>
#include <cstring>

#include "A2DData.h"
#include "FrameImage.h"
#include "Hdf5Writer.h"
#include "TiffWriter.h"

namespace {

// Both sizes are even, so binning by 2 gives 6 x 4 with nothing left over; they differ, so a
// mix-up of width and height shows.
constexpr int W = 12;
constexpr int H = 8;

// Gives whole counts from base to base + 49. Neighbouring pixels differ, so a shifted read is
// noticed, and salt moves the pattern so that frames are not mere offsets of each other. With salt
// 3 and base 100, pixel 5 holds 100 + (185 + 33) % 50 = 118.
DetectorFrame frameOf(SampleKind kind, double base, int salt)
{
    DetectorFrame f;
    f.width = W;
    f.height = H;
    f.kind = kind;
    f.bits = kind == SampleKind::Float ? 32 : 16;
    for (int p = 0; p < W * H; ++p)
        f.samples.push_back(base + double((p * 37 + salt * 11) % 50));
    return f;
}

// Stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits agree, so missing
// pixels can be compared as well.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

// The row's frame from its source to the image the maps read: which flat
// and dark fields it takes, where its energies come from, and what a
// missing pixel becomes.
class TestFrameImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void tiffAndHdf5RowsAgree();
    void missingPixelStaysNaN();
    void repairOfADeadBlock();
    void contents_data();
    void contents();
    void refusals_data();
    void refusals();
    void countsWithoutFlatRefusedBeforeDecoding();

private:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Holds the files of all tests and is deleted with its contents when the test object goes.
    QTemporaryDir dir;
    // The frames as written to the files. initTestCase sets them once and the tests only read or
    // copy them, so their order does not matter.
    std::vector<DetectorFrame> data;
    DetectorFrame flat;
    DetectorFrame dark;
};

// Qt Test runs this once, before the other slots. If a check fails here, the remaining tests are
// not run, since they would lack their files.
void TestFrameImage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    for (int k = 0; k < 3; ++k)
        data.push_back(frameOf(SampleKind::Unsigned, 2000 + 500 * k, k));
    // The ranges keep the logarithm defined: data start at 2000 and the flat at 9000, while the
    // dark ends at 149.
    flat = frameOf(SampleKind::Unsigned, 9000, 7);
    dark = frameOf(SampleKind::Unsigned, 100, 3);
    QString error;
    QVERIFY2(writeTiffStack(file("stack.tif"), data, TiffLayout(), error), qPrintable(error));
    QVERIFY2(writeTiffStack(file("flat.tif"), {flat}, TiffLayout(), error), qPrintable(error));
    QVERIFY2(writeTiffStack(file("dark.tif"), {dark}, TiffLayout(), error), qPrintable(error));
    QVERIFY2(writeTiffStack(file("small.tif"), {frameOf(SampleKind::Unsigned, 9000, 1)}, TiffLayout(), error),
             qPrintable(error));
    TiffLayout big;
    big.bigEndian = true;
    // No be.txt is written next to it, which makes this the TIFF without a list of energies.
    QVERIFY2(writeTiffStack(file("be.tif"), {data[0]}, big, error), qPrintable(error));
    QVERIFY(writeText(file("stack.txt"), "8.40\n8.38\n8.39\n"));  // keV, not in order
    QVERIFY(writeText(file("other.txt"), "8313\n8381\n8390\n"));
    QVERIFY(writeText(file("two.txt"), "8313\n8381\n"));
    QVERIFY(writeText(file("notes.dat"), "# 2003901\n0 0 1 2\n"));
    QVERIFY(writeText(file("empty.dat"), ""));

    ExchangeContent content;
    content.data = data;
    content.white = {flat};
    content.dark = {dark};
    content.energies = {8.313, 8.381, 8.390};
    content.energyUnits = QStringLiteral("keV");
    QVERIFY2(writeExchangeFile(file("stack.h5"), content, error), qPrintable(error));
    // Everything but the energies stays in content, so the second file differs from the first only
    // in lacking them.
    content.energies.clear();
    QVERIFY2(writeExchangeFile(file("noenergy.h5"), content, error), qPrintable(error));
}

void TestFrameImage::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("TIFF") << "stack.tif" << int(DetectorFile::Kind::Tiff);
    QTest::newRow("big-endian TIFF") << "be.tif" << int(DetectorFile::Kind::Tiff);
    QTest::newRow("HDF5") << "stack.h5" << int(DetectorFile::Kind::Hdf5);
    QTest::newRow("text image") << "notes.dat" << int(DetectorFile::Kind::None);
    QTest::newRow("empty file") << "empty.dat" << int(DetectorFile::Kind::None);
    QTest::newRow("no such file") << "nothere.tif" << int(DetectorFile::Kind::None);
}

void TestFrameImage::kinds()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QCOMPARE(int(DetectorFile::kindOf(dir.filePath(name))), kind);
}

// The same counts, flat and dark reach a row through a TIFF stack with its
// field files and through an HDF5 file holding its fields: the same image.
void TestFrameImage::tiffAndHdf5RowsAgree()
{
    FrameSource tiff;
    tiff.file = file("stack.tif");
    tiff.frame = 2;
    tiff.flat = file("flat.tif");
    tiff.dark = file("dark.tif");
    // Names no flat or dark: they have to come from the white and dark fields inside the file.
    FrameSource hdf5;
    hdf5.file = file("stack.h5");
    hdf5.hdf5 = true;
    hdf5.frame = 2;
    AbsorbanceMap a;
    AbsorbanceMap b;
    QString error;
    QVERIFY2(FrameImage::read(tiff, 2, a, error), qPrintable(error));
    QVERIFY2(FrameImage::read(hdf5, 2, b, error), qPrintable(error));
    QCOMPARE(a.width, W / 2);
    QCOMPARE(a.height, H / 2);
    A2DData ia;
    A2DData ib;
    FrameImage::fill(a, ia);
    FrameImage::fill(b, ib);
    QCOMPARE(ia.pixelCount(), (W / 2) * (H / 2));
    QCOMPARE(ia.width, W / 2);
    for (int k = 0; k < ia.pixelCount(); ++k) {
        // Bits and not a tolerance: both rows must go through the same arithmetic on the same
        // counts.
        QVERIFY(sameBits(ia.absorbance()[k], ib.absorbance()[k]));
        QCOMPARE(ia.pixel(k).i0, 0.0);
        // Pixels run row by row, in units of binned pixels: k = 7 is x 1, y 1.
        QCOMPARE(ia.pixelX(k), double(k % (W / 2)));
        QCOMPARE(ia.pixelY(k), double(k / (W / 2)));
    }
    // Binned counts: sums of the 2 x 2 blocks before the logarithm.
    const auto sum = [](const DetectorFrame& f, int bx, int by) {
        double s = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                s += f.samples[size_t((2 * by + dy) * W + 2 * bx + dx)];
        return s;
    };
    // Block (1, 1) covers columns and rows 2 and 3. Its sums are 36118 for the flat, 542 for the
    // dark and 12098 for the data, so the result is ln(35576 / 11556), about 1.124. Averaging four
    // separate logarithms would give another number.
    const double expected =
        std::log((sum(flat, 1, 1) - sum(dark, 1, 1)) / (sum(data[2], 1, 1) - sum(dark, 1, 1)));
    QCOMPARE(ia.absorbance()[1 + (W / 2) * 1], expected);
}

// A pixel without a usable count is NaN in the image, not a number the maps
// would take for absorbance.
void TestFrameImage::missingPixelStaysNaN()
{
    std::vector<DetectorFrame> one{data[0]};
    // Count and dark are both 118 here, so nothing is left above the dark and the ratio under the
    // logarithm has no finite value.
    one[0].samples[5] = dark.samples[5];
    QString error;
    QVERIFY(writeTiffStack(file("hole.tif"), one, TiffLayout(), error));
    FrameSource s;
    s.file = file("hole.tif");
    s.flat = file("flat.tif");
    s.dark = file("dark.tif");
    AbsorbanceMap map;
    QVERIFY2(FrameImage::read(s, 1, map, error), qPrintable(error));
    QCOMPARE(map.missing, qint64(1));
    A2DData image;
    FrameImage::fill(map, image);
    QVERIFY(std::isnan(image.pixel(5).i));
    QVERIFY(std::isnan(image.absorbance()[5]));
    // The pixel next to the hole keeps its value: the gap must not spread.
    QVERIFY(std::isfinite(image.absorbance()[4]));
}

// A block of 3 x 3 dead pixels in the flat: with the repair each takes
// its valid neighbours' median, but the middle one has none and stays
// missing, which the read reports; without, all nine are missing.
void TestFrameImage::repairOfADeadBlock()
{
    // A flat of 1 lies below every dark count (100 or more), so flat minus dark is negative in the
    // block and has no logarithm.
    DetectorFrame dead = flat;
    for (int y = 3; y <= 5; ++y)
        for (int x = 4; x <= 6; ++x)
            dead.samples[size_t(y * W + x)] = 1;
    QString error;
    QVERIFY(writeTiffStack(file("deadflat.tif"), {dead}, TiffLayout(), error));
    FrameSource s;
    s.file = file("stack.tif");
    s.flat = file("deadflat.tif");
    s.dark = file("dark.tif");
    AbsorbanceMap plain;
    QVERIFY2(FrameImage::read(s, 1, plain, error), qPrintable(error));
    QCOMPARE(plain.missing, qint64(9));

    // The cache outlives the single read. The second pass meets it already used and must report
    // the same defects and the same image as the first.
    FrameImage::FieldCache fields;
    for (int pass = 0; pass < 2; ++pass) {
        AbsorbanceMap repaired;
        FrameImage::DefectRepair found;
        QVERIFY2(FrameImage::read(s, 1, repaired, error, &fields, &found), qPrintable(error));
        QCOMPARE(found.defects, qint64(9));
        QCOMPARE(found.left, qint64(1));
        QCOMPARE(repaired.missing, qint64(1));
        // The middle of the block, x 5 and y 4: all eight pixels around it are defects too.
        QVERIFY(std::isnan(repaired.values[size_t(4 * W + 5)]));
        // A corner of the block, with five valid neighbours to take the median from.
        QVERIFY(std::isfinite(repaired.values[size_t(3 * W + 4)]));
        // Pixels away from the block are read as without the repair.
        QVERIFY(sameBits(repaired.values[0], plain.values[0]));
    }
    // A missing pixel makes its whole 2 x 2 block missing. Only (5, 4) is left after the repair,
    // and it falls into binned pixel (2, 2); unrepaired, the dead block would reach into four
    // binned pixels.
    AbsorbanceMap binned;
    FrameImage::DefectRepair found;
    QVERIFY2(FrameImage::read(s, 2, binned, error, &fields, &found), qPrintable(error));
    QCOMPARE(binned.missing, qint64(1));
}

void TestFrameImage::contents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hdf5");
    QTest::addColumn<QString>("energies");
    QTest::addColumn<QVector<double>>("eV");
    QTest::newRow("TIFF, list beside it, in keV")
        << "stack.tif" << false << QString() << QVector<double>{8400, 8380, 8390};
    // stack.txt still lies beside the stack, so this also shows that a named list goes before it.
    // These numbers are in eV already and are taken as they are.
    QTest::newRow("TIFF, list named")
        << "stack.tif" << false << "other.txt" << QVector<double>{8313, 8381, 8390};
    QTest::newRow("TIFF, no list") << "be.tif" << false << QString() << QVector<double>{};
    QTest::newRow("HDF5 in keV") << "stack.h5" << true << QString() << QVector<double>{8313, 8381, 8390};
    QTest::newRow("HDF5 without energies") << "noenergy.h5" << true << QString() << QVector<double>{};
}

void TestFrameImage::contents()
{
    QFETCH(QString, name);
    QFETCH(bool, hdf5);
    QFETCH(QString, energies);
    QFETCH(QVector<double>, eV);
    FrameSource s;
    s.file = dir.filePath(name);
    s.hdf5 = hdf5;
    // Left unset otherwise, which lets contents look for a list by itself.
    if (!energies.isEmpty())
        s.energies = dir.filePath(energies);
    StackContents stack;
    QString error;
    QVERIFY2(FrameImage::contents(s, stack, error), qPrintable(error));
    QCOMPARE(stack.frames, name == "be.tif" ? 1 : 3);
    QCOMPARE(int(stack.energies.size()), eV.size());
    // The keV lists are scaled by 1000, and values such as 8.38 have no exact binary form, hence
    // the tolerance.
    for (int k = 0; k < eV.size(); ++k)
        QVERIFY(std::fabs(stack.energies[size_t(k)] - eV[k]) < 1e-9);
}

void TestFrameImage::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("flatFile");
    QTest::addColumn<QString>("energies");
    QTest::addColumn<QString>("says");
    QTest::newRow("counts without a flat field")
        << "stack.tif" << 0 << QString() << QString() << "needs a flat field";
    // Frames count from 0, so 3 is the first number beyond a stack of three.
    QTest::newRow("frame beyond the stack")
        << "stack.tif" << 3 << "flat.tif" << QString() << "has no frame 3";
    QTest::newRow("flat field missing") << "stack.tif" << 0 << "nothere.tif" << QString() << "nothere.tif";
    QTest::newRow("named list missing") << "stack.tif" << 0 << "flat.tif"
                                        << "nothere.txt"
                                        << "nothere.txt";
    // two.txt gives two energies for three frames; they cannot be paired, so the list is refused
    // as a whole.
    QTest::newRow("list of another length") << "stack.tif" << 0 << "flat.tif"
                                            << "two.txt"
                                            << "two.txt";
}

// Each refusal names the file, so the log line tells the user what to mend.
void TestFrameImage::refusals()
{
    QFETCH(QString, name);
    QFETCH(int, frame);
    QFETCH(QString, flatFile);
    QFETCH(QString, energies);
    QFETCH(QString, says);
    FrameSource s;
    s.file = dir.filePath(name);
    s.frame = frame;
    if (!flatFile.isEmpty())
        s.flat = dir.filePath(flatFile);
    if (!energies.isEmpty())
        s.energies = dir.filePath(energies);
    QString error;
    StackContents stack;
    AbsorbanceMap map;
    // Either step may refuse. The && keeps read from running after contents has failed, so error
    // still holds the first refusal.
    const bool ok = FrameImage::contents(s, stack, error) && FrameImage::read(s, 1, map, error);
    QVERIFY(!ok);
    QVERIFY2(error.contains(says), qPrintable(error));
}

// A counts frame without a flat field is refused before it is decoded: the
// frame's chunk here is damaged, and the refusal says what is missing
// rather than what the decoding found.
void TestFrameImage::countsWithoutFlatRefusedBeforeDecoding()
{
    // No white field is set, so the file holds counts without a flat. Deflate matters here: the
    // damage below must hit compressed data, which can no longer be unpacked.
    ExchangeContent c;
    c.data = {frameOf(SampleKind::Unsigned, 100, 0)};
    c.deflate = true;
    const QString path = file("noflat.h5");
    QString error;
    QVERIFY2(writeExchangeFile(path, c, error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The deflated chunk starts with zlib's header for level 4.
    const int chunk = bytes.indexOf(QByteArray("\x78\x5e", 2));
    // indexOf returns -1 when the bytes are not found, and the replacement would then hit the
    // wrong place.
    QVERIFY(chunk > 0);
    // Skips the two header bytes and overwrites eight with eight. The length must not change, as
    // HDF5 finds its parts by their offsets in the file.
    bytes.replace(chunk + 2, 8, QByteArray(8, '\x5a'));
    // readAll has left the position at the end; without the seek the bytes would be appended.
    QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes, so the read below meets the damaged file.
    f.close();
    FrameSource s;
    s.file = path;
    s.hdf5 = true;
    AbsorbanceMap map;
    QVERIFY(!FrameImage::read(s, 1, map, error));
    QVERIFY2(error.contains(QLatin1String("holds counts and needs a flat field")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestFrameImage)
#include "tst_frameimage.moc"
