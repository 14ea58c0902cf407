/*
 * Stops long work of a real FourPs panel at chosen points and checks that what it was to replace
 * is unchanged. initTestCase writes the input files once into a folder the tests share. Each test
 * then takes a snapshot, arms a StopAt, starts the work through the panel, and compares rows or
 * files once the stop is gone. StopAt hooks the start of BusyWork runs and counts them, which also
 * shows that the work got as far as the stop. A final uninterrupted attempt checks that the panel
 * still works.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>

#include <cmath>
#include <functional>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "BusyWork.h"
#include "FourPs.h"
#include "Hdf5Writer.h"
#include "MapKind.h"
#include "PanelFixtures.h"
#include "Progress.h"
#include "TiffWriter.h"

using namespace PanelFixtures;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Everything a row is, as the user sees it and a calculation reads it.
QStringList rowsAsTheyAre(const FourPs& panel)
{
    QStringList rows;
    for (int k = 0; k < panel.energyPointRows().size(); ++k) {
        const AEPoint* r = panel.energyPointRows()[k];
        // The image is represented by its size and first pixel, printed with 17 digits so that a
        // change in the value shows. An empty row has no pixel 0 to read and gets a dash.
        rows << QStringLiteral("%1 | %2 | %3 | %4 x %5 | %6 | %7")
                    .arg(qobject_cast<AFileSelect*>(tableCell(panel, k, 10))->fileNameText(),
                         r->frameSource().file)
                    .arg(r->frameSource().frame)
                    .arg(r->width)
                    .arg(r->height)
                    .arg(r->isEmpty() ? QStringLiteral("-") : QString::number(r->absorbanceAt(0), 'g', 17))
                    .arg(energyField(panel, k)->text());
    }
    return rows;
}

QMap<QString, QByteArray> folder(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a leftover temporary file shows up as a difference; only the
    // lock file is taken out, as it is no part of the output.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(f, contents(QDir(dir).filePath(f)));
    files.remove(QStringLiteral(".ostra-lock"));
    return files;
}

// Stops the `run`-th measured run (from 1) after `pieces` of its pieces; 0
// cancels it before its first.
struct StopAt
{
    StopAt(int run, long long pieces)
    {
        // The lambda holds this, so the object has to stay in place as long as the hook is set.
        // Runs other than the chosen one are counted and left alone.
        BusyWork::setOnStart([this, run, pieces](Progress& p) {
            if (++runs != run)
                return;
            if (pieces == 0)
                p.cancel();
            else
                p.stopAfter(p.piecesDone() + pieces);
        });
    }
    // Without this the next run would call a lambda whose object is gone. It also lets the attempt
    // after the stop run through.
    ~StopAt() { BusyWork::setOnStart(nullptr); }
    int runs = 0;
};

}  // namespace

// Long work stopped at several points leaves what it was to replace as it
// was: the rows (file, frame, image, energy) of a read or an alignment, the
// files of a write or an export.
class TestCancel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readLeavesTheRows_data();
    void readLeavesTheRows();
    void settingsComeBack_data();
    void settingsComeBack();
    void writeLeavesTheFiles_data();
    void writeLeavesTheFiles();

private:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void TestCancel::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    QString error;
    std::vector<DetectorFrame> frames, drifting;
    for (int k = 0; k < 4; ++k) {
        frames.push_back(absorbanceFrame(k));
        // Levels 5 to 8, against 1 to 4 in the other stack, tell the two apart. Starting at k = 4,
        // the pattern is already moved by (4, -2) in the first frame and goes on by (1, -0.5) per
        // frame.
        drifting.push_back(absorbanceFrame(k + 4, 1.0, -0.5));
    }
    const QByteArray energies = "8313\n8381\n8390\n8404.5\n";
    QVERIFY2(writeTiffStack(file("before.tif"), frames, TiffLayout(), error), qPrintable(error));
    QVERIFY(writeText(file("before.txt"), energies));
    QVERIFY2(writeTiffStack(file("drift.tif"), drifting, TiffLayout(), error), qPrintable(error));
    QVERIFY(writeText(file("drift.txt"), energies));

    ExchangeContent content;
    content.data = {countFrame(5000), countFrame(4000), countFrame(3000)};
    content.white = {countFrame(9000), countFrame(9100), countFrame(8900)};
    content.dark = {countFrame(100)};
    content.energies = {8313, 8381, 8390};
    content.chunked = true;
    // HDF5 can compress only a chunked dataset, so this needs chunked as well.
    content.deflate = true;
    QVERIFY2(writeExchangeFile(file("counts.h5"), content, error), qPrintable(error));
    QVERIFY(writeSample(dir.path()));
}

void TestCancel::readLeavesTheRows_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<bool>("align");
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("pieces");

    // Each frame is one strip, read by a run of its own; the alignment of
    // four frames counts them and its two refinements.
    QTest::newRow("TIFF stack, before the first frame") << "drift.tif" << false << 1 << 0;
    QTest::newRow("TIFF stack, at its third frame") << "drift.tif" << false << 3 << 0;
    // The single strip of the last frame is done, so the whole stack has been read; the cancel
    // still has to keep it out of the rows.
    QTest::newRow("TIFF stack, after its last frame") << "drift.tif" << false << 4 << 1;
    QTest::newRow("HDF5 stack, its second frame") << "counts.h5" << false << 2 << 1;
    // Runs 1 to 4 read the frames, which makes the alignment run 5.
    QTest::newRow("alignment, before it starts") << "drift.tif" << true << 5 << 0;
    QTest::newRow("alignment, after one frame") << "drift.tif" << true << 5 << 1;
    // Four frames and the first of the two refinements: five of six pieces.
    QTest::newRow("alignment, in its refinement") << "drift.tif" << true << 5 << 5;
}

void TestCancel::readLeavesTheRows()
{
    QFETCH(QString, stack);
    QFETCH(bool, align);
    QFETCH(int, run);
    QFETCH(int, pieces);

    FourPs panel;
    chooseMany(panel.mapFilesSelector(), {file(QStringLiteral("before.tif"))});
    if (align)
        panel.findChild<QCheckBox*>(QStringLiteral("AlignFrames"))->setChecked(true);
    // Taken after the box is ticked, so that whatever ticking it sets off belongs to the starting
    // state and is not counted by the StopAt.
    const QStringList before = rowsAsTheyAre(panel);
    // Guards against a first read that failed: the comparison below would then say nothing about
    // images being kept.
    QVERIFY(before[0].contains(QStringLiteral("before.tif")));
    const int lines = logLines(panel).size();
    {
        const StopAt stop(run, pieces);
        chooseMany(panel.mapFilesSelector(), {file(stack)});
        QVERIFY2(stop.runs >= run, "the work ran fewer steps than the table thinks");
    }
    QCOMPARE(rowsAsTheyAre(panel), before);
    const QStringList log = logLines(panel).mid(lines);
    QVERIFY2(log.contains(QStringLiteral("Cancelled: no image is read, and the rows keep what they had.")),
             qPrintable(log.join('\n')));
    // No row may be reported as aligned either, even when the stop came late in the alignment.
    QVERIFY2(log.filter(QStringLiteral("Aligned row")).isEmpty(), qPrintable(log.join('\n')));

    // Nothing of the stopped work lingers: the same choice reads in full.
    chooseMany(panel.mapFilesSelector(), {file(stack)});
    // The second row is filled by either stack, as they have three and four frames.
    QVERIFY(rowsAsTheyAre(panel)[1].contains(stack));
}

void TestCancel::settingsComeBack_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("binning") << "Binning";
    QTest::newRow("alignment") << "AlignFrames";
}

// A setting whose reading again is cancelled goes back to what the rows
// were read with: otherwise the controls (and a session saved from them)
// would name a binning or an alignment the images do not have.
void TestCancel::settingsComeBack()
{
    QFETCH(QString, control);
    FourPs panel;
    chooseMany(panel.mapFilesSelector(), {file(QStringLiteral("drift.tif"))});
    const QStringList before = rowsAsTheyAre(panel);
    auto* binning = panel.findChild<QComboBox*>(QStringLiteral("Binning"));
    auto* align = panel.findChild<QCheckBox*>(QStringLiteral("AlignFrames"));
    {
        // The last read, or the alignment after the reads.
        const StopAt stop(control == QLatin1String("Binning") ? 4 : 5, 0);
        if (control == QLatin1String("Binning"))
            binning->setCurrentIndex(binning->findText(QStringLiteral("2")));
        else
            align->setChecked(true);
        // The count is exact: if setting the control back started a reading of its own, it would
        // add a run here.
        QCOMPARE(stop.runs, control == QLatin1String("Binning") ? 4 : 5);
    }
    QCOMPARE(rowsAsTheyAre(panel), before);
    QCOMPARE(binning->currentText(), QStringLiteral("1"));
    QVERIFY(!align->isChecked());
    // And the setting chosen again reads.
    binning->setCurrentIndex(binning->findText(QStringLiteral("2")));
    QCOMPARE(panel.energyPointRows()[0]->width, kFrameSide / 2);
}

void TestCancel::writeLeavesTheFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existed");
    QTest::newRow("result map and histograms over older ones") << "run.dat" << true;
    QTest::newRow("result map, a new one") << "run.dat" << false;
    QTest::newRow("CSV export over an older one") << "map.csv" << true;
    QTest::newRow("TIFF export, a new one") << "map.tif" << false;
    QTest::newRow("PNG export over an older one") << "map.png" << true;
}

void TestCancel::writeLeavesTheFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, existed);

    FourPs panel;
    loadSample(panel, dir.path());
    // Agrees to overwriting, so that no question waits for a user.
    panel.overwriteWarning = [](const QString&) { return true; };
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString target = out.filePath(name);
    // The suffix picks the path: .dat goes through the save field and panel.write(), the others
    // through exportDataMap.
    const bool result = name.endsWith(QLatin1String(".dat"));
    const auto write = [&] {
        if (result) {
            panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))
                ->findChild<QLineEdit*>(QStringLiteral("FileName"))
                ->setText(target);
            return panel.write();
        }
        QString error;
        // The export hands its error back to the caller, so it is put in the log here, where both
        // paths can then be checked alike.
        const bool ok = panel.exportDataMap(target, error);
        if (!ok)
            panel.showMessage(error);
        return ok;
    };
    if (existed)
        QVERIFY(write());
    // The whole folder is compared, since a result write also makes histogram files beside the
    // target.
    const QMap<QString, QByteArray> before = folder(out.path());
    const int lines = logLines(panel).size();
    {
        const StopAt stop(1, 1);
        QVERIFY(!write());
        QCOMPARE(stop.runs, 1);
    }
    QCOMPARE(folder(out.path()), before);
    const QString expected =
        result ? QStringLiteral("Cancelled: nothing is written, and [%1] is kept as it was.")
               : QStringLiteral("Cancelled: [%1] is not written.");
    // Comparing the full list of new lines means the stop may add this one message and nothing
    // else.
    QCOMPARE(logLines(panel).mid(lines), QStringList{expected.arg(target)});
    QVERIFY(write());  // and the next one writes
    QVERIFY(QFileInfo::exists(target));
}

// The panel is made of widgets, which need the QApplication this macro creates.
QTEST_MAIN(TestCancel)
#include "tst_cancel.moc"
