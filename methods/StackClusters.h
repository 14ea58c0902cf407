#pragma once

#include <cstdint>
#include <vector>

// k-means on points of a few dimensions: k-means++ seeding from a fixed
// seed, then Lloyd iterations until no point changes its cluster. Points
// are shared among threads in fixed pieces whose sums are added in piece
// order, so the labels are the same for any number of threads.
namespace StackClusters {

struct Outcome
{
    std::vector<int> labels;       // 0 .. k-1, one per point
    std::vector<double> distance;  // to the point's centre
    std::vector<std::vector<double>> centres;
    std::vector<long long> sizes;
    int iterations = 0;
    bool converged = false;
};

// points: count x dims, point-major.
Outcome kMeans(const std::vector<double>& points, int dims, int k, std::uint64_t seed, int threads,
               int mostIterations = 1000);

}  // namespace StackClusters
