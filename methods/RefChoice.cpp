/*
 * Picks rows in one pass over the reference table; first and second take used rows even without a
 * valid spectrum.
 */
#include "RefChoice.h"

RefChoice RefChoice::of(const QVector<RefRow>& refs)
{
    RefChoice c;
    c.rows = qMin(refs.size(), kMaxRows);
    for (int r = 0; r < c.rows; ++r) {
        if (!refs[r].use)
            continue;
        if (c.first == kNoRow)
            c.first = r;
        else if (c.second == kNoRow)
            c.second = r;
        if (refs[r].holdsSpectrum())
            c.fitted.append(r);
    }
    return c;
}
