#include "MapTally.h"

#include "MapResult.h"
#include "Parallel.h"

#include <QCoreApplication>

#include <cmath>
#include <vector>

namespace Methods {

QStringList tallyMap(const MapResult& result)
{
    const qint64 count = result.count();
    const int T = Parallel::threadsFor(count, qint64(1) << 16);
    std::vector<qint64> notFinite(size_t(qMax(T, 1)), 0), outside(size_t(qMax(T, 1)), 0);
    Parallel::inBands(T, [&](int b) {
        const qint64 from = count * b / T, to = count * (b + 1) / T;
        qint64 bad = 0, out = 0;
        for (qint64 i = from; i < to; ++i) {
            const double a = result.a(i);
            if (!std::isfinite(a) || !std::isfinite(result.t(i)))
                ++bad;
            else if (a < 0.0 || a > 1.0)
                ++out;
        }
        notFinite[size_t(b)] = bad;
        outside[size_t(b)] = out;
    });
    qint64 bad = 0, out = 0;
    for (size_t b = 0; b < notFinite.size(); ++b) {
        bad += notFinite[b];
        out += outside[b];
    }
    QStringList log;
    if (bad > 0) {
        log.append(QCoreApplication::translate("CalcChecks", "%1 of %2 pixels have no finite result: their own data give NaN or infinities there.")
                       .arg(bad).arg(count));
    }
    if (!result.nonEquiv && out > 0) {
        log.append(QCoreApplication::translate("CalcChecks", "%1 of %2 pixels have a outside 0 to 1: the chosen energy points may not suit the four-points method there.")
                       .arg(out).arg(count));
    }
    return log;
}

} // namespace Methods
