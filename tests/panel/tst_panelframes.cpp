#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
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

constexpr int kSide = 32;

// Frame k of a stack: floating-point absorbance whose level tells the frame
// apart (k + 1) with a smooth pattern moved by `shift` pixels per frame.
DetectorFrame absorbanceFrame(int k, double shiftX = 0, double shiftY = 0)
{
    DetectorFrame f;
    f.width = kSide;
    f.height = kSide;
    f.kind = SampleKind::Float;
    f.bits = 64;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = x - k * shiftX;
            const double v = y - k * shiftY;
            f.samples.push_back(k + 1 + 0.2 * std::exp(-((u - 14) * (u - 14) + (v - 17) * (v - 17)) / 18.0)
                                + 0.05 * std::sin(u / 3.0) * std::cos(v / 4.0));
        }
    return f;
}

DetectorFrame countFrame(double level)
{
    DetectorFrame f;
    f.width = kSide;
    f.height = kSide;
    f.kind = SampleKind::Unsigned;
    f.bits = 16;
    for (int p = 0; p < kSide * kSide; ++p)
        f.samples.push_back(level + p % 7);
    return f;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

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
    QCOMPARE(frameLevel(row(panel, 3)), 1);
    QCOMPARE(row(panel, 4)->pixelCount(), 0);
    QCOMPARE(row(panel, 0)->frameSource().frame, 2);
    QCOMPARE(row(panel, 0)->imageFile(), stack);
    QVERIFY(row(panel, 0)->loaded);
    // The frame's energy is the row's now, as an ENERGY line would make it.
    QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8313.2"));
    QCOMPARE(energyField(panel, 3)->text(), QStringLiteral("8390.4"));
    QCOMPARE(energyField(panel, 4)->text(), QStringLiteral("8460"));
    const QStringList log = linesSince(panel, before);
    QVERIFY2(log.contains(QStringLiteral("Frames 4 and 2 of [%1] have the same energy, 8313.2 eV: frame 2 counts.")
                              .arg(stack)),
             qPrintable(log.join('\n')));
    QVERIFY(log.contains(QStringLiteral("Row 1 takes frame 2 of [%1] at 8313.2 eV, 0.2 eV from the row's 8313 eV.")
                             .arg(stack)));
    QVERIFY(log.contains(QStringLiteral("Row 4 takes frame 1 of [%1] at 8390.4 eV, 14.1 eV from the row's 8404.5 eV.")
                             .arg(stack)));
    QCOMPARE(log.filter(QStringLiteral(" takes frame ")).size(), 4);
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
    QCOMPARE(row(panel, 5)->width, kSide);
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
        QStringLiteral("Row 1: 1 of 1024 pixels of frame 1 of [%1] have no usable value and are missing.").arg(stack)));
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
    QVERIFY2(!log.filter(QStringLiteral("Row 1: the image [%1] was not read: ").arg(file("counts.tif"))).isEmpty(),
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
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(row(panel, r)->width, kSide / 4);
        QCOMPARE(row(panel, r)->height, kSide / 4);
        QCOMPARE(row(panel, r)->pixelCount(), (kSide / 4) * (kSide / 4));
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
    const QRegularExpression shift(
        QStringLiteral("^Aligned row (\\d) by dx = (-?[\\d.]+), dy = (-?[\\d.]+) pixels \\(confidence [\\d.]+\\)\\.$"));
    for (const QString& line : aligned) {
        const QRegularExpressionMatch m = shift.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const int k = m.captured(1).toInt() - 1;
        QVERIFY2(std::fabs(m.captured(2).toDouble() - (2 - k) * 1.0) < 0.25, qPrintable(line));
        QVERIFY2(std::fabs(m.captured(3).toDouble() + (2 - k) * 0.5) < 0.25, qPrintable(line));
    }
    // The reference is not shifted at all.
    QVERIFY(linesSince(panel, before).contains(QStringLiteral(
        "Row 3 is not shifted: its shift of dx = 0.000, dy = 0.000 pixels is below 0.05 pixels (confidence 1.00).")));
    // The shift leaves pixels at the edges without data.
    QVERIFY(std::isnan(row(panel, 0)->absorbanceAt(0)));

    // Another V point, another reference: aligned again before the
    // recalculation.
    const int again = logLines(panel).size();
    check(panel, 0, 2)->click();
    check(panel, 2, 2)->click();
    QVERIFY(linesSince(panel, again).contains(QStringLiteral(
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
        QCOMPARE(row(again, r)->width, kSide / 2);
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

// The demo's counts with the flat and dark fields chosen in the window give
// what its session gives; a saved session names the fields, and a field
// cleared is one no row uses any more.
void TestPanelFrames::fieldFilesChosenInTheWindow()
{
    const QString at = file("demo");
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE),
               {QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--layout"), QStringLiteral("tiffstack"), at});
    QVERIFY(demo.waitForFinished(60000));
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, demo.readAllStandardError().constData());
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
    QVERIFY(linesSince(panel, before).contains(
        QStringLiteral("The flat field [%1/stack.txt] was not taken: it is not a TIFF file that can be read.").arg(at)));
    QVERIFY(flatField->fileNameText().isEmpty());
    QVERIFY(panel.sessionFlat.isEmpty());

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
            QVERIFY2(a == b || (std::isnan(a) && std::isnan(b)), qPrintable(QStringLiteral("row %1 pixel %2").arg(r).arg(k)));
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
    QVERIFY(panel.sessionDark.isEmpty());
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
    demo.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--layout"),
                                                QStringLiteral("hdf5"), QStringLiteral("--defects"), QStringLiteral("6"), at});
    QVERIFY(demo.waitForFinished(60000));
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, demo.readAllStandardError().constData());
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
    QVERIFY2(!log.filter(QRegularExpression(QStringLiteral("^Row 1: [3-6] of 1024 pixels .* are missing\\.$"))).isEmpty(),
             qPrintable(log.join('\n')));

    FourPs bySession;
    QVERIFY(PanelSession::open(bySession, at + QStringLiteral("/demo.ostra")));
    QVERIFY(!bySession.findChild<QCheckBox*>(QStringLiteral("RepairCB"))->isChecked());
    QVERIFY(logLines(bySession).filter(QStringLiteral("defective pixels")).isEmpty());
}

QTEST_MAIN(TestPanelFrames)
#include "tst_panelframes.moc"
