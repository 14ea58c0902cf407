#include "A2DData.h"
#include "AMutE.h"
#include "DemoDataset.h"
#include "DemoOptions.h"
#include "DemoReference.h"
#include "FrameAbsorbance.h"
#include "FrameAlign.h"
#include "FrameImage.h"
#include "Hdf5Stack.h"
#include "TDData0.h"
#include "TextImage.h"
#include "TiffStack.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// This is also the smallest size the command line accepts, which keeps the shared dataset quick to
// write and read.
constexpr int side = 32;

// Three layouts are combined as flags in one run, so their images can be compared afterwards. The
// error text is printed here because callers see just the bool.
bool generate(const QString& dir, quint64 seed, int threads)
{
    DemoOptions options;
    options.size = side;
    options.layouts = DemoOptions::Plain | DemoOptions::Pair | DemoOptions::Processed;
    options.seed = seed;
    options.threads = threads;
    options.outDir = dir;
    QString error;
    const bool ok = DemoDataset::write(options, nullptr, error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// A file that cannot be opened gives an empty array, so later checks for a text or for valid JSON
// fail on it.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The absorbance of every pixel the way the analysis takes it from an image.
QVector<double> absorbance(const A2DData& image)
{
    QVector<double> mut;
    for (int k = 0; k < image.pixelCount(); ++k)
        mut.append(image.absorbanceAt(k));
    return mut;
}

// An image file of any layout, as an energy-point row loads it; energyText
// gets what its ENERGY header says (empty for 2dData).
bool loadImage(const QString& path, A2DData& image, QString* energyText = nullptr)
{
    // The early return leaves energyText as the caller passed it, since this format takes the
    // other loader.
    if (path.endsWith(QLatin1String(".2dd")))
        return loadProcessedImage(path, image);
    const TextImageLoad load = loadTextImage(path, image);
    // Several ENERGY headers in one file give a text such as 8313,8313. It does not convert to a
    // number, so a test comparing the energy fails.
    if (energyText)
        *energyText = load.energyTexts.join(QLatin1Char(','));
    return load.loaded;
}

// Ten significant digits keep the half in 8404.5 and add no zeros to whole energies: img_8313.dat,
// proc_8404.5.2dd.
QString imageName(const QString& prefix, double energy)
{
    return prefix + QString::number(energy, 'g', 10) + (prefix == QLatin1String("proc_") ? ".2dd" : ".dat");
}

}  // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void referenceReadsBack_data();
    void referenceReadsBack();
    void edgeRisesWithValence();
    void targetIsTheStatedMixture();
    void imageReadsBack_data();
    void imageReadsBack();
    void layoutsAgree_data();
    void layoutsAgree();
    void fractionPictureIsUpright();
    void sessionNamesItsFiles_data();
    void sessionNamesItsFiles();
    void sameSeedSameBytes();
    void otherSeedOtherNoise();
    void badCommandLineExits2_data();
    void badCommandLineExits2();
    void unwritableOutDirExits1();
    void acquiredTiffFramesAreTheDataset_data();
    void acquiredTiffFramesAreTheDataset();
    void acquiredHdf5FramesAreTheDataset();
    void singleLayoutRun();
    void countsArePoisson();
    void detectorLayouts_data();
    void detectorLayouts();
    void driftedStackAligns();
    void cameraFaults();
    void cameraFramesAlign_data();
    void cameraFramesAlign();
    void cameraFramesHoldTheirPlace_data();
    void cameraFramesHoldTheirPlace();

private:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    AMutE spectrum(const QString& name) const;

    // The folder goes away with the test object, together with the subfolders that detectorLayouts
    // makes in it.
    QTemporaryDir dir;
    // True maps as the generator wrote them, indexed by row * side + column.
    TDData0 fraction;
    TDData0 thickness;
};

void TestDemo::initTestCase()
{
    // The 2dData writer logs its whole header on every save.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A failed check in this function makes Qt Test skip the other tests, so they can rely on the
    // folder, the dataset and both maps being there.
    QVERIFY(dir.isValid());
    // Seed 1 with thread setting 0 is the baseline that sameSeedSameBytes and otherSeedOtherNoise
    // compare with.
    QVERIFY(generate(dir.path(), 1, 0));
    QVERIFY(fraction.read(path("truth_fraction.2dd")));
    QVERIFY(thickness.read(path("truth_thickness.2dd")));
    QCOMPARE(fraction.width, side);
    QCOMPARE(thickness.height, side);
}

// Loads a spectrum and fits its lines with the regions the demo session uses. A file that cannot
// be read is not reported here; referenceReadsBack checks valid for the four spectra.
AMutE TestDemo::spectrum(const QString& name) const
{
    AMutE m;
    m.readFile(path(name));
    // The edge comes first because both region limits are offsets from it, and fitLines needs all
    // three in place.
    m.edge = DemoReference::sessionEdge;
    m.preEdgeEnd = m.edge + DemoReference::sessionPreEdgeDE;
    m.postEdgeStart = m.edge + DemoReference::sessionPostEdgeDE;
    m.fitLines();
    return m;
}

void TestDemo::referenceReadsBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("valence 2") << "ref_v2.dat";
    QTest::newRow("valence 3") << "ref_v3.dat";
    QTest::newRow("valence 4") << "ref_v4.dat";
    QTest::newRow("target") << "target.dat";
}

