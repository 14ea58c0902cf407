#pragma once

#include <QCoreApplication>
#include <QString>

#include <vector>

#include "FrameAbsorbance.h"

class Progress;

// The shift, in pixels, that lays a frame over its reference:
// aligned(x, y) = frame(x - dx, y - dy).
struct FrameShift
{
    double dx = 0.0;
    double dy = 0.0;
    // 1 - (second-highest peak / highest peak) of the frame's match with
    // the reference and the other frames over every shift: near 1 for a
    // clear match, near 0 when another place matches as well.
    double confidence = 1.0;
    // The standard error of the shift's length, in pixels, from what the
    // fit left over, tile by tile; 0 when not known. It holds the noise of
    // the frame that is moved, not that of the frames it is laid over.
    double spread = 0.0;
};

// Registration of frames taken at different energies, whose sample has
// drifted between them: phase correlation through FFTW with a sub-pixel
// peak, band-limited and windowed, then, for frames whose correlation is
// not clear, a least-squares fit to the reference and the other frames
// (FrameFit); last a bilinear shift. Each transform and each fit runs on
// one thread, so the shifts do not depend on how many threads share the
// frames.
class FrameAlign
{
    Q_DECLARE_TR_FUNCTIONS(FrameAlign)
public:
    // Missing (NaN) pixels take no part. False, with a message, for maps
    // of different sizes or without pixels.
    static bool measureShift(const AbsorbanceMap& reference, const AbsorbanceMap& frame, FrameShift& shift,
                             QString& error);
    // Every frame against one reference, the frames shared among at most
    // `threads` threads (0: one per core). Fails as a whole when any fails,
    // and when `progress` is cancelled (checked between frames).
    static bool measureShifts(const AbsorbanceMap& reference, const std::vector<const AbsorbanceMap*>& frames,
                              int threads, std::vector<FrameShift>& shifts, QString& error,
                              Progress* progress = nullptr);

    // The frame moved by the shift, interpolated bilinearly. Source pixels
    // that are missing or off the frame take no part and the weights of the
    // others are renormalised: a pixel is missing (and counted) only where
    // they would weigh more than half.
    static AbsorbanceMap shifted(const AbsorbanceMap& frame, const FrameShift& shift);

    // A shift is applied unless its confidence is below LeastConfidence, it
    // moves the frame by less than LeastShift pixels, which no reader of
    // the maps could tell from noise, or it lies within Significance times
    // its spread of none (Unmeasurable): a frame with little detail of its
    // own measures its position only that well, and moving a still frame
    // by its noise costs sharpness for nothing. The frames it is laid over
    // add errors of about the same size as the spread, hence four of it.
    static constexpr double LeastConfidence = 0.3;
    static constexpr double LeastShift = 0.05;
    static constexpr double Significance = 4.0;
    enum class Use { Applied, TooSmall, Unsure, Unmeasurable };
    static Use use(const FrameShift& shift);

    // The log line for a shift, applied or not. dx and dy are the
    // correction applied, in pixels of the map; dy counts file rows.
    static QString shiftMessage(int row, const FrameShift& shift);
};
