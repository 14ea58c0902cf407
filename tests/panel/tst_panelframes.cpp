#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "FourPs.h"
#include "Hdf5Writer.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "TiffWriter.h"

using namespace PanelFixtures;

namespace {

AEPoint* row(const FourPs& panel, int r)
{
    return panel.energyPointRows()[r];
}

QCheckBox* check(const FourPs& panel, int r, int column)
{
    return qobject_cast<QCheckBox*>(tableCell(panel, r, column));
}

// The frame a row holds, told by the level of its first pixel.
int frameLevel(const AEPoint* r)
{
    return r->isEmpty() ? -1 : int(std::floor(r->absorbanceAt(0))) - 1;
}

QStringList linesSince(const FourPs& panel, int from)
{
    return logLines(panel).mid(from);
}

}  // namespace

// Detector files in the energy-point rows: a stack fills the used rows by
// energy (or from the top without energies), frames are binned and aligned
// for all rows at once, and a session keeps each row's frame.
class TestPanelFrames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stackFillsUsedRowsByEnergy();
    void stackWithoutEnergiesFillsFromTheTop();
    void singleFrameGoesToItsRow();
    void countsFromHdf5WithMissingPixels();
    void countsWithoutFlatRefused();
    void binningRereadsEveryFrameRow();
    void alignmentToTheVPointRow();
    void sessionKeepsFrames();
    void sessionRowsWithoutFrameKeys();
    void stackOfAnotherEdgeFillsNoRow();
    void singleFrameAtAnotherEnergy();
    void stackCutInHalfFillsTheIntactFrames();
    void flatFieldReadsRefusedRowsAgain();
    void sequenceFillsRowsByEnergy();
    void folderDroppedOnARow();
    void folderOfTwoSizesRefused();
    void fieldFilesChosenInTheWindow();
    void defectivePixelsRepaired();

private:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

