#include "BusyWork.h"

#include "Parallel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <exception>
#include <system_error>
#include <thread>

namespace BusyWork {
namespace {

// A short run shows nothing: a bar that flashes up for a tenth of a second
// would only distract.
constexpr int ShowAfterMs = 250;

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

void showBox(State& s, const QString& what)
{
    makeBox(s);
    if (!s.box)
        return;
    s.label->setText(what);
    if (s.stepsDepth > 0) {
        s.progress->setRange(0, qMax(1, s.stepsTotal));
        s.progress->setValue(qMin(s.stepsDone, s.stepsTotal));
    } else {
        s.progress->setRange(0, 0);  // no measure of its own: a busy bar
    }
    s.box->show();
    s.shown = true;
}

void hideBox(State& s)
{
    if (s.box)
        s.box->hide();
    s.shown = false;
}

void finishedOne(State& s)
{
    if (s.stepsDepth == 0)
        return;
    ++s.stepsDone;
    if (s.shown && s.progress)
        s.progress->setValue(qMin(s.stepsDone, s.stepsTotal));
}

}  // namespace

void setStatusBar(QStatusBar* bar)
{
    State& s = state();
    if (s.bar == bar)
        return;
    delete s.box;
    s = State();
    s.bar = bar;
}

bool busy()
{
    return state().waiting;
}

void run(const QString& what, const std::function<void()>& work)
{
    State& s = state();
    if (!s.bar || s.waiting || !onMainThread()) {
        work();
        finishedOne(s);
        return;
    }

    std::exception_ptr error;
    QEventLoop loop;
    auto body = [&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    };
    std::thread worker;
    if (!Parallel::startBeside(body, worker)) {
        work();  // no thread to be had: the window waits
        finishedOne(s);
        return;
    }

    s.waiting = true;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&s, what] { showBox(s, what); });
    if (s.shown)
        showBox(s, what);  // a bar already up (a step of several) shows this step at once
    else
        later.start(ShowAfterMs);
    // Paints, timers and the window system's other news go on; what the user
    // does waits in the queue, in order, until this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();  // the loop may also end because the program quits
    later.stop();
    s.waiting = false;
    finishedOne(s);
    if (s.stepsDepth == 0)
        hideBox(s);
    if (error)
        std::rethrow_exception(error);
}

Steps::Steps(int total)
{
    State& s = state();
    if (s.stepsDepth++ == 0) {
        s.stepsTotal = total;
        s.stepsDone = 0;
    }
}

Steps::~Steps()
{
    State& s = state();
    if (--s.stepsDepth == 0)
        hideBox(s);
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
