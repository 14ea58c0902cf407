#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QPushButton>

#include "BusyDialog.h"
#include "BusyWork.h"
#include "Progress.h"

namespace {

// Waits on the worker until the main thread has done `done` (or 10 s
// passed, so that a main thread that never comes cannot hang the test).
void waitFor(const std::atomic<bool>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

class TestBusyWork : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void withoutBarWorksHere();
    void windowKeepsGoingWhileWorking();
    void barShowsOnlyForLongWork();
    void stepsCountAcrossRuns();
    void runDuringRunWorksHere();
    void exceptionReachesCaller();
    void dialogCancelsTheWork();
    void dialogOnlyForLongMeasuredWork();
    void dialogStaysAcrossSteps();
    void cancelStopsTheStepsAfter();
    void startHookStopsAtItsPoint();
    void measuredBarShowsHowFar();

private:
    QMainWindow* window = nullptr;
    QProgressBar* progress() const
    {
        return window->findChild<QProgressBar*>(QStringLiteral("busyProgress"));
    }
};

void TestBusyWork::init()
{
    window = new QMainWindow;
    window->show();
    BusyWork::setStatusBar(window->statusBar());
}

void TestBusyWork::cleanup()
{
    BusyWork::setStatusBar(nullptr);
    BusyWork::setDialogAfter(-1);
    BusyWork::setOnStart(nullptr);
    delete window;
    window = nullptr;
}

void TestBusyWork::withoutBarWorksHere()
{
    BusyWork::setStatusBar(nullptr);
    QThread* ran = nullptr;
    BusyWork::run(QStringLiteral("x"), [&] { ran = QThread::currentThread(); });
    QCOMPARE(ran, QThread::currentThread());
    QVERIFY(!BusyWork::busy());
}

// The work can only finish once a timer on the main thread has fired, so
// a main thread that blocked on the work would show as a 10 s wait.
void TestBusyWork::windowKeepsGoingWhileWorking()
{
    std::atomic<bool> ticked(false);
    QTimer::singleShot(20, [&] { ticked = true; });
    bool busyInside = false;
    // Due before the 20 ms timer that releases the work, so busy() is sampled while the work still
    // waits.
    QTimer::singleShot(5, [&] { busyInside = BusyWork::busy(); });
    QThread* ran = nullptr;
    BusyWork::run(QStringLiteral("x"), [&] {
        ran = QThread::currentThread();
        waitFor(ticked);
    });
    QVERIFY(ticked);
    QVERIFY(busyInside);
    QVERIFY(ran != QThread::currentThread());
    QVERIFY(!BusyWork::busy());
}

void TestBusyWork::barShowsOnlyForLongWork()
{
    BusyWork::run(QStringLiteral("quick"), [] {});
    QVERIFY(!progress() || !progress()->isVisible());

    std::atomic<bool> seen(false);
    bool shown = false;
    QString label;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        if (progress() && progress()->isVisible()) {
            shown = true;
            // Read while the work is still held; once seen is set the work may end and the bar go.
            label = window->findChild<QLabel*>(QStringLiteral("busyLabel"))->text();
            seen = true;
        }
    });
    look.start(10);
    BusyWork::run(BusyWork::loading(QStringLiteral("img_8313.dat")), [&] { waitFor(seen); });
    QVERIFY(shown);
    QCOMPARE(label, QStringLiteral("Loading img_8313.dat"));
    QVERIFY(!progress()->isVisible());
}

void TestBusyWork::stepsCountAcrossRuns()
{
    std::atomic<bool> seen(false);
    QTimer look;
    connect(&look, &QTimer::timeout, [&] { seen = progress() && progress()->isVisible(); });
    look.start(10);
    QVector<int> values;
    {
        BusyWork::Steps steps(3);
        for (int k = 0; k < 3; ++k) {
            // Only the first step has to wait for the bar: it stays up, so seen is still true when
            // the next one starts.
            BusyWork::run(QStringLiteral("step"), [&] { waitFor(seen); });
            values << progress()->value();
            QVERIFY(progress()->isVisible());  // stays up between the steps
            QCOMPARE(progress()->maximum(), 3);
        }
    }
    QCOMPARE(values, QVector<int>({1, 2, 3}));
    QVERIFY(!progress()->isVisible());
}

void TestBusyWork::runDuringRunWorksHere()
{
    std::atomic<bool> innerDone(false);
    QThread* inner = nullptr;
    // The outer work cannot end before innerDone, so this timer has to call run() from inside the
    // outer run().
    QTimer::singleShot(10, [&] {
        BusyWork::run(QStringLiteral("inner"), [&] { inner = QThread::currentThread(); });
        innerDone = true;
    });
    BusyWork::run(QStringLiteral("outer"), [&] { waitFor(innerDone); });
    QVERIFY(innerDone);
    QCOMPARE(inner, QThread::currentThread());
}

void TestBusyWork::exceptionReachesCaller()
{
    bool caught = false;
    try {
        BusyWork::run(QStringLiteral("x"), [] { throw std::runtime_error("disk gone"); });
    } catch (const std::runtime_error& e) {
        caught = QByteArray(e.what()) == "disk gone";
    }
    QVERIFY(caught);
    QVERIFY(!BusyWork::busy());
    QVERIFY(!progress() || !progress()->isVisible());
}

