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
    // Asked for before the absorbance is taken: the variance of each
    // pixel's absorbance from the counting statistics, at one count per
    // photon, in `variance`. Only counts with a flat field give it.
    bool counts = false;
    // With counts: the flat and dark fields are those of every other row
    // fitted with this one. Their noise then moves all the rows' absorbance
    // alike, a constant the fit's background takes up whole, and the
    // variance keeps the frame's own counts only: (S + D / nD) / (S - D)^2.
    bool sharedFields = false;
    Samples variance;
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
    // frame in messages. With out.counts, counts with a flat field also give
    // the variance of ln((F - D) / (S - D)) when every raw count is Poisson:
    // S / (S - D)^2 + F / (nF (F - D)^2) + D / nD (1 / (S - D) - 1 / (F - D))^2,
    // nF and nD the frames the flat and dark fields are the means of; 1/I +
    // 1/I0 without a dark field.
    static bool absorbance(const DetectorFrame& data, const DetectorFrame* flat, const DetectorFrame* dark,
                           int binning, const QString& name, AbsorbanceMap& out, QString& error);
};
