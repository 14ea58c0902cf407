#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The one place threads are started: the readers, the map loops, the
// writer, the drawings, the demo tool and the benchmarks share work through
// these helpers. Every caller splits its work so that the result does not
// depend on how many threads take part. A worker's exception reaches the
// caller after every worker has been joined; nothing here ends the program.
// Plain std::thread only, so that a ThreadSanitizer build of the code that
// uses them needs no instrumented Qt.
namespace Parallel {

// ---- how many threads ----

// The cores a CPU quota leaves: `cpuMax` is the text of a cgroup's cpu.max
// ("max 100000", or quota and period in microseconds, "150000 100000"),
// `affinity` the cores of the CPU mask. The quota is rounded up and is at
// least one core; a text that is no quota limits nothing.
int coresWithin(int affinity, const std::string& cpuMax);

// The cores the process may use now: those of the CPU mask it runs under,
// as far as its cgroup's CPU quota allows. At least one.
int usableCores();

// The threads a loop may use: the explicit request of setThreads when there
// is one, otherwise usableCores() as it was at the first call.
int available();

// An explicit request for every loop from now on (the batch's --threads);
// 0 returns to the policy.
void setThreads(int threads);

// Cores to use for `items` pieces of work of which each thread should get
// at least `leastEach`: one for small work, where starting threads costs
// more than it saves.
int threadsFor(qint64 items, qint64 leastEach);

// ---- running work ----

// The first exception of a set of workers, kept until they are all joined.
class Failure
{
public:
    void keep()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!first)
            first = std::current_exception();
    }
    void rethrow() const
    {
        if (first)
            std::rethrow_exception(first);
    }
    // The exception, no longer kept.
    std::exception_ptr take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(first, nullptr);
    }

private:
    std::mutex mutex;
    std::exception_ptr first;
};

// fn() with its exception kept in `failure`.
template <class Fn>
void keeping(Failure& failure, Fn&& fn)
{
    try {
        fn();
    } catch (...) {
        failure.keep();
    }
}

// band(t) for t = 0 .. bands - 1, band 0 on this thread and the others on
// threads of their own; a band whose thread cannot start runs here. Returns
// when every band is done, rethrowing the first exception a band threw.
template <class Band>
void inBands(int bands, Band band)
{
    Failure failure;
    std::vector<std::thread> workers;
    workers.reserve(size_t(qMax(0, bands - 1)));
    for (int t = 1; t < bands; ++t) {
        try {
            workers.emplace_back([&failure, &band, t] { keeping(failure, [&] { band(t); }); });
        } catch (const std::system_error&) {
            keeping(failure, [&] { band(t); });
        }
    }
    if (bands > 0)
        keeping(failure, [&] { band(0); });
    for (std::thread& w : workers)
        w.join();
    failure.rethrow();
}

// work() on this thread and on up to threads - 1 others, for work that is
// taken from a shared queue: a thread that cannot start leaves its share to
// the others. This thread runs first() before its work(). Returns when all
// are done, rethrowing the first exception.
template <class Work, class First>
void together(int threads, Work work, First first)
{
    Failure failure;
    std::vector<std::thread> workers;
    workers.reserve(size_t(qMax(0, threads - 1)));
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&failure, &work] { keeping(failure, work); });
        } catch (const std::system_error&) {
            break;
        }
    }
    keeping(failure, [&] {
        first();
        work();
    });
    for (std::thread& w : workers)
        w.join();
    failure.rethrow();
}

// A task on a thread of its own while the caller goes on; wait() (or the
// destructor) joins it and wait() rethrows its exception.
class Background
{
public:
    Background() = default;
    // Runs the task at once on this thread when no thread can be had. One
    // task at a time.
    template <class Task>
    void start(Task task)
    {
        wait();
        try {
            worker = std::thread([this, task]() mutable { keeping(failure, task); });
        } catch (const std::system_error&) {
            keeping(failure, task);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background()
    {
        if (worker.joinable())
            worker.join();
    }
    void wait()
    {
        if (worker.joinable())
            worker.join();
        if (const std::exception_ptr e = failure.take())
            std::rethrow_exception(e);
    }

private:
    Failure failure;
    std::thread worker;
};

// A point that threads wait for without spinning: they sleep until a
// notify() after the state their condition reads has changed.
class Gate
{
public:
    // After the change (made atomically, or under no lock of ours).
    void notify()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
        }
        changed.notify_all();
    }
    template <class Ready>
    void waitUntil(Ready ready)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, ready);
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
};

// ---- memory ----

// Fresh memory costs a page fault per page at its first write, and for
// images of millions of pixels those faults weigh as much as the work.
// Asks for huge pages for the block where the system offers them.
void adviseHugePages(void* block, size_t bytes);
// Writes zeros over the block from `threads` threads, after the advice.
void touchInParallel(void* block, size_t bytes, int threads);

// One thread beside this one, for work that must not hold up the event loop
// (BusyWork keeps the windows painted while a file is read or written): it
// starts here too, so that this file stays the one place threads start.
// False when no thread can be had; the caller then does the work itself.
inline bool startBeside(const std::function<void()>& work, std::thread& worker)
{
    try {
        worker = std::thread(work);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace Parallel
