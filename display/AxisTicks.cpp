#include "AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace {
// More labels than this on one axis is no axis a screen can show.
constexpr int maxValues = 1000;
}  // namespace

double AxisTicks::step(double lo, double hi, int maxIntervals)
{
    const double span = std::fabs(hi - lo);
    if (!std::isfinite(span) || span == 0 || !std::isfinite(lo) || !std::isfinite(hi))
        return 0;
    const int parts = std::max(1, maxIntervals);
    const double raw = span / parts;
    double unit = std::pow(10.0, std::floor(std::log10(raw)));
    if (!(unit > 0) || !std::isfinite(unit))
        return 0;
    // The power of ten found from a rounded logarithm may sit one off.
    while (unit * 10 <= raw)
        unit *= 10;
    while (unit > raw)
        unit /= 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * unit >= raw * (1 - 1e-12))
            return m * unit;
    return 10 * unit;
}

QVector<double> AxisTicks::values(double lo, double hi, double step)
{
    QVector<double> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    if (lo > hi)
        std::swap(lo, hi);
    // A little slack, so that an end which is a multiple up to rounding counts.
    const double slack = step * 1e-9;
    const double first = std::ceil((lo - slack) / step);
    const double last = std::floor((hi + slack) / step);
    if (!(last - first < maxValues))
        return out;
    // Counted, not stepped: far from zero a multiple of step plus one may be
    // the same number again, and such an axis gets its distinct values once.
    const int n = int(last - first);
    for (int i = 0; i <= n; ++i) {
        double v = first * step + i * step;
        if (std::fabs(v) < slack)
            v = 0;  // no "-0"
        if (out.isEmpty() || v > out.last())
            out.append(v);
    }
    return out;
}

QString AxisTicks::label(double v, double step)
{
    if (!std::isfinite(v))
        return QString::number(v);
    const double size = std::max(std::fabs(v), std::fabs(step));
    if (step > 0 && std::isfinite(step) && size < 1e7 && step >= 1e-5) {
        // As many decimals as the step has (0.25 needs two, 0.5 one).
        int decimals = 0;
        while (decimals < 12) {
            const double scaled = step * std::pow(10.0, decimals);
            if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled)
                break;
            ++decimals;
        }
        if (std::fabs(v) < step * 1e-9)
            v = 0;
        return QString::number(v, 'f', decimals);
    }
    return QString::number(v, 'g', 6);
}