void TestDemo::referenceReadsBack()
{
    QFETCH(QString, file);
    const AMutE m = spectrum(file);
    QVERIFY(m.valid);
    QCOMPARE(m.points.size(), DemoReference::energyGrid().size());
    QVERIFY(m.energyMin <= 8150.0 && m.energyMax >= 8800.0);
    // Energies must rise strictly, so a duplicate energy fails as well as a reversed pair.
    for (int k = 1; k < m.points.size(); ++k)
        QVERIFY(m.points[k].energy > m.points[k - 1].energy);
    // About 0.2 below the edge and 1.2 above it, as the session's colour
    // ranges and the thickness map assume.
    QVERIFY(std::fabs(m.valueAt(Raw, 8200) - 0.2) < 0.05);
    QVERIFY(std::fabs(m.valueAt(Raw, 8600) - 1.15) < 0.1);
    // A jump of 1 with the session's regions makes the fitted fractions and
    // the amount directly comparable with the true maps.
    QVERIFY2(std::fabs(m.edgeJump() - 1.0) < 1e-4, qPrintable(QString::number(m.edgeJump())));
}

void TestDemo::edgeRisesWithValence()
{
    // The edge is searched in the data here, independently of the session edge that spectrum()
    // sets. The window of 8330 to 8360 encloses the 8350 written to the session.
    const double e2 = spectrum("ref_v2.dat").findEdge();
    const double e3 = spectrum("ref_v3.dat").findEdge();
    const double e4 = spectrum("ref_v4.dat").findEdge();
    QVERIFY2(e2 < e3 && e3 < e4, qPrintable(QString("%1 %2 %3").arg(e2).arg(e3).arg(e4)));
    QVERIFY(e2 > 8330.0 && e4 < 8360.0);
}

void TestDemo::targetIsTheStatedMixture()
{
    const AMutE first = spectrum("ref_v2.dat");
    const AMutE second = spectrum("ref_v3.dat");
    const AMutE target = spectrum("target.dat");
    const double a = DemoDataset::targetFraction;
    // Points are paired by index, which is valid because the energies are compared first. With a
    // fraction of 0.3, the target must be 0.3 of the first spectrum plus 0.7 of the second.
    for (int k = 0; k < target.points.size(); ++k) {
        QCOMPARE(target.points[k].energy, first.points[k].energy);
        const double mixed = a * first.points[k].mu + (1.0 - a) * second.points[k].mu;
        QVERIFY(std::fabs(target.points[k].mu - mixed) < 1e-6);
    }
    // The file states its own mixture in plain text, so a changed targetFraction needs this text
    // changed too.
    QVERIFY(contents(path("target.dat")).contains("fraction of ref_v2.dat 0.3"));
}

void TestDemo::imageReadsBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("energy");
    // Three layouts times eight energies make 24 rows, each named after its file, so a failure
    // names the image directly.
    for (const char* prefix : {"img_", "pair_", "proc_"})
        for (double e : DemoDataset::energyPoints()) {
            const QString name = imageName(prefix, e);
            QTest::newRow(qPrintable(name)) << name << e;
        }
}

void TestDemo::imageReadsBack()
{
    QFETCH(QString, file);
    QFETCH(double, energy);
    A2DData image;
    QString energyText;
    QVERIFY(loadImage(path(file), image, &energyText));
    // Files ending in .2dd carry no ENERGY header to compare.
    if (!file.endsWith(QLatin1String(".2dd")))
        QCOMPARE(energyText.toDouble(), energy);
    QCOMPARE(image.width, side);
    QCOMPARE(image.height, side);
    QCOMPARE(image.pixelCount(), side * side);
    // The demo's coordinates are the plain grid, which the image keeps by
    // its index alone.
    QVERIFY(!image.keepsCoordinates());
    // Columns run fastest: pixel 33 of a 32 wide image is column 1 of row 1. The integer division
    // is intended.
    for (int k = 0; k < image.pixelCount(); ++k) {
        QCOMPARE(image.pixelX(k), double(k % side));
        QCOMPARE(image.pixelY(k), double(k / side));
    }

    // The spectra are read at the image's energy from the reference files, so images, references
    // and true maps must all fit together.
    const double mu1 = spectrum("ref_v2.dat").valueAt(Raw, energy);
    const double mu2 = spectrum("ref_v3.dat").valueAt(Raw, energy);
    const QVector<double> mut = absorbance(image);
    double sum = 0.0, variance = 0.0;
    for (int p = 0; p < mut.size(); ++p) {
        const double f = fraction.values[p];
        // Absorbance is thickness times the mixed spectrum, f parts of valence 2 and 1 - f parts
        // of valence 3.
        const double expected = thickness.values[p] * (f * mu1 + (1.0 - f) * mu2);
        // Counting noise of both beams, about 1e5 incident counts.
        const double sigma2 = 1e-5 * (1.0 + std::exp(expected)) * 1.2;
        // The variance of the log ratio is 1/I0 + 1/I, which gives the 1 + exp(expected) above,
        // and 1.2 adds a margin. At an expected value of 1, sigma2 is about 4.5e-5, so a pixel may
        // be off by 5 sigma, or about 0.033. Comparing squares saves the root.
        const double d = mut[p] - expected;
        QVERIFY2(d * d < 25.0 * sigma2,
                 qPrintable(QString("pixel %1: %2, expected %3").arg(p).arg(mut[p]).arg(expected)));
        // Signed differences cancel for pure noise, while a small offset shared by the pixels adds
        // up. The variances add as well, which gives the limit for the sum.
        sum += d;
        variance += sigma2;
    }
    // No bias beyond what the noise allows (3 sigma of the mean).
    QVERIFY2(std::fabs(sum) < 3.0 * std::sqrt(variance), qPrintable(QString::number(sum / mut.size())));
}

