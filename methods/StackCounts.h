#pragma once

#include <QtGlobal>

#include <vector>

#include "DetectorFrame.h"

// A stack's raw samples turned into what the analysis reads: counts
// divided by the open beam over the dark level and logged, or values
// taken as they are, binned. One pass over a band of rows of every frame,
// the step that costs most of a stack's reading.
namespace StackCounts {

// A repaired raw sample of a band: frame j of the band's list, raw row r
// of the band, column x, and what the repair puts there.
struct Fix
{
    int frame;
    int row;
    int x;
    double value;
};

// Where a band's samples lie: `frames` frames of `rawWidth` columns,
// `frameValues` samples apart, of which raw rows [0, rows * bin) are read.
struct Band
{
    int frames = 0;
    int rawWidth = 0;
    qint64 frameValues = 0;
    int bin = 1;
    int outWidth = 0;
    int rows = 0;      // binned rows of the band
    int firstRow = 0;  // the band's first binned row in the frame
};

// Binned rows of the band, frame by frame, into out[frame][r][x]. With
// `darkSum` and `openLog` (per binned pixel of the whole frame: the dark
// level summed over the block, the log of the open beam over it) the value
// is openLog - ln(sum - darkSum), NaN where that difference is not
// positive; without (both null), the block's mean. The fixes, in the order
// of frames, rows and columns, replace the samples they name.
void convert(SampleKind kind, int bits, const unsigned char* raw, const Band& band, const double* darkSum,
             const double* openLog, const std::vector<Fix>& fixes, float* out);

}  // namespace StackCounts
