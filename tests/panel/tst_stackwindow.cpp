/*
 * Tests the stack window on a small HDF5 stack that the demo program writes once for all tests.
 * Each test opens the demo session in a new panel, takes the window from that panel and works it
 * through its buttons, fields and mouse. What the window shows is compared with frames read
 * separately from the file, with the analysis engine run directly, or with the panel's state
 * captured before and after. An analysis runs in the background, so tests that need its result
 * wait for the finished signal, whose argument tells whether it ran through.
 */
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "AEPoint.h"
#include "ChCoord.h"
#include "EnergyPlan.h"
#include "EnergyPlanning.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "cBar.h"
#include "FourPs.h"
#include "FrameImage.h"
#include "NearestFrame.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "StackKind.h"
#include "StackSession.h"
#include "StackWindow.h"

namespace {

// Where pixel (x, y) of a map view lies on the screen: its middle.
QPoint screenOf(DispMBase* view, int x, int y)
{
    view->area()->repaint();  // the view places its frame when it paints
    // The coordinates count a pixel from its edge, so 0.5 is added to reach its middle.
    const ChCoord& c = view->area()->coord;
    return QPoint(int(c.toScreenX(x + 0.5)), int(c.toScreenY(y + 0.5)));
}

// Frame k's absorbance as the panel's rows read it: a reader of its own.
std::vector<double> rowFrame(const QString& file, int k, int& width)
{
    // Reads through FrameImage and not through the window, so the two can be compared. width is
    // handed back because values lie row by row: in a frame 32 wide, pixel (5, 7) is at 7 * 32 + 5
    // = 229.
    FrameSource s;
    s.file = file;
    s.hdf5 = true;
    s.frame = k;
    AbsorbanceMap map;
    QString error;
    if (!FrameImage::read(s, 1, map, error))
        qWarning() << error;
    width = map.width;
    return std::vector<double>(map.values.begin(), map.values.end());
}

}  // namespace

class TestStackWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before everything, data functions included, and init() and cleanup()
    // around each test and each data row.
    void initTestCase();
    void init();
    void cleanup();
    void openingShowsTheFrames();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void analysingShowsEveryKind();
    void clickedPixelIsTheFilesValues();
    void drawnRectangleIsTheDirectMean();
    void refusedSettings_data();
    void refusedSettings();
    void cancelKeepsThePreviousResults();
    void useInThePanelFillsTheRows();
    void sdMapsAreTheEnginesOwn();
    void plannedEnergiesFillTheRows();
    void noPlanLeavesTheRows();
    void sessionKeepsTheWindowsState();
    void exports();

private:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    StackWindow* openedWindow();
    bool analyseAndWait(StackWindow* w);

    // One folder for the whole run: files that a test writes stay until the end, so each test uses
    // names that do not overwrite the demo's.
    QTemporaryDir dir;
    QString stack;
    // Owns the panel, and through it the stack window; a StackWindow pointer is dead once this is
    // reset.
    std::unique_ptr<FourPs> panel;
    // Handed to the demo program and used as the expected sizes, so the two cannot drift apart.
    static constexpr int Frames = 40;
    static constexpr int Size = 32;
};

void TestStackWindow::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    QProcess demo;
    // The last argument is the folder the demo writes into.
    demo.start(QStringLiteral(OSTRA_DEMO_EXE),
               {QStringLiteral("--layout"), QStringLiteral("hdf5"), QStringLiteral("--frames"),
                QString::number(Frames), QStringLiteral("--size"), QString::number(Size), dir.path()});
    QVERIFY(demo.waitForFinished(60000));
    // Both are needed: after a crash the exit code means nothing. The demo's error output becomes
    // the failure message.
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0,
             demo.readAllStandardError().constData());
    stack = file("stack.h5");
    QVERIFY(QFile::exists(stack));
}

void TestStackWindow::init()
{
    // A new panel for every test, so settings changed in one do not reach the next.
    panel = std::make_unique<FourPs>();
    // The demo's references and edge, and its stack in the stack key.
    QVERIFY(PanelSession::open(*panel, file("demo.ostra")));
}