void TestPanelFrames::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    QString error;
    std::vector<DetectorFrame> frames;
    for (int k = 0; k < 5; ++k)
        frames.push_back(absorbanceFrame(k));
    QVERIFY2(writeTiffStack(file("scan.tif"), frames, TiffLayout(), error), qPrintable(error));
    // Out of order, and frame 4 repeats frame 2's energy.
    QVERIFY(writeText(file("scan.txt"), "8300\n8390.4\n8313.2\n8381\n8313.2\n"));
    frames.resize(3);
    QVERIFY2(writeTiffStack(file("plain.tif"), frames, TiffLayout(), error), qPrintable(error));
    QVERIFY2(writeTiffStack(file("one.tif"), {absorbanceFrame(6)}, TiffLayout(), error), qPrintable(error));
    QVERIFY2(writeTiffStack(file("counts.tif"), {countFrame(5000)}, TiffLayout(), error), qPrintable(error));

    std::vector<DetectorFrame> drifting;
    for (int k = 0; k < 4; ++k)
        drifting.push_back(absorbanceFrame(k, 1.0, -0.5));
    QVERIFY2(writeTiffStack(file("drift.tif"), drifting, TiffLayout(), error), qPrintable(error));
    QVERIFY(writeText(file("drift.txt"), "8313\n8381\n8390\n8404.5\n"));

    // Counts that need a flat field, with energies beside them.
    QVERIFY2(writeTiffStack(file("countstack.tif"), {countFrame(5000), countFrame(4000), countFrame(3000)},
                            TiffLayout(), error),
             qPrintable(error));
    QVERIFY(writeText(file("countstack.txt"), "8313\n8381\n8390\n"));
    QVERIFY2(writeTiffStack(file("flat9000.tif"), {countFrame(9000)}, TiffLayout(), error),
             qPrintable(error));

    // Eight frames at the panel's energies and beyond, then cut in half.
    std::vector<DetectorFrame> eight;
    for (int k = 0; k < 8; ++k)
        eight.push_back(absorbanceFrame(k));
    QVERIFY2(writeTiffStack(file("whole.tif"), eight, TiffLayout(), error), qPrintable(error));
    QFile whole(file("whole.tif"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QVERIFY(writeText(file("half.tif"), bytes.left(bytes.size() / 2)));
    QVERIFY(writeText(file("half.txt"), "8300\n8313\n8360\n8370\n8381\n8390\n8404.5\n8460\n"));

    // A sequence: one frame per file, the energy in the name (frame k at
    // level k + 1), and one name without an energy.
    QVERIFY(QDir().mkpath(file("seq")));
    const char* names[] = {"seq/s_8300eV.tif", "seq/s_8313.2eV.tif", "seq/s_8.381keV.tif",
                           "seq/s_8390.4eV.tif", "seq/zz_note.tif"};
    for (int k = 0; k < 5; ++k)
        QVERIFY2(writeTiffStack(file(names[k]), {absorbanceFrame(k)}, TiffLayout(), error),
                 qPrintable(error));
    QVERIFY(QDir().mkpath(file("odd")));
    QVERIFY2(writeTiffStack(file("odd/a_8313eV.tif"), {absorbanceFrame(0)}, TiffLayout(), error),
             qPrintable(error));
    QVERIFY2(writeTiffStack(file("odd/b_8381eV.tif"), {absorbanceFrame(1)}, TiffLayout(), error),
             qPrintable(error));
    QVERIFY2(writeTiffStack(file("odd/c_8390eV.tif"), {countFrame(10)}, TiffLayout(), error),
             qPrintable(error));
    DetectorFrame small = absorbanceFrame(2);
    small.height = kFrameSide / 2;
    small.samples.resize(size_t(kFrameSide * kFrameSide / 2));
    QVERIFY2(writeTiffStack(file("odd/d_8404.5eV.tif"), {small}, TiffLayout(), error), qPrintable(error));

    ExchangeContent edge;
    edge.data = {absorbanceFrame(0), absorbanceFrame(1), absorbanceFrame(2)};
    edge.energies = {7100, 7110, 7120};
    QVERIFY2(writeExchangeFile(file("iron.h5"), edge, error), qPrintable(error));
    edge.data.resize(1);
    edge.energies = {7120};
    QVERIFY2(writeExchangeFile(file("iron1.h5"), edge, error), qPrintable(error));

    ExchangeContent content;
    content.data = {countFrame(5000), countFrame(3000)};
    content.data[1].samples[9] = 90;  // below the dark level: missing
    content.white = {countFrame(9000)};
    content.dark = {countFrame(100)};
    content.energies = {8381, 8313};
    QVERIFY2(writeExchangeFile(file("counts.h5"), content, error), qPrintable(error));
}

void TestPanelFrames::stackFillsUsedRowsByEnergy()
{
    FourPs panel;
    const int before = logLines(panel).size();
    const QString stack = file("scan.tif");
    chooseMany(panel.mapFilesSelector(), {stack});
    // Rows 1 to 4 are in use at 8313, 8381, 8390 and 8404.5 eV.
    QCOMPARE(frameLevel(row(panel, 0)), 2);
    QCOMPARE(frameLevel(row(panel, 1)), 3);
    QCOMPARE(frameLevel(row(panel, 2)), 1);
    // 8404.5 eV lies 14.1 eV above the last frame, beyond half its step.
    QCOMPARE(row(panel, 3)->pixelCount(), 0);
    QCOMPARE(row(panel, 4)->pixelCount(), 0);
    QCOMPARE(row(panel, 0)->frameSource().frame, 2);
    QCOMPARE(row(panel, 0)->imageFile(), stack);
    QVERIFY(row(panel, 0)->loaded);
    // The frame's energy is the row's now, as an ENERGY line would make it.
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313.2"));
    QCOMPARE(energyField(panel, 2)->text(), QStringLiteral("8390.4"));
    QCOMPARE(energyField(panel, 3)->text(), QStringLiteral("8404.5"));
    QCOMPARE(energyField(panel, 4)->text(), QStringLiteral("8460"));
    const QStringList log = linesSince(panel, before);
    QVERIFY2(
        log.contains(QStringLiteral("Frames 4 and 2 of [%1] have the same energy, 8313.2 eV: frame 2 counts.")
                         .arg(stack)),
        qPrintable(log.join('\n')));
    QVERIFY(log.contains(
        QStringLiteral("Row 1 takes frame 2 of [%1] at 8313.2 eV, 0.2 eV from the row's 8313 eV.")
            .arg(stack)));
    QVERIFY(log.contains(
        QStringLiteral("Row 4: the nearest frame of [%1] is at 8390.4 eV, 14.1 eV from the row's energy")
            .arg(stack)));
    QCOMPARE(log.filter(QStringLiteral(" takes frame ")).size(), 3);
}

void TestPanelFrames::stackWithoutEnergiesFillsFromTheTop()
{
    FourPs panel;
    check(panel, 1, 1)->click();  // row 2 out of use: the order is by row still
    const QString stack = file("plain.tif");
    chooseMany(panel.mapFilesSelector(), {stack});
    for (int r = 0; r < 3; ++r)
        QCOMPARE(frameLevel(row(panel, r)), r);
    QCOMPARE(row(panel, 3)->pixelCount(), 0);
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313"));
    QVERIFY(logLines(panel).contains(
        QStringLiteral("Row 3 takes frame 2 of [%1], which has no energies.").arg(stack)));
}

void TestPanelFrames::singleFrameGoesToItsRow()
{
    FourPs panel;
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 5, 10)), file("one.tif"));
    QCOMPARE(frameLevel(row(panel, 5)), 6);
    QCOMPARE(row(panel, 5)->width, kFrameSide);
    for (int r = 0; r < 8; ++r) {
        if (r != 5)
            QCOMPARE(row(panel, r)->pixelCount(), 0);
    }
    // A text image chosen next replaces the frame, and the row forgets it.
    QVERIFY(writeFlatImage(file("flat.dat"), 0.5));
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 5, 10)), file("flat.dat"));
    QVERIFY(!row(panel, 5)->frameSource().isSet());
    QCOMPARE(row(panel, 5)->width, 2);
}

