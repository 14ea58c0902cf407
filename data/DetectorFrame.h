#pragma once

#include <QtGlobal>

#include <vector>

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
    int bits = 0;                 // bits per sample in the file
    std::vector<double> samples;  // index = column + width * row

    bool isCounts() const { return kind != SampleKind::Float; }
};

// The most pixels a reader makes one frame of (1 GiB of doubles): a file
// that claims more is refused before anything is allocated.
constexpr qint64 MaxFramePixels = qint64(1) << 27;

// Samples of the given kind and width, in this machine's byte order, as
// doubles. Integers of 64 bits lose their lowest bits beyond 2^53.
void widenSamples(SampleKind kind, int bits, const unsigned char* raw, qint64 count, double* out);
