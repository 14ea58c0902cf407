#include "RegionStats.h"

#include "Mask.h"
#include "MapKind.h"
#include "MapResult.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Methods {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pixels are read through the result's accessors a stretch at a time.
constexpr qint64 kStretch = 1024;

// The fitted references of a non-isosbestic result: the caller's valences,
// never more than the result has rows for.
int fittedOf(const MapResult& result, const QVector<double>& valences)
{
    if (!result.nonEquiv)
        return 1;
    const int rows = (result.valueCount() - 5) / 2;
    return qBound(0, valences.size(), qMax(0, rows));
}

} // namespace

double quantileOfSorted(const QVector<double>& sorted, double p)
{
    const int n = sorted.size();
    if (n == 0)
        return kNaN;
    const double h = (n - 1) * std::min(1.0, std::max(0.0, p));
    const int lo = int(std::floor(h));
    if (lo + 1 >= n)
        return sorted[n - 1];
    return sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo]);
}

QuantityStats describe(const QString& name, QVector<double> values)
{
    QuantityStats s;
    s.name = name;
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](double v) { return !std::isfinite(v); }),
                 values.end());
    s.count = values.size();
    if (values.isEmpty()) {
        s.mean = s.sd = s.median = s.p5 = s.p95 = kNaN;
        return s;
    }
    double sum = 0.0;
    for (double v : values)
        sum += v;
    s.mean = sum / s.count;
    // Deviations from the mean, so that a large offset costs no digits.
    double squares = 0.0;
    for (double v : values)
        squares += (v - s.mean) * (v - s.mean);
    s.sd = s.count > 1 ? std::sqrt(squares / (s.count - 1)) : 0.0;
    std::sort(values.begin(), values.end());
    s.median = quantileOfSorted(values, 0.5);
    s.p5 = quantileOfSorted(values, 0.05);
    s.p95 = quantileOfSorted(values, 0.95);
    return s;
}

QVector<double> kindValues(const MapResult& result, int kind, const QVector<double>& valences)
{
    const qint64 n = result.count();
    QVector<double> out(int(n), kNaN);
    if (result.nonEquiv) {
        if (kind >= 0 && kind < result.valueCount())
            result.values(kind, 0, n, out.data());
        return out;
    }
    const double V1 = valences.value(0), V2 = valences.value(1);
    for (qint64 i = 0; i < n; ++i) {
        if (kind == int(MapKind::Ratio1)) {
            out[int(i)] = result.a(i);
        } else if (kind == int(MapKind::Valence)) {
            // The operations of the four-points loops, for the same bits.
            const double a = result.a(i);
            out[int(i)] = a * V1 + (1 - a) * V2;
        } else if (kind == int(MapKind::Amount)) {
            out[int(i)] = result.t(i);
        }
    }
    return out;
}

QVector<QuantityStats> regionStatistics(const MapResult& result, const Mask& mask,
                                        const QVector<double>& valences)
{
    const bool masked = mask.fits(result.width, result.height) && mask.keep.size() == result.count();
    const auto kept = [&](int kind) {
        QVector<double> v = kindValues(result, kind, valences);
        if (masked) {
            int to = 0;
            for (int i = 0; i < v.size(); ++i)
                if (mask.kept(i))
                    v[to++] = v[i];
            v.resize(to);
        }
        return v;
    };
    QVector<QuantityStats> rows;
    const auto nameOf = [](MapKind k) { return QString::fromLatin1(kMapKinds[size_t(k)].fileName); };
    rows.append(describe(nameOf(MapKind::Valence), kept(int(MapKind::Valence))));
    const int m = fittedOf(result, valences);
    for (int r = 0; r < m; ++r)
        rows.append(describe(QString::fromLatin1(kMapKinds[size_t(r)].fileName), kept(r)));
    rows.append(describe(result.nonEquiv ? nameOf(MapKind::Amount) : QStringLiteral("t"),
                         kept(int(MapKind::Amount))));
    return rows;
}

