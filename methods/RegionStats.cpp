/*
 * Summarises map results and images over the pixels a mask keeps: statistics per quantity, mean
 * absorbances and spectra per energy row, their CSV text, and histograms recounted for a mask. Map
 * values come out of kindValuesInto, which settles whether a result stores them or they are
 * derived from a, t and the valences; kindValues runs it in parallel bands, and regionStatistics
 * filters what it returns and hands it to describe. NaN stands for a value that does not exist,
 * and the summaries drop non-finite values before adding or sorting. countKeptPixels changes the
 * result it is given, and has to come after the histograms have counted the whole map.
 */
#include "RegionStats.h"

#include "CalcInput.h"
#include "Mask.h"
#include "PixelView.h"
#include "MapKind.h"
#include "MapResult.h"
#include "OrderStatistics.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Methods {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fitted references of a non-isosbestic result: the caller's valences,
// never more than the result has rows for.
int fittedOf(const MapResult& result, const QVector<double>& valences)
{
    // A four-points result has one independent fraction, the other being 1 - a, so a single
    // fraction is summarised.
    if (!result.nonEquiv)
        return 1;
    // A pixel has two values per reference row and five more: 13 values give (13 - 5) / 2 = 4
    // rows.
    const int rows = (result.valueCount() - 5) / 2;
    // With fewer than five values the row count would be negative; qMax lifts it to 0, because
    // qBound needs its bounds in order.
    return qBound(0, valences.size(), qMax(0, rows));
}

}  // namespace

// The values must be in ascending order and free of NaN. p is clamped, so one below 0 gives the
// smallest value and one above 1 the largest.
double quantileOfSorted(const QVector<double>& sorted, double p)
{
    const int n = sorted.size();
    if (n == 0)
        return kNaN;
    // With five values and p = 0.95, h is 3.8, and the result lies 0.8 of the way from sorted[3]
    // to sorted[4].
    const double h = (n - 1) * std::min(1.0, std::max(0.0, p));
    const int lo = int(std::floor(h));
    // p = 1, or a single value, puts lo on the last element, which has no neighbour above it to
    // interpolate towards.
    if (lo + 1 >= n)
        return sorted[n - 1];
    return sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo]);
}

double quantileOf(const QVector<double>& values, double p)
{
    const double* v = values.constData();
    return Select::quantile([v](qint64 i) { return v[i]; }, values.size(), p);
}

// Filters and sorts its own copy of the values, so the caller's vector keeps its order.
QuantityStats describe(const QString& name, QVector<double> values)
{
    QuantityStats s;
    s.name = name;
    // This comes before the sum and the sort: one NaN would turn the mean into NaN and break the
    // ordering std::sort relies on.
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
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
    // The divisor n - 1 would be 0 for one value, whose spread is set to 0 instead: 2 and 4 give
    // sqrt((1 + 1) / 1) = 1.414.
    s.sd = s.count > 1 ? std::sqrt(squares / (s.count - 1)) : 0.0;
    std::sort(values.begin(), values.end());
    s.median = quantileOfSorted(values, 0.5);
    s.p5 = quantileOfSorted(values, 0.05);
    s.p95 = quantileOfSorted(values, 0.95);
    return s;
}