// Counts with the HDF5 file's own flat and dark fields; the pixel whose
// counts lie below the dark level is NaN, and the log counts it.
void TestPanelFrames::countsFromHdf5WithMissingPixels()
{
    FourPs panel;
    const QString stack = file("counts.h5");
    chooseMany(panel.mapFilesSelector(), {stack});
    const AEPoint* first = row(panel, 0);
    QCOMPARE(first->frameSource().frame, 1);  // 8313 eV
    QVERIFY(first->frameSource().hdf5);
    QVERIFY(std::isnan(first->absorbanceAt(9)));
    QCOMPARE(first->absorbanceAt(0), std::log((9000.0 - 100.0) / (3000.0 - 100.0)));
    QVERIFY(logLines(panel).contains(
        QStringLiteral("Row 1: 1 of 1024 pixels of frame 1 of [%1] have no usable value and are missing.")
            .arg(stack)));
    QCOMPARE(row(panel, 1)->frameSource().frame, 0);  // 8381 eV
}

void TestPanelFrames::countsWithoutFlatRefused()
{
    FourPs panel;
    QVERIFY(writeFlatImage(file("kept.dat"), 0.25));
    auto* selector = qobject_cast<AFileSelect*>(tableCell(panel, 0, 10));
    choose(selector, file("kept.dat"));
    const int before = logLines(panel).size();
    choose(selector, file("counts.tif"));
    const QStringList log = linesSince(panel, before);
    QVERIFY2(
        !log.filter(QStringLiteral("Row 1: the image [%1] was not read: ").arg(file("counts.tif"))).isEmpty(),
        qPrintable(log.join('\n')));
    QVERIFY(!log.filter(QStringLiteral("needs a flat field")).isEmpty());
    // Nothing the row had is lost, and it still names what it holds.
    QCOMPARE(row(panel, 0)->width, 2);
    QCOMPARE(row(panel, 0)->imageFile(), file("kept.dat"));
    QCOMPARE(selector->fileNameText(), file("kept.dat"));
}

void TestPanelFrames::binningRereadsEveryFrameRow()
{
    FourPs panel;
    chooseMany(panel.mapFilesSelector(), {file("scan.tif")});
    QVERIFY(writeFlatImage(file("text.dat"), 0.5));
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 4, 10)), file("text.dat"));
    auto* binning = panel.findChild<QComboBox*>(QStringLiteral("Binning"));
    QVERIFY(binning);
    binning->setCurrentIndex(binning->findText(QStringLiteral("4")));
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(row(panel, r)->width, kFrameSide / 4);
        QCOMPARE(row(panel, r)->height, kFrameSide / 4);
        QCOMPARE(row(panel, r)->pixelCount(), (kFrameSide / 4) * (kFrameSide / 4));
    }
    QCOMPARE(frameLevel(row(panel, 2)), 1);
    QCOMPARE(row(panel, 4)->width, 2);  // not a frame: as it was
}

