#pragma once

#include "Parallel.h"

#include <algorithm>

// Runs work(first, last, block) on `blocks` contiguous slices of [0, count),
// each on a thread of its own; block numbers follow the slice order.
template <typename Work>
void demoParallel(int count, int blocks, Work work)
{
    blocks = std::max(1, std::min(blocks, count));
    Parallel::inBands(blocks, [&](int b) {
        const int first = int(static_cast<long long>(count) * b / blocks);
        const int last = int(static_cast<long long>(count) * (b + 1) / blocks);
        work(first, last, b);
    });
}

inline int demoThreads(int wanted)
{
    return wanted > 0 ? wanted : Parallel::available();
}
