#pragma once

#include <QRgb>
#include <QVector>

// The arithmetic of the colour bar, apart from any widget: which table entry a
// value gets, how a handle drag stretches the table, and which entry each pixel
// row of the bar shows.
class ColorScale
{
public:
    // Pixels without a value (missing, masked, NaN or infinite): a mid grey,
    // which no colour scale gives, so that a hole never reads as a value.
    static constexpr QRgb noData = 0xff969696;  // rgb(150, 150, 150)
    static bool isNoData(double v);
    // Whether a map of n values shows any pixel in noData: one without a
    // value, or one that keep masks (keepCount bytes, 0 for a masked pixel;
    // null for no mask).
    static bool anyNoData(const double* values, qint64 n, const char* keep = nullptr, qint64 keepCount = 0);

    // trunc(indexAtBottom + (v - zmin) * (indexAtTop - indexAtBottom) / (zmax - zmin)),
    // limited to 0 .. count - 1. A value that gives no index (NaN, or an empty
    // range at zmin) gets entry 0. count must be positive.
    static int index(double v, double zmin, double zmax, double indexAtBottom, double indexAtTop, int count);

    // The value colour index i stands for, the inverse of index(): with
    // i = bottomIndex and topIndex, the values the table's ends have moved to
    // after a stretch. NaN when the bar's indices span nothing.
    static double valueAt(double i, double zmin, double zmax, double indexAtBottom, double indexAtTop);

    // The table start lies at row yb and its end (topIndex) at row yt of a bar
    // of 'height' rows; gives the colour indices at the bar's top and bottom
    // edges. False, changing nothing, when yt == yb or the result is not finite.
    static bool stretch(int topIndex, int bottomIndex, int yt, int yb, int height, double& indexAtTop,
                        double& indexAtBottom);

    // A run of bar rows [first, last] that all show one thing.
    struct Run
    {
        int first;
        int last;
        int entry;  // table entry, or Below / Above
    };
    enum { Below = -1, Above = -2 };

    // The rows of a bar 'height' rows high whose top edge is at colour index
    // indexAtTop and bottom edge at indexAtBottom: each row shows the entry of
    // the index at its centre, Below under the table, Above over it or past
    // topIndex. Consecutive rows with the same entry make one run.
    static QVector<Run> rows(int height, double indexAtTop, double indexAtBottom, int topIndex, int count);
};
