#include "BusyWork.h"

#include "BusyDialog.h"
#include "Parallel.h"
#include "Progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace BusyWork {
namespace {

// A short run shows nothing: a bar that flashes up for a tenth of a second
// would only distract.
constexpr int ShowAfterMs = 250;
// Long enough that the dialog does not come up for what a user waits out
// anyway; short enough that a read of minutes can be stopped soon after it
// turns out to be one.
constexpr int DialogAfterMs = 2000;
constexpr int PollMs = 100;
// Steps of the bar per run when a Progress measures it.
constexpr int Fine = 1000;

struct State
{
    QPointer<QStatusBar> bar;
    QPointer<QWidget> box;  // label and progress bar, in the status bar
    QLabel* label = nullptr;
    QProgressBar* progress = nullptr;
    bool waiting = false;
    int stepsDepth = 0;
    int stepsTotal = 0;
    int stepsDone = 0;
    bool shown = false;
    QPointer<BusyDialog> dialog;
    QElapsedTimer clock;  // since the first run of the steps, or this run
    int dialogAfter = DialogAfterMs;
    // A cancel in one of several steps stops the steps after it too, also
    // where each has a Progress of its own (a row each).
    bool stepsCancelled = false;
    std::function<void(Progress&)> onStart;
    int cancels = 0;  // measured runs that ended cancelled, ever
};

State& state()
{
    static State s;
    return s;
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void makeBox(State& s)
{
    if (s.box || !s.bar)
        return;
    QWidget* box = new QWidget(s.bar);
    box->setObjectName(QStringLiteral("busyBox"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    s.label = new QLabel(box);
    s.label->setObjectName(QStringLiteral("busyLabel"));
    s.progress = new QProgressBar(box);
    s.progress->setObjectName(QStringLiteral("busyProgress"));
    s.progress->setTextVisible(false);
    s.progress->setFixedWidth(160);
    layout->addWidget(s.label);
    layout->addWidget(s.progress);
    s.bar->addPermanentWidget(box);
    box->hide();
    s.box = box;
}

// How far the work has come, 0 to 1, counting the steps already done;
// below 0 when nothing measures it.
double overall(const State& s, const Progress* progress)
{
    const double part = progress ? progress->fraction() : 0.0;
    if (s.stepsDepth > 0 && s.stepsTotal > 0)
        return qMin(1.0, (qMin(s.stepsDone, s.stepsTotal) + part) / s.stepsTotal);
    return progress ? part : -1.0;
}

void showBox(State& s, const QString& what, const Progress* progress = nullptr)
{
    makeBox(s);
    if (!s.box)
        return;
    s.label->setText(what);
    if (progress) {
        s.progress->setRange(0, Fine);
        s.progress->setValue(int(overall(s, progress) * Fine + 0.5));
    } else if (s.stepsDepth > 0) {
        s.progress->setRange(0, qMax(1, s.stepsTotal));
        s.progress->setValue(qMin(s.stepsDone, s.stepsTotal));
    } else {
        s.progress->setRange(0, 0);  // no measure of its own: a busy bar
    }
    s.box->show();
    s.shown = true;
}

void hideDialog(State& s)
{
    if (s.dialog) {
        s.dialog->watch(nullptr);
        s.dialog->hide();
    }
}

void showDialog(State& s, const QString& what, Progress* progress, QWidget* window)
{
    QWidget* parent = window ? window->window() : (s.bar ? s.bar->window() : nullptr);
    if (s.dialog && s.dialog->parentWidget() != parent)
        delete s.dialog;
    if (!s.dialog) {
        s.dialog = new BusyDialog(parent);
        // Every window waits: a click in a map window would otherwise start
        // a calculation over what is being read.
        s.dialog->setWindowModality(Qt::ApplicationModal);
    }
    s.dialog->watch(progress);
    s.dialog->setWhat(what);
    s.dialog->setFraction(overall(s, progress));
    if (!s.dialog->isVisible())
        s.dialog->show();
}

void hideBox(State& s)
{
    if (s.box)
        s.box->hide();
    s.shown = false;
    hideDialog(s);
}

void finishedOne(State& s, bool measured = false)
{
    if (s.stepsDepth == 0)
        return;
    ++s.stepsDone;
    if (s.shown && s.progress)
        s.progress->setValue(measured ? int(overall(s, nullptr) * Fine + 0.5)
                                      : qMin(s.stepsDone, s.stepsTotal));
}

}  // namespace

void setStatusBar(QStatusBar* bar)
{
    State& s = state();
    if (s.bar == bar)
        return;
    delete s.box;
    delete s.dialog;
    const int dialogAfter = s.dialogAfter;
    const int cancels = s.cancels;
    auto onStart = std::move(s.onStart);
    s = State();
    s.cancels = cancels;
    s.bar = bar;
    s.dialogAfter = dialogAfter;
    s.onStart = std::move(onStart);
}

bool busy()
{
    return state().waiting;
}

int cancels()
{
    return state().cancels;
}

void run(const QString& what, const std::function<void()>& work)
{
    run(what, work, nullptr);
}

void run(const QString& what, const std::function<void()>& work, Progress* progress, QWidget* window)
{
    State& s = state();
    if (progress && s.stepsDepth > 0 && s.stepsCancelled)
        progress->cancel();
    if (progress && s.onStart && onMainThread())
        s.onStart(*progress);
    // Set however the work ends, also when it throws.
    struct NoteCancel
    {
        State& s;
        Progress* progress;
        ~NoteCancel()
        {
            if (progress && progress->cancelled()) {
                ++s.cancels;
                if (s.stepsDepth > 0)
                    s.stepsCancelled = true;
            }
        }
    } noteCancel{s, progress};
    if (!s.bar || s.waiting || !onMainThread()) {
        work();
        finishedOne(s, progress != nullptr);
        return;
    }

    std::exception_ptr error;
    std::atomic<bool> finished(false);
    QEventLoop loop;
    auto body = [&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    };
    std::thread worker;
    if (!Parallel::startBeside(body, worker)) {
        work();  // no thread to be had: the window waits
        finishedOne(s, progress != nullptr);
        return;
    }

    s.waiting = true;
    if (s.stepsDepth == 0 || !s.clock.isValid())
        s.clock.start();
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&s, what, progress] { showBox(s, what, progress); });
    if (s.shown)
        showBox(s, what, progress);  // a bar already up (a step of several) shows this step at once
    else
        later.start(ShowAfterMs);

    // The dialog takes clicks, so the loop has to let them through once it
    // is up: it is left and entered again for that.
    bool switching = false;
    QTimer dialogLater;
    dialogLater.setSingleShot(true);
    QObject::connect(&dialogLater, &QTimer::timeout, [&] {
        showBox(s, what, progress);
        showDialog(s, what, progress, window);
        switching = true;
        loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&s, what, progress] {
        if (s.shown && s.progress)
            s.progress->setValue(int(overall(s, progress) * Fine + 0.5));
        if (s.dialog && s.dialog->isVisible()) {
            s.dialog->setWhat(what);
            s.dialog->setFraction(overall(s, progress));
        }
    });
    bool withDialog = false;
    if (progress) {
        poll.start(PollMs);
        if (s.dialog && s.dialog->isVisible()) {
            showDialog(s, what, progress, window);  // a step of several: the dialog stays
            withDialog = true;
        } else {
            dialogLater.start(qMax(0, s.dialogAfter - int(s.clock.elapsed())));
        }
    }
    for (;;) {
        switching = false;
        // Paints, timers and the window system's other news go on; until the
        // dialog is up, what the user does waits in the queue, in order,
        // until this returns.
        loop.exec(withDialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (finished || !switching)
            break;  // done, or the program quits
        withDialog = true;
    }
    worker.join();
    later.stop();
    dialogLater.stop();
    poll.stop();
    s.waiting = false;
    finishedOne(s, progress != nullptr);
    if (s.stepsDepth == 0) {
        hideBox(s);
        s.clock.invalidate();
    } else if (s.dialog) {
        s.dialog->watch(nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

void setOnStart(std::function<void(Progress&)> hook)
{
    state().onStart = std::move(hook);
}

void setDialogAfter(int ms)
{
    state().dialogAfter = ms < 0 ? DialogAfterMs : ms;
}

Steps::Steps(int total)
{
    State& s = state();
    if (s.stepsDepth++ == 0) {
        s.stepsTotal = total;
        s.stepsDone = 0;
        s.stepsCancelled = false;
        s.clock.start();
    }
}

Steps::~Steps()
{
    State& s = state();
    if (--s.stepsDepth == 0) {
        hideBox(s);
        s.clock.invalidate();
    }
}

QString loading(const QString& fileName)
{
    return QCoreApplication::translate("BusyWork", "Loading %1").arg(fileName);
}

QString writing(const QString& fileName)
{
    return QCoreApplication::translate("BusyWork", "Writing %1").arg(fileName);
}

}  // namespace BusyWork
