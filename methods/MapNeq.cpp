#include "MapForms.h"

#include "CalcInput.h"
#include "HistCounter.h"
#include "Lanes.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "MapPixelLoop.h"
#include "MapStorage.h"
#include "Neq.h"
#include "NeqData.h"
#include "SmallLu.h"

namespace MapCalcDetail {

namespace {

// The per-pixel part of the non-isosbestic fit. The normal matrix depends on
// the references and energies only, so it is built and decomposed once, as
// fitNeq would for every pixel; a pixel is left its right-hand side and the
// two substitutions. Those run on the solution in permuted storage,
// Z[k] = x[perm[k]], with the permutation folded into the tables: every
// index is then a constant, the values stay in registers, and every value
// still meets the operations of SmallLu::solve and fitNeq in their order.
// Z[k] is coefficient k.
struct NeqTables
{
    int rows = 0;      // used energy rows
    int N = 0;         // reference rows
    QVector<double> phi;  // phi[j * nc + k]: basis entry perm[k] of row j
    double L[SmallLu::kMax][SmallLu::kMax] = {};  // L[i][col] = lu.L[perm[i]][col]
    double U[SmallLu::kMax][SmallLu::kMax] = {};  // U[i][col] = lu.U[perm[i]][col]
    double w[RefChoice::kMaxRows] = {};
    double valences[RefChoice::kMaxRows] = {};
    double sumJ = 0.0;
};

// Where the non-isosbestic loop puts its numbers.
struct NeqOut
{
    ResultPixel* records = nullptr;  // Records store
    int len = 0;                     // values per record
    double* planes[RefChoice::kMaxRows + 4] = {};  // Planes store: Ratios, C0, C1, [C2], A
};

template <int M, bool Vic>
struct NeqPixels
{
    static constexpr int NC = M + 2 + (Vic ? 1 : 0);
    static constexpr int G = kBlock / kLanes;

