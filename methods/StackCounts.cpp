/*
 * Reads a band of raw samples frame by frame and writes one float per binned pixel: the log of
 * open beam over dark-corrected counts, or the block's mean. convert picks the sample type once
 * and hands the work to convertAs, so the inner loops carry no type test. For each output row
 * convertAs sums the blocks into a line of doubles, applies the repairs that fall in it, then
 * takes logs or scales. One cursor that only moves forward consumes the repairs, so their order
 * matters.
 */
#include "StackCounts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// ln x for a positive normal x, to about 1e-12 relative: the logarithms of
// a stack's counts are most of the work of reading it, and the library's
// handles every case where these need only one.
inline double logOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The exponent as a double without an integer conversion (which SSE2
    // has not for 64 bits): its bits under those of 2^52.
    const std::uint64_t exponentBits = (bits >> 52) | 0x4330000000000000ULL;
    double exponent;
    std::memcpy(&exponent, &exponentBits, sizeof exponent);
    // With the sign bit clear the double built above is exactly 2^52 plus the biased exponent, so
    // this leaves the true power of two: 1 for x = 3, with m = 1.5.
    exponent -= 4503599627370496.0 + 1023.0;
    const std::uint64_t mantissaBits = (bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
    double m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    // m in [1, 2) to [sqrt(1/2), sqrt(2)), where the series is short.
    const double high = m > 1.4142135623730951 ? 1.0 : 0.0;
    // Halving m and adding one to the exponent keeps the value: for 3, m = 0.75 and the exponent
    // is 2, so t = -1/7 and ln 3 = -0.28768 + 2 * 0.69315 = 1.09861.
    m *= 1.0 - 0.5 * high;
    exponent += high;
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.172.
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    const double series =
        2.0
        + t2
              * (2.0 / 3
                 + t2 * (2.0 / 5 + t2 * (2.0 / 7 + t2 * (2.0 / 9 + t2 * (2.0 / 11 + t2 * (2.0 / 13))))));
    return t * series + exponent * 0.6931471805599453;
}

// Whether logOf serves x: a positive normal number.
inline bool plainLog(double x)
{
    // NaN, zero, negatives, subnormals and infinity all fail here.
    return x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max();
}

template <class T>
void convertAs(const unsigned char* rawBytes, const StackCounts::Band& band, const double* darkSum,
               const double* openLog, const std::vector<StackCounts::Fix>& fixes, float* out)
{
    const int frames = band.frames;
    const int rawWidth = band.rawWidth;
    const qint64 frameValues = band.frameValues;
    const int bin = band.bin;
    const int outWidth = band.outWidth;
    const int rows = band.rows;
    const int firstRow = band.firstRow;
    const bool divided = darkSum && openLog;
    const T* raw = reinterpret_cast<const T*>(rawBytes);
    size_t fix = 0;
    const qint64 bandPixels = qint64(outWidth) * rows;
    const double scale = 1.0 / (double(bin) * bin);
    // One line of sums, reused for each row; the bin == 1 path overwrites it, the other has to
    // clear it first.
    std::vector<double> sums(static_cast<size_t>(outWidth));
    for (int f = 0; f < frames; ++f) {
        const T* plane = raw + frameValues * f;
        for (int r = 0; r < rows; ++r) {
            if (bin == 1) {
                const T* line = plane + qint64(r) * rawWidth;
                for (int x = 0; x < outWidth; ++x)
                    sums[size_t(x)] = double(line[x]);
            } else {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (int dy = 0; dy < bin; ++dy) {
                    const T* line = plane + (qint64(r) * bin + dy) * rawWidth;
                    for (int x = 0; x < outWidth; ++x)
                        for (int dx = 0; dx < bin; ++dx)
                            sums[size_t(x)] += double(line[qint64(x) * bin + dx]);
                }
            }
            // Stops at the first repair of a later row or frame. With bin 2, a repair at raw row 3
            // waits for r = 1, since 3 < 2 fails and 3 < 4 holds. One out of order, or with a row
            // beyond the band, would hold back those behind it.
            for (; fix < fixes.size() && fixes[fix].frame == f && fixes[fix].row < (r + 1) * bin; ++fix) {
                const StackCounts::Fix& at = fixes[fix];
                const int x = at.x / bin;
                // Columns right of the last whole block belong to no output pixel.
                if (x >= outWidth)
                    continue;
                // A block's sum already holds the raw sample, so only the difference is added;
                // naming a sample twice would take its raw value off twice.
                if (bin == 1)
                    sums[size_t(x)] = at.value;
                else
                    sums[size_t(x)] += at.value - double(plane[qint64(at.row) * rawWidth + at.x]);
            }
            float* to = out + bandPixels * f + qint64(r) * outWidth;
            // out starts at the band's first row, but darkSum and openLog at the frame's.
            const qint64 q = qint64(firstRow + r) * outWidth;
            if (divided) {
                const double* dark = darkSum + q;
                const double* open = openLog + q;
                double* through = sums.data();
                int odd = 0;
                for (int x = 0; x < outWidth; ++x) {
                    through[x] -= dark[x];
                    odd += plainLog(through[x]) ? 0 : 1;
                }
                // One value unfit for logOf sends the whole line through std::log; other lines
                // keep a loop without branches.
                if (odd == 0) {
                    for (int x = 0; x < outWidth; ++x)
                        to[x] = float(open[x] - logOf(through[x]));
                } else {
                    // Written so that NaN fails too.
                    for (int x = 0; x < outWidth; ++x)
                        to[x] = through[x] > 0.0 ? float(open[x] - std::log(through[x])) : float(NaN);
                }
            } else {
                for (int x = 0; x < outWidth; ++x)
                    to[x] = float(bin == 1 ? sums[size_t(x)] : sums[size_t(x)] * scale);
            }
        }
    }
}

}  // namespace

void StackCounts::convert(SampleKind kind, int bits, const unsigned char* raw, const Band& band,
                          const double* darkSum, const double* openLog, const std::vector<Fix>& fixes,
                          float* out)
{
    // Only the argument's type matters; its value is unused.
    const auto run = [&](auto sample) {
        convertAs<decltype(sample)>(raw, band, darkSum, openLog, fixes, out);
    };
    // A width other than those tested is read as the 64-bit type of its kind.
    switch (kind) {
    case SampleKind::Unsigned:
        if (bits == 8)
            run(uint8_t());
        else if (bits == 16)
            run(uint16_t());
        else if (bits == 32)
            run(uint32_t());
        else
            run(uint64_t());
        break;
    case SampleKind::Signed:
        if (bits == 8)
            run(int8_t());
        else if (bits == 16)
            run(int16_t());
        else if (bits == 32)
            run(int32_t());
        else
            run(int64_t());
        break;
    case SampleKind::Float:
        if (bits == 32)
            run(float());
        else
            run(double());
        break;
    }
}