void TestDemo::layoutsAgree_data()
{
    QTest::addColumn<double>("energy");
    for (double e : DemoDataset::energyPoints())
        QTest::newRow(qPrintable(QString::number(e))) << e;
}

// The three layouts carry the same counts, so a row shifted or a column
// swapped in one of them shows at once.
void TestDemo::layoutsAgree()
{
    QFETCH(double, energy);
    A2DData plain, pair, processed;
    QVERIFY(loadImage(path(imageName("img_", energy)), plain));
    QVERIFY(loadImage(path(imageName("pair_", energy)), pair));
    QVERIFY(loadImage(path(imageName("proc_", energy)), processed));
    const QVector<double> a = absorbance(plain), b = absorbance(pair), c = absorbance(processed);
    // Equal sizes are checked first because the loop indexes the three vectors with one counter.
    QCOMPARE(b.size(), a.size());
    QCOMPARE(c.size(), a.size());
    for (int p = 0; p < a.size(); ++p) {
        // QCOMPARE on doubles allows a relative difference of about 1e-12, far below the counting
        // noise, so independent noise in one layout would fail.
        QCOMPARE(b[p], a[p]);
        QCOMPARE(c[p], a[p]);
    }
}

// The map windows draw row 0 at the bottom: the disc belongs in the upper
// left there, that is at high row numbers.
void TestDemo::fractionPictureIsUpright()
{
    auto at = [&](double u, double v) { return fraction.values[int(u * side) + side * int(v * side)]; };
    QVERIFY(at(0.25, 0.75) > 0.9);                          // the disc
    QVERIFY(std::fabs(at(0.25, 0.25) - 0.4) < 0.01);        // background where it would be upside down
    QVERIFY(at(0.75, 0.875) < 0.1);                         // on the ring
    QVERIFY(at(0.10, 0.14) < 0.1 && at(0.90, 0.14) > 0.9);  // the bar, rising to the right
}

void TestDemo::sessionNamesItsFiles_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "demo.ostra"
                           << "img_";
    QTest::newRow("pair") << "demo_pair.ostra"
                          << "pair_";
    QTest::newRow("2ddata") << "demo_2dd.ostra"
                            << "proc_";
}

void TestDemo::sessionNamesItsFiles()
{
    QFETCH(QString, session);
    QFETCH(QString, prefix);
    QJsonParseError error;
    // A missing session reads as empty text, which is a JSON parse error, so the next check
    // catches it too.
    const QJsonObject s = QJsonDocument::fromJson(contents(path(session)), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(s["ostraSession"].toInt(), 1);

    const QJsonArray refs = s["references"].toArray();
    QCOMPARE(refs.size(), 4);
    QCOMPARE(refs[0].toObject()["file"].toString(), QString("ref_v2.dat"));
    QCOMPARE(refs[1].toObject()["valence"].toString(), QString("3"));
    // A reference row without a file must be switched off, and one with a file must be switched on
    // and point to a file beside the session.
    for (const QJsonValue& r : refs) {
        const QString file = r.toObject()["file"].toString();
        QCOMPARE(r.toObject()["use"].toBool(), !file.isEmpty());
        QVERIFY(file.isEmpty() || QFile::exists(path(file)));
    }
    QVERIFY(QFile::exists(path(s["target"].toObject()["file"].toString())));

    const QJsonArray rows = s["energyPoints"].toArray();
    QCOMPARE(rows.size(), 8);
    const QVector<double> energies = DemoDataset::energyPoints();
    // Rows follow the order of energyPoints, which is not sorted. Row 2 is the valence point at
    // 8390, and the LCF marks on rows 0 and 5 stand for the range from 8313 to 8475, leaving the
    // last two rows outside.
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject row = rows[r].toObject();
        QVERIFY(row["use"].toBool());
        QCOMPARE(row["vpoint"].toBool(), r == 2);
        QCOMPARE(row["lcf"].toBool(), r == 0 || r == 5);
        // Energies are stored as text, so they are converted before comparing.
        QCOMPARE(row["energy"].toString().toDouble(), energies[r]);
        QCOMPARE(row["image"].toString(), imageName(prefix, energies[r]));
        QVERIFY(QFile::exists(path(row["image"].toString())));
    }
    QCOMPARE(s["fields"].toObject()["EdgeE"].toString(), QString("8350"));
    QVERIFY(s["checks"].toObject()["TypeNonEquiv"].toBool());
    QVERIFY(s["checks"].toObject()["NonEquivBGLinear"].toBool());
}

void TestDemo::sameSeedSameBytes()
{
    // The baseline was made with thread setting 0. Equal bytes for 1 and 3 threads show that the
    // noise depends on the seed and not on how the work is divided.
    for (int threads : {1, 3}) {
        QTemporaryDir other;
        QVERIFY(generate(other.path(), 1, threads));
        // Listing files alone leaves out the subfolders of other tests. Comparing the lists first
        // finds a missing or extra file before the contents are read.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(QDir(other.path()).entryList(QDir::Files), names);
        for (const QString& name : names)
            QVERIFY2(contents(QDir(other.path()).filePath(name)) == contents(path(name)), qPrintable(name));
    }
}

void TestDemo::otherSeedOtherNoise()
{
    QTemporaryDir other;
    QVERIFY(generate(other.path(), 2, 0));
    QCOMPARE(contents(QDir(other.path()).filePath("ref_v2.dat")), contents(path("ref_v2.dat")));
    QCOMPARE(contents(QDir(other.path()).filePath("truth_fraction.2dd")),
             contents(path("truth_fraction.2dd")));
    QVERIFY(contents(QDir(other.path()).filePath("img_8313.dat")) != contents(path("img_8313.dat")));
}

