/*
 * Turns a detector's raw samples into doubles. widenSamples picks the element type from kind and
 * bits, and one template loop converts the values; sizeSamples readies the vector they go into.
 */
#include "DetectorFrame.h"

#include <cstdint>
#include <cstring>

#include "Parallel.h"

namespace {

template <class T>
void widen(const unsigned char* raw, qint64 count, double* out)
{
    for (qint64 k = 0; k < count; ++k) {
        // Copied out rather than read through a pointer to T, because raw may lie at any address,
        // such as inside a mapped file, where T could be misaligned.
        T v;
        std::memcpy(&v, raw + k * qint64(sizeof(T)), sizeof(T));
        out[k] = double(v);
    }
}

template <class T8, class T16, class T32, class T64>
void widenInteger(int bits, const unsigned char* raw, qint64 count, double* out)
{
    if (bits == 8)
        widen<T8>(raw, count, out);
    else if (bits == 16)
        widen<T16>(raw, count, out);
    else if (bits == 32)
        widen<T32>(raw, count, out);
    else
        widen<T64>(raw, count, out);
}

}  // namespace

void widenSamples(SampleKind kind, int bits, const unsigned char* raw, qint64 count, double* out)
{
    switch (kind) {
    case SampleKind::Unsigned:
        widenInteger<uint8_t, uint16_t, uint32_t, uint64_t>(bits, raw, count, out);
        return;
    case SampleKind::Signed:
        widenInteger<int8_t, int16_t, int32_t, int64_t>(bits, raw, count, out);
        return;
    case SampleKind::Float:
        if (bits == 32)
            widen<float>(raw, count, out);
        else
            widen<double>(raw, count, out);
        return;
    }
}

void sizeSamples(Samples& samples, qint64 count)
{
    // Asked before resize, which may allocate: only newly obtained memory needs the advice.
    const bool fresh = qint64(samples.capacity()) < count;
    samples.resize(size_t(count));
    if (fresh && count > 0)
        Parallel::adviseHugePages(samples.data(), size_t(count) * sizeof(double));
}
