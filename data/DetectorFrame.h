#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

// An allocator that leaves new elements of a vector unwritten: the millions
// of samples of a frame are first written, and their pages faulted in, by
// the threads that fill them, not zeroed beforehand on one thread.
template <class T>
struct UnsetAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using Samples = std::vector<double, UnsetAllocator<double>>;

// Sizes the samples for `count` values, unwritten, with the system asked
// for huge pages for them.
void sizeSamples(Samples& samples, qint64 count);

// How a detector stored its samples: integers are counts, floating-point
// samples are taken as values already processed.
enum class SampleKind { Unsigned, Signed, Float };

// One frame as a detector file holds it, every sample widened to a double
// (each of the sample types read fits one exactly).
struct DetectorFrame
{
    int width = 0;
    int height = 0;
    SampleKind kind = SampleKind::Unsigned;
    int bits = 0;     // bits per sample in the file
    Samples samples;  // index = column + width * row
    // The frames of counts this one is the mean of (a flat or dark field
    // averaged over several), which its counting statistics depend on.
    int averaged = 1;

    bool isCounts() const { return kind != SampleKind::Float; }
};

// The most pixels a reader makes one frame of (1 GiB of doubles): a file
// that claims more is refused before anything is allocated.
constexpr qint64 MaxFramePixels = qint64(1) << 27;

// Samples of the given kind and width, in this machine's byte order, as
// doubles. Integers of 64 bits lose their lowest bits beyond 2^53.
void widenSamples(SampleKind kind, int bits, const unsigned char* raw, qint64 count, double* out);