void TestDemo::badCommandLineExits2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no OUTDIR") << QStringList{"--size", "32"};
    QTest::newRow("two OUTDIRs") << QStringList{"a", "b"};
    QTest::newRow("unknown option") << QStringList{"--colour", "red", "out"};
    QTest::newRow("short option") << QStringList{"-s", "32", "out"};
    QTest::newRow("value missing") << QStringList{"out", "--size"};
    QTest::newRow("size below 32") << QStringList{"--size", "16", "out"};
    QTest::newRow("size above 4096") << QStringList{"--size=4097", "out"};
    QTest::newRow("size not a number") << QStringList{"--size", "big", "out"};
    QTest::newRow("unknown layout") << QStringList{"--layout", "jpeg", "out"};
    QTest::newRow("negative drift") << QStringList{"--drift", "-1", "out"};
    QTest::newRow("drift above 20") << QStringList{"--drift", "21", "out"};
    QTest::newRow("fixed pattern above 0.2") << QStringList{"--fixed-pattern", "0.3", "out"};
    QTest::newRow("negative defects") << QStringList{"--defects", "-2", "out"};
    QTest::newRow("frames of text images") << QStringList{"--frames", "50", "out"};
    QTest::newRow("frames below 10") << QStringList{"--layout", "hdf5", "--frames", "9", "out"};
    QTest::newRow("negative seed") << QStringList{"--seed", "-1", "out"};
    QTest::newRow("nine energies") << QStringList{"--energies", "9", "out"};
    QTest::newRow("acquire text images") << QStringList{"--layout", "plain", "--acquire", "f", "out"};
    QTest::newRow("acquire a TIFF full stack")
        << QStringList{"--layout", "tiffstack", "--frames", "20", "--acquire", "f", "out"};
    QTest::newRow("negative interval") << QStringList{"--acquire", "f", "--interval", "-1", "out"};
    QTest::newRow("partial without acquire") << QStringList{"--layout", "tiff", "--partial", "out"};
    QTest::newRow("partial HDF5") << QStringList{"--layout", "hdf5", "--acquire", "f.h5", "--partial", "out"};
    QTest::newRow("counts below 1") << QStringList{"--counts", "0.5", "out"};
    QTest::newRow("counts not a number") << QStringList{"--counts", "many", "out"};
}

void TestDemo::badCommandLineExits2()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir work;
    QProcess demo;
    // The output names in the rows are relative, so a folder made by mistake would appear in this
    // empty one and fail the last check.
    demo.setWorkingDirectory(work.path());
    demo.start(OSTRA_DEMO_EXE, arguments);
    // This also returns false when the program cannot be started or does not end within the
    // default time limit.
    QVERIFY(demo.waitForFinished());
    // An exit code means something only after a normal end, so a crash is ruled out first.
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 2);
    QVERIFY(demo.readAllStandardError().contains("usage: ostra-demo"));
    QVERIFY(QDir(work.path()).isEmpty());
}

void TestDemo::unwritableOutDirExits1()
{
    // Below a plain file no folder can be made, whoever runs the test.
    QTemporaryDir work;
    // The file must exist before the program starts, since it is what stands in the way of the
    // folder. Exit code 1 tells such a failure apart from the 2 of a wrong command line.
    QFile blocker(QDir(work.path()).filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, {"--size", "32", blocker.fileName() + "/out"});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 1);
    QVERIFY(demo.readAllStandardError().contains("cannot"));
}

void TestDemo::acquiredTiffFramesAreTheDataset_data()
{
    QTest::addColumn<QStringList>("how");
    QTest::newRow("renamed") << QStringList();
    QTest::newRow("in pieces") << QStringList{"--partial"};
}

// The scan written frame by frame holds the frames of the dataset written
// at once, and its session names them where they landed.
void TestDemo::acquiredTiffFramesAreTheDataset()
{
    QFETCH(QStringList, how);
    QTemporaryDir work;
    const QDir at(work.path());
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, QStringList{"--size", "32", "--layout", "tiff", at.filePath("whole")});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    demo.start(OSTRA_DEMO_EXE,
               QStringList{"--size", "32", "--acquire", at.filePath("scan"), "--interval", "0"} + how
                   + QStringList{at.filePath("out")});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    const QStringList frames = QDir(at.filePath("scan")).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(frames.size(), 8);  // nothing left behind
    // Named with their unit, as the readers of a followed scan know energies.
    for (const QString& name : frames) {
        QVERIFY(name.endsWith("eV.tif"));
        QCOMPARE(contents(at.filePath("scan/" + name)),
                 contents(at.filePath("whole/" + QString(name).replace("eV.tif", ".tif"))));
    }
    const QJsonObject s = QJsonDocument::fromJson(contents(at.filePath("out/demo.ostra"))).object();
    QCOMPARE(s["energyPoints"].toArray()[3].toObject()["image"].toString(),
             at.filePath("scan/frame_8404.5eV.tif"));
}