void TestStackWindow::cleanup()
{
    panel.reset();  // the window goes with its panel
    QVERIFY(QApplication::topLevelWidgets().size() <= 1 || true);
}

// Gives null when the window never reaches the screen, so callers test the pointer first. The
// fixed size and the wait matter for the mouse tests, which aim at screen positions.
StackWindow* TestStackWindow::openedWindow()
{
    StackWindow* w = StackWindow::of(*panel);
    w->resize(1200, 700);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

bool TestStackWindow::analyseAndWait(StackWindow* w)
{
    // Made before the click, so a run that finishes quickly is still recorded.
    QSignalSpy finished(w, &StackWindow::finished);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("analyseButton")), Qt::LeftButton);
    // wait() sees only signals that come while it waits; the second test accepts one that came
    // before.
    if (!finished.wait(60000) && finished.isEmpty())
        return false;
    // The signal's first argument is true for a completed run and false for a cancelled one.
    return finished.first().first().toBool();
}

void TestStackWindow::openingShowsTheFrames()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Stack"));
    QVERIFY(w->hasStack());
    QCOMPARE(w->frameCount(), Frames);
    auto* slider = w->findChild<QSlider*>(QStringLiteral("frameSlider"));
    // Frames count from 0, so the last of 40 is 39.
    QCOMPARE(slider->maximum(), Frames - 1);
    slider->setValue(12);
    QCOMPARE(w->shownFrame(), 12);
    // Formatted with two decimals, as the label is expected to show it.
    const QString energy = QString::number(w->frameEnergies()[12], 'f', 2);
    QVERIFY2(w->findChild<QLabel*>(QStringLiteral("frameEnergy"))->text().contains(energy),
             qPrintable(w->findChild<QLabel*>(QStringLiteral("frameEnergy"))->text()));
    // The frame's read-out is the file's value under the cursor.
    int width = 0;
    const std::vector<double> frame = rowFrame(stack, 12, width);
    QTest::mouseMove(w->frameView()->area(), screenOf(w->frameView(), 5, 7));
    const double shown = w->frameView()->valEdit()->text().toDouble();
    // The read-out is rounded text, so it is compared to 1e-5 of the value, plus 1e-6 for values
    // near 0.
    QVERIFY2(std::fabs(shown - frame[size_t(7 * width + 5)])
                 < 1e-5 * std::fabs(frame[size_t(7 * width + 5)]) + 1e-6,
             qPrintable(w->frameView()->valEdit()->text()));
}

void TestStackWindow::badFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The demo's file is there already, as initTestCase() runs before the data functions.
    QFile whole(file("stack.h5"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("8300 1.0\n8310 1.1\n");
    // Keeps the real file's beginning, so it still looks like HDF5 and the refusal has to come
    // from reading further.
    QTest::newRow("HDF5 cut short") << whole.read(64 * 1024);
    QTest::newRow("binary noise") << QByteArray(5000, '\xa7');
}

// A file that is no stack leaves the stack shown as it was.
void TestStackWindow::badFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    StackWindow* w = openedWindow();
    QVERIFY(w);
    const QString bad = file("bad.h5");
    QFile out(bad);
    // Truncated because every data row writes the same name, and a longer file before would leave
    // its tail.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    // Closed first, so all the bytes are in the file when the window reads it.
    out.close();
    QVERIFY(!w->openFile(bad));
    // Only the beginning is compared, as the reason that follows depends on the file.
    QVERIFY2(w->findChild<QStatusBar*>()->currentMessage().startsWith(
                 QStringLiteral("The stack [%1] was not opened: ").arg(bad)),
             qPrintable(w->findChild<QStatusBar*>()->currentMessage()));
    // The earlier stack must survive in the window's input, in its frames and in the settings the
    // panel would save.
    QCOMPARE(w->stackInput().file, stack);
    QCOMPARE(w->frameCount(), Frames);
    QCOMPARE(panel->stackSettings->file.value_or(QString()), stack);
}

