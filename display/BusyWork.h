#pragma once

#include <QString>

#include <functional>

class QStatusBar;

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

// Runs work() as described above. A run asked for while another one waits
// (from a timer, say) does its work on the calling thread. An exception the
// work throws is thrown again here.
void run(const QString& what, const std::function<void()>& work);

// Several runs shown as one: the bar counts `total` steps and stays up from
// one to the next. Runs inside it advance the count.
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
