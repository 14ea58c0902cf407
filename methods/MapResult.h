#pragma once

#include "Histgram.h"
#include "ResultPixel.h"

#include <QStringList>
#include <QVector>

// The last completed map calculation. Kept by the caller between runs: a new
// run of the same size writes into the same records instead of allocating
// them again, and a refused run leaves everything as it was.
struct MapResult
{
    QStringList header;            // resultHeader: the geometry image's header lines
    QVector<ResultPixel> pixels;   // resultPixels: row-major, y outer
    int width = 0;                 // resultWidth
    int height = 0;                // resultHeight
    bool nonEquiv = false;         // resultIsNonEquiv
    HistBins valence;              // valenceHist
    HistBins thickness;            // thicknessHist
    // ratioHists and dMutHists, one per reference row, histogram k for the
    // k-th fitted reference. Only a non-isosbestic map resets and fills them;
    // a four-points map leaves them as they were.
    QVector<HistBins> ratio;
    QVector<HistBins> dMut;
};
