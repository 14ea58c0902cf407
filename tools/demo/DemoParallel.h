#pragma once

#include <algorithm>
#include <thread>
#include <vector>

// Runs work(first, last, block) on `blocks` contiguous slices of [0, count),
// each on a thread of its own; block numbers follow the slice order.
template <typename Work>
void demoParallel(int count, int blocks, Work work)
{
    blocks = std::max(1, std::min(blocks, count));
    std::vector<std::thread> threads;
    threads.reserve(blocks);
    for (int b = 0; b < blocks; ++b) {
        const int first = int(static_cast<long long>(count) * b / blocks);
        const int last = int(static_cast<long long>(count) * (b + 1) / blocks);
        threads.emplace_back([=, &work] { work(first, last, b); });
    }
    for (std::thread& t : threads)
        t.join();
}

inline int demoThreads(int wanted)
{
    return wanted > 0 ? wanted : std::max(1, int(std::thread::hardware_concurrency()));
}
