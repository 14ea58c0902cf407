/*
 * Checks that StackSource, which reads a stack of detector frames band by band, gives the same
 * absorbance as FrameImage::read gives for each frame alone. The init slot writes small synthetic
 * stacks to a temporary directory, as HDF5 and as TIFF in several layouts, with flat, dark and
 * energy files beside them; the test slots work from those files. Two data-driven tests compare
 * the readers pixel by pixel, without and with defect repair. The other slots check that alignment
 * leaves motionless frames unchanged and that open refuses unusable input with a message.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "FrameImage.h"
#include "Hdf5Writer.h"
#include "StackSource.h"
#include "TiffWriter.h"

namespace {

constexpr int W = 20;
constexpr int H = 12;
constexpr int Frames = 7;

// 37 and 500 share no factor, so the 240 pixels of a frame all differ, between base and base +
// 499, and a reader that mixes up rows, columns or tiles is noticed. The salt shifts the pattern
// by 11 counts a step: pixel 1 with salt 2 is base + 59.
DetectorFrame frameOf(double base, int salt, int bits = 16)
{
    DetectorFrame f;
    f.width = W;
    f.height = H;
    f.kind = SampleKind::Unsigned;
    f.bits = bits;
    for (int p = 0; p < W * H; ++p)
        f.samples.push_back(base + double((p * 37 + salt * 11) % 500));
    return f;
}

// Whole numbers of four digits, 8300 to 8342, which QByteArray::number writes without loss in its
// default six significant digits, so the lists read back equal to these values.
std::vector<double> energies()
{
    std::vector<double> e;
    for (int k = 0; k < Frames; ++k)
        e.push_back(8300.0 + 7.0 * k);
    return e;
}

// A short write counts as a failure, like a file that does not open. The file is closed when f
// goes out of scope.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

// A stack read band by band gives, frame for frame, the absorbance the
// energy rows read from the same frames.
class TestStackSource : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test skips the other slots when this one fails, so a writer's error shows up here and not
    // as a mismatch later.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (int k = 0; k < Frames; ++k)
            frames.push_back(frameOf(1000.0 - 60.0 * k, k));
        // Counts over a dark level, some pixels at or under it.
        frames[3].samples[5] = 100.0;
        flat = frameOf(3000.0, 99);
        dark = frameOf(100.0, 5);
        // Brings the dark level to 100 to 106 counts. At pixel 5 frameOf gave 100 + 240 = 340, and
        // 340 mod 7 is 4, so the dark is 104 there. The 100 counts set in frames[3] then leave -4,
        // which has no logarithm.
        for (double& v : dark.samples)
            v = 100.0 + std::fmod(v, 7.0);
        ExchangeContent c;
        c.data = frames;
        // The mean of two equal white frames is the flat itself, so the HDF5 stacks carry the same
        // correction as the TIFF stacks with their single flat file.
        c.white = {flat, flat};
        c.dark = {dark};
        c.energies = energies();
        QString error;
        QVERIFY2(writeExchangeFile(path("plain.h5"), c, error), qPrintable(error));
        c.chunked = true;
        c.deflate = true;
        QVERIFY2(writeExchangeFile(path("deflate.h5"), c, error), qPrintable(error));
        QByteArray list;
        for (double e : energies())
            list += QByteArray::number(e) + '\n';
        // Each list has the base name of a TIFF stack written below. The band tests leave
        // StackInput::energies empty and still expect the energies, so a renamed stack needs its
        // list renamed with it.
        QVERIFY(writeText(path("strips.txt"), list));
        QVERIFY(writeText(path("tiles.txt"), list));
        QVERIFY(writeText(path("lzw.txt"), list));
        // Strips of 5 rows cut the 12 rows into 5, 5 and 2: the last strip is short, and a band
        // from row 4 on begins inside a strip.
        TiffLayout strips;
        strips.rowsPerStrip = 5;
        strips.bigEndian = true;
        QVERIFY2(writeTiffStack(path("strips.tif"), frames, strips, error), qPrintable(error));
        TiffLayout tiles;
        tiles.tiled = true;
        QVERIFY2(writeTiffStack(path("tiles.tif"), frames, tiles, error), qPrintable(error));
        TiffLayout packed;
        packed.deflate = true;
        packed.rowsPerStrip = 3;
        QVERIFY2(writeTiffStack(path("lzw.tif"), frames, packed, error), qPrintable(error));
        QVERIFY(writeTiffStack(path("flat.tif"), {flat}, TiffLayout(), error));
        QVERIFY(writeTiffStack(path("dark.tif"), {dark}, TiffLayout(), error));
        // The cut samples no longer line up with the flat's rows, which does not matter: this file
        // serves only to be refused for its size.
        DetectorFrame small = flat;
        small.width = W - 1;
        small.samples.resize(size_t((W - 1) * H));
        QVERIFY(writeTiffStack(path("small.tif"), {small}, TiffLayout(), error));

        // A detector with dead pixels (a flat of a few counts: in a corner,
        // two side by side on the first row of a band and one on the last
        // row of the band above, and a 3 x 3 cluster in the far corner, four
        // of whose pixels have no valid neighbour) and a hot one (a dark far
        // above the others, and counts to match).
        DetectorFrame badFlat = flat;
        DetectorFrame badDark = dark;
        std::vector<DetectorFrame> badFrames = frames;
        // At 3 counts the flat lies below the dark level of at least 100, so no flat signal is
        // left. The pairs are x and y; rows 3 and 4 lie on either side of the split in the repair
        // test.
        for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {7, 4}, {8, 4}, {12, 3}})
            badFlat.samples[size_t(y * W + x)] = 3.0;
        // Columns 17 to 19, rows 9 to 11. Pixels in column 17 or row 9 touch valid ones outside;
        // (18, 10), (19, 10), (18, 11) and (19, 11) touch only defects or the edge. With the four
        // single pixels and the hot one this makes 9 + 4 + 1 = 14 defects, 10 of them repairable.
        for (int y = H - 3; y < H; ++y)
            for (int x = W - 3; x < W; ++x)
                badFlat.samples[size_t(y * W + x)] = 2.0;
        badDark.samples[size_t(7 * W + 15)] = 4000.0;
        for (DetectorFrame& f : badFrames)
            f.samples[size_t(7 * W + 15)] = 4500.0;
        ExchangeContent bad;
        bad.data = badFrames;
        bad.white = {badFlat};
        bad.dark = {badDark};
        bad.energies = energies();
        QVERIFY2(writeExchangeFile(path("defects.h5"), bad, error), qPrintable(error));
        QVERIFY2(writeTiffStack(path("defects.tif"), badFrames, strips, error), qPrintable(error));
        QVERIFY(writeText(path("defects.txt"), list));
        QVERIFY(writeTiffStack(path("defectflat.tif"), {badFlat}, TiffLayout(), error));
        QVERIFY(writeTiffStack(path("defectdark.tif"), {badDark}, TiffLayout(), error));
    }

    void bandsAreTheRowsFrames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("binning");
        QTest::addColumn<bool>("kept");  // the samples kept in memory first
        for (const char* f : {"plain.h5", "deflate.h5", "strips.tif", "tiles.tif", "lzw.tif"})
            for (int b : {1, 2}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, binning %2").arg(f).arg(b)))
                    << QString(f) << b << false;
            }
        QTest::newRow("deflate.h5, binning 1, kept in memory") << "deflate.h5" << 1 << true;
        QTest::newRow("deflate.h5, binning 2, kept in memory") << "deflate.h5" << 2 << true;
        QTest::newRow("lzw.tif, binning 2, kept in memory") << "lzw.tif" << 2 << true;
    }
    void bandsAreTheRowsFrames()
    {
        QFETCH(QString, file);
        QFETCH(int, binning);
        QFETCH(bool, kept);
        StackInput in;
        in.file = path(file);
        in.hdf5 = file.endsWith(".h5");
        if (!in.hdf5) {
            in.flat = path("flat.tif");
            in.dark = path("dark.tif");
        }
        in.binning = binning;
        StackSource source;
        QString error;
        QVERIFY2(source.open(in, error), qPrintable(error));
        QCOMPARE(source.energies(), energies());
        QCOMPARE(source.width(), W / binning);
        QCOMPARE(source.height(), H / binning);
        QCOMPARE(source.frames(), Frames);
        // The deflated TIFF stack is expected to report false: among these files the flag is true
        // for the deflated HDF5 stack alone.
        QCOMPARE(source.compressed(), file == QLatin1String("deflate.h5"));
        if (kept) {
            QVERIFY2(source.keepSamples(error), qPrintable(error));
            QVERIFY(source.keptBytes() > 0);
        }
        const int w = source.width(), h = source.height();
        // Bands of uneven sizes, read out of order.
        const int split = 3 / binning + 1;
        // Both binnings split at raw row 4: 3 / 1 + 1 = 4 rows, or 3 / 2 + 1 = 2 binned rows. A
        // buffer holds the band's rows of one frame after another. read gets a bare pointer, so
        // the sizes must be right here.
        std::vector<float> low(size_t(w) * size_t(split) * Frames),
            high(size_t(w) * size_t(h - split) * Frames);
        std::vector<int> all;
        for (int f = 0; f < Frames; ++f)
            all.push_back(f);
        QVERIFY(source.read(split, h - split, all, high.data(), error));
        QVERIFY(source.read(0, split, all, low.data(), error));
        // Some frames alone, in any order.
        std::vector<float> some(size_t(w) * size_t(h) * 2);
        QVERIFY(source.read(0, h, {5, 2}, some.data(), error));
        // Finds pixel p of the full frame f in the band that holds it. Unbinned, the bands have 80
        // and 160 pixels a frame, so p = 85 of frame 2 is high[2 * 160 + 5] = high[325].
        const auto band = [&](int p, int f) {
            return p < split * w ? low[size_t(f) * size_t(split * w) + size_t(p)]
                                 : high[size_t(f) * size_t((h - split) * w) + size_t(p - split * w)];
        };
        for (int f = 0; f < Frames; ++f) {
            FrameSource row;
            row.file = in.file;
            row.hdf5 = in.hdf5;
            row.frame = f;
            row.flat = in.flat;
            row.dark = in.dark;
            AbsorbanceMap map;
            QVERIFY2(FrameImage::read(row, binning, map, error), qPrintable(error));
            for (int p = 0; p < w * h; ++p) {
                const double expected = map.values[size_t(p)];
                const double got = band(p, f);
                // NaN equals nothing, not even itself, so missing pixels are checked apart: where
                // one reader has none, the other must have none either.
                if (std::isnan(expected)) {
                    QVERIFY(std::isnan(got));
                    continue;
                }
                // The bands are floats, so the limit is 1e-6 absolute for values up to 1 and
                // relative above that.
                QVERIFY2(
                    std::fabs(got - expected) <= 1e-6 * std::fmax(1.0, std::fabs(expected)),
                    qPrintable(
                        QStringLiteral("frame %1 pixel %2: %3, %4").arg(f).arg(p).arg(got).arg(expected)));
                // The buffer follows the order of the request {5, 2}, not the frame numbers: frame
                // 5 is in slot 0, frame 2 in slot 1.
                if (f == 5 || f == 2)
                    QCOMPARE(some[size_t(f == 5 ? 0 : 1) * size_t(w * h) + size_t(p)], float(got));
            }
        }
    }

    void repairedBandsAreTheRowsRepair_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("binning");
        for (const char* f : {"defects.h5", "defects.tif"})
            for (int b : {1, 2})
                QTest::newRow(qPrintable(QStringLiteral("%1, binning %2").arg(f).arg(b))) << QString(f) << b;
    }
    // The defects of a band's first and last rows take neighbours from the
    // rows around the band, so bands of any split give the rows' repair.
    void repairedBandsAreTheRowsRepair()
    {
        QFETCH(QString, file);
        QFETCH(int, binning);
        StackInput in;
        in.file = path(file);
        in.hdf5 = file.endsWith(".h5");
        if (!in.hdf5) {
            in.flat = path("defectflat.tif");
            in.dark = path("defectdark.tif");
        }
        in.binning = binning;
        in.repair = true;
        StackSource source;
        QString error;
        QVERIFY2(source.open(in, error), qPrintable(error));
        QCOMPARE(
            source.repairLog(),
            QStringList{"10 of 14 defective pixels are repaired in every frame; the others have no valid "
                        "neighbour and are missing"});
        in.repair = false;
        StackSource plain;
        QVERIFY2(plain.open(in, error), qPrintable(error));
        QVERIFY(plain.repairLog().isEmpty());
        const int w = source.width(), h = source.height();
        std::vector<int> all;
        for (int f = 0; f < Frames; ++f)
            all.push_back(f);
        std::vector<float> whole(size_t(w) * size_t(h) * Frames);
        QVERIFY(plain.read(0, h, all, whole.data(), error));
        // The split falls between raw rows 3 and 4, each with defects.
        const int split = 4 / binning;
        // Raw rows 0 to 3 form the low band, so the defect at (12, 3) is in its last row and those
        // at (7, 4) and (8, 4) are in the first row of the high band. Each has neighbours that
        // only the other band holds.
        std::vector<float> low(size_t(w) * size_t(split) * Frames),
            high(size_t(w) * size_t(h - split) * Frames);
        QVERIFY(source.read(split, h - split, all, high.data(), error));
        QVERIFY(source.read(0, split, all, low.data(), error));
        const auto band = [&](int p, int f) {
            return p < split * w ? low[size_t(f) * size_t(split * w) + size_t(p)]
                                 : high[size_t(f) * size_t((h - split) * w) + size_t(p - split * w)];
        };
        int unrepaired = 0;
        for (int f = 0; f < Frames; ++f) {
            FrameSource row;
            row.file = in.file;
            row.hdf5 = in.hdf5;
            row.frame = f;
            row.flat = in.flat;
            row.dark = in.dark;
            AbsorbanceMap map;
            FrameImage::DefectRepair repair;
            QVERIFY2(FrameImage::read(row, binning, map, error, nullptr, &repair), qPrintable(error));
            // Defects are counted in raw pixels, so both binnings give 14 and 4.
            QCOMPARE(repair.defects, qint64(14));
            QCOMPARE(repair.left, qint64(4));
            for (int p = 0; p < w * h; ++p) {
                const double expected = map.values[size_t(p)];
                const double got = band(p, f);
                const QString what =
                    QStringLiteral("frame %1 pixel %2: %3, %4").arg(f).arg(p).arg(got).arg(expected);
                QVERIFY2(std::isnan(expected) == std::isnan(got), qPrintable(what));
                if (std::isnan(expected))
                    continue;
                QVERIFY2(std::fabs(got - expected) <= 1e-6 * std::fmax(1.0, std::fabs(expected)),
                         qPrintable(what));
                const float before = whole[size_t(f) * size_t(w * h) + size_t(p)];
                // The negated comparison also counts a pixel that was NaN before the repair, since
                // a comparison with NaN is false; written with > it would miss those.
                unrepaired += !(std::fabs(before - got) <= 1e-6 * std::fmax(1.0, std::fabs(got))) ? 1 : 0;
            }
        }
        // Without the repair the pixels it mends read otherwise (missing or
        // off) in every frame.
        QVERIFY(unrepaired >= Frames * 3);
    }

    // Frames of a sample that did not move, each with noise of its own:
    // aligned, none is shifted by what its noise suggests, so the bands are
    // the frames as read and no pixel is lost at the edges.
    void stillFramesStayPut()
    {
        const int w = 64, h = 64, n = 8;
        std::mt19937 noise(5);
        std::normal_distribution<double> gauss(0.0, 0.002);
        std::vector<DetectorFrame> still;
        QByteArray list;
        for (int k = 0; k < n; ++k) {
            DetectorFrame f;
            f.width = w;
            f.height = h;
            f.kind = SampleKind::Float;
            f.bits = 32;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Level and spots grow with k, from 0.2 and 0.3 to 0.9 and 0.65, while the
                    // spots keep their places: the frames differ in contrast only, and the noise
                    // of 0.002 is small beside both.
                    double v = 0.2 + 0.1 * k;
                    for (const auto& [bx, by, size] : {std::tuple<double, double, double>{20, 22, 4},
                                                       {41, 30, 6},
                                                       {30, 47, 3},
                                                       {12, 50, 5}})
                        v += (0.3 + 0.05 * k)
                             * std::exp(-((x - bx) * (x - bx) + (y - by) * (y - by)) / (2 * size * size));
                    f.samples.push_back(float(v + gauss(noise)));
                }
            still.push_back(f);
            list += QByteArray::number(8300 + 10 * k) + '\n';
        }
        QString error;
        QVERIFY2(writeTiffStack(path("still.tif"), still, TiffLayout(), error), qPrintable(error));
        QVERIFY(writeText(path("still.txt"), list));
        StackInput in;
        in.file = path("still.tif");
        StackSource plain;
        QVERIFY2(plain.open(in, error), qPrintable(error));
        in.align = true;
        StackSource aligned;
        QVERIFY2(aligned.open(in, error), qPrintable(error));
        // The log numbers frames from 0, so frame 7 is the last of the eight, at 8300 + 10 * 7 =
        // 8370 eV.
        QCOMPARE(
            aligned.alignmentLog(),
            QStringList{"the frames are aligned to frame 7 (8370 eV); the largest shift is 0.00 pixels"});
        std::vector<int> all;
        for (int f = 0; f < n; ++f)
            all.push_back(f);
        std::vector<float> asRead(size_t(w * h * n)), moved(size_t(w * h * n));
        QVERIFY(plain.read(0, h, all, asRead.data(), error));
        QVERIFY(aligned.read(0, h, all, moved.data(), error));
        // The log rounds to 0.01 pixels and would hide a tiny shift; comparing the bytes does not,
        // as any interpolation would alter them.
        QVERIFY(std::memcmp(asRead.data(), moved.data(), asRead.size() * sizeof(float)) == 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("flatFile");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("counts without a flat field") << "strips.tif"
                                                     << ""
                                                     << ""
                                                     << "holds counts and needs a flat field";
        QTest::newRow("flat field of another size") << "strips.tif"
                                                    << "small.tif"
                                                    << ""
                                                    << "the flat field is 19 x 12 pixels, the frames 20 x 12";
        QTest::newRow("no energy list") << "nolist.tif"
                                        << "flat.tif"
                                        << ""
                                        << "has no energy list";
        // Two energies for seven frames. Every string contains the empty one, so this row asks
        // only for some error text.
        QTest::newRow("list of other length") << "strips.tif"
                                              << "flat.tif"
                                              << "short.txt"
                                              << "";
    }
    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, flatFile);
        QFETCH(QString, list);
        QFETCH(QString, message);
        QString error;
        // QFile::copy does not overwrite, so a copy that is already there counts as well. What
        // matters is the new name, which has no list beside it.
        if (file == "nolist.tif")
            QVERIFY(QFile::copy(path("strips.tif"), path("nolist.tif")) || QFile::exists(path("nolist.tif")));
        QVERIFY(writeText(path("short.txt"), "8300\n8310\n"));
        StackInput in;
        in.file = path(file);
        // path of an empty name would give the directory, a string that is not empty, so a field
        // meant to be unset needs an empty QString.
        in.flat = flatFile.isEmpty() ? QString() : path(flatFile);
        in.energies = list.isEmpty() ? QString() : path(list);
        StackSource source;
        QVERIFY(!source.open(in, error));
        QVERIFY2(!error.isEmpty() && error.contains(message), qPrintable(error));
    }

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    std::vector<DetectorFrame> frames;
    DetectorFrame flat, dark;
};

QTEST_GUILESS_MAIN(TestStackSource)
#include "tst_stacksource.moc"