void TestPanelFrames::alignmentToTheVPointRow()
{
    FourPs panel;
    chooseMany(panel.mapFilesSelector(), {file("drift.tif")});
    const int before = logLines(panel).size();
    panel.findChild<QCheckBox*>(QStringLiteral("AlignFrames"))->setChecked(true);
    const QStringList aligned = linesSince(panel, before).filter(QStringLiteral("Aligned row "));
    QVERIFY2(aligned.size() == 3, qPrintable(linesSince(panel, before).join('\n')));
    // Frame k drifted by (k, -k/2) pixels; row 3 (frame 2) is the V point.
    // The plumbing is under test here, not the sub-pixel accuracy of so
    // small a frame.
    const QRegularExpression shift(QStringLiteral(
        "^Aligned row (\\d) by dx = (-?[\\d.]+), dy = (-?[\\d.]+) pixels \\(confidence [\\d.]+\\)\\.$"));
    for (const QString& line : aligned) {
        const QRegularExpressionMatch m = shift.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const int k = m.captured(1).toInt() - 1;
        QVERIFY2(std::fabs(m.captured(2).toDouble() - (2 - k) * 1.0) < 0.25, qPrintable(line));
        QVERIFY2(std::fabs(m.captured(3).toDouble() + (2 - k) * 0.5) < 0.25, qPrintable(line));
    }
    // The reference is not shifted at all.
    QVERIFY(
        linesSince(panel, before)
            .contains(QStringLiteral(
                "Row 3 is not shifted: its shift of dx = 0.000, dy = 0.000 pixels is below 0.05 pixels (confidence 1.00).")));
    // The shift leaves pixels at the edges without data.
    QVERIFY(std::isnan(row(panel, 0)->absorbanceAt(0)));

    // Another V point, another reference: aligned again before the
    // recalculation.
    const int again = logLines(panel).size();
    check(panel, 0, 2)->click();
    check(panel, 2, 2)->click();
    QVERIFY(
        linesSince(panel, again)
            .contains(QStringLiteral(
                "Row 1 is not shifted: its shift of dx = 0.000, dy = 0.000 pixels is below 0.05 pixels (confidence 1.00).")));
    // A click that leaves the reference and the rows as they were aligns nothing.
    const int same = logLines(panel).size();
    check(panel, 0, 3)->click();
    QVERIFY(linesSince(panel, same).filter(QStringLiteral("Aligned row")).isEmpty());
    QVERIFY(linesSince(panel, same).filter(QStringLiteral("is not shifted")).isEmpty());
}

// What a session names is what is loaded again: each row's file and frame,
// the binning and the alignment, written as version 2.
void TestPanelFrames::sessionKeepsFrames()
{
    FourPs panel;
    chooseMany(panel.mapFilesSelector(), {file("drift.tif")});
    auto* binning = panel.findChild<QComboBox*>(QStringLiteral("Binning"));
    binning->setCurrentIndex(binning->findText(QStringLiteral("2")));
    panel.findChild<QCheckBox*>(QStringLiteral("AlignFrames"))->setChecked(true);
    // Repair is on in a new panel, and a session that repairs needs the
    // newer version; without it the session stays as older programs read it.
    auto* repair = panel.findChild<QCheckBox*>(QStringLiteral("RepairCB"));
    QVERIFY(repair->isChecked());
    QCOMPARE(PanelSession::capture(panel).versionNeeded(), 3);
    QVERIFY(PanelSession::capture(panel).repair.value_or(false));
    repair->setChecked(false);
    const SessionFile saved = PanelSession::capture(panel);
    QCOMPARE(saved.versionNeeded(), 2);
    QVERIFY(!saved.repair);
    QVERIFY(!saved.checks.contains(QStringLiteral("RepairCB")));
    QCOMPARE(saved.binning.value_or(0), 2);
    QVERIFY(saved.align.value_or(false));
    QVERIFY(!saved.checks.contains(QStringLiteral("AlignFrames")));
    QCOMPARE(saved.energyPoints[3].frame.value_or(-1), 3);
    QVERIFY(!saved.energyPoints[4].frame);

    const QString path = file("frames.ostra");
    QString error;
    QVERIFY2(saved.write(path, error), qPrintable(error));
    FourPs again;
    QVERIFY(PanelSession::open(again, path));
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("Binning"))->currentText(), QStringLiteral("2"));
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(row(again, r)->frameSource().frame, r);
        QCOMPARE(row(again, r)->width, kFrameSide / 2);
        QCOMPARE(row(again, r)->pixelCount(), row(panel, r)->pixelCount());
        for (int k = 0; k < row(panel, r)->pixelCount(); ++k) {
            const double a = row(panel, r)->absorbanceAt(k);
            const double b = row(again, r)->absorbanceAt(k);
            QVERIFY(a == b || (std::isnan(a) && std::isnan(b)));
        }
    }
    QVERIFY(logLines(again).contains(QStringLiteral(
        "Row 3 is not shifted: its shift of dx = 0.000, dy = 0.000 pixels is below 0.05 pixels (confidence 1.00).")));
}