void TestDemo::acquiredHdf5FramesAreTheDataset()
{
    QTemporaryDir work;
    const QDir at(work.path());
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, QStringList{"--size", "32", "--layout", "hdf5", at.filePath("whole")});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    demo.start(OSTRA_DEMO_EXE, QStringList{"--size", "32", "--layout", "hdf5", "--acquire",
                                           at.filePath("scan.h5"), "--interval", "0", at.filePath("out")});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    Hdf5Stack whole, scan;
    QString error;
    std::vector<double> wholeEnergies, scanEnergies;
    QVERIFY(whole.open(at.filePath("whole/stack.h5"), Hdf5Stack::defaultData(), error));
    QVERIFY2(scan.open(at.filePath("scan.h5"), Hdf5Stack::defaultData(), error), qPrintable(error));
    QVERIFY(whole.readEnergies(Hdf5Stack::defaultEnergy(), wholeEnergies, error));
    QVERIFY(scan.readEnergies(Hdf5Stack::defaultEnergy(), scanEnergies, error));
    QCOMPARE(scan.frameCount(), 8);
    QVERIFY(std::is_sorted(scanEnergies.begin(), scanEnergies.end()));  // as a scan climbs the edge
    for (int k = 0; k < 8; ++k) {
        const int same = int(std::find(wholeEnergies.begin(), wholeEnergies.end(), scanEnergies[size_t(k)])
                             - wholeEnergies.begin());
        QVERIFY(same < 8);
        DetectorFrame a, b;
        QVERIFY(scan.readFrame(k, a, error) && whole.readFrame(same, b, error));
        QVERIFY(std::equal(a.samples.begin(), a.samples.end(), b.samples.begin(), b.samples.end()));
    }
    // Each row names its frame by its place in the file.
    const QJsonObject s = QJsonDocument::fromJson(contents(at.filePath("out/demo.ostra"))).object();
    const QJsonObject row = s["energyPoints"].toArray()[0].toObject();
    QCOMPARE(scanEnergies[size_t(row["frame"].toInt())], 8313.0);
}

// One layout alone gets the plain session name; fewer energies leave the
// last table rows empty and end the LCF range at the last row in use.
void TestDemo::singleLayoutRun()
{
    QTemporaryDir work;
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE,
               {"--size", "32", "--layout", "pair", "--energies", "5", "--seed", "7", work.path()});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    const QByteArray out = demo.readAllStandardOutput();
    QVERIFY(out.contains("pair_8460.dat"));
    QVERIFY(!out.contains("img_"));
    QVERIFY(!QFile::exists(QDir(work.path()).filePath("pair_8475.dat")));

    const QJsonObject s =
        QJsonDocument::fromJson(contents(QDir(work.path()).filePath("demo.ostra"))).object();
    const QJsonArray rows = s["energyPoints"].toArray();
    QCOMPARE(rows.size(), 8);
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject row = rows[r].toObject();
        QCOMPARE(row["use"].toBool(), r < 5);
        QCOMPARE(row["lcf"].toBool(), r == 0 || r == 4);
        if (r < 5)
            QVERIFY(QFile::exists(QDir(work.path()).filePath(row["image"].toString())));
        else
            QVERIFY(row["image"].toString().isEmpty());
    }
}

// With --counts C the incident counts of the pairs are Poisson draws of a
// steady beam: their scatter about the beam's profile is their mean.
void TestDemo::countsArePoisson()
{
    QTemporaryDir work;
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, {"--size", "128", "--layout", "pair", "--counts", "400", work.path()});
    QVERIFY(demo.waitForFinished());
    QCOMPARE(demo.exitCode(), 0);
    for (const char* name : {"pair_8313.dat", "pair_8475.dat"}) {
        A2DData image;
        QVERIFY(loadTextImage(QDir(work.path()).filePath(name), image, true).loaded);
        const double* var = image.absorbanceVariance();
        QVERIFY(var);
        // The centre of the profile: I0 of 400 photons, variance 1 / I + 1 / I0
        // from counts, and the absorbance's scatter over the centre equal to it.
        double sum = 0.0, sum2 = 0.0, given = 0.0;
        int n = 0;
        for (int y = 56; y < 72; ++y)
            for (int x = 56; x < 72; ++x) {
                const int p = x + 128 * y;
                // Differences of neighbours: the scene's slow change drops out.
                const double d = image.absorbanceAt(p) - image.absorbanceAt(p + 1);
                sum += d;
                sum2 += d * d;
                given += var[p] + var[p + 1];
                ++n;
            }
        const double scatter = (sum2 - sum * sum / n) / (n - 1);
        QVERIFY2(std::fabs(scatter / (given / n) - 1.0) < 0.15,
                 qPrintable(QString("%1: scatter %2, counts say %3").arg(name).arg(scatter).arg(given / n)));
    }
}

void TestDemo::detectorLayouts_data()
{
    // The flags travel as int, the type of the column, and go unchanged into options.layouts.
    QTest::addColumn<int>("layout");
    QTest::newRow("TIFF frames") << int(DemoOptions::Tiff);
    QTest::newRow("TIFF stack") << int(DemoOptions::TiffStack);
    QTest::newRow("HDF5") << int(DemoOptions::Hdf5);
}

