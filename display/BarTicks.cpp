#include "BarTicks.h"

#include "AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace BarTicks {

QVector<Tick> along(double zmin, double zmax, int height, int lineHeight)
{
    QVector<Tick> out;
    if (height <= 0 || !(zmax > zmin) || !std::isfinite(zmax - zmin))
        return out;
    // Two and a half lines from one label to the next at the least.
    const int intervals = std::max(1, int(height / (2.5 * std::max(1, lineHeight))));
    const double step = AxisTicks::step(zmin, zmax, intervals);
    // From the top, as the bar is painted and read.
    QVector<double> values = AxisTicks::values(zmin, zmax, step);
    std::reverse(values.begin(), values.end());
    for (double v : values) {
        const double y = (zmax - v) / (zmax - zmin) * height;
        const int row = std::clamp(int(std::lround(y)), 0, height - 1);
        out.append({v, row, AxisTicks::label(v, step)});
    }
    return out;
}

}  // namespace BarTicks