// A row without a `frame` key takes the only frame of a file of one,
// whatever its place, and the nearest frame of a stack by the one rule; a
// stack whose nearest frame lies too far leaves the row empty and its
// energy as typed.
void TestPanelFrames::sessionRowsWithoutFrameKeys()
{
    SessionFile s;
    s.energyPoints.resize(8);
    for (int r = 0; r < 8; ++r)
        s.energyPoints[r].use = r < 4;
    s.energyPoints[1].image = file("one.tif");
    s.energyPoints[1].energy = QStringLiteral("8381");
    s.energyPoints[2].image = file("scan.tif");
    s.energyPoints[2].energy = QStringLiteral("8390");
    s.energyPoints[3].image = file("scan.tif");
    s.energyPoints[3].energy = QStringLiteral("8404.5");
    s.energyPoints[0].image = file("iron.h5");
    s.energyPoints[0].energy = QStringLiteral("7130");
    const QString path = file("noframes.ostra");
    QString error;
    QVERIFY2(s.write(path, error), qPrintable(error));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, path));
    QCOMPARE(frameLevel(row(panel, 1)), 6);
    QCOMPARE(row(panel, 1)->frameSource().frame, 0);
    QCOMPARE(row(panel, 2)->frameSource().frame, 1);  // 8390.4 eV
    QCOMPARE(energyField(panel, 2)->text(), QStringLiteral("8390"));
    for (int r : {0, 3}) {
        QCOMPARE(row(panel, r)->pixelCount(), 0);
        QVERIFY(!row(panel, r)->frameSource().isSet());
    }
    QCOMPARE(energyField(panel, 3)->text(), QStringLiteral("8404.5"));
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("7130"));
    const QStringList log = logLines(panel);
    QVERIFY2(
        log.contains(
            QStringLiteral("Row 4: the nearest frame of [%1] is at 8390.4 eV, 14.1 eV from the row's energy")
                .arg(file("scan.tif"))),
        qPrintable(log.join('\n')));
    QVERIFY(log.contains(
        QStringLiteral("Row 1: the nearest frame of [%1] is at 7120 eV, 10 eV from the row's energy")
            .arg(file("iron.h5"))));
    QVERIFY(log.filter(QStringLiteral("has no frame")).isEmpty());
}

// Energies of another edge: no row takes a frame, and none has its typed
// energy replaced.
void TestPanelFrames::stackOfAnotherEdgeFillsNoRow()
{
    FourPs panel;
    const int before = logLines(panel).size();
    chooseMany(panel.mapFilesSelector(), {file("iron.h5")});
    const QStringList log = linesSince(panel, before);
    const QString energies[] = {"8313", "8381", "8390", "8404.5"};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(row(panel, r)->pixelCount(), 0);
        QCOMPARE(energyField(panel, r)->text(), energies[r]);
        QVERIFY2(!log.filter(QStringLiteral("Row %1: the nearest frame of [%2] is at 7120 eV, ")
                                 .arg(r + 1)
                                 .arg(file("iron.h5")))
                      .isEmpty(),
                 qPrintable(log.join('\n')));
    }
    QVERIFY(log.filter(QStringLiteral(" takes frame ")).isEmpty());
    // The row it was chosen on (through the several-files selector, which
    // hands it to the first row) does not name a stack it holds nothing of.
    QCOMPARE(qobject_cast<AFileSelect*>(tableCell(panel, 0, 10))->fileNameText(), QString());
}

// One frame at a known energy, chosen for a row: the row's typed energy
// decides whether it fits; a row without an energy takes the frame's.
void TestPanelFrames::singleFrameAtAnotherEnergy()
{
    FourPs panel;
    const QString one = file("iron1.h5");
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 0, 10)), one);
    QCOMPARE(row(panel, 0)->pixelCount(), 0);
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313"));
    QVERIFY(logLines(panel).contains(
        QStringLiteral("Row 1: the nearest frame of [%1] is at 7120 eV, 1193 eV from the row's energy")
            .arg(one)));
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 6, 10)), one);
    QCOMPARE(frameLevel(row(panel, 6)), 0);
    QCOMPARE(energyField(panel, 6)->text(), QStringLiteral("7120"));
}

