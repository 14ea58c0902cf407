// How fast a stack's counts become absorbance, the step alone: bands of a
// 2048 x 2048 16-bit stack (150 frames by default) already in memory,
// divided by the open beam over the dark level and logged, as the stack's
// band reads do after the file has given them their bytes. Prints the
// median of five runs on all cores and on one, in MB of counts a second,
// and a checksum of the output, which no change to the loop may alter.
//
//   ostra-bench-counts [--frames N] [--size N] [--rows R] [--binning B]

#include "Parallel.h"
#include "StackCounts.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRuns = 5;

template <class Work>
double medianSeconds(Work work)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const auto option = [&](const char* name, int fallback) {
        const int at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };
    const int frames = option("--frames", 150);
    const int size = option("--size", 2048);
    const int rows = option("--rows", 16);
    const int bin = option("--binning", 1);
    const int outSize = size / bin;
    if (frames < 1 || size < 1 || rows < 1 || outSize < 1 || outSize % rows) {
        std::fprintf(stderr, "ostra-bench-counts: the binned size must be a multiple of --rows\n");
        return 2;
    }
    // One band of raw counts per thread, filled like a camera's frames:
    // a few thousand counts that vary from pixel to pixel and frame to
    // frame; the fields per binned pixel of the whole frame.
    const int rawRows = rows * bin;
    const qint64 bandValues = qint64(size) * rawRows * frames;
    std::vector<std::uint16_t> band(static_cast<size_t>(bandValues));
    for (qint64 p = 0; p < bandValues; ++p)
        band[size_t(p)] = std::uint16_t(2000 + (p * 2654435761ULL >> 7) % 40000);
    const qint64 pixels = qint64(outSize) * outSize;
    std::vector<double> darkSum(static_cast<size_t>(pixels));
    std::vector<double> openLog(static_cast<size_t>(pixels));
    for (qint64 p = 0; p < pixels; ++p) {
        darkSum[size_t(p)] = bin * bin * (100.0 + double(p % 13) / 4);
        openLog[size_t(p)] = std::log(bin * bin * (50000.0 + double(p % 1009)));
    }
    const int bands = outSize / rows;
    const auto pass = [&](int threads, std::uint64_t* checksum) {
        std::vector<std::uint64_t> sums(static_cast<size_t>(threads), 0);
        Parallel::inBands(threads, [&](int t) {
            std::vector<float> out(size_t(outSize) * size_t(rows) * size_t(frames));
            std::uint64_t sum = 0;
            for (int b = t; b < bands; b += threads) {
                StackCounts::Band layout;
                layout.frames = frames;
                layout.rawWidth = size;
                layout.frameValues = qint64(size) * rawRows;
                layout.bin = bin;
                layout.outWidth = outSize;
                layout.rows = rows;
                layout.firstRow = b * rows;
                StackCounts::convert(SampleKind::Unsigned, 16,
                                     reinterpret_cast<const unsigned char*>(band.data()), layout,
                                     darkSum.data(), openLog.data(), {}, out.data());
                if (checksum)
                    for (float v : out) {
                        std::uint32_t bits;
                        std::memcpy(&bits, &v, sizeof bits);
                        sum = (sum ^ bits) * 1099511628211ULL;
                    }
                sums[size_t(t)] += sum;
            }
        });
        if (checksum) {
            *checksum = 0;
            for (std::uint64_t s : sums)
                *checksum += s;
        }
    };
    std::uint64_t checksum = 0;
    pass(1, &checksum);
    const double megabytes = double(size) * size * frames * 2 / 1e6;
    const int cores = Parallel::available();
    const double all = medianSeconds([&] { pass(cores, nullptr); });
    const double one = medianSeconds([&] { pass(1, nullptr); });
    std::printf("%d frames of %d x %d 16-bit counts (%.0f MB), binning %d, bands of %d rows\n", frames, size,
                size, megabytes, bin, rows);
    std::printf("all %d cores: %.3f s, %.0f MB/s\n", cores, all, megabytes / all);
    std::printf("one core: %.3f s, %.0f MB/s\n", one, megabytes / one);
    std::printf("checksum %016llx\n", static_cast<unsigned long long>(checksum));
    return 0;
}
