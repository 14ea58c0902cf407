#include <QtTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QTextEdit>

#include <cmath>

#include "TypeInto.h"
#include "AFileSelect.h"
#include "ChCoord.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "FourPs.h"
#include "GraphFixture.h"
#include "MaskControls.h"
#include "PanelSession.h"
#include "PanelUndo.h"
#include "PlanDialog.h"
#include "TiffWriter.h"

namespace {

QString file(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QLatin1String(name));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The session the panel would save now, as saved.
QByteArray saved(FourPs& panel, const QString& path)
{
    return PanelSession::save(panel, path) ? bytesOf(path) : QByteArray();
}

QPoint screenOf(DispArea* area, const QPointF& p)
{
    const ChCoord& c = area->coord;
    return QPoint(int(std::lround(c.toScreenX(p.x()))), int(std::lround(c.toScreenY(p.y()))));
}

// Text images read, told by the reader's trace of each image's size.
int imagesRead = 0;
QtMessageHandler passOn = nullptr;

void countReads(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg && QLatin1String(context.category) == QLatin1String("ostra.readers")) {
        imagesRead += text.startsWith(QLatin1String("size "));
        return;
    }
    passOn(type, context, text);
}

// No row is ticked for the fit here, so each full recalculation ends with
// the fit's one refusal.
int recalculations(const FourPs& panel)
{
    const auto* log = panel.findChild<QTextEdit*>(QStringLiteral("Message"));
    return log ? log->toPlainText().count(QStringLiteral("Energy Range is not selected")) : -1;
}

}  // namespace

class TestUndo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyKindOfChangeTakenBackAndRedone_data();
    void everyKindOfChangeTakenBackAndRedone();
    void fastRepeatsOfOneFieldAreOneStep();
    void newChangeAfterUndoDropsTheRedo();
    void openingASessionStartsTheHistory();

private:
    // One change as a user makes it, by its name in the table.
    void change(const QString& kind);

    QTemporaryDir dir;
    GraphFixture* data = nullptr;
    FourPs* panel = nullptr;
};

void TestUndo::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    // A stack of four absorbance frames at the rows' energies, the map's size.
    std::vector<DetectorFrame> frames;
    for (int k = 0; k < 4; ++k) {
        DetectorFrame f;
        f.width = 6;
        f.height = 4;
        f.kind = SampleKind::Float;
        f.bits = 64;
        for (int p = 0; p < 24; ++p)
            f.samples.push_back(0.5 + 0.1 * k + 0.01 * p);
        frames.push_back(f);
    }
    QString error;
    QVERIFY2(writeTiffStack(file(dir, "stack.tif"), frames, TiffLayout(), error), qPrintable(error));
    QFile energies(file(dir, "stack.txt"));
    QVERIFY(energies.open(QIODevice::WriteOnly));
    energies.write("8313\n8381\n8390\n8404.5\n");
}

void TestUndo::init()
{
    data = new GraphFixture(6, 4);
    QVERIFY(data->ok());
    panel = new FourPs;
    data->loadAll(*panel);
    QVERIFY(panel->resultWidth() == 6);
    // The set-up is where the history starts for these tests.
    panel->undoHistory()->reset();
}

void TestUndo::cleanup()
{
    delete panel;
    panel = nullptr;
    delete data;
    data = nullptr;
}