// Every detector layout holds the same counts (the first flat and dark
// frames in TIFF), and the drift asked for is the shift that aligns point 5
// to point 1 again.
void TestDemo::detectorLayouts()
{
    QFETCH(int, layout);
    const QString out = path(QStringLiteral("detector%1").arg(layout));
    DemoOptions options;
    options.size = 96;
    options.layouts = layout;
    options.drift = 2.0;
    options.outDir = out;
    QString error;
    QVERIFY2(DemoDataset::write(options, nullptr, error), qPrintable(error));
    const QDir d(out);
    const QVector<double> energies = DemoDataset::energyPoints();
    // Its session names each row's frame and, for TIFF, the fields beside it.
    const QJsonObject session = QJsonDocument::fromJson(contents(d.filePath("demo.ostra"))).object();
    QCOMPARE(session["ostraSession"].toInt(), 2);
    QCOMPARE(session["flat"].toString(),
             layout == DemoOptions::Hdf5 ? QString() : QStringLiteral("flat.tif"));
    const QJsonArray sessionRows = session["energyPoints"].toArray();
    for (int r = 0; r < energies.size(); ++r) {
        const QJsonObject row = sessionRows[r].toObject();
        QCOMPARE(row["frame"].toInt(), layout == DemoOptions::Tiff ? 0 : r);
        QVERIFY(d.exists(row["image"].toString()));
    }

    std::vector<DetectorFrame> frames(2);
    DetectorFrame flat;
    DetectorFrame dark;
    // Both on or above the edge, where the maps show the same structures.
    const int points[2] = {1, 5};
    if (layout == DemoOptions::Hdf5) {
        Hdf5Stack stack;
        QVERIFY2(stack.open(d.filePath("stack.h5"), Hdf5Stack::defaultData(), error), qPrintable(error));
        QCOMPARE(stack.frameCount(), 8);
        std::vector<double> eV;
        QVERIFY(stack.readEnergies(Hdf5Stack::defaultEnergy(), eV, error));
        QCOMPARE(eV, std::vector<double>(energies.begin(), energies.end()));
        Hdf5Stack whites;
        Hdf5Stack darks;
        QVERIFY(whites.open(d.filePath("stack.h5"), Hdf5Stack::defaultWhite(), error));
        QVERIFY(darks.open(d.filePath("stack.h5"), Hdf5Stack::defaultDark(), error));
        QVERIFY(whites.readFrame(0, flat, error) && darks.readFrame(0, dark, error));
        for (int k = 0; k < 2; ++k)
            QVERIFY(stack.readFrame(points[k], frames[size_t(k)], error));
    } else {
        TiffStack flatFile;
        TiffStack darkFile;
        QVERIFY(flatFile.open(d.filePath("flat.tif"), error) && flatFile.readFrame(0, flat, error));
        QVERIFY(darkFile.open(d.filePath("dark.tif"), error) && darkFile.readFrame(0, dark, error));
        TiffStack stack;
        for (int k = 0; k < 2; ++k) {
            if (layout == DemoOptions::TiffStack) {
                QVERIFY(stack.open(d.filePath("stack.tif"), error));
                QCOMPARE(stack.frameCount(), 8);
                QVERIFY(stack.readFrame(points[k], frames[size_t(k)], error));
            } else {
                const QString name = QStringLiteral("frame_%1.tif").arg(energies[points[k]], 0, 'g', 10);
                QVERIFY2(stack.open(d.filePath(name), error), qPrintable(error));
                QVERIFY(stack.readFrame(0, frames[size_t(k)], error));
            }
        }
        if (layout == DemoOptions::TiffStack)
            QCOMPARE(QString::fromLatin1(contents(d.filePath("stack.txt"))),
                     QStringLiteral("8313\n8381\n8390\n8404.5\n8460\n8475\n8346\n8352\n"));
    }
    QCOMPARE(frames[0].bits, 32);
    QCOMPARE(frames[0].kind, SampleKind::Unsigned);
    // The counts of any layout, by their sum: the same dataset throughout.
    double sum = 0;
    for (double v : frames[1].samples)
        sum += v;
    static double firstSum = 0;
    if (firstSum == 0)
        firstSum = sum;
    QCOMPARE(sum, firstSum);

    std::vector<AbsorbanceMap> maps(2);
    for (int k = 0; k < 2; ++k)
        QVERIFY2(
            FrameAbsorbance::absorbance(frames[size_t(k)], &flat, &dark, 1, "demo", maps[size_t(k)], error),
            qPrintable(error));
    QCOMPARE(maps[1].missing, qint64(0));
    FrameShift shift;
    QVERIFY(FrameAlign::measureShift(maps[0], maps[1], shift, error));
    // Not within the 0.05 pixels of a pure translation: the maps of two
    // energies show the sample with different contrasts.
    QVERIFY2(std::abs(shift.dx + 8.0) < 0.15 && std::abs(shift.dy - 4.0) < 0.15,
             qPrintable(QStringLiteral("%1, %2").arg(shift.dx).arg(shift.dy)));
}

// The stack's frames drift by (k * 3, -k * 1.5) pixels at point k and are
// aligned to point 2, the session's V point. Frames below the edge show the
// sample's structures lighter where those above show them darker, the frame
// just above the edge shows them faintly, and those at 8313 and 8460 eV show
// little but the smooth thickness: each must still be laid over the
// reference within half a pixel.
void TestDemo::driftedStackAligns()
{
    const QString out = path(QStringLiteral("drifted"));
    DemoOptions options;
    options.size = 256;
    options.layouts = DemoOptions::TiffStack;
    options.drift = 3.0;
    options.outDir = out;
    QString error;
    QVERIFY2(DemoDataset::write(options, nullptr, error), qPrintable(error));
    const QDir d(out);
    std::vector<AbsorbanceMap> maps(8);
    std::vector<const AbsorbanceMap*> frames;
    FrameImage::FieldCache fields;
    for (int k = 0; k < 8; ++k) {
        FrameSource source;
        source.file = d.filePath("stack.tif");
        source.frame = k;
        source.flat = d.filePath("flat.tif");
        source.dark = d.filePath("dark.tif");
        QVERIFY2(FrameImage::read(source, 1, maps[size_t(k)], error, &fields), qPrintable(error));
        frames.push_back(&maps[size_t(k)]);
    }
    const int reference = 2;
    std::vector<FrameShift> shifts;
    QVERIFY2(FrameAlign::measureShifts(maps[reference], frames, 0, shifts, error), qPrintable(error));
    for (int k = 0; k < 8; ++k) {
        const double dx = (reference - k) * options.drift;
        const double dy = -dx / 2;
        const FrameShift& s = shifts[size_t(k)];
        QVERIFY2(
            std::hypot(s.dx - dx, s.dy - dy) < 0.5,
            qPrintable(
                QStringLiteral("frame %1: %2, %3 for %4, %5").arg(k).arg(s.dx).arg(s.dy).arg(dx).arg(dy)));
    }
}

