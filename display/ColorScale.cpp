/*
 * Stateless arithmetic that links values, table indices and bar rows. stretch() turns the handle
 * positions into the indices at the bar's two edges; index(), valueAt() and rows() take such a
 * pair, so colours, limits and bar agree only while they are given the same one.
 */
#include "ColorScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool ColorScale::isNoData(double v)
{
    return !std::isfinite(v);
}

bool ColorScale::anyNoData(const double* values, qint64 n, const char* keep, qint64 keepCount)
{
    // A mask shorter than the map leaves the remaining values unmasked.
    for (qint64 i = 0; i < std::min(n, keepCount); ++i)
        if (keep && !keep[i])
            return true;
    for (qint64 i = 0; values && i < n; ++i)
        if (isNoData(values[i]))
            return true;
    return false;
}

int ColorScale::index(double v, double zmin, double zmax, double indexAtBottom, double indexAtTop, int count)
{
    const double i = std::trunc(indexAtBottom + (v - zmin) * (indexAtTop - indexAtBottom) / (zmax - zmin));
    // Written as a negation so that NaN, which fails every comparison, also ends at entry 0 and
    // never reaches the cast.
    if (!(i >= 0))
        return 0;
    if (i >= count)
        return count - 1;
    return static_cast<int>(i);
}

double ColorScale::valueAt(double i, double zmin, double zmax, double indexAtBottom, double indexAtTop)
{
    if (indexAtTop == indexAtBottom)
        return std::numeric_limits<double>::quiet_NaN();
    return zmin + (i - indexAtBottom) * (zmax - zmin) / (indexAtTop - indexAtBottom);
}

bool ColorScale::stretch(int topIndex, int bottomIndex, int yt, int yb, int height, double& indexAtTop,
                         double& indexAtBottom)
{
    if (yt == yb)
        return false;
    // Extends the line through both handles to the bar's edges. With indices 0 to 100, yt 50, yb
    // 150 and height 200, k is -1, so the top edge gets 150 and the bottom edge -50.
    const double k = double(topIndex - bottomIndex) / double(yt - yb);  // index per pixel
    const double top = (0.0 - yb) * k + bottomIndex;
    const double bottom = (double(height) - yb) * k + bottomIndex;
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return false;
    indexAtTop = top;
    indexAtBottom = bottom;
    return true;
}

QVector<ColorScale::Run> ColorScale::rows(int height, double indexAtTop, double indexAtBottom, int topIndex,
                                          int count)
{
    QVector<Run> runs;
    for (int y = 0; y < height; ++y) {
        // Row y spans y .. y + 1 from the top; the index falls linearly from
        // indexAtTop at the top edge to indexAtBottom at the bottom edge.
        const double r = indexAtTop + (indexAtBottom - indexAtTop) * (y + 0.5) / height;
        int entry;
        // The tests come before the cast, which would turn -0.5 into entry 0. With edge indices
        // 150 and -50 over 200 rows and a table of 100, row 49 is at 100.5 and Above, row 50 shows
        // entry 99, and row 150 is at -0.5 and Below.
        if (std::isnan(r))
            entry = Below;
        else if (r >= topIndex || r >= count)
            entry = Above;
        else if (r < 0)
            entry = Below;
        else
            entry = static_cast<int>(r);
        if (!runs.isEmpty() && runs.last().entry == entry)
            runs.last().last = y;
        else
            runs.append(Run{y, y, entry});
    }
    return runs;
}