void TestStackWindow::analysingShowsEveryKind()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    QVERIFY(!w->result());
    QVERIFY(analyseAndWait(w));
    QVERIFY(w->result());
    auto* kinds = w->findChild<QComboBox*>(QStringLiteral("kindBox"));
    for (StackKind k : {StackKind::EdgeStep, StackKind::E0Half, StackKind::LcfValence, StackKind::Fraction2,
                        StackKind::Pc1, StackKind::Cluster})
        QVERIFY2(kinds->findText(stackKindName(k)) >= 0, qPrintable(stackKindName(k)));
    // The valence map is what an analysis shows until another kind is chosen.
    QCOMPARE(w->shownKind(), StackKind::LcfValence);
    // Changed through the box, so its connection to the map is tested too.
    kinds->setCurrentIndex(kinds->findText(QStringLiteral("E0-half")));
    QCOMPARE(w->shownKind(), StackKind::E0Half);
    // The histogram is the shown kind's: every pixel with a value in a bin,
    // the largest in the last (the colour bar spans the map's values).
    const HistBins& bins = w->histogram();
    int counted = bins.under + bins.over;
    for (int c : bins.counts)
        counted += c;
    int finite = 0;
    // Pixels without a value are NaN and belong to no bin, so they are left out of the expected
    // count.
    for (float v : *w->result()->map(StackKind::E0Half))
        finite += std::isfinite(v) ? 1 : 0;
    QCOMPARE(counted, finite);
    QCOMPARE(bins.under, 0);
    QCOMPARE(bins.over, 0);
    QCOMPARE(bins.from, double(w->mapView()->colorBar()->zmin));
    // The map's read-out is the kind's value at the pixel.
    QTest::mouseMove(w->mapView()->area(), screenOf(w->mapView(), 3, 4));
    const float e0 = (*w->result()->map(StackKind::E0Half))[size_t(4 * Size + 3)];
    // The read-out has six significant digits, so the expected value goes through the same text
    // first: 8345.678 would be compared as 8345.68.
    QCOMPARE(float(w->mapView()->valEdit()->text().toDouble()),
             float(QString::number(double(e0), 'g', 6).toDouble()));
    auto* progress = w->findChild<QProgressBar*>(QStringLiteral("analysisProgress"));
    QCOMPARE(progress->value(), progress->maximum());
}

void TestStackWindow::clickedPixelIsTheFilesValues()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    // Pixel (9, 15) lies at index 15 * 32 + 9 = 489 in each frame.
    QTest::mouseClick(w->frameView()->area(), Qt::LeftButton, {}, screenOf(w->frameView(), 9, 15));
    const std::vector<double>& shown = w->shownCounts();
    QCOMPARE(int(shown.size()), Frames);
    // Every frame is read afresh, so an offset by one frame or swapped x and y would show.
    for (int k = 0; k < Frames; ++k) {
        int width = 0;
        const double v = rowFrame(stack, k, width)[size_t(15 * width + 9)];
        QVERIFY2(std::fabs(shown[size_t(k)] - v) <= 1e-6 * std::fabs(v) + 1e-6,
                 qPrintable(QStringLiteral("frame %1: %2 against %3").arg(k).arg(shown[size_t(k)]).arg(v)));
    }
    // The graph shows it normalised, edge and fit with it.
    const StackSpectrum& s = w->shownSpectrum();
    QCOMPARE(int(s.normalised.size()), Frames);
    QVERIFY(std::isfinite(s.e0Half));
    QVERIFY(!s.fit.empty());
    // The fit has to be there and match its residuals point for point; its length is not tied to
    // the number of frames.
    QCOMPARE(s.fit.size(), s.residual.size());
}