// The frames before the cut fill their rows; each row past it says which of
// its frames is lost, counted from 0.
void TestPanelFrames::stackCutInHalfFillsTheIntactFrames()
{
    FourPs panel;
    check(panel, 4, 1)->click();  // 8460 eV, frame 7: past the cut
    const int before = logLines(panel).size();
    const QString stack = file("half.tif");
    chooseMany(panel.mapFilesSelector(), {stack});
    const QStringList log = linesSince(panel, before);
    QCOMPARE(frameLevel(row(panel, 0)), 1);  // 8313 eV
    QCOMPARE(row(panel, 0)->frameSource().frame, 1);
    QVERIFY(row(panel, 0)->loaded);
    // 8381, 8390 and 8404.5 eV are frames 4, 5 and 6, after the cut.
    for (int r = 1; r < 5; ++r) {
        QCOMPARE(row(panel, r)->pixelCount(), 0);
        const int frame = r + 3;
        QVERIFY2(
            !log.filter(QStringLiteral("Row %1: the image [%2] was not read: %2: frame %3 cannot be read (")
                            .arg(r + 1)
                            .arg(stack)
                            .arg(frame))
                 .isEmpty(),
            qPrintable(log.join('\n')));
    }
    QVERIFY(log.contains(QStringLiteral("[%1] ends early: %1: the frames from 4 on cannot be read "
                                        "(the file ends inside the link to the next frame)")
                             .arg(stack)));
}

// Rows refused for want of a flat field are read again when one is chosen,
// and take their frames' energies then; a row that took another image since
// keeps it.
void TestPanelFrames::flatFieldReadsRefusedRowsAgain()
{
    FourPs panel;
    energyField(panel, 0)->setText(QStringLiteral("8312"));
    const int before = logLines(panel).size();
    chooseMany(panel.mapFilesSelector(), {file("countstack.tif")});
    QCOMPARE(linesSince(panel, before).filter(QStringLiteral("needs a flat field")).size(), 3);
    QVERIFY(writeFlatImage(file("own.dat"), 0.5));
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 2, 10)), file("own.dat"));

    choose(panel.findChild<AFileSelect*>(QStringLiteral("FlatField")), file("flat9000.tif"));
    for (int r = 0; r < 2; ++r) {
        QVERIFY(row(panel, r)->loaded);
        QCOMPARE(row(panel, r)->frameSource().frame, r);
        QCOMPARE(row(panel, r)->frameSource().flat, file("flat9000.tif"));
    }
    QCOMPARE(row(panel, 0)->absorbanceAt(0), std::log(9000.0 / 5000.0));
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313"));
    QCOMPARE(row(panel, 2)->imageFile(), file("own.dat"));
    QVERIFY(!row(panel, 2)->frameSource().isSet());
    QCOMPARE(row(panel, 3)->pixelCount(), 0);
}

// Files chosen together whose names carry energies fill the rows by the
// nearest-frame rule; a session names each row's file as a single frame,
// and reads the same again.
void TestPanelFrames::sequenceFillsRowsByEnergy()
{
    FourPs panel;
    const int before = logLines(panel).size();
    QStringList chosen;
    for (const char* name : {"seq/s_8390.4eV.tif", "seq/zz_note.tif", "seq/s_8.381keV.tif",
                             "seq/s_8300eV.tif", "seq/s_8313.2eV.tif"})
        chosen << file(name);
    chooseMany(panel.mapFilesSelector(), chosen);
    const QStringList log = linesSince(panel, before);
    QCOMPARE(frameLevel(row(panel, 0)), 1);
    QCOMPARE(frameLevel(row(panel, 1)), 2);
    QCOMPARE(frameLevel(row(panel, 2)), 3);
    QCOMPARE(row(panel, 3)->pixelCount(), 0);
    QCOMPARE(row(panel, 0)->imageFile(), file("seq/s_8313.2eV.tif"));
    QCOMPARE(row(panel, 1)->frameSource().frame, 0);
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313.2"));
    QCOMPARE(energyField(panel, 3)->text(), QStringLiteral("8404.5"));
    QVERIFY2(log.contains(QStringLiteral("Row 2 takes [%1] at 8381 eV, 0 eV from the row's 8381 eV.")
                              .arg(file("seq/s_8.381keV.tif"))),
             qPrintable(log.join('\n')));
    QVERIFY(log.contains(
        QStringLiteral("Row 4: the nearest frame of [%1] is at 8390.4 eV, 14.1 eV from the row's energy")
            .arg(file("seq/s_8390.4eV.tif"))));
    QVERIFY(log.contains(QStringLiteral("%1: its name carries no energy; it is taken in name order")
                             .arg(file("seq/zz_note.tif"))));

    const SessionFile saved = PanelSession::capture(panel);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(saved.energyPoints[r].frame.value_or(-1), 0);
    QCOMPARE(saved.energyPoints[2].image.value_or(QString()), file("seq/s_8390.4eV.tif"));
    QVERIFY(!saved.energyPoints[3].image.value_or(QString()).endsWith(QLatin1String(".tif")));
    const QString path = file("sequence.ostra");
    QString error;
    QVERIFY2(saved.write(path, error), qPrintable(error));
    FourPs again;
    QVERIFY(PanelSession::open(again, path));
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(row(again, r)->imageFile(), row(panel, r)->imageFile());
        QCOMPARE(frameLevel(row(again, r)), r + 1);
    }
}