// The fixed pattern is in the flat and the sample frames alike, so the
// absorbance does not show it; the defects are where the counts say, half
// dead (about 0 everywhere) and half hot (high in the dark and sample
// frames), on the same pixels in every frame.
void TestDemo::cameraFaults()
{
    const auto make = [&](const QString& name, double pattern, int defects,
                          std::vector<DetectorFrame>& fields, std::vector<DetectorFrame>& data) {
        DemoOptions options;
        options.size = 64;
        options.layouts = DemoOptions::TiffStack;
        options.fixedPattern = pattern;
        options.defects = defects;
        options.outDir = path(name);
        QString error;
        QVERIFY2(DemoDataset::write(options, nullptr, error), qPrintable(error));
        const QDir d(options.outDir);
        fields.resize(2);
        data.resize(2);
        TiffStack flat, dark, stack;
        QVERIFY(flat.open(d.filePath("flat.tif"), error) && flat.readFrame(0, fields[0], error));
        QVERIFY(dark.open(d.filePath("dark.tif"), error) && dark.readFrame(0, fields[1], error));
        QVERIFY(stack.open(d.filePath("stack.tif"), error));
        QVERIFY(stack.readFrame(0, data[0], error) && stack.readFrame(5, data[1], error));
    };
    std::vector<DetectorFrame> clean, cleanData, camera, cameraData;
    make("clean", 0.0, 0, clean, cleanData);
    make("camera", 0.03, 10, camera, cameraData);
    int dead = 0;
    int hot = 0;
    double ratio = 0.0;
    double ratioSquares = 0.0;
    int normal = 0;
    for (size_t p = 0; p < camera[0].samples.size(); ++p) {
        const double flat = camera[0].samples[p];
        const double dark = camera[1].samples[p];
        const bool isDead =
            flat <= 3 && dark <= 3 && cameraData[0].samples[p] <= 3 && cameraData[1].samples[p] <= 3;
        const bool isHot = dark > 1e5 && cameraData[0].samples[p] > 1e5 && cameraData[1].samples[p] > 1e5
                           && flat < 1e5 * 1.2;
        dead += isDead;
        hot += isHot;
        if (isDead || isHot)
            continue;
        QCOMPARE(dark, clean[1].samples[p]);
        const double r = (flat - dark) / (clean[0].samples[p] - dark);
        ratio += r;
        ratioSquares += r * r;
        ++normal;
        // The sample frames see the beam's pattern as the flat does.
        const double a = std::log((flat - dark) / (cameraData[1].samples[p] - dark));
        const double b = std::log((clean[0].samples[p] - dark) / (cleanData[1].samples[p] - dark));
        QVERIFY2(std::abs(a - b) < 0.03, qPrintable(QStringLiteral("pixel %1: %2, %3").arg(p).arg(a).arg(b)));
    }
    QCOMPARE(dead, 5);
    QCOMPARE(hot, 5);
    const double mean = ratio / normal;
    const double rms = std::sqrt(ratioSquares / normal - mean * mean);
    QVERIFY2(std::abs(rms - 0.03) < 0.006, qPrintable(QString::number(rms)));
}

void TestDemo::cameraFramesAlign_data()
{
    QTest::addColumn<double>("drift");
    QTest::newRow("drifting 1.5 pixels a point") << 1.5;
    QTest::newRow("still") << 0.0;
}

