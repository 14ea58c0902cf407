/*
 * Gives one set of per-pixel answers over two kinds of storage. With Records the numbers are read
 * from the pixel's record; with Planes they are looked up or rebuilt from the planes, and value()
 * is where an entry index becomes a number. Kinds reach it through entryOf(), which needs
 * refRows(), which for records is worked out from the length of the value vector. Pixel indices
 * are not checked here, so callers must keep them inside count().
 */
#include "MapResult.h"

#include "MapKind.h"

#include <algorithm>

namespace {

// The per-pixel fit's own operations, in its order: these give the bits of
// fitNeq and completeNeq.
inline double neqT(const MapPlanes& p, qint64 i)
{
    return p.sumJ * p.plane(p.amountPlane())[i];
}

inline double neqValence(const MapPlanes& p, qint64 i)
{
    // Summed from 0.0 upwards in k: floating-point addition depends on its order, so another order
    // could change the last bits.
    double valence = 0.0;
    for (int k = 0; k < p.fitted; ++k)
        valence += p.plane(k)[i] * p.valences[k];
    return valence;
}

// Entry `entry` of the pixel's value vector (neqEntry).
double neqValue(const MapPlanes& p, qint64 i, int entry)
{
    // The tests run in ascending entry order and each relies on the earlier ones having returned.
    // values() reads plane(entry) directly for the fitted Ratios, so both count on the Ratios
    // starting at entry 0.
    const int N = p.refRows;
    const int m = p.fitted;
    const int ratios = neqEntry(MapKind::Ratio1, N);
    const int dMuts = neqEntry(MapKind::DMut1, N);
    if (entry < 0)
        return 0.0;
    if (entry < ratios + m)
        return p.plane(entry - ratios)[i];
    // Not shortened to 0.0: an amount of zero or NaN has to give NaN here, and a negative one
    // gives -0.0.
    if (entry < dMuts)
        return 0.0 / p.plane(p.amountPlane())[i];  // a row that is not fitted
    if (entry < dMuts + m)
        return p.plane(entry - dMuts)[i] * neqT(p, i);
    if (entry < neqEntry(MapKind::Mut0, N))
        return 0.0;
    if (entry == neqEntry(MapKind::Mut0, N))
        return p.plane(m)[i];
    if (entry == neqEntry(MapKind::C1, N))
        return p.plane(m + 1)[i];
    // Without Victoreen plane m + 2 exists but holds something else, such as the residual or the
    // amount, so it must not be read as C2.
    if (entry == neqEntry(MapKind::C2, N))
        return p.vic ? p.plane(m + 2)[i] : 0.0;
    if (entry == neqEntry(MapKind::Valence, N))
        return neqValence(p, i);
    if (entry == neqEntry(MapKind::Amount, N))
        return neqT(p, i);
    // The optional planes shift with the flags. With m = 2, Victoreen, quality and SDs: Ratios in
    // 0 and 1, C0 to C2 in 2 to 4, residual 5, R-factor 6, valence SD 7, Ratio SDs 8 and 9, amount
    // 10.
    const int qualityPlane = m + (p.vic ? 3 : 2);
    if (p.quality && entry == neqEntry(MapKind::Residual, N))
        return p.plane(qualityPlane)[i];
    if (p.quality && entry == neqEntry(MapKind::RFactor, N))
        return p.plane(qualityPlane + 1)[i];
    const int sdPlane = qualityPlane + (p.quality ? 2 : 0);
    if (p.sd && entry == neqEntry(MapKind::ValenceSD, N))
        return p.plane(sdPlane)[i];
    const int ratioSDs = neqEntry(MapKind::Ratio1SD, N);
    if (p.sd && entry >= ratioSDs && entry < ratioSDs + m)
        return p.plane(sdPlane + 1 + entry - ratioSDs)[i];
    return 0.0;  // an SD of a row that is not fitted, or no SD
}

}  // namespace

qint64 MapResult::count() const
{
    return store == Store::Records ? pixels.size() : planes.count;
}