// A folder dropped on a row spreads over all rows; a used row without an
// energy takes the lowest frame no row took, and its energy.
void TestPanelFrames::folderDroppedOnARow()
{
    FourPs panel;
    energyField(panel, 3)->clear();
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 5, 10)), file("seq"));
    QCOMPARE(frameLevel(row(panel, 0)), 1);
    QCOMPARE(frameLevel(row(panel, 2)), 3);
    QCOMPARE(frameLevel(row(panel, 3)), 0);
    QCOMPARE(energyField(panel, 3)->text(), QStringLiteral("8300"));
    QVERIFY(logLines(panel).contains(
        QStringLiteral("Row 4 takes [%1] at 8300 eV; the row had no energy.").arg(file("seq/s_8300eV.tif"))));
    QCOMPARE(row(panel, 5)->pixelCount(), 0);
}

void TestPanelFrames::folderOfTwoSizesRefused()
{
    FourPs panel;
    QVERIFY(writeFlatImage(file("mine.dat"), 0.5));
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 0, 10)), file("mine.dat"));
    const int before = logLines(panel).size();
    chooseMany(panel.mapFilesSelector(), {file("odd")});
    QVERIFY(
        linesSince(panel, before)
            .contains(
                QStringLiteral(
                    "The sequence in [%1] was not read: %1/d_8404.5eV.tif is %2 x %3 pixels, the other frames of "
                    "the sequence %2 x %2")
                    .arg(file("odd"))
                    .arg(kFrameSide)
                    .arg(kFrameSide / 2)));
    QCOMPARE(row(panel, 0)->imageFile(), file("mine.dat"));
    for (int r = 1; r < 8; ++r)
        QCOMPARE(row(panel, r)->pixelCount(), 0);
}