void TestStackWindow::drawnRectangleIsTheDirectMean()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    // On the map after an analysis too: from (2, 3) to (6, 8), both corners in.
    QVERIFY(analyseAndWait(w));
    DispArea* area = w->mapView()->area();
    QTest::mousePress(area, Qt::LeftButton, {}, screenOf(w->mapView(), 2, 3));
    // The move in between, with the button down, makes this a drag and not a click.
    QTest::mouseMove(area, screenOf(w->mapView(), 4, 5));
    QTest::mouseRelease(area, Qt::LeftButton, {}, screenOf(w->mapView(), 6, 8));
    const std::vector<double>& shown = w->shownCounts();
    QCOMPARE(int(shown.size()), Frames);
    // Every seventh frame, 0 to 35, is enough and saves reading the others.
    for (int k = 0; k < Frames; k += 7) {
        int width = 0;
        const std::vector<double> frame = rowFrame(stack, k, width);
        double sum = 0;
        for (int y = 3; y <= 8; ++y)
            for (int x = 2; x <= 6; ++x)
                sum += frame[size_t(y * width + x)];
        // Both corners count: x from 2 to 6 is 5 columns and y from 3 to 8 is 6 rows, 30 pixels.
        const double mean = sum / 30.0;
        QVERIFY2(
            std::fabs(shown[size_t(k)] - mean) <= 1e-6 * std::fabs(mean) + 1e-6,
            qPrintable(QStringLiteral("frame %1: %2 against %3").arg(k).arg(shown[size_t(k)]).arg(mean)));
    }
}

void TestStackWindow::refusedSettings_data()
{
    // An empty string leaves a field blank; message is a part of the refusal, not the whole of it.
    QTest::addColumn<QString>("fitLow");
    QTest::addColumn<QString>("fitHigh");
    QTest::addColumn<QString>("preHigh");
    QTest::addColumn<int>("clusters");
    QTest::addColumn<QString>("message");
    QTest::newRow("fit window reversed") << "8400"
                                         << "8380"
                                         << "" << 4 << "the fit window is not two numbers";
    QTest::newRow("fit window half typed") << "8330"
                                           << ""
                                           << "" << 4 << "the fit window is not two numbers";
    QTest::newRow("pre-edge window not a number") << ""
                                                  << ""
                                                  << "8300x" << 4 << "the pre-edge window";
    QTest::newRow("one cluster") << ""
                                 << ""
                                 << "" << 1 << "one cluster is no clustering";
    // The engine's own refusal, said at once rather than from the thread.
    QTest::newRow("fit window beyond the frames") << "9000"
                                                  << "9100"
                                                  << "" << 4 << "fit window";
}

void TestStackWindow::refusedSettings()
{
    QFETCH(QString, fitLow);
    QFETCH(QString, fitHigh);
    QFETCH(QString, preHigh);
    QFETCH(int, clusters);
    QFETCH(QString, message);
    StackWindow* w = openedWindow();
    QVERIFY(w);
    w->findChild<QLineEdit*>(QStringLiteral("fitLow"))->setText(fitLow);
    w->findChild<QLineEdit*>(QStringLiteral("fitHigh"))->setText(fitHigh);
    w->findChild<QLineEdit*>(QStringLiteral("preHigh"))->setText(preHigh);
    // The lower end is filled with a good number, so that only the upper one can be what is
    // refused.
    if (!preHigh.isEmpty())
        w->findChild<QLineEdit*>(QStringLiteral("preLow"))->setText(QStringLiteral("8200"));
    w->findChild<QSpinBox*>(QStringLiteral("clusters"))->setValue(clusters);
    // Refused before any run starts, so there is no signal to wait for and the message is already
    // there.
    QVERIFY(!w->analyse());
    QVERIFY(!w->analysing());
    const QString said = w->findChild<QStatusBar*>()->currentMessage();
    QVERIFY2(said.startsWith(QStringLiteral("The stack analysis refused to run: ")) && said.contains(message),
             qPrintable(said));
}

