#include "MapTally.h"

#include "MapResult.h"
#include "Parallel.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <vector>

namespace Methods {

namespace {

// Counts over a and t of pixels from .. to - 1; t = scale * second, which is
// the result's own t for the planes it keeps (scale 1 for a four-points map,
// sumJ for a non-isosbestic one). NaN fails both comparisons, so it counts as
// not finite without a branch of its own.
template <class A, class T>
void countPixels(qint64 from, qint64 to, A a, T t, qint64& bad, qint64& out)
{
    constexpr double largest = std::numeric_limits<double>::max();
    qint64 b = 0, o = 0;
    for (qint64 i = from; i < to; ++i) {
        const double ai = a(i), ti = t(i);
        const bool finite = std::fabs(ai) <= largest && std::fabs(ti) <= largest;
        b += !finite;
        o += finite && (ai < 0.0 || ai > 1.0);
    }
    bad = b;
    out = o;
}

}  // namespace

QStringList tallyMap(const MapResult& result)
{
    const qint64 count = result.count();
    const int T = Parallel::threadsFor(count, qint64(1) << 18);
    std::vector<qint64> notFinite(size_t(qMax(T, 1)), 0), outside(size_t(qMax(T, 1)), 0);
    const MapPlanes& p = result.planes;
    const bool planes = result.store == MapResult::Store::Planes && p.block && p.planeCount >= 2;
    Parallel::inBands(T, [&](int b) {
        const qint64 from = count * b / T, to = count * (b + 1) / T;
        qint64& bad = notFinite[size_t(b)];
        qint64& out = outside[size_t(b)];
        if (planes) {
            // Straight over the planes: a pass over a 2048 x 2048 map costs
            // about what the map itself does, through the accessors.
            const double* a = p.plane(0);
            const double* second = result.nonEquiv ? p.plane(p.amountPlane()) : p.plane(1);
            const double scale = result.nonEquiv ? p.sumJ : 1.0;
            countPixels(
                from, to, [a](qint64 i) { return a[i]; },
                [second, scale](qint64 i) { return scale * second[i]; }, bad, out);
        } else {
            countPixels(
                from, to, [&result](qint64 i) { return result.a(i); },
                [&result](qint64 i) { return result.t(i); }, bad, out);
        }
    });
    qint64 bad = 0, out = 0;
    for (size_t b = 0; b < notFinite.size(); ++b) {
        bad += notFinite[b];
        out += outside[b];
    }
    QStringList log;
    if (bad > 0) {
        log.append(QCoreApplication::translate(
                       "CalcChecks",
                       "%1 of %2 pixels have no finite result: their own data give NaN or infinities there.")
                       .arg(bad)
                       .arg(count));
    }
    if (!result.nonEquiv && out > 0) {
        log.append(
            QCoreApplication::translate(
                "CalcChecks",
                "%1 of %2 pixels have a outside 0 to 1: the chosen energy points may not suit the four-points method there.")
                .arg(out)
                .arg(count));
    }
    return log;
}

}  // namespace Methods