void TestUndo::change(const QString& kind)
{
    const auto cell = [this](int row, int column) { return GraphFixture::tableCell(*panel, row, column); };
    if (kind == "energy") {
        typeInto(qobject_cast<QLineEdit*>(cell(1, 4)), "8383");
    } else if (kind == "edge") {
        typeInto(panel->findChild<QLineEdit*>("EdgeE"), "8352");
    } else if (kind == "check box") {
        QTest::keyClick(cell(3, 1), Qt::Key_Space);  // row 4's Use
    } else if (kind == "SD column") {
        // Kept in a session only when on: an undo has to turn it off again.
        panel->findChild<QCheckBox*>("RecValenceSD")->click();
    } else if (kind == "radio button") {
        QTest::mouseClick(panel->findChild<QRadioButton*>("radioButton"), Qt::LeftButton);
    } else if (kind == "reference file") {
        // The same spectrum under another name: only the file differs.
        QVERIFY(QFile::copy(data->refPath(0), file(dir, "again.dat"))
                || QFile::exists(file(dir, "again.dat")));
        emit panel->spectrumSelectors()[0]->fileDialog()->fileSelected(file(dir, "again.dat"));
    } else if (kind == "cleared file") {
        auto* selector = qobject_cast<AFileSelect*>(cell(2, 10));
        QVERIFY(selector);
        QTest::mouseClick(selector->findChild<QPushButton*>("ClearB"), Qt::LeftButton);
    } else if (kind == "stack") {
        emit panel->mapFilesSelector()->fileDialog()->filesSelected({file(dir, "stack.tif")});
    } else if (kind == "planner") {
        PlanDialog dialog(*panel);
        dialog.findChild<QSpinBox*>("PlanCount")->setValue(5);
        QTest::mouseClick(dialog.findChild<QPushButton*>("PlanB"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("PlanApply"), Qt::LeftButton);
    } else if (kind == "region") {
        DispArea* area = panel->resultMapWindow()->area();
        const QPoint a = screenOf(area, {0.6, 0.6}), b = screenOf(area, {3.4, 2.4});
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(area->mapToGlobal(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, b);
        QVERIFY(!panel->drawnRegions().isEmpty());
    } else {
        QFAIL(qPrintable("no such change: " + kind));
    }
}

void TestUndo::everyKindOfChangeTakenBackAndRedone_data()
{
    QTest::addColumn<QString>("kind");
    // The images its undo reads again: only those the panel no longer holds.
    QTest::addColumn<int>("reads");
    QTest::newRow("energy") << "energy" << 0;
    QTest::newRow("edge") << "edge" << 0;
    QTest::newRow("check box") << "check box" << 0;
    QTest::newRow("radio button") << "radio button" << 0;
    QTest::newRow("SD column") << "SD column" << 0;
    QTest::newRow("reference file") << "reference file" << 0;
    QTest::newRow("cleared file") << "cleared file" << 1;
    QTest::newRow("stack") << "stack" << 4;
    QTest::newRow("planner") << "planner" << 0;
    QTest::newRow("region") << "region" << 0;
}

// Each kind of input goes through another path into the panel; what a step
// takes back must be all of it, so the panel then saves the very session of
// before, and the redo the very session of after.
void TestUndo::everyKindOfChangeTakenBackAndRedone()
{
    QFETCH(QString, kind);
    QFETCH(int, reads);
    if (kind == "region") {
        // Before the session of before is taken: which windows are open and
        // how to draw are no inputs.
        QVERIFY(GraphFixture::showWindows(*panel));
        GraphFixture::paint(panel->resultMapWindow()->area());
        auto* mode = panel->findChild<QComboBox*>("MaskRegionMode");
        QVERIFY(mode);
        mode->setCurrentIndex(MaskControls::Rectangle);
    }
    const QString path = file(dir, "now.ostra");
    const QByteArray before = saved(*panel, path);
    QVERIFY(!before.isEmpty());
    PanelUndo* undo = panel->undoHistory();
    QUndoStack* history = undo->stack();
    QCOMPARE(history->count(), 0);

    int runs = recalculations(*panel);
    change(kind);
    if (QTest::currentTestFailed())
        return;
    // A Record Select box changes what is written, not what is fitted; its
    // undo and redo still recalculate once, as every restore does.
    QCOMPARE(recalculations(*panel) - runs, kind == "SD column" ? 0 : 1);
    QCoreApplication::processEvents();
    QCOMPARE(history->count(), 1);
    const QByteArray after = saved(*panel, path);
    QVERIFY(after != before);

    runs = recalculations(*panel);
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    imagesRead = 0;
    passOn = qInstallMessageHandler(countReads);
    undo->undo();
    qInstallMessageHandler(passOn);
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QCOMPARE(imagesRead, reads);
    QCOMPARE(recalculations(*panel) - runs, 1);
    QCOMPARE(saved(*panel, path), before);

    runs = recalculations(*panel);
    undo->redo();
    QCOMPARE(recalculations(*panel) - runs, 1);
    QCOMPARE(saved(*panel, path), after);
    // Putting the inputs back made no step of its own.
    QCoreApplication::processEvents();
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->index(), 1);
}

// Typing a number digit by digit, confirming each, is one change to take back.
void TestUndo::fastRepeatsOfOneFieldAreOneStep()
{
    QLineEdit* edge = panel->findChild<QLineEdit*>("EdgeE");
    const QString first = edge->text();
    QUndoStack* history = panel->undoHistory()->stack();
    // However slow the machine, these are fast repeats.
    panel->undoHistory()->setMergeWindow(60000);
    for (const char* typed : {"8351", "8352", "8353"}) {
        typeInto(edge, typed);
        QCoreApplication::processEvents();
    }
    QCOMPARE(history->count(), 1);
    // Another field is another step.
    typeInto(qobject_cast<QLineEdit*>(GraphFixture::tableCell(*panel, 1, 4)), "8383");
    QCoreApplication::processEvents();
    QCOMPARE(history->count(), 2);
    panel->undoHistory()->undo();
    QCOMPARE(edge->text(), QStringLiteral("8353"));
    panel->undoHistory()->undo();
    QCOMPARE(edge->text(), first);
    // Typed back to where it was: nothing is left to take back.
    typeInto(edge, "8360");
    typeInto(edge, first);
    QCoreApplication::processEvents();
    QCOMPARE(history->index(), 0);
    QVERIFY(!history->canUndo());
}

void TestUndo::newChangeAfterUndoDropsTheRedo()
{
    QUndoStack* history = panel->undoHistory()->stack();
    QTest::mouseClick(panel->findChild<QRadioButton*>("radioButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    panel->undoHistory()->undo();
    QVERIFY(panel->findChild<QRadioButton*>("TypeNonEquiv")->isChecked());
    QVERIFY(history->canRedo());
    QTest::keyClick(GraphFixture::tableCell(*panel, 0, 3), Qt::Key_Space);  // row 1's LCF
    // Undo first takes in what was not compared yet: the click, not the radio button.
    panel->undoHistory()->redo();
    QVERIFY(!history->canRedo());
    QVERIFY(panel->findChild<QRadioButton*>("TypeNonEquiv")->isChecked());
    panel->undoHistory()->undo();
    QCOMPARE(history->index(), 0);
}

void TestUndo::openingASessionStartsTheHistory()
{
    const QString path = file(dir, "open.ostra");
    QVERIFY(PanelSession::save(*panel, path));
    FourPs fresh;
    QVERIFY(PanelSession::open(fresh, path));
    QCoreApplication::processEvents();
    QVERIFY(!fresh.undoHistory()->stack()->canUndo());
    QCOMPARE(fresh.undoHistory()->stack()->count(), 0);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
