#pragma once

#include <QString>

#include <functional>

class Progress;
class QStatusBar;
class QWidget;

// Long work (reading a large image, writing a large result) runs on a worker
// thread while the calling thread keeps the windows painted, and a progress
// bar shows in the main window's status bar once the work takes a moment.
// The call still returns only when the work is done, so everything happens
// in the order it would without the worker; what the user types or clicks
// meanwhile waits, in order, until then.
//
// The work must not touch widgets or anything a paint reads: it fills its
// own objects, and the caller puts them in place after run() returns.
namespace BusyWork {

// Where the bar goes. Without one (batch runs, most tests) run() does the
// work on the calling thread.
void setStatusBar(QStatusBar* bar);

// True while run() waits for work.
bool busy();

// How many measured runs have ended cancelled so far: work made of several
// runs (opening a session) compares it before and after to tell whether the
// user stopped any part of it.
int cancels();

// Runs work() as described above. A run asked for while another one waits
// (from a timer, say) does its work on the calling thread. An exception the
// work throws is thrown again here.
void run(const QString& what, const std::function<void()>& work);

// Runs work() as above, measured by `progress`, which the work advances and
// looks at between its pieces: the bar shows how far it has come, and once
// the work (or the steps it is one of) has taken two seconds, a dialog modal
// to `window` (the status bar's window when none is given) shows it too
// and offers Cancel, which sets progress->cancelled(). While that dialog is
// up the other windows take no clicks or keys. What the work leaves when it
// stops is the caller's to tell from progress->cancelled() after.
void run(const QString& what, const std::function<void()>& work, Progress* progress,
         QWidget* window = nullptr);

// For the soak run and tests: a hook given the Progress of each measured
// run as it starts, on the calling thread (to stop it at a chosen point),
// and how long work takes before the dialog shows (ms; below 0 restores
// the two seconds).
void setOnStart(std::function<void(Progress&)> hook);
void setDialogAfter(int ms);

// Several runs shown as one: the bar counts `total` steps and stays up from
// one to the next. Runs inside it advance the count, and the dialog of
// measured runs stays up from one to the next as well; once one of them is
// cancelled, the measured runs after it start cancelled.
class Steps
{
public:
    explicit Steps(int total);
    ~Steps();
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;
};

// Texts of the bar, for the translations.
QString loading(const QString& fileName);
QString writing(const QString& fileName);

}  // namespace BusyWork