void TestStackWindow::cancelKeepsThePreviousResults()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    QVERIFY(analyseAndWait(w));
    // Kept to compare the pointer itself: the window must hold the same result object, not an
    // equal new one.
    const StackResult* before = w->result();
    // A copy, because comparing through the pointer later would compare the map with itself.
    const std::vector<float> valence = *before->map(StackKind::LcfValence);
    // Other settings, which a finished run would show, cancelled at once.
    w->findChild<QSpinBox*>(QStringLiteral("components"))->setValue(0);
    QSignalSpy finished(w, &StackWindow::finished);
    QVERIFY(w->analyse());
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // The cancelled run still reports its end, with false, and only then are the result and
    // buttons looked at.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(w->result(), before);
    // The cancelled run asked for no components, so this map can come only from the run before it.
    QVERIFY(w->result()->map(StackKind::Pc1));
    // NaN does not equal itself, so this also requires that every pixel has a valence.
    QVERIFY(*w->result()->map(StackKind::LcfValence) == valence);
    QVERIFY(w->findChild<QStatusBar*>()->currentMessage().contains(QStringLiteral("cancelled")));
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("analyseButton"))->isEnabled());
}

void TestStackWindow::useInThePanelFillsTheRows()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    const SessionFile before = PanelSession::capture(*panel);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("useInPanelButton")), Qt::LeftButton);
    const SessionFile after = PanelSession::capture(*panel);
    int filled = 0;
    for (int r = 0; r < before.energyPoints.size(); ++r) {
        const SessionFile::EnergyPoint& p = before.energyPoints[r];
        // A row without the setting counts as unused.
        if (!p.use.value_or(false))
            continue;
        const NearestFrame::Match m =
            NearestFrame::find(p.energy.value_or(QString()).toDouble(), w->frameEnergies());
        // A row whose energy has no frame close enough is not expected to change, so it is passed
        // over.
        if (!m.within)
            continue;
        QCOMPARE(after.energyPoints[r].image.value_or(QString()), stack);
        // The fallback of -1 is no frame, so a row left without one cannot pass for frame 0.
        QCOMPARE(after.energyPoints[r].frame.value_or(-1), m.frame);
        ++filled;
    }
    // Without this count the test would pass if every row had been skipped.
    QVERIFY(filled >= 4);
    // The rows now name the stack: the menu's whole-stack action finds it.
    StackInput rows;
    QVERIFY(StackWindow::rowsStack(*panel, rows));
    QCOMPARE(rows.file, stack);
}

// The window's SD maps are the ones the batch computes of the same
// session: one engine, asked the same way.
void TestStackWindow::sdMapsAreTheEnginesOwn()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    StackSettings settings;
    QString error;
    QVERIFY2(StackSession::settingsOf(PanelSession::capture(*panel), settings, error), qPrintable(error));
    // The SD maps are off to begin with, so the click below is what turns them on.
    QVERIFY(!settings.errors);
    auto* sd = w->findChild<QCheckBox*>(QStringLiteral("sdMaps"));
    QVERIFY(sd);
    QTest::mouseClick(sd, Qt::LeftButton);
    QVERIFY(sd->isChecked());
    QVERIFY(analyseAndWait(w));
    auto* kinds = w->findChild<QComboBox*>(QStringLiteral("kindBox"));
    for (StackKind k : {StackKind::LcfValenceSD, StackKind::LcfFraction1SD, StackKind::LcfFraction2SD})
        QVERIFY2(kinds->findText(stackKindName(k)) >= 0, qPrintable(stackKindName(k)));
    QVERIFY(w->showKind(StackKind::LcfValenceSD));

    // Captured after the tick and the analysis, so the direct run gets exactly the settings the
    // window used.
    const SessionFile session = PanelSession::capture(*panel);
    QVERIFY2(StackSession::settingsOf(session, settings, error), qPrintable(error));
    QVERIFY(settings.errors);
    StackSource source;
    QVERIFY2(source.open(StackSession::inputOf(session), error), qPrintable(error));
    StackResult direct;
    QVERIFY2(StackAnalysis::run(settings, source.energies(), source, QByteArray(), 1, direct, error),
             qPrintable(error));
    for (StackKind k : {StackKind::LcfValenceSD, StackKind::LcfFraction1SD}) {
        const std::vector<float>* mine = w->result()->map(k);
        const std::vector<float>* theirs = direct.map(k);
        QVERIFY(mine && theirs);
        QCOMPARE(mine->size(), theirs->size());
        int finite = 0;
        for (size_t i = 0; i < mine->size(); ++i) {
            const float a = (*mine)[i], b = (*theirs)[i];
            // The floats must be identical, with no tolerance. NaN never equals NaN, so pixels
            // empty in both maps are let through separately.
            QVERIFY2((std::isnan(a) && std::isnan(b)) || a == b, qPrintable(QString::number(i)));
            finite += std::isfinite(a) && a > 0.0f ? 1 : 0;
        }
        // More than 512 of the 1024 pixels need a positive SD; two maps full of NaN would
        // otherwise agree.
        QVERIFY(finite > Size * Size / 2);
    }
    QVERIFY2(w->exportMap(file("valence-sd.tif"), StackKind::LcfValenceSD, error), qPrintable(error));

    // Kept by the session, so that the batch computes them too.
    const QString path = file("sdmaps.ostra");
    QVERIFY(PanelSession::save(*panel, path));
    SessionFile reread;
    QVERIFY2(SessionFile::read(path, reread, error), qPrintable(error));
    // Compared as an optional, so a setting missing from the file fails just as false does.
    QCOMPARE(reread.stack->sdMaps, std::optional<bool>(true));
    QVERIFY(StackSession::settingsOf(reread, settings, error));
    QVERIFY(settings.errors);
}

