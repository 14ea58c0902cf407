#pragma once

#include <QVector>

// One pixel of a map result, the shape of Pixel2D. a is the fraction of the
// first reference (the first fitted reference's Ratio for a non-isosbestic
// result) and t the thickness; values holds the thirteen map-kind values of a
// non-isosbestic result, in map-kind order, and is empty otherwise.
struct ResultPixel
{
    double x = 0.0;
    double y = 0.0;
    double a = 0.0;
    double t = 0.0;
    QVector<double> values;
};
Q_DECLARE_TYPEINFO(ResultPixel, Q_MOVABLE_TYPE);