// The demo's counts with the flat and dark fields chosen in the window give
// what its session gives; a saved session names the fields, and a field
// cleared is one no row uses any more.
void TestPanelFrames::fieldFilesChosenInTheWindow()
{
    const QString at = file("demo");
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), QStringLiteral("32"),
                                                QStringLiteral("--layout"), QStringLiteral("tiffstack"), at});
    QVERIFY(demo.waitForFinished(60000));
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0,
             demo.readAllStandardError().constData());
    const QString stack = at + QStringLiteral("/stack.tif");
    const QString flat = at + QStringLiteral("/flat.tif");
    const QString dark = at + QStringLiteral("/dark.tif");

    FourPs bySession;
    QVERIFY(PanelSession::open(bySession, at + QStringLiteral("/demo.ostra")));
    auto* flatField = bySession.findChild<AFileSelect*>(QStringLiteral("FlatField"));
    auto* darkField = bySession.findChild<AFileSelect*>(QStringLiteral("DarkField"));
    QVERIFY(flatField && darkField);
    QCOMPARE(flatField->fileNameText(), flat);
    QCOMPARE(darkField->fileNameText(), dark);

    FourPs panel;
    flatField = panel.findChild<AFileSelect*>(QStringLiteral("FlatField"));
    darkField = panel.findChild<AFileSelect*>(QStringLiteral("DarkField"));
    int before = logLines(panel).size();
    chooseMany(panel.mapFilesSelector(), {stack});
    QCOMPARE(linesSince(panel, before).filter(QStringLiteral("needs a flat field")).size(), 4);
    for (int r = 0; r < 4; ++r)
        QVERIFY(!row(panel, r)->loaded);

    // A file that is no TIFF is not taken as a field.
    before = logLines(panel).size();
    choose(flatField, at + QStringLiteral("/stack.txt"));
    QVERIFY(
        linesSince(panel, before)
            .contains(
                QStringLiteral(
                    "The flat field [%1/stack.txt] was not taken: it is not a TIFF file that can be read.")
                    .arg(at)));
    QVERIFY(flatField->fileNameText().isEmpty());
    QVERIFY(panel.sessionFlat().isEmpty());

    choose(flatField, flat);
    chooseMany(panel.mapFilesSelector(), {stack});
    for (int r = 0; r < 4; ++r) {
        QVERIFY(row(panel, r)->loaded);
        QCOMPARE(row(panel, r)->frameSource().flat, flat);
    }
    // Without the dark field the counts give another absorbance.
    QVERIFY(row(panel, 0)->absorbanceAt(0) != row(bySession, 0)->absorbanceAt(0));
    // The dark field reads every frame row again.
    choose(darkField, dark);
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(row(panel, r)->frameSource().dark, dark);
        QCOMPARE(row(panel, r)->pixelCount(), row(bySession, r)->pixelCount());
        for (int k = 0; k < row(panel, r)->pixelCount(); ++k) {
            const double a = row(panel, r)->absorbanceAt(k);
            const double b = row(bySession, r)->absorbanceAt(k);
            QVERIFY2(a == b || (std::isnan(a) && std::isnan(b)),
                     qPrintable(QStringLiteral("row %1 pixel %2").arg(r).arg(k)));
        }
    }

    const SessionFile saved = PanelSession::capture(panel);
    QCOMPARE(saved.flat.value_or(QString()), flat);
    QCOMPARE(saved.dark.value_or(QString()), dark);
    QCOMPARE(saved.versionNeeded(), 3);  // a new panel repairs defective pixels
    for (int r = 0; r < 4; ++r) {
        QVERIFY(!saved.energyPoints[r].flat);
        QVERIFY(!saved.energyPoints[r].dark);
    }

    const double withDark = row(panel, 0)->absorbanceAt(0);
    darkField->findChild<QPushButton*>(QStringLiteral("ClearB"))->click();
    QVERIFY(panel.sessionDark().isEmpty());
    QVERIFY(row(panel, 0)->frameSource().dark.isEmpty());
    QVERIFY(row(panel, 0)->absorbanceAt(0) != withDark);
    QVERIFY(!PanelSession::capture(panel).dark);
}

// A new panel repairs the camera's dead and hot pixels and says how many;
// switched off, the frames are read again as they are, and the hot pixels,
// whose dark lies above their flat, are missing. A session without the
// key reads without the repair.
void TestPanelFrames::defectivePixelsRepaired()
{
    const QString at = file("camera");
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE),
               {QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--layout"),
                QStringLiteral("hdf5"), QStringLiteral("--defects"), QStringLiteral("6"), at});
    QVERIFY(demo.waitForFinished(60000));
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0,
             demo.readAllStandardError().constData());
    const QString stack = at + QStringLiteral("/stack.h5");

    FourPs panel;
    auto* repair = panel.findChild<QCheckBox*>(QStringLiteral("RepairCB"));
    QVERIFY(repair && repair->isChecked());
    int before = logLines(panel).size();
    chooseMany(panel.mapFilesSelector(), {stack});
    QStringList log = linesSince(panel, before);
    QCOMPARE(log.filter(QStringLiteral("[%1]: 6 defective pixels were repaired.").arg(stack)).size(), 1);
    QVERIFY2(log.filter(QStringLiteral("are missing")).isEmpty(), qPrintable(log.join('\n')));
    for (int k = 0; k < row(panel, 0)->pixelCount(); ++k)
        QVERIFY(std::isfinite(row(panel, 0)->absorbanceAt(k)));

    before = logLines(panel).size();
    repair->click();
    log = linesSince(panel, before);
    QVERIFY(log.filter(QStringLiteral("defective pixels")).isEmpty());
    QVERIFY2(
        !log.filter(QRegularExpression(QStringLiteral("^Row 1: [3-6] of 1024 pixels .* are missing\\.$")))
             .isEmpty(),
        qPrintable(log.join('\n')));

    FourPs bySession;
    QVERIFY(PanelSession::open(bySession, at + QStringLiteral("/demo.ostra")));
    QVERIFY(!bySession.findChild<QCheckBox*>(QStringLiteral("RepairCB"))->isChecked());
    QVERIFY(logLines(bySession).filter(QStringLiteral("defective pixels")).isEmpty());
}

QTEST_MAIN(TestPanelFrames)
#include "tst_panelframes.moc"