// Takes any stretch of pixels, so that kindValues can split a map into bands. out needs room for n
// values, and the stretch must lie within the result.
void kindValuesInto(const MapResult& result, MapKind kind, const QVector<double>& valences, qint64 first,
                    qint64 n, double* out)
{
    if (result.nonEquiv) {
        // A kind this result has no entry for still fills the stretch, with NaN, so that callers
        // can count on n values.
        const int entry = result.entryOf(kind);
        if (entry >= 0 && entry < result.valueCount())
            result.values(entry, first, n, out);
        else
            std::fill(out, out + n, kNaN);
        return;
    }
    // value() gives 0.0 for an index the vector does not have, so a missing valence counts as
    // zero.
    const double V1 = valences.value(0), V2 = valences.value(1);
    for (qint64 k = 0; k < n; ++k) {
        const qint64 i = first + k;
        if (kind == MapKind::Ratio1) {
            out[k] = result.a(i);
        } else if (kind == MapKind::Valence) {
            // The operations of the four-points loops, for the same bits.
            const double a = result.a(i);
            // With a = 0.25, V1 = 3 and V2 = 2 this is 0.75 + 1.5 = 2.25.
            out[k] = a * V1 + (1 - a) * V2;
        } else if (kind == MapKind::Amount) {
            out[k] = result.t(i);
        } else {
            out[k] = kNaN;
        }
    }
}

QVector<double> kindValues(const MapResult& result, MapKind kind, const QVector<double>& valences)
{
    const qint64 n = result.count();
    QVector<double> out(static_cast<int>(n));
    const int T = Parallel::threadsFor(n, qint64(1) << 18);
    // data() may detach the vector, so the pointer is taken here once, before the threads start to
    // write.
    double* o = out.data();
    Parallel::inBands(T, [&](int b) {
        // The end of one band is the start of the next, so no pixel is missed or done twice: 10
        // pixels in 3 bands are split into 0..2, 3..5 and 6..9.
        const qint64 from = n * b / T, to = n * (b + 1) / T;
        kindValuesInto(result, kind, valences, from, to - from, o + from);
    });
    return out;
}

// Spares the copy kindValues makes. factor is set even when nullptr comes back, and the values
// then have to be taken from kindValues.
const double* kindPlane(const MapResult& result, MapKind kind, double& factor)
{
    factor = 1.0;
    const MapPlanes& p = result.planes;
    // Planes whose length differs from the result's pixel count cannot be read by pixel index, so
    // they are turned down.
    if (result.store != MapResult::Store::Planes || !p.block || p.count != result.count())
        return nullptr;
    if (result.nonEquiv) {
        if (int(kind) < p.fitted)  // the Ratios of the fitted references
            return p.plane(int(kind));
        if (kind == MapKind::Amount) {
            factor = p.sumJ;  // t = sumJ * A
            return p.plane(p.amountPlane());
        }
        return nullptr;
    }
    // A four-points result needs two planes, a in plane 0 and t in plane 1. Its valence is
    // computed from a, so it has no plane to offer.
    if (p.planeCount < 2)
        return nullptr;
    if (kind == MapKind::Ratio1)
        return p.plane(0);
    if (kind == MapKind::Amount)
        return p.plane(1);
    return nullptr;
}