// Frames like a camera's (a 3 % pattern in the beam, 40 dead and hot
// pixels), read with their defects repaired: neither the pattern nor the
// defects, which stay where they are, hold the shifts at zero; still
// frames are not moved by noise, and no shift costs a pixel. Without the
// repair, a shifted frame loses no more pixels to the defects than there
// are defects.
void TestDemo::cameraFramesAlign()
{
    QFETCH(double, drift);
    DemoOptions options;
    options.size = 256;
    options.layouts = DemoOptions::TiffStack;
    options.drift = drift;
    options.fixedPattern = 0.03;
    options.defects = 40;
    options.outDir = path(QStringLiteral("camera%1").arg(drift));
    QString error;
    QVERIFY2(DemoDataset::write(options, nullptr, error), qPrintable(error));
    const QDir d(options.outDir);
    std::vector<AbsorbanceMap> maps(8);
    std::vector<AbsorbanceMap> unrepaired(8);
    std::vector<const AbsorbanceMap*> frames;
    FrameImage::FieldCache fields;
    FrameImage::FieldCache plainFields;
    for (int k = 0; k < 8; ++k) {
        FrameSource source;
        source.file = d.filePath("stack.tif");
        source.frame = k;
        source.flat = d.filePath("flat.tif");
        source.dark = d.filePath("dark.tif");
        FrameImage::DefectRepair repair;
        QVERIFY2(FrameImage::read(source, 1, maps[size_t(k)], error, &fields, &repair), qPrintable(error));
        QCOMPARE(repair.defects, qint64(40));
        QCOMPARE(repair.left, qint64(0));
        QCOMPARE(maps[size_t(k)].missing, qint64(0));
        QVERIFY2(FrameImage::read(source, 1, unrepaired[size_t(k)], error, &plainFields), qPrintable(error));
        frames.push_back(&maps[size_t(k)]);
    }
    const int reference = 2;
    std::vector<FrameShift> shifts;
    QVERIFY2(FrameAlign::measureShifts(maps[reference], frames, 0, shifts, error), qPrintable(error));
    for (int k = 0; k < 8; ++k) {
        const double dx = (reference - k) * drift;
        const double dy = -dx / 2;
        const FrameShift& s = shifts[size_t(k)];
        const QString what = QStringLiteral("frame %1: %2, %3 (%4) for %5, %6")
                                 .arg(k)
                                 .arg(s.dx)
                                 .arg(s.dy)
                                 .arg(s.confidence)
                                 .arg(dx)
                                 .arg(dy);
        QVERIFY2(std::hypot(s.dx - dx, s.dy - dy) < (drift > 0 ? 0.25 : 0.15), qPrintable(what));
        QVERIFY2(s.confidence >= FrameAlign::LeastConfidence, qPrintable(what));
        if (k == reference)
            QCOMPARE(FrameAlign::use(s), FrameAlign::Use::TooSmall);
        const AbsorbanceMap moved = FrameAlign::shifted(maps[size_t(k)], s);
        if (drift == 0)
            QCOMPARE(moved.missing, qint64(0));
        // The pixels a shift loses to the defects alone: those it loses
        // with them, less those it loses at the frame's edges.
        AbsorbanceMap filled = unrepaired[size_t(k)];
        qint64 defects = 0;
        for (double& v : filled.values)
            if (std::isnan(v)) {
                v = 0.0;
                ++defects;
            }
        const AbsorbanceMap lossy = FrameAlign::shifted(unrepaired[size_t(k)], s);
        const AbsorbanceMap edges = FrameAlign::shifted(filled, s);
        QVERIFY(defects > 0);
        QVERIFY2(
            lossy.missing - edges.missing <= defects,
            qPrintable(
                QStringLiteral("%1 lost to %2 defects").arg(lossy.missing - edges.missing).arg(defects)));
    }
}

void TestDemo::cameraFramesHoldTheirPlace_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<double>("drift");
    for (quint64 seed : {1, 2, 3}) {
        QTest::newRow(qPrintable(QStringLiteral("seed %1, drifting").arg(seed))) << seed << 1.5;
        QTest::newRow(qPrintable(QStringLiteral("seed %1, still").arg(seed))) << seed << 0.0;
    }
}

// Camera-like frames of the size where the fixed pattern, the rows' stripes
// and the defects weigh as they do on a large detector: each drifted row is
// placed within a tenth of a pixel, save the pre-edge one, which shows only
// the sample's smooth thickness and whose vertical place the stripes of the
// beam leave uncertain by about its spread: it is held to three of them.
// No still frame is moved at all, so none loses a pixel.
void TestDemo::cameraFramesHoldTheirPlace()
{
    QFETCH(quint64, seed);
    QFETCH(double, drift);
    DemoOptions options;
    options.size = 512;
    options.seed = seed;
    options.layouts = DemoOptions::Hdf5;
    options.drift = drift;
    options.fixedPattern = 0.03;
    options.defects = 40;
    options.outDir = path(QStringLiteral("place%1_%2").arg(seed).arg(drift));
    QString error;
    QVERIFY2(DemoDataset::write(options, nullptr, error), qPrintable(error));
    std::vector<AbsorbanceMap> maps(8);
    std::vector<const AbsorbanceMap*> frames;
    FrameImage::FieldCache fields;
    for (int k = 0; k < 8; ++k) {
        FrameSource source;
        source.file = QDir(options.outDir).filePath("stack.h5");
        source.hdf5 = true;
        source.frame = k;
        FrameImage::DefectRepair repair;
        QVERIFY2(FrameImage::read(source, 1, maps[size_t(k)], error, &fields, &repair), qPrintable(error));
        QCOMPARE(maps[size_t(k)].missing, qint64(0));
        frames.push_back(&maps[size_t(k)]);
    }
    const int reference = 2;
    std::vector<FrameShift> shifts;
    QVERIFY2(FrameAlign::measureShifts(maps[reference], frames, 0, shifts, error), qPrintable(error));
    for (int k = 0; k < 8; ++k) {
        const double dx = (reference - k) * drift;
        const double dy = -dx / 2;
        const FrameShift& s = shifts[size_t(k)];
        const double off = std::hypot(s.dx - dx, s.dy - dy);
        const QString what = QStringLiteral("row %1: %2, %3 (confidence %4, spread %5) for %6, %7")
                                 .arg(k + 1)
                                 .arg(s.dx)
                                 .arg(s.dy)
                                 .arg(s.confidence)
                                 .arg(s.spread)
                                 .arg(dx)
                                 .arg(dy);
        const bool applied = FrameAlign::use(s) == FrameAlign::Use::Applied;
        if (drift == 0 || k == reference) {
            QVERIFY2(!applied, qPrintable(what));
            continue;
        }
        QVERIFY2(applied, qPrintable(what));
        QVERIFY2(off < (k == 0 ? std::max(0.1, 3 * s.spread) : 0.1), qPrintable(what));
    }
}

// Creates a core application without a GUI, enough for the tests that start processes.
QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
