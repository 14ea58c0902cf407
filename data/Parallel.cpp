/*
 * Decides how many threads work may be split over, and prepares memory blocks using several
 * threads. The core count starts from the affinity mask, is narrowed by the cgroup quotas and is
 * worked out once per process; a positive number set by the caller replaces it. Blocks are zeroed
 * in bands, after the advice on huge pages, which has to precede the first write to have its
 * effect on fresh memory.
 */
#include "Parallel.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mman.h>
#endif

namespace Parallel {

namespace {

// 0 means no request. Relaxed access is enough, as the number guards no other data.
std::atomic<int> requested(0);

// A positive whole number that fills the text, or 0.
long long positiveNumber(const std::string& text)
{
    // Eighteen digits always fit a long long, so neither the conversion nor the sum in
    // coresWithin() can overflow.
    if (text.empty() || text.size() > 18)
        return 0;
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (in)
        std::getline(in, text);
    // A file that cannot be opened gives empty text, which coresWithin() takes as no limit.
    return text;
}

int affinityCores()
{
#ifdef Q_OS_LINUX
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int n = CPU_COUNT(&mask);
        if (n > 0)
            return n;
    }
#endif
    return qMax(1, int(std::thread::hardware_concurrency()));
}

// The tightest quota on the way from the process's cgroup up to the root,
// as cpu.max (version 2) or the cfs files (version 1) give it.
int quotaCores(int affinity)
{
    int cores = affinity;
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        // A line such as 4:cpu,cpuacct:/a/b splits at its first two colons only, so a path may
        // contain more of them.
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        std::vector<std::string> roots;
        // Version 2 lines have an empty controller list. The commas added round the list below
        // make cpu match as a whole name, not as the start of cpuset.
        bool v2 = controllers.empty();
        if (v2) {
            roots = {"/sys/fs/cgroup"};
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            roots = {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"};
        } else {
            continue;
        }
        for (const std::string& root : roots) {
            // For /a/b this reads /a/b, /a and then the root itself.
            for (std::string at = path;; at = at.substr(0, at.rfind('/'))) {
                const std::string dir = root + (at == "/" ? std::string() : at);
                const std::string text =
                    v2 ? fileText(dir + "/cpu.max")
                       : fileText(dir + "/cpu.cfs_quota_us") + ' ' + fileText(dir + "/cpu.cfs_period_us");
                // Each result is the cap for the next reading, so the count can only shrink and
                // the tightest level wins.
                cores = coresWithin(cores, text);
                if (at.empty() || at == "/")
                    break;
            }
        }
    }
    return cores;
}

}  // namespace

int usableCores()
{
    return qMax(1, quotaCores(affinityCores()));
}

int coresWithin(int affinity, const std::string& cpuMax)
{
    const int cores = qMax(1, affinity);
    std::istringstream fields(cpuMax);
    std::string quotaText, periodText, rest;
    if (!(fields >> quotaText >> periodText) || (fields >> rest))
        return cores;
    const long long quota = positiveNumber(quotaText);
    const long long period = positiveNumber(periodText);
    if (quota <= 0 || period <= 0)
        return cores;  // "max", or no quota at all
    // Rounded up, so a part of a core counts as one: 250000 over 100000 gives 3, and 50000 over
    // 100000 gives 1.
    const long long quotaCores = (quota + period - 1) / period;
    return int(qBound(1LL, quotaCores, static_cast<long long>(cores)));
}

int available()
{
    const int n = requested.load(std::memory_order_relaxed);
    // Read once: the mask and the quota are files and system calls, and a
    // loop asks for every call.
    static const int policy = usableCores();
    // A request is used as it is, even above the count from mask and quota.
    return n > 0 ? n : policy;
}

void setThreads(int threads)
{
    requested.store(qMax(0, threads), std::memory_order_relaxed);
}

int threadsFor(qint64 items, qint64 leastEach)
{
    // Rounded down so that each thread has at least leastEach items on average: 1000 items at 300
    // each give 3 threads, and 200 items give 0, raised to 1.
    const qint64 wanted = items / qMax<qint64>(1, leastEach);
    return int(qBound(qint64(1), wanted, qint64(available())));
}

void adviseHugePages(void* block, size_t bytes)
{
#ifdef Q_OS_LINUX
    constexpr uintptr_t Huge = uintptr_t(2) << 20;
    const uintptr_t p = reinterpret_cast<uintptr_t>(block);
    // Both ends are rounded inward to 2 MiB, so memory outside the block is not advised. A block
    // from 3 to 9 MiB is advised from 4 to 8; one that holds no whole aligned 2 MiB is left alone.
    const uintptr_t from = (p + Huge - 1) & ~(Huge - 1);
    const uintptr_t to = (p + bytes) & ~(Huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(block);
    Q_UNUSED(bytes);
#endif
}

void touchInParallel(void* block, size_t bytes, int threads)
{
    // An empty block may be null, which memset must not see even for 0 bytes.
    if (bytes == 0)
        return;
    adviseHugePages(block, bytes);
    char* p = static_cast<char*>(block);
    const int T = qMax(1, threads);
    inBands(T, [p, bytes, T](int t) {
        // Computing both edges by the same formula makes neighbouring bands meet without gap or
        // overlap: 10 bytes over 3 bands split at 3 and 6, the last band taking the remainder.
        // Whatever the block held is overwritten.
        const size_t a = bytes * size_t(t) / size_t(T);
        const size_t b = bytes * size_t(t + 1) / size_t(T);
        std::memset(p + a, 0, b - a);
    });
}

}  // namespace Parallel