QVector<QuantityStats> regionStatistics(const MapResult& result, const Mask& mask,
                                        const QVector<double>& valences)
{
    // A mask that fails either test is ignored as a whole, so the indices used in `kept` stay
    // within its bytes.
    const bool masked = mask.fits(result.width, result.height) && mask.keep.size() == result.count();
    const auto kept = [&](MapKind kind) {
        QVector<double> v = kindValues(result, kind, valences);
        if (masked) {
            // The vector is compacted in place: `to` cannot pass i, so no value is overwritten
            // before it is read.
            int to = 0;
            for (int i = 0; i < v.size(); ++i)
                if (mask.kept(i))
                    v[to++] = v[i];
            v.resize(to);
        }
        return v;
    };
    // The pixels' SDs of a quantity, where both it and they are finite.
    const auto withErrors = [&](QuantityStats q, MapKind kind, MapKind sdKind) {
        if (!result.nonEquiv || !result.hasKind(sdKind))
            return q;
        // Both vectors have gone through the same mask, so index i names the same pixel in each of
        // them.
        const QVector<double> v = kept(kind), sd = kept(sdKind);
        double sum = 0.0, squares = 0.0;
        qint64 n = 0;
        for (int i = 0; i < v.size() && i < sd.size(); ++i) {
            if (!std::isfinite(v[i]) || !std::isfinite(sd[i]))
                continue;
            sum += sd[i];
            squares += sd[i] * sd[i];
            ++n;
        }
        q.hasErrors = true;
        // SDs of 0.3 and 0.4 give a mean SD of 0.35 and a standard error of sqrt(0.09 + 0.16) / 2
        // = 0.25.
        q.meanSD = n > 0 ? sum / n : kNaN;
        q.standardError = n > 0 ? std::sqrt(squares) / n : kNaN;
        return q;
    };
    QVector<QuantityStats> rows;
    const auto nameOf = [](MapKind k) { return QString::fromLatin1(kMapKinds[size_t(k)].fileName); };
    rows.append(withErrors(describe(nameOf(MapKind::Valence), kept(MapKind::Valence)), MapKind::Valence,
                           MapKind::ValenceSD));
    const int m = fittedOf(result, valences);
    // r is used as the kind's own number and as the offset from Ratio1SD, so the fractions must be
    // numbered from 0 and their SDs must follow in the same order.
    for (int r = 0; r < m; ++r)
        rows.append(withErrors(describe(QString::fromLatin1(kMapKinds[size_t(r)].fileName), kept(MapKind(r))),
                               MapKind(r), MapKind(int(MapKind::Ratio1SD) + r)));
    rows.append(
        describe(result.nonEquiv ? nameOf(MapKind::Amount) : QStringLiteral("t"), kept(MapKind::Amount)));
    return rows;
}

// Unused rows get an entry too, so index k of the means belongs to row k of in.rows.
QVector<double> regionMeans(const CalcInput& in, const Mask& mask)
{
    QVector<double> means;
    for (const EnergyRow& row : in.rows) {
        // A null image, or one without absorbance, gives a view of no pixels: the loop is skipped
        // and the row's mean is NaN.
        const PixelView image(row.image);
        const bool masked =
            row.image && mask.fits(row.image->width, row.image->height) && mask.keep.size() <= image.count;
        double sum = 0.0;
        qint64 n = 0;
        for (qint64 i = 0; i < image.count; ++i) {
            // When the mask has fewer bytes than the image has pixels, the pixels past its end are
            // left out.
            if (masked && (i >= mask.keep.size() || !mask.kept(i)))
                continue;
            const double v = image.at(i);
            if (std::isfinite(v)) {
                sum += v;
                ++n;
            }
        }
        means.append(n > 0 ? sum / n : kNaN);
    }
    return means;
}

QVector<RegionSpectrumPoint> regionSpectrum(const CalcInput& in, const Mask& mask)
{
    QVector<RegionSpectrumPoint> points;
    for (const EnergyRow& row : in.rows) {
        // Unused rows give no point, so point k need not be row k; its energy tells which row it
        // came from.
        if (!row.use)
            continue;
        const PixelView image(row.image);
        const bool masked =
            row.image && mask.fits(row.image->width, row.image->height) && mask.keep.size() <= image.count;
        // Both passes ask this same test, so the deviations are taken over exactly the n pixels
        // that made the mean.
        const auto taken = [&](qint64 i) {
            return (!masked || (i < mask.keep.size() && mask.kept(i))) && std::isfinite(image.at(i));
        };
        // Two passes: the deviations from the mean, not the difference of
        // two large sums, which loses the digits of a small spread.
        double sum = 0.0;
        qint64 n = 0;
        for (qint64 i = 0; i < image.count; ++i)
            if (taken(i)) {
                sum += image.at(i);
                ++n;
            }
        RegionSpectrumPoint p;
        p.energy = row.energy;
        p.pixels = n;
        p.mean = n > 0 ? sum / n : kNaN;
        double squares = 0.0;
        for (qint64 i = 0; n > 1 && i < image.count; ++i)
            if (taken(i))
                squares += (image.at(i) - p.mean) * (image.at(i) - p.mean);
        p.sd = n > 1 ? std::sqrt(squares / double(n - 1)) : n == 1 ? 0.0 : kNaN;
        points.append(p);
    }
    return points;
}

