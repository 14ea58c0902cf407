/*
 * Checks how an energy is read from a file name, and how a folder or a choice of TIFF files
 * becomes an ordered sequence of frames. The tests write small TIFF files into one temporary
 * directory that lives as long as the test object, so they keep to subfolders or names of their
 * own. Listing fills the frames and a log of remarks that do not stop it, or refuses with a single
 * error; both are compared word for word.
 */
#include <QtTest>

#include <cmath>

#include "FileNameEnergy.h"
#include "FrameFixtures.h"
#include "FrameSequence.h"
#include "TiffWriter.h"

class TestFrameSequence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void energyInName_data();
    void energyInName();
    void folderInNameOrder();
    void chosenFilesAreASequence();
    void refusals_data();
    void refusals();

private:
    // With frames above 1 the file becomes a stack of pages, which a sequence has to refuse.
    bool frame(const QString& path, int w, int h, int frames = 1)
    {
        std::vector<DetectorFrame> pages;
        for (int k = 0; k < frames; ++k)
            pages.push_back(pattern(w, h, SampleKind::Unsigned, 16, k));
        QString error;
        return writeTiffStack(path, pages, TiffLayout(), error);
    }
    QTemporaryDir dir;
};

void TestFrameSequence::energyInName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("eV");  // 0: none

    QTest::newRow("eV with a fraction") << "name_7121.5eV.tif" << 7121.5;
    QTest::newRow("keV") << "name_7.1215keV.tif" << 7121.5;
    QTest::newRow("any case") << "scan_7121EV_0003.TIF" << 7121.0;
    QTest::newRow("KEV in capitals") << "Fe_7.12KEV.tiff" << 7120.0;
    QTest::newRow("a blank before the unit") << "scan 8313 eV.tif" << 8313.0;
    // The energy nearest the end of the name wins: 8313.2, not the 8000 of the reference.
    QTest::newRow("the last of several") << "ref_8000eV_at_8313.2eV.tif" << 8313.2;
    QTest::newRow("the folder does not count") << "/data/run_7000eV/frame_0001.tif" << 0.0;
    QTest::newRow("no unit") << "frame_8313.tif" << 0.0;
    // The unit must end where its letters end: "5ev" followed by "ening" is a word, not 5 eV.
    QTest::newRow("a word that begins with ev") << "run_5evening.tif" << 0.0;
    // Taking 2.5 out of "1.2.5" would give a plausible but wrong energy, so a number that
    // continues a dotted run is refused.
    QTest::newRow("a version, not a number") << "v1.2.5eV.tif" << 0.0;
    // Zero is not accepted as an energy, which is what lets 0 stand for "none" in this table.
    QTest::newRow("zero") << "dark_0eV.tif" << 0.0;
    QTest::newRow("unit without a number") << "keV.tif" << 0.0;
}

