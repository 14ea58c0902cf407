#pragma once

#include <QCoreApplication>
#include <QString>

#include <vector>

#include "FrameAbsorbance.h"

// The shift, in pixels, that lays a frame over its reference:
// aligned(x, y) = frame(x - dx, y - dy).
struct FrameShift
{
    double dx = 0.0;
    double dy = 0.0;
};

// Registration of frames taken at different energies, whose sample has
// drifted between them: phase correlation through FFTW with a sub-pixel
// peak, then a bilinear shift. Each transform runs on one thread, so the
// shifts do not depend on how many threads share the frames.
class FrameAlign
{
    Q_DECLARE_TR_FUNCTIONS(FrameAlign)
public:
    // Missing (NaN) pixels take no part. False, with a message, for maps
    // of different sizes or without pixels.
    static bool measureShift(const AbsorbanceMap& reference, const AbsorbanceMap& frame, FrameShift& shift,
                             QString& error);
    // Every frame against one reference, the frames shared among at most
    // `threads` threads (0: one per core). Fails as a whole when any fails.
    static bool measureShifts(const AbsorbanceMap& reference, const std::vector<const AbsorbanceMap*>& frames,
                              int threads, std::vector<FrameShift>& shifts, QString& error);

    // The frame moved by the shift, interpolated bilinearly; a pixel whose
    // source lies outside the frame, or next to a missing pixel it would
    // take a part of, is missing (and counted).
    static AbsorbanceMap shifted(const AbsorbanceMap& frame, const FrameShift& shift);

    // The log line for an applied shift.
    static QString shiftMessage(int row, const FrameShift& shift);
};