QByteArray regionSpectrumCsv(const QVector<RegionSpectrumPoint>& points)
{
    const auto num = [](double v) { return QByteArray::number(v, 'g', 10); };
    QByteArray csv("energy,mean,sd,pixels\r\n");
    for (const RegionSpectrumPoint& p : points)
        csv +=
            num(p.energy) + ',' + num(p.mean) + ',' + num(p.sd) + ',' + QByteArray::number(p.pixels) + "\r\n";
    return csv;
}

QByteArray statisticsCsv(const QVector<QuantityStats>& rows)
{
    const auto field = [](const QString& text) {
        // The name a"b comes out as "a""b": inner quotes are doubled before the outer pair is put
        // round them.
        QByteArray f = text.toUtf8();
        if (f.contains(',') || f.contains('"') || f.contains('\r') || f.contains('\n'))
            f = '"' + f.replace('"', "\"\"") + '"';
        return f;
    };
    const auto num = [](double v) { return QByteArray::number(v, 'g', 10); };
    const bool errors =
        std::any_of(rows.begin(), rows.end(), [](const QuantityStats& s) { return s.hasErrors; });
    QByteArray csv("quantity,pixels,mean,sd,median,p5,p95");
    csv += errors ? ",pixel_sd_mean,se_of_mean\r\n" : "\r\n";
    for (const QuantityStats& s : rows) {
        csv += field(s.name) + ',' + QByteArray::number(s.count) + ',' + num(s.mean) + ',' + num(s.sd) + ','
               + num(s.median) + ',' + num(s.p5) + ',' + num(s.p95);
        // A row without errors writes nan twice here, so that it has as many fields as the title
        // line.
        if (errors)
            csv += ',' + num(s.hasErrors ? s.meanSD : kNaN) + ',' + num(s.hasErrors ? s.standardError : kNaN);
        csv += "\r\n";
    }
    return csv;
}

