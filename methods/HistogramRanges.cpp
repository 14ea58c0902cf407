/*
 * Derives the automatic histogram bounds from the reference rows: valences come from the rows in
 * use, edge jumps from the rows RefChoice picks for the fit.
 */
#include "HistogramRanges.h"

#include "RefChoice.h"

namespace Methods {

ValenceRange refValenceRange(const QVector<RefRow>& refs)
{
    ValenceRange r;
    const int rows = qMin(refs.size(), RefChoice::kMaxRows);
    for (int k = 0; k < rows; ++k) {
        if (!refs[k].use)
            continue;
        const double v = refs[k].valence;
        // Two separate tests, not an else: the first used row, say valence 3, must replace both
        // starting values, 10 and 0.
        if (r.min > v)
            r.min = v;
        if (v > r.max)
            r.max = v;
    }
    r.width = r.max - r.min;
    return r;
}

HistogramRanges setHistogramRanges(const QVector<RefRow>& refs)
{
    HistogramRanges h;
    const ValenceRange v = refValenceRange(refs);
    h.aFrom = v.min - 0.5;
    h.aTo = v.max + 0.5;
    double sumJ = 0.0;
    for (int row : RefChoice::of(refs).fitted)
        sumJ += refs[row].spectrum->edgeJump();
    h.tFrom = -0.5;
    h.tTo = sumJ + 0.5;
    return h;
}

int fittedRefRow(const QVector<RefRow>& refs, int n)
{
    const QVector<int> fitted = RefChoice::of(refs).fitted;
    return n >= 0 && n < fitted.size() ? fitted[n] : kNoRow;
}

}  // namespace Methods
