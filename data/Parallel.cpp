#include "Parallel.h"

#include <QThread>

#include <cstdint>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace Parallel {

int threadsFor(qint64 items, qint64 leastEach)
{
    const qint64 wanted = items / qMax<qint64>(1, leastEach);
    return int(qBound<qint64>(1, wanted, qMax(1, QThread::idealThreadCount())));
}

void adviseHugePages(void* block, size_t bytes)
{
#ifdef Q_OS_LINUX
    constexpr uintptr_t Huge = uintptr_t(2) << 20;
    const uintptr_t p = reinterpret_cast<uintptr_t>(block);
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
    adviseHugePages(block, bytes);
    char* p = static_cast<char*>(block);
    const int T = qMax(1, threads);
    inBands(T, [p, bytes, T](int t) {
        const size_t a = bytes * size_t(t) / size_t(T);
        const size_t b = bytes * size_t(t + 1) / size_t(T);
        std::memset(p + a, 0, b - a);
    });
}

} // namespace Parallel