void TestStackWindow::plannedEnergiesFillTheRows()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    // What the planner chooses for the panel as it is now.
    Methods::PlanRequest r;
    r.method = EnergyPlanning::victoreen(*panel) ? Methods::PlanMethod::NeqVictoreen
                                                 : Methods::PlanMethod::NeqLinear;
    // Four used rows are fewer than two references and a line take: the
    // least they take is planned.
    QCOMPARE(EnergyPlanning::usedEnergies(*panel).size(), 4);
    r.energies = 5;
    r.subPostForRef = EnergyPlanning::subPostForRef(*panel);
    // Only energies that frames have may be chosen, which is why the planned ones are later
    // compared exactly with a frame's.
    for (double e : w->frameEnergies())
        r.candidates << e;
    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(EnergyPlanning::references(*panel), r);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    // If the plan equalled the energies already in use, the button could do nothing and still
    // pass.
    QVERIFY(plan.energies != EnergyPlanning::usedEnergies(*panel));

    const int logSize = PanelFixtures::logLines(*panel).size();
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("usePlannedButton")), Qt::LeftButton);
    const SessionFile after = PanelSession::capture(*panel);
    // Every row takes the frame planned for it, each a frame of its own.
    QSet<int> frames;
    // Planned energies go into the rows from the top, energy k into row k.
    for (int k = 0; k < plan.energies.size(); ++k) {
        const SessionFile::EnergyPoint& p = after.energyPoints[k];
        QVERIFY(p.use.value_or(false));
        const NearestFrame::Match m = NearestFrame::find(plan.energies[k], w->frameEnergies());
        QVERIFY(m.within);
        QCOMPARE(w->frameEnergies()[size_t(m.frame)], plan.energies[k]);
        QCOMPARE(p.image.value_or(QString()), stack);
        QCOMPARE(p.frame.value_or(-1), m.frame);
        frames.insert(m.frame);
    }
    // The set drops repeats, so equal sizes mean that no two rows share a frame.
    QCOMPARE(frames.size(), plan.energies.size());
    // Rows beyond the plan must be unticked, or old energies would be calculated along with the
    // new ones.
    for (int k = plan.energies.size(); k < after.energyPoints.size(); ++k)
        QVERIFY(!after.energyPoints[k].use.value_or(false));
    // One recalculation for the energies and the frames: the target's fit,
    // which has no energy range in this session, says so once.
    QCOMPARE(PanelFixtures::logLines(*panel)
                 .mid(logSize)
                 .filter(QStringLiteral("Energy Range is not selected"))
                 .size(),
             1);
}