namespace {

BusyDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<BusyDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Work that gives up only when cancelled, in pieces the bar can count.
void untilCancelled(Progress& progress)
{
    progress.setTotal(1000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!progress.cancelled() && std::chrono::steady_clock::now() < until) {
        progress.advance();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// The Cancel button has to take a click while the work runs: a loop that
// kept user input queued would leave it dead and this work running 10 s.
void TestBusyWork::dialogCancelsTheWork()
{
    BusyWork::setDialogAfter(0);
    Progress measure;
    bool modal = false;
    QWidget* parent = nullptr;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        if (BusyDialog* d = shownDialog()) {
            modal = d->isModal() && d->windowModality() == Qt::ApplicationModal;
            parent = d->parentWidget();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("busyCancel")), Qt::LeftButton);
            look.stop();
        }
    });
    look.start(10);
    BusyWork::run(
        QStringLiteral("Reading a stack"), [&] { untilCancelled(measure); }, &measure);
    QVERIFY(measure.cancelled());
    QVERIFY(modal);
    QCOMPARE(parent, window);
    QVERIFY(!shownDialog());
    QVERIFY(!progress()->isVisible());
}

void TestBusyWork::dialogOnlyForLongMeasuredWork()
{
    // Measured but quick: neither dialog nor bar.
    Progress quick;
    BusyWork::run(
        QStringLiteral("quick"),
        [&] {
            quick.setTotal(1);
            quick.advance();
        },
        &quick);
    QVERIFY(!shownDialog());

    // Long but unmeasured: nothing could cancel it, so no dialog.
    BusyWork::setDialogAfter(0);
    std::atomic<bool> seen(false);
    bool dialog = false;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        dialog = dialog || shownDialog();
        seen = progress() && progress()->isVisible();
    });
    look.start(10);
    BusyWork::run(QStringLiteral("x"), [&] { waitFor(seen); });
    QVERIFY(seen);
    QVERIFY(!dialog);
}

// One dialog for the reads of several rows, closed only after the last,
// and a cancel in it reaches the steps after the one it came in.
void TestBusyWork::dialogStaysAcrossSteps()
{
    BusyWork::setDialogAfter(0);
    Progress measure;
    QVector<bool> upBetween;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        if (BusyDialog* d = shownDialog()) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("busyCancel")), Qt::LeftButton);
            look.stop();
        }
    });
    look.start(10);
    int ran = 0;
    {
        BusyWork::Steps steps(3);
        for (int k = 0; k < 3; ++k) {
            BusyWork::run(
                QStringLiteral("step"),
                [&] {
                    ++ran;
                    untilCancelled(measure);
                },
                &measure);
            upBetween << (shownDialog() != nullptr);
        }
    }
    QCOMPARE(ran, 3);
    QCOMPARE(upBetween, QVector<bool>({true, true, true}));
    QVERIFY(!shownDialog());
}

// Rows read one after another, each with a Progress of its own: a cancel
// in the second stops the third before it starts, and the next steps
// start afresh.
void TestBusyWork::cancelStopsTheStepsAfter()
{
    QVector<bool> startedCancelled;
    {
        BusyWork::Steps steps(3);
        for (int k = 0; k < 3; ++k) {
            Progress own;
            BusyWork::run(
                QStringLiteral("row"),
                [&] {
                    startedCancelled << own.cancelled();
                    if (k == 1)
                        own.cancel();
                },
                &own);
        }
    }
    QCOMPARE(startedCancelled, QVector<bool>({false, false, true}));
    BusyWork::Steps again(1);
    Progress fresh;
    bool cancelled = true;
    BusyWork::run(
        QStringLiteral("row"), [&] { cancelled = fresh.cancelled(); }, &fresh);
    QVERIFY(!cancelled);
}

void TestBusyWork::startHookStopsAtItsPoint()
{
    BusyWork::setOnStart([](Progress& p) { p.stopAfter(5); });
    Progress measure;
    long long done = 0;
    BusyWork::run(
        QStringLiteral("x"),
        [&] {
            measure.setTotal(100);
            while (!measure.cancelled()) {
                measure.advance();
                ++done;
            }
        },
        &measure);
    QCOMPARE(done, 5LL);
}

// The bar of measured steps counts the steps done and the part of the
// one running: half of the second of four is three eighths.
void TestBusyWork::measuredBarShowsHowFar()
{
    BusyWork::setDialogAfter(0);
    Progress measure;
    std::atomic<bool> halfway(false), seen(false);
    int bar = -1, barMax = -1, dialog = -1, dialogMax = -1;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        BusyDialog* d = shownDialog();
        if (!halfway || !d || !progress() || !progress()->isVisible())
            return;
        bar = progress()->value();
        barMax = progress()->maximum();
        auto* inDialog = d->findChild<QProgressBar*>(QStringLiteral("busyDialogProgress"));
        dialog = inDialog->value();
        dialogMax = inDialog->maximum();
        if (bar == 375 && dialog == 375)
            seen = true;
    });
    look.start(5);
    {
        BusyWork::Steps steps(4);
        BusyWork::run(
            QStringLiteral("first"), [] {}, &measure);
        BusyWork::run(
            QStringLiteral("second"),
            [&] {
                measure.setTotal(10);
                measure.advance(5);
                halfway = true;
                waitFor(seen);
            },
            &measure);
    }
    QCOMPARE(barMax, 1000);
    QCOMPARE(dialogMax, 1000);
    QCOMPARE(bar, 375);
    QCOMPARE(dialog, 375);

    // A run on its own, before any dialog: the bar alone, at its half.
    BusyWork::setDialogAfter(60000);
    Progress alone;
    std::atomic<bool> half(false), read(false);
    int value = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (half && progress() && progress()->isVisible() && progress()->maximum() == 1000
            && progress()->value() == 500) {
            value = 500;
            read = true;
        }
    });
    watch.start(5);
    BusyWork::run(
        QStringLiteral("alone"),
        [&] {
            alone.setTotal(4);
            alone.advance(2);
            half = true;
            waitFor(read);
        },
        &alone);
    QCOMPARE(value, 500);
    QVERIFY(!shownDialog());
}

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
