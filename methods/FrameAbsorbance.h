#pragma once

#include <QCoreApplication>
#include <QString>

#include <vector>

#include "DetectorFrame.h"

// A frame's absorbance per pixel, at the binned size. Pixels without a
// usable value (NaN or infinite) are NaN and counted in `missing`.
struct AbsorbanceMap
{
    int width = 0;
    int height = 0;
    Samples values;  // index = column + width * row
    qint64 missing = 0;
};

class FrameAbsorbance
{
    Q_DECLARE_TR_FUNCTIONS(FrameAbsorbance)
public:
    // The block sizes offered for binning.
    static bool isBinning(int n);

    // n x n blocks into one pixel; rows and columns left over at the right and
    // bottom edges are dropped. Counts are summed (a sum keeps the counting
    // statistics of the block), floating-point values averaged.
    static DetectorFrame binned(const DetectorFrame& frame, int n);

    // Integer frames are counts: with a flat field (and a dark field, zero
    // when absent) the absorbance is ln((flat - dark) / (data - dark)), all
    // three binned first; a pixel where either difference is not positive is
    // missing. An integer frame without a flat field is refused. A
    // floating-point frame is absorbance already unless a flat field comes
    // with it, and is then taken as intensities like counts. `name` names the
    // frame in messages.
    static bool absorbance(const DetectorFrame& data, const DetectorFrame* flat, const DetectorFrame* dark,
                           int binning, const QString& name, AbsorbanceMap& out, QString& error);
};