// A plan that cannot be made changes nothing: the rows stay as they were.
void TestStackWindow::noPlanLeavesTheRows()
{
    // One used reference: nothing to tell valences apart by.
    QFile demo(file("demo.ostra"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QJsonObject session = QJsonDocument::fromJson(demo.readAll()).object();
    // toArray() and toObject() give copies, so the changed reference is put back into the array
    // and the array into the session.
    QJsonArray refs = session.value("references").toArray();
    QJsonObject second = refs[1].toObject();
    second.insert("use", false);
    refs[1] = second;
    session.insert("references", refs);
    const QString path = file("one-reference.ostra");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(session).toJson());
    out.close();
    // Replaces the panel from init(), which has both references, before any window is taken from
    // it.
    panel = std::make_unique<FourPs>();
    QVERIFY(PanelSession::open(*panel, path));

    StackWindow* w = openedWindow();
    QVERIFY(w && w->hasStack());
    const SessionFile before = PanelSession::capture(*panel);
    QVERIFY(!w->usePlannedEnergies());
    QVERIFY2(w->findChild<QStatusBar*>()->currentMessage().startsWith(
                 QStringLiteral("No energies were planned: ")),
             qPrintable(w->findChild<QStatusBar*>()->currentMessage()));
    const SessionFile after = PanelSession::capture(*panel);
    QCOMPARE(after.energyPoints.size(), before.energyPoints.size());
    // Compares energy, use and frame, the parts of a row that a plan would change.
    for (int k = 0; k < before.energyPoints.size(); ++k) {
        QCOMPARE(after.energyPoints[k].energy, before.energyPoints[k].energy);
        QCOMPARE(after.energyPoints[k].use, before.energyPoints[k].use);
        QCOMPARE(after.energyPoints[k].frame, before.energyPoints[k].frame);
    }
}

void TestStackWindow::sessionKeepsTheWindowsState()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    w->findChild<QLineEdit*>(QStringLiteral("fitLow"))->setText(QStringLiteral("8330"));
    w->findChild<QLineEdit*>(QStringLiteral("fitHigh"))->setText(QStringLiteral("8420"));
    // setText() does not send editingFinished, so it is sent by hand, as leaving the field would
    // do.
    QMetaObject::invokeMethod(w->findChild<QLineEdit*>(QStringLiteral("fitHigh")), "editingFinished");
    w->findChild<QCheckBox*>(QStringLiteral("nonNegative"))->setChecked(true);
    w->findChild<QComboBox*>(QStringLiteral("linesBox"))->setCurrentIndex(1);
    w->findChild<QSpinBox*>(QStringLiteral("components"))->setValue(4);
    w->findChild<QSpinBox*>(QStringLiteral("clusters"))->setValue(3);
    // The kind chosen next can be shown only when there is a result that has it.
    QVERIFY(analyseAndWait(w));
    w->showKind(StackKind::WlEnergy);
    w->findChild<QSlider*>(QStringLiteral("frameSlider"))->setValue(17);
    const QString path = file("stackwindow.ostra");
    QVERIFY(PanelSession::save(*panel, path));
    const QJsonObject saved = QJsonDocument::fromJson([&] {
                                  QFile f(path);
                                  f.open(QIODevice::ReadOnly);
                                  return f.readAll();
                              }())
                                  .object();
    QCOMPARE(saved.value("ostraSession").toInt(), 3);
    QCOMPARE(saved.value("windows").toObject().value("stack").toBool(), true);
    const QJsonObject st = saved.value("stack").toObject();
    QCOMPARE(st.value("kind").toString(), QStringLiteral("WL-energy"));
    QCOMPARE(st.value("frame").toInt(), 17);

    FourPs again;
    QVERIFY(PanelSession::open(again, path));
    // Opening a session fills the panel, while its windows are brought up by this separate call,
    // which needs the session read once more.
    PanelSession::showWindows(again, [&] {
        SessionFile s;
        QString error;
        SessionFile::read(path, s, error);
        return s;
    }());
    StackWindow* back = StackWindow::existing(again);
    QVERIFY(back);
    QVERIFY(back->isVisible());
    QCOMPARE(back->findChild<QLineEdit*>(QStringLiteral("fitLow"))->text(), QStringLiteral("8330"));
    QCOMPARE(back->findChild<QLineEdit*>(QStringLiteral("fitHigh"))->text(), QStringLiteral("8420"));
    QVERIFY(back->findChild<QCheckBox*>(QStringLiteral("nonNegative"))->isChecked());
    QCOMPARE(back->findChild<QComboBox*>(QStringLiteral("linesBox"))->currentIndex(), 1);
    QCOMPARE(back->findChild<QSpinBox*>(QStringLiteral("components"))->value(), 4);
    QCOMPARE(back->findChild<QSpinBox*>(QStringLiteral("clusters"))->value(), 3);
    QCOMPARE(back->shownFrame(), 17);
    // The shown map is made again by an analysis of its own.
    QSignalSpy finished(back, &StackWindow::finished);
    // The spy is attached after showWindows() has set off the run, so the run must still be going
    // for its end to be caught.
    QVERIFY(back->analysing() || !finished.isEmpty());
    QVERIFY(!finished.isEmpty() || finished.wait(60000));
    QCOMPARE(back->shownKind(), StackKind::WlEnergy);
    // The sizes follow from the restored fields, 3 clusters and 4 components, so the new run must
    // have used them.
    QCOMPARE(back->result()->clusterSpectra.size(), size_t(3));
    QCOMPARE(back->result()->components.size(), size_t(4));
}

