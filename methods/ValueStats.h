#pragma once

#include <QVector>

// Count, mean, standard deviation and median of a map's values, NaN left
// out (a pixel whose data give no result is not a value). Infinities are
// values and carry through to the mean and deviation.
struct ValueStats
{
    qint64 count = 0;     // values that are not NaN
    double mean = 0.0;    // the statistics are NaN when count is 0
    double stdDev = 0.0;  // population: divided by count, not count - 1
    double median = 0.0;  // of an even count, the mean of the middle two

    // Takes the values by value: the median reorders them.
    static ValueStats of(QVector<double> values);
};
