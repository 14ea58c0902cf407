#pragma once

#include <vector>

#include "FrameAbsorbance.h"
#include "FrameAlign.h"

// Registration of a frame with little fine detail (one that shows the
// sample's thickness and hardly any of its composition) by least squares:
// the frame, moved, is fitted as a sum of frames already aligned plus a
// constant, which holds whatever mix of the sample's components each frame
// shows. The frames are first smoothed on a grid of blocks, so that noise
// shared by every frame (that of one flat field) and detail the frame does
// not have weigh little.
namespace FrameFit {

// A frame as the fit sees it: each row's mean removed (a beam that varies
// while the detector reads out marks whole rows, and the flat field does
// not take that out), blocks of `factor` x `factor` pixels averaged, and
// smoothed. Missing pixels stay out; values are NaN where none is near.
struct Smooth
{
    int width = 0;
    int height = 0;
    int factor = 1;
    std::vector<double> values;
};

Smooth smooth(const AbsorbanceMap& frame, int factor);

// The shift (in the frame's pixels, as FrameAlign gives it) that best lays
// `frame` over the sum of the basis frames, each at its own shift, starting
// from `shift`. False, with `shift` unchanged, when the fit does not settle
// or wanders further than a first estimate can be off.
// `misfit`, when given, is the mean squared difference left. With
// `measureSpread`, the shift's spread is worked out too (it costs about a
// step of the fit); without, it is left as it was.
bool refine(const std::vector<const Smooth*>& basis, const std::vector<FrameShift>& basisShifts,
            const Smooth& frame, FrameShift& shift, double* misfit = nullptr, bool measureSpread = true);

}  // namespace FrameFit
