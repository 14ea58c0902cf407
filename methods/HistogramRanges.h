#pragma once

#include "RefRow.h"
#include "RowIndex.h"

#include <QVector>

// The automatic histogram bounds of the panel's recalculation, and the small
// queries on the reference rows that go with them.
struct HistogramRanges
{
    double aFrom = 0.0;  // HgAFrom, when HgAAuto is on
    double aTo = 0.0;    // HgATo
    double tFrom = 0.0;  // HgTFrom, when HgTAuto is on
    double tTo = 0.0;    // HgTTo
};

struct ValenceRange
{
    double min = 10.0;
    double max = 0.0;
    double width = -10.0;
};

namespace Methods {

// Half a unit around the used references' valences; from -0.5 to half a unit
// above the sum of the fitted references' edge jumps. The panel writes each
// with QString::number(v, 'g', 6) and puts the cursor at 0.
HistogramRanges setHistogramRanges(const QVector<RefRow>& refs);

// Starts from min 10 and max 0, so with no used row it stays so (width -10).
ValenceRange refValenceRange(const QVector<RefRow>& refs);

// The reference row that is the n-th (from 0) used row holding a valid
// spectrum, as the non-isosbestic fit counts them; kNoRow when there is none.
// ratioSeriesShown(n) and dMutSeriesShown(n) read the series button of that
// row.
int fittedRefRow(const QVector<RefRow>& refs, int n);

}  // namespace Methods
