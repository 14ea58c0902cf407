#pragma once

#include <QtGlobal>

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// The few ways the readers and the map loops share work among cores. Every
// caller splits its work so that the result does not depend on how many
// threads take part.
namespace Parallel {

// Cores to use for `items` pieces of work of which each thread should get
// at least `leastEach`: one for small work, where starting threads costs
// more than it saves.
int threadsFor(qint64 items, qint64 leastEach);

// band(t) for t = 0 .. bands - 1, band 0 on this thread and the others on
// threads of their own; a band whose thread cannot start runs here.
template <class Band>
void inBands(int bands, Band band)
{
    std::vector<std::thread> workers;
    workers.reserve(size_t(qMax(0, bands - 1)));
    for (int t = 1; t < bands; ++t) {
        try {
            workers.emplace_back(band, t);
        } catch (const std::system_error&) {
            band(t);
        }
    }
    if (bands > 0)
        band(0);
    for (std::thread& w : workers)
        w.join();
}

// Fresh memory costs a page fault per page at its first write, and for
// images of millions of pixels those faults weigh as much as the work.
// Asks for huge pages for the block where the system offers them.
void adviseHugePages(void* block, size_t bytes);
// Writes zeros over the block from `threads` threads, after the advice.
void touchInParallel(void* block, size_t bytes, int threads);

} // namespace Parallel