namespace {

// The histograms of one set of pixels. ratio and dMut hold one entry per counted reference and
// stay empty for a four-points result.
struct Tally
{
    HistBins valence, thickness;
    QVector<HistBins> ratio, dMut;
};

// Keeps the bounds and the number of bins of its copy, so that tallies can be merged with and
// subtracted from the map's histograms bin by bin.
HistBins emptied(HistBins b)
{
    b.counts.fill(0);
    b.under = b.over = b.maxCount = 0;
    return b;
}

// What the map's histograms count of the pixels whose keep byte is (or is
// not, with !keptOnes) zero: their values are taken one pixel at a time, so
// the cost follows those pixels, not the map.
Tally tallyOf(const MapResult& result, const Mask& mask, bool keptOnes, int m,
              const QVector<double>& valences)
{
    Tally blank;
    blank.valence = emptied(result.valence);
    blank.thickness = emptied(result.thickness);
    for (int r = 0; r < m; ++r) {
        blank.ratio.append(emptied(result.ratio[r]));
        blank.dMut.append(emptied(result.dMut[r]));
    }
    const qint64 n = result.count();
    const int N = result.refRows();
    const double V1 = valences.value(0), V2 = valences.value(1);
    // keep is read at every pixel index, so the mask must have one byte per pixel; countKeptPixels
    // checks that beforehand.
    const char* keep = mask.keep.constData();
    const int T = Parallel::threadsFor(n, qint64(1) << 18);
    // There is at least one tally, because the merge starts from bands[0].
    std::vector<Tally> bands(size_t(qMax(T, 1)));
    Parallel::inBands(T, [&](int b) {
        // Counted on this thread's own stack: side by side in `bands` the
        // under and over counters of neighbouring threads share cache lines.
        Tally h = blank;
        for (qint64 i = n * b / T; i < n * (b + 1) / T; ++i) {
            if ((keep[i] != 0) != keptOnes)
                continue;
            if (result.nonEquiv) {
                // The entry numbers follow from N, the result's reference rows, while only the
                // first m references are counted.
                h.valence.add(result.value(i, neqEntry(MapKind::Valence, N)));
                h.thickness.add(result.value(i, neqEntry(MapKind::Amount, N)));
                for (int r = 0; r < m; ++r) {
                    h.ratio[r].add(result.value(i, neqEntry(MapKind::Ratio1, N) + r));
                    h.dMut[r].add(result.value(i, neqEntry(MapKind::DMut1, N) + r));
                }
            } else {
                // The operations of the four-points loops, for the same bits.
                const double a = result.a(i);
                h.valence.add(a * V1 + (1 - a) * V2);
                h.thickness.add(result.t(i));
            }
        }
        bands[size_t(b)] = std::move(h);
    });
    Tally& total = bands[0];
    for (size_t b = 1; b < bands.size(); ++b) {
        total.valence.merge(bands[b].valence);
        total.thickness.merge(bands[b].thickness);
        for (int r = 0; r < m; ++r) {
            total.ratio[r].merge(bands[b].ratio[r]);
            total.dMut[r].merge(bands[b].dMut[r]);
        }
    }
    // total names an element of `bands`, so returning it without the move would copy its
    // histograms.
    return std::move(total);
}

// Bin by bin, what `from` counted less what `part` (a part of its pixels)
// did.
void takeAway(HistBins& from, const HistBins& part)
{
    if (part.counts.size() != from.counts.size())
        return;
    // The fullest bin may have lost the most pixels, so the maximum is sought afresh: {5, 3} less
    // {4, 0} leaves {1, 3} with a maximum of 3.
    from.maxCount = 0;
    for (int k = 0; k < from.counts.size(); ++k) {
        from.counts[k] -= part.counts[k];
        from.maxCount = std::max(from.maxCount, from.counts[k]);
    }
    from.under -= part.under;
    from.over -= part.over;
}

}  // namespace

// The histograms must still cover the whole map on entry: after one call with a mask, a second
// could subtract the same pixels twice.
void countKeptPixels(MapResult& result, const Mask& mask, const QVector<double>& valences)
{
    const qint64 n = result.count();
    if (!mask.fits(result.width, result.height) || mask.keep.size() != n)
        return;
    const qint64 kept = mask.keptCount();
    if (kept == n)
        return;
    // m is held to the lengths of both histogram lists, which the loops index. It is 0 for a
    // four-points result, for which tallyOf counts no fractions.
    const int m =
        result.nonEquiv
            ? std::min({fittedOf(result, valences), int(result.ratio.size()), int(result.dMut.size())})
            : 0;
    // A mask of a hole takes a few pixels away, a region of interest keeps a
    // few: either way only the fewer are read.
    if (n - kept <= kept) {
        // With 900 of 1000 pixels kept, the 100 masked ones are counted and subtracted. Each has
        // to fall into the bin it was first counted in, which is why tallyOf must compute values
        // exactly as the map's loop does.
        const Tally masked = tallyOf(result, mask, false, m, valences);
        takeAway(result.valence, masked.valence);
        takeAway(result.thickness, masked.thickness);
        for (int r = 0; r < m; ++r) {
            takeAway(result.ratio[r], masked.ratio[r]);
            takeAway(result.dMut[r], masked.dMut[r]);
        }
    } else {
        // With 100 of 1000 pixels kept, the tally of those 100 replaces the histograms.
        const Tally own = tallyOf(result, mask, true, m, valences);
        result.valence = own.valence;
        result.thickness = own.thickness;
        for (int r = 0; r < m; ++r) {
            result.ratio[r] = own.ratio[r];
            result.dMut[r] = own.dMut[r];
        }
    }
}

}  // namespace Methods