    static void block(const NeqTables& tb, const NeqOut& out, const double* mu, int count,
                      qint64 first, Hists& h)
    {
        const int N = tb.N;
        HistCounter valenceCount(h.valence), thicknessCount(h.thickness);
        HistCounter ratioCount[M], dMutCount[M];
        for (int r = 0; r < M; ++r) {
            ratioCount[r] = HistCounter(h.ratio[r]);
            dMutCount[r] = HistCounter(h.dMut[r]);
        }
        const Lanes* Y = reinterpret_cast<const Lanes*>(mu);
        // Lanes past count compute on the values of an earlier block and are
        // neither stored nor counted.
        for (int g = 0; g * kLanes < count; ++g) {
            const int valid = qMin(kLanes, count - g * kLanes);
            Lanes Z[NC];
            for (int k = 0; k < NC; ++k)
                Z[k] = lanes(0.0);
            for (int j = 0; j < tb.rows; ++j) {
                const Lanes y = Y[j * G + g];
                const double* ph = tb.phi.constData() + j * NC;
                for (int k = 0; k < NC; ++k)
                    Z[k] = Z[k] + y * ph[k];
            }
            for (int col = 0; col < NC - 1; ++col)
                for (int i = col + 1; i < NC; ++i)
                    Z[i] = Z[i] - Z[col] * tb.L[i][col];
            for (int col = NC - 1; col >= 0; --col) {
                Z[col] = Z[col] / tb.U[col][col];
                for (int i = col - 1; i >= 0; --i)
                    Z[i] = Z[i] - Z[col] * tb.U[i][col];
            }

            Lanes ratio[M];
            Lanes amount = lanes(0.0);
            for (int r = 0; r < M; ++r) {
                ratio[r] = tb.w[r] * Z[r];
                amount = amount + ratio[r];
            }
            // The rows that are not fitted add their 0 (which turns an amount
            // of -0 into +0).
            for (int r = M; r < N; ++r)
                amount = amount + lanes(0.0);
            for (int r = 0; r < M; ++r)
                ratio[r] = ratio[r] / amount;
            const Lanes t = tb.sumJ * amount;
            Lanes dMut[M];
            Lanes valence = lanes(0.0);
            for (int r = 0; r < M; ++r) {
                dMut[r] = ratio[r] * t;
                valence = valence + ratio[r] * tb.valences[r];
            }

            const qint64 i0 = first + g * kLanes;
            if (out.records) {
                const Lanes unfitted = 0.0 / amount;
                for (int lane = 0; lane < valid; ++lane) {
                    ResultPixel& rec = out.records[i0 + lane];
                    rec.a = ratio[0][lane];
                    rec.t = t[lane];
                    double* v = rec.values.data();
                    for (int r = 0; r < N; ++r) {
                        v[neqEntry(MapKind::Ratio1, N) + r] = r < M ? ratio[r][lane] : unfitted[lane];
                        v[neqEntry(MapKind::DMut1, N) + r] = r < M ? dMut[r][lane] : 0.0;
                    }
                    v[neqEntry(MapKind::Mut0, N)] = Z[M][lane];
                    v[neqEntry(MapKind::C1, N)] = Z[M + 1][lane];
                    v[neqEntry(MapKind::C2, N)] = Vic ? Z[NC - 1][lane] : 0.0;
                    v[neqEntry(MapKind::Valence, N)] = valence[lane];
                    v[neqEntry(MapKind::Amount, N)] = t[lane];
                }
            } else {
                for (int lane = 0; lane < valid; ++lane) {
                    const qint64 i = i0 + lane;
                    for (int r = 0; r < M; ++r)
                        out.planes[r][i] = ratio[r][lane];
                    out.planes[M][i] = Z[M][lane];
                    out.planes[M + 1][i] = Z[M + 1][lane];
                    if (Vic)
                        out.planes[M + 2][i] = Z[M + 2][lane];
                    out.planes[NC][i] = amount[lane];
                }
            }
            valenceCount.add(valence, valid);
            thicknessCount.add(t, valid);
            for (int r = 0; r < M; ++r) {
                ratioCount[r].add(ratio[r], valid);
                dMutCount[r].add(dMut[r], valid);
            }
        }
        valenceCount.flush();
        thicknessCount.flush();
        for (int r = 0; r < M; ++r) {
            ratioCount[r].flush();
            dMutCount[r].flush();
        }
    }
};

using NeqBlock = void (*)(const NeqTables&, const NeqOut&, const double*, int, qint64, Hists&);

NeqBlock neqBlock(int m, bool vic)
{
    switch (m * 2 + (vic ? 1 : 0)) {
    case 4: return &NeqPixels<2, false>::block;
    case 5: return &NeqPixels<2, true>::block;
    case 6: return &NeqPixels<3, false>::block;
    case 7: return &NeqPixels<3, true>::block;
    case 8: return &NeqPixels<4, false>::block;
    case 9: return &NeqPixels<4, true>::block;
    default: return nullptr;
    }
}

} // namespace

MapRun MapForms::nonEquiv(bool vic)
{
    const NeqData d = Methods::collectNeqData(s.in);
    const A2DData* geometry = imageOf(d.firstUsedRow);
    MapRun run;
    if (refusedForSize(geometry, run))
        return run;

    Hists hists;
    hists.valence = resetBins(s.ranges.valence);
    hists.thickness = resetBins(s.ranges.thickness);
    const int N = d.refRows;
    hists.ratio = QVector<HistBins>(N, resetBins(HistRange::fractions(s.ranges.valence)));
    hists.dMut = QVector<HistBins>(N, resetBins(s.ranges.thickness));
    const int m = d.R.size();
    const NeqBlock block = neqBlock(m, vic);
    Q_ASSERT(block);  // calcMap asks for two fitted references; there are at most four
    // Planes store: the Ratios of the fitted references, C0, C1, C2 with
    // vic, and the amount.
    prepare(result, geometry, m + (vic ? 4 : 3), s.threads);

    const int nc = Methods::neqCoefficients(m, vic);
    NeqTables tb;
    tb.rows = d.E.size();
    tb.N = N;
    QVector<double> phi(nc);
    double M[SmallLu::kMax][SmallLu::kMax] = {};
    QVector<QVector<double>> basis;
    for (int j = 0; j < tb.rows; ++j) {
        Methods::neqBasis(vic, d.R, d.E, j, phi.data());
        basis.append(phi);
        for (int r = 0; r < nc; ++r)
            for (int c = 0; c < nc; ++c)
                M[r][c] += phi[r] * phi[c];
    }
    SmallLu lu;
    lu.decompose(nc, M);
    for (int j = 0; j < tb.rows; ++j)
        for (int k = 0; k < nc; ++k)
            tb.phi.append(basis[j][lu.perm[k]]);
    for (int i = 0; i < nc; ++i) {
        for (int col = 0; col < nc; ++col) {
            tb.L[i][col] = lu.L[lu.perm[i]][col];
            tb.U[i][col] = lu.U[lu.perm[i]][col];
        }
    }
    for (int r = 0; r < m; ++r) {
        tb.w[r] = d.w[r];
        tb.valences[r] = d.valences[r];
    }
    tb.sumJ = d.sumJ;
    QVector<PixelView> views;
    for (int row : d.usedRows)
        views.append(PixelView(imageOf(row)));

    NeqOut out;
    if (result.store == MapResult::Store::Records) {
        out.len = neqValueCount(N);
        // Each record gets a vector of its own here, on one thread: allocated
        // from many threads at once, the vectors would make the allocator
        // grow its heaps a page at a time, each time under a lock that every
        // thread waits for.
        for (ResultPixel& rec : result.pixels) {
            if (rec.values.capacity() < out.len || !rec.values.isDetached())
                rec.values = QVector<double>(out.len);
            else if (rec.values.size() != out.len)
                rec.values.resize(out.len);
        }
        out.records = result.pixels.data();
    } else {
        MapPlanes& p = result.planes;
        for (int k = 0; k < p.planeCount; ++k)
            out.planes[k] = p.plane(k);
        p.refRows = N;
        p.fitted = m;
        p.vic = vic;
        p.sumJ = d.sumJ;
        for (int k = 0; k < 4; ++k)
            p.valences[k] = k < m ? d.valences[k] : 0.0;
    }

    forEveryBlock(geometry, views, s.threads, result, hists,
                  [&](const double* mu, int count, qint64 first, Hists& h) {
        block(tb, out, mu, count, first, h);
    });
    result.nonEquiv = true;
    finish(hists);
    run.ok = true;
    return run;
}

} // namespace MapCalcDetail
