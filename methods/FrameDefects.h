#pragma once

#include <QtGlobal>

#include <vector>

#include "DetectorFrame.h"

// Dead and hot pixels of a detector, found from its flat and dark fields,
// at the detector's full size. They are the same in every frame, so one
// map serves every frame read with those fields.
struct DefectMap
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bad;  // 1 for a defective pixel, index = column + width * row
    std::vector<qint64> pixels;      // the defective pixels' indices, in order

    qint64 count() const { return qint64(pixels.size()); }
};

namespace FrameDefects {

// A pixel is defective when its flat (minus the dark) is below a tenth or
// above ten times the median of its 5 x 5 neighbourhood (fewer at the
// frame's edges), or when its dark is above the dark's median by more than
// ten robust standard deviations (1.4826 times the median absolute
// deviation; in count frames at least one count, as counts are whole).
// A flat that is not a number is defective too. `dark` may be null.
DefectMap find(const DetectorFrame& flat, const DetectorFrame* dark);

// Each defective pixel of `frame` takes the median of its valid 3 x 3
// neighbours (those neither defective nor NaN); one with none becomes NaN,
// a missing pixel. Returns how many became NaN. The frame must be the
// map's size.
qint64 repair(DetectorFrame& frame, const DefectMap& defects);

}  // namespace FrameDefects
