#include "ValueStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

ValueStats ValueStats::of(QVector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
                 values.end());
    ValueStats s;
    s.count = values.size();
    if (s.count == 0) {
        s.mean = s.stdDev = s.median = std::numeric_limits<double>::quiet_NaN();
        return s;
    }
    // Two passes: one pass of sums of squares loses the digits of a
    // deviation that is small beside the mean, as valences near 3 have.
    double sum = 0.0;
    for (double v : values)
        sum += v;
    s.mean = sum / double(s.count);
    double squares = 0.0;
    for (double v : values)
        squares += (v - s.mean) * (v - s.mean);
    s.stdDev = std::sqrt(squares / double(s.count));

    const auto middle = values.begin() + s.count / 2;
    std::nth_element(values.begin(), middle, values.end());
    s.median = *middle;
    if (s.count % 2 == 0)
        s.median = (*std::max_element(values.begin(), middle) + s.median) / 2.0;
    return s;
}