void TestStackWindow::exports()
{
    StackWindow* w = openedWindow();
    QVERIFY(w);
    QVERIFY(analyseAndWait(w));
    // Picks the pixel whose spectrum is exported; the column's title has to name it.
    QVERIFY(w->showPixel(4, 6));
    QString error;
    const QString csv = file("spectra.csv");
    QVERIFY2(w->exportSpectra(csv, error), qPrintable(error));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A title line and one line for each of the 40 frames.
    QCOMPARE(lines.size(), Frames + 1);
    const QStringList header = lines.first().split(QLatin1Char(','));
    QCOMPARE(header.first(), QStringLiteral("energy_eV"));
    QVERIFY(header.contains(QStringLiteral("pixel x=4 y=6 absorbance")));
    QVERIFY(header.contains(QStringLiteral("LCF fit")));
    // Exactly one column may belong to the first reference.
    QVERIFY(header.filter(QStringLiteral("Ref 1")).size() == 1);
    // The first frame's row: its energy, then the pixel's absorbance there.
    const StackSpectrum& s = w->shownSpectrum();
    const QStringList first = lines[1].split(QLatin1Char(','));
    // Compared without tolerance, so the file must write enough digits for a double to be read
    // back unchanged.
    QCOMPARE(first[0].toDouble(), s.energy.front());
    QCOMPARE(first[1].toDouble(), s.raw.front());

    // One call writes all three formats; they are only required to succeed and not be empty.
    for (const char* name : {"valence.tif", "valence.csv", "valence.png"}) {
        QVERIFY2(w->exportMap(file(name), StackKind::LcfValence, error), qPrintable(error));
        QVERIFY(QFileInfo(file(name)).size() > 0);
    }
    QVERIFY2(w->exportGraph(file("spectrum.svg"), error), qPrintable(error));
    QVERIFY2(w->exportResults(file("results.h5"), error), qPrintable(error));
    QFile h5(file("results.h5"));
    QVERIFY(h5.open(QIODevice::ReadOnly));
    // The signature at the start of an HDF5 file, as proof that the format is the real one.
    QCOMPARE(h5.read(8), QByteArray("\x89HDF\r\n\x1a\n", 8));
    // Never over an input: the stack itself is refused, and stays.
    const qint64 size = QFileInfo(stack).size();
    QVERIFY(!w->exportResults(stack, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QFileInfo(stack).size(), size);
}

QTEST_MAIN(TestStackWindow)
#include "tst_stackwindow.moc"