QByteArray statisticsCsv(const QVector<QuantityStats>& rows)
{
    const auto field = [](const QString& text) {
        QByteArray f = text.toUtf8();
        if (f.contains(',') || f.contains('"') || f.contains('\r') || f.contains('\n'))
            f = '"' + f.replace('"', "\"\"") + '"';
        return f;
    };
    const auto num = [](double v) { return QByteArray::number(v, 'g', 10); };
    QByteArray csv("quantity,pixels,mean,sd,median,p5,p95\r\n");
    for (const QuantityStats& s : rows) {
        csv += field(s.name) + ',' + QByteArray::number(s.count) + ',' + num(s.mean) + ','
            + num(s.sd) + ',' + num(s.median) + ',' + num(s.p5) + ',' + num(s.p95) + "\r\n";
    }
    return csv;
}

void countKeptPixels(MapResult& result, const Mask& mask, const QVector<double>& valences)
{
    const qint64 n = result.count();
    if (!mask.fits(result.width, result.height) || mask.keep.size() != n)
        return;
    struct Hists
    {
        HistBins valence, thickness;
        QVector<HistBins> ratio, dMut;
    };
    const auto emptied = [](HistBins b) {
        b.counts.fill(0);
        b.under = b.over = b.maxCount = 0;
        return b;
    };
    const bool neq = result.nonEquiv;
    const int m = neq ? std::min({fittedOf(result, valences), int(result.ratio.size()),
                                  int(result.dMut.size())})
                      : 0;
    const int N = neq ? (result.valueCount() - 5) / 2 : 0;
    Hists blank;
    blank.valence = emptied(result.valence);
    blank.thickness = emptied(result.thickness);
    for (int r = 0; r < m; ++r) {
        blank.ratio.append(emptied(result.ratio[r]));
        blank.dMut.append(emptied(result.dMut[r]));
    }
    const double V1 = valences.value(0), V2 = valences.value(1);
    const int T = Parallel::threadsFor(n, qint64(1) << 18);
    std::vector<Hists> bands(size_t(qMax(T, 1)));
    const char* keep = mask.keep.constData();
    Parallel::inBands(T, [&](int b) {
        // Counted on this thread's own stack: side by side in `bands` the
        // under and over counters of neighbouring threads share cache lines.
        Hists h = blank;
        const qint64 from = n * b / T, to = n * (b + 1) / T;
        std::vector<double> valence(kStretch), t(kStretch), ratio(size_t(kStretch) * size_t(m)),
            dMut(size_t(kStretch) * size_t(m));
        for (qint64 first = from; first < to; first += kStretch) {
            const qint64 len = std::min(kStretch, to - first);
            if (neq) {
                result.values(neqEntry(MapKind::Valence, N), first, len, valence.data());
                result.values(neqEntry(MapKind::Amount, N), first, len, t.data());
                for (int r = 0; r < m; ++r) {
                    result.values(neqEntry(MapKind::Ratio1, N) + r, first, len, &ratio[size_t(r * kStretch)]);
                    result.values(neqEntry(MapKind::DMut1, N) + r, first, len, &dMut[size_t(r * kStretch)]);
                }
            } else {
                for (qint64 k = 0; k < len; ++k) {
                    const double a = result.a(first + k);
                    valence[size_t(k)] = a * V1 + (1 - a) * V2;
                    t[size_t(k)] = result.t(first + k);
                }
            }
            for (qint64 k = 0; k < len; ++k) {
                if (!keep[first + k])
                    continue;
                h.valence.add(valence[size_t(k)]);
                h.thickness.add(t[size_t(k)]);
                for (int r = 0; r < m; ++r) {
                    h.ratio[r].add(ratio[size_t(r * kStretch + k)]);
                    h.dMut[r].add(dMut[size_t(r * kStretch + k)]);
                }
            }
        }
        bands[size_t(b)] = std::move(h);
    });
    Hists& total = bands[0];
    for (size_t b = 1; b < bands.size(); ++b) {
        total.valence.merge(bands[b].valence);
        total.thickness.merge(bands[b].thickness);
        for (int r = 0; r < m; ++r) {
            total.ratio[r].merge(bands[b].ratio[r]);
            total.dMut[r].merge(bands[b].dMut[r]);
        }
    }
    result.valence = total.valence;
    result.thickness = total.thickness;
    for (int r = 0; r < m; ++r) {
        result.ratio[r] = total.ratio[r];
        result.dMut[r] = total.dMut[r];
    }
}

} // namespace Methods
