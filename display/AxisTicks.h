#pragma once

#include <QString>
#include <QVector>

// Round values to label an axis with, and their texts.
class AxisTicks
{
public:
    // The smallest step of 1, 2, 2.5 or 5 times a power of ten that divides the
    // span lo .. hi into at most maxIntervals parts; 0 when the span is empty
    // or not finite.
    static double step(double lo, double hi, int maxIntervals);
    // The multiples of step between lo and hi (either order, ends included),
    // ascending. Empty when step is not positive or the values would be too
    // many to tell apart.
    static QVector<double> values(double lo, double hi, double step);
    // v written out whole, with as many decimals as the step needs: labels of
    // one axis line up, and none is cut ("171923", "2.5", "0.05"). Very large
    // or small numbers take the exponent form.
    static QString label(double v, double step);
};