double MapResult::x(qint64 i) const
{
    if (store == Store::Records)
        return pixels[int(i)].x;
    // The geometry image may have fewer pixels than the map; those beyond it get 0.0, as the pixel
    // loop stores in records.
    return i < planes.geometry.pixelCount() ? planes.geometry.pixelX(i) : 0.0;
}

double MapResult::y(qint64 i) const
{
    if (store == Store::Records)
        return pixels[int(i)].y;
    return i < planes.geometry.pixelCount() ? planes.geometry.pixelY(i) : 0.0;
}

double MapResult::a(qint64 i) const
{
    if (store == Store::Records)
        return pixels[int(i)].a;
    return planes.plane(0)[i];
}

double MapResult::t(qint64 i) const
{
    if (store == Store::Records)
        return pixels[int(i)].t;
    return nonEquiv ? neqT(planes, i) : planes.plane(1)[i];
}

int MapResult::valueCount() const
{
    // The first record speaks for all of them, so every record must carry a vector of the same
    // length.
    if (store == Store::Records)
        return pixels.isEmpty() ? 0 : pixels.first().values.size();
    if (nonEquiv)
        return neqValueCount(planes.refRows, planes.quality, planes.sd);
    return planes.quality ? kFourPointsKindCount : 0;
}

int MapResult::refRows() const
{
    if (!nonEquiv)
        return 0;
    if (store == Store::Planes)
        return planes.refRows;
    // Solves the vector length for N: each row adds a Ratio and a dMut, and a Ratio SD when there
    // are SDs. Without quality, 13 values give (13 - 5) / 2 = 4 rows.
    return (valueCount() - neqValueCount(0, quality, sd)) / (sd ? 3 : 2);
}

int MapResult::entryOf(MapKind kind) const
{
    return nonEquiv ? neqEntryOf(kind, refRows()) : int(kind);
}

double MapResult::value(qint64 i, int entry) const
{
    if (store == Store::Records) {
        const QVector<double>& v = pixels[int(i)].values;
        return entry >= 0 && entry < v.size() ? v[entry] : 0.0;
    }
    if (nonEquiv)
        return neqValue(planes, i, entry);
    if (planes.quality && entry == int(MapKind::Residual))
        return planes.plane(2)[i];
    if (planes.quality && entry == int(MapKind::RFactor))
        return planes.plane(3)[i];
    return 0.0;
}

bool MapResult::hasKind(MapKind kind) const
{
    const int entry = entryOf(kind);
    // Comes first because the flags below say nothing about a row this result lacks, whose entry
    // is -1 or past the end.
    if (entry < 0 || entry >= valueCount())
        return false;
    if (isSdKind(kind))
        return sd && nonEquiv;
    return isQualityKind(kind) ? quality : nonEquiv;
}

void MapResult::values(int entry, qint64 first, qint64 n, double* out) const
{
    // Only fitted Ratios are stored under their own entry number, so only they can be copied as a
    // run; other entries are fetched one at a time.
    if (store == Store::Planes && nonEquiv && entry >= 0 && entry < planes.fitted) {
        const double* p = planes.plane(entry) + first;
        std::copy(p, p + n, out);
        return;
    }
    for (qint64 k = 0; k < n; ++k)
        out[k] = value(first + k, entry);
}

ResultPixel MapResult::record(qint64 i) const
{
    if (store == Store::Records)
        return pixels[int(i)];
    ResultPixel r;
    r.x = x(i);
    r.y = y(i);
    r.a = a(i);
    r.t = t(i);
    const int kinds = valueCount();
    r.values.resize(kinds);
    for (int k = 0; k < kinds; ++k)
        r.values[k] = value(i, k);
    return r;
}

QVector<ResultPixel> MapResult::records() const
{
    // Shares the vector's data until one side is modified, whereas the Planes path below builds
    // every record anew.
    if (store == Store::Records)
        return pixels;
    QVector<ResultPixel> all;
    all.reserve(int(count()));
    for (qint64 i = 0; i < count(); ++i)
        all.append(record(i));
    return all;
}
