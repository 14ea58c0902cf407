// Times the number formatting of the result files: 8 million values of the
// kinds a result file holds most (valences around 2-3, fractions 0-1, edge
// steps 0.01-10, and NaN for masked pixels), each formatted as the writer
// does, by numberG6 and by number10. Prints nanoseconds per number, the
// median of five runs of each. Run a Release build.

#include "NumberText.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr size_t kCount = 8000000;
constexpr int kRuns = 5;

std::vector<double> typicalValues()
{
    std::vector<double> values(kCount);
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 53);
    };
    // One pixel line's columns after another, as the writer meets them.
    for (size_t k = 0; k < kCount; k += 4) {
        const bool masked = uniform() < 0.1;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        values[k] = masked ? nan : 2.0 + uniform();
        values[k + 1] = masked ? nan : uniform();
        values[k + 2] = masked ? nan : 0.01 + 9.99 * uniform() * uniform();
        values[k + 3] = masked ? nan : 1.0 - values[k + 1];
    }
    return values;
}

template <class F>
double medianNanoseconds(const std::vector<double>& values, F format)
{
    std::vector<char> text(values.size() * NumberText::kMaxNumberLength);
    std::vector<double> times;
    size_t total = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        char* o = text.data();
        for (double v : values)
            o += format(v, o);
        times.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        total += size_t(o - text.data());
    }
    std::sort(times.begin(), times.end());
    // The length keeps the formatting from being optimized away.
    std::printf("  (%zu characters)\n", total / kRuns);
    return times[kRuns / 2] / double(values.size());
}

}  // namespace

int main()
{
    const std::vector<double> values = typicalValues();
    const double g6 = medianNanoseconds(values, NumberText::numberG6);
    std::printf("numberG6: %.2f ns per number\n", g6);
    const double ten = medianNanoseconds(values, NumberText::number10);
    std::printf("number10: %.2f ns per number\n", ten);
    return 0;
}