void TestFrameSequence::energyInName()
{
    QFETCH(QString, name);
    QFETCH(double, eV);
    double got = -1;
    const bool ok = FileNameEnergy::parse(name, got);
    QCOMPARE(ok, eV > 0);
    // A value scaled from keV may miss the decimal one by rounding, hence the tolerance; 17 digits
    // in the message make such a difference visible.
    if (ok)
        QVERIFY2(std::abs(got - eV) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
}

// A folder's TIFF files in name order, other files passed over; names
// without an energy are noted, and of names of one energy the first counts.
void TestFrameSequence::folderInNameOrder()
{
    const QString at = dir.filePath(QStringLiteral("scan"));
    QVERIFY(QDir().mkpath(at));
    for (const char* name : {"s_8390eV.tif", "s_8.313keV.tif", "s_8381eV.tiff", "flat.tif", "s_8381.0eV.tif"})
        QVERIFY(frame(at + QLatin1Char('/') + QLatin1String(name), 6, 4));
    QFile notes(at + QStringLiteral("/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a frame\n");
    notes.close();

    std::vector<FrameSequence::Frame> frames;
    QStringList log;
    QString error;
    // A single path is a sequence if it is a folder; a single file is not, as the next test shows.
    QVERIFY(FrameSequence::isSequence({at}));
    QVERIFY2(FrameSequence::list({at}, frames, log, error), qPrintable(error));
    QStringList names;
    for (const auto& f : frames)
        names << QFileInfo(f.file).fileName();
    // Names are ordered as text, not by energy: "." sorts before digits and letters, which puts
    // s_8.313keV before s_8381.0eV, and that before s_8381eV.
    QCOMPARE(names,
             QStringList({"flat.tif", "s_8.313keV.tif", "s_8381.0eV.tif", "s_8381eV.tiff", "s_8390eV.tif"}));
    // Both files of 8381 eV stay in the list of five; the log alone says which one counts.
    QVERIFY(std::isnan(frames[0].eV));
    QCOMPARE(frames[1].eV, 8313.0);
    QCOMPARE(frames[4].eV, 8390.0);
    QCOMPARE(
        log,
        QStringList({at + QStringLiteral("/flat.tif: its name carries no energy; it is taken in name order"),
                     at + QStringLiteral("/s_8381.0eV.tif and ") + at
                         + QStringLiteral("/s_8381eV.tiff carry the same energy, 8381 eV: ") + at
                         + QStringLiteral("/s_8381.0eV.tif counts")}));
}

void TestFrameSequence::chosenFilesAreASequence()
{
    const QString a = dir.filePath(QStringLiteral("a_7120eV.tif"));
    const QString b = dir.filePath(QStringLiteral("b_7110eV.tif"));
    QVERIFY(frame(a, 5, 5) && frame(b, 5, 5));
    const QString text = dir.filePath(QStringLiteral("image.dat"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# X-NUM 1\n# Y-NUM 1\n0 0 1\n");
    f.close();
    QVERIFY(FrameSequence::isSequence({b, a}));
    // Not a sequence: one file, or files that are not all TIFF.
    QVERIFY(!FrameSequence::isSequence({a}));
    QVERIFY(!FrameSequence::isSequence({a, text}));
    QVERIFY(!FrameSequence::isSequence({}));
    std::vector<FrameSequence::Frame> frames;
    QStringList log;
    QString error;
    QVERIFY2(FrameSequence::list({b, a}, frames, log, error), qPrintable(error));
    QCOMPARE(int(frames.size()), 2);
    // Neither the order given, b before a, nor the energies, 7110 before 7120, decide: the name
    // does.
    QCOMPARE(frames[0].file, a);
    QCOMPARE(frames[1].eV, 7110.0);
    QVERIFY(log.isEmpty());
}

void TestFrameSequence::refusals_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");  // %1: the folder
    // The odd file stands between good ones, and the message must name it and give its size before
    // that of the others.
    QTest::newRow("frames of two sizes")
        << "sizes"
        << "%1/c_3eV.tif is 6 x 5 pixels, the other frames of the sequence 6 x 4";
    QTest::newRow("a stack among the frames")
        << "stack"
        << "%1/b_2eV.tif holds 3 frames; a sequence takes files of one frame each";
    QTest::newRow("no TIFF files") << "empty"
                                   << "%1 holds no TIFF files";
}

void TestFrameSequence::refusals()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    const QString at = dir.filePath(folder);
    QVERIFY(QDir().mkpath(at));
    // The row "empty" matches neither branch, so its folder stays bare.
    if (folder == "sizes") {
        QVERIFY(frame(at + "/a_1eV.tif", 6, 4) && frame(at + "/b_2eV.tif", 6, 4)
                && frame(at + "/c_3eV.tif", 6, 5) && frame(at + "/d_4eV.tif", 6, 4));
    } else if (folder == "stack") {
        QVERIFY(frame(at + "/a_1eV.tif", 6, 4) && frame(at + "/b_2eV.tif", 6, 4, 3));
    }
    std::vector<FrameSequence::Frame> frames;
    QStringList log;
    QString error;
    QVERIFY(!FrameSequence::list({at}, frames, log, error));
    QCOMPARE(error, message.arg(at));
    // Even frames listed before the offending file must not be handed back.
    QVERIFY(frames.empty());
}

QTEST_GUILESS_MAIN(TestFrameSequence)
#include "tst_framesequence.moc"
