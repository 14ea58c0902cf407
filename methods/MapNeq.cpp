#include "MapForms.h"

#include "CalcInput.h"
#include "FitResidual.h"
#include "HistCounter.h"
#include "Lanes.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "MapPixelLoop.h"
#include "MapStorage.h"
#include "Neq.h"
#include "NeqData.h"
#include "NeqErrors.h"
#include "NeqNonNegative.h"
#include "SmallLu.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <utility>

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
    int rows = 0;                                 // used energy rows
    int N = 0;                                    // reference rows
    QVector<double> phi;                          // phi[j * nc + k]: basis entry perm[k] of row j
    double L[SmallLu::kMax][SmallLu::kMax] = {};  // L[i][col] = lu.L[perm[i]][col]
    double U[SmallLu::kMax][SmallLu::kMax] = {};  // U[i][col] = lu.U[perm[i]][col]
    double w[RefChoice::kMaxRows] = {};
    double valences[RefChoice::kMaxRows] = {};
    double sumJ = 0.0;
    int perm[SmallLu::kMax] = {};  // before the substitutions Z[k] is b[perm[k]]
    // The basis in natural order, for the residuals.
    FitResidual::SplitBasis basis;
    // "Fractions >= 0": the lanes whose plain fit has a negative reference
    // coefficient are fitted again under the constraint.
    const NeqNonNegative* nonNegative = nullptr;
    // The standard deviations. normal: the normal matrix in natural order;
    // inverse: the reference block of its inverse (m x m), which times the
    // pixel's sigma^2 is its covariance in residual mode.
    double normal[SmallLu::kMax * SmallLu::kMax] = {};
    double inverse[NeqErrors::kMaxRefs * NeqErrors::kMaxRefs] = {};
    bool invertible = false;
    // With A that block, w the weights and v the valences: var(share_k) =
    // sigma^2 / S^2 (w_k^2 A_kk - 2 share_k w_k (Aw)_k + share_k^2 w'Aw),
    // var(valence) = sigma^2 / S^2 ((wv)'A(wv) - 2 V (wv)'Aw + V^2 w'Aw).
    struct
    {
        double jumpSquare[NeqErrors::kMaxRefs] = {};  // w_k^2 A_kk
        double jumpTimes[NeqErrors::kMaxRefs] = {};   // w_k (Aw)_k
        double ww = 0.0, vw = 0.0, vv = 0.0;
    } sd;
    double gain = 1.0;
    // Pixels with an active constraint, summed over the blocks.
    std::atomic<qint64>* held = nullptr;
};

// How a block computes, a set of these: with the fit quality, with the
// standard deviations (from each pixel's residual unless weighted), with the
// fit weighted by the counting statistics.
constexpr int kQuality = 1, kSD = 2, kWeighted = 4;

// Where the non-isosbestic loop puts its numbers.
struct NeqOut
{
    ResultPixel* records = nullptr;  // Records store
    int len = 0;                     // values per record
    // Planes store: Ratios, C0, C1, [C2], [quality], [SDs], A
    double* planes[2 * RefChoice::kMaxRows + 7] = {};
};

// sqrt(rss / (n - p)) and rss over the edge signal's sum of squares; NaN
// where the rows do not outnumber the coefficients: the fit then passes
// through every point and its residual says nothing.
inline void fitQuality(double rss, double signal, int rows, int coefficients, double& rms, double& rFactor)
{
    const bool defined = rows > coefficients;
    rms = defined ? std::sqrt(rss / double(rows - coefficients)) : qQNaN();
    rFactor = defined ? rss / signal : qQNaN();
}

template <int M, bool Vic, int Mode>
struct NeqPixels
{
    static constexpr int NC = M + 2 + (Vic ? 1 : 0);
    static constexpr int G = kBlock / kLanes;
    static constexpr bool Q = Mode & kQuality;
    static constexpr bool S = Mode & kSD;
    static constexpr bool W = Mode & kWeighted;

    // The weighted fits of the lanes of group g: the absorbances of row j
    // at Y[j * G + g], their variances (at unit gain) rows later.
    static void weightedLanes(const NeqTables& tb, const Lanes* Y, int g, Lanes* Z, double (*cov)[M * M],
                              int* held, double* y, double* u)
    {
        const int n = tb.rows;
        for (int lane = 0; lane < kLanes; ++lane) {
            for (int j = 0; j < n; ++j) {
                y[j] = Y[j * G + g][lane];
                u[j] = 1.0 / (tb.gain * Y[(n + j) * G + g][lane]);
            }
            double x[NC];
            held[lane] = NeqErrors::weightedFit(n, NC, M, tb.basis.whole.data(), y, u,
                                                tb.nonNegative != nullptr, x, cov[lane]);
            if (held[lane] < 0)
                held[lane] = 0;
            for (int k = 0; k < NC; ++k)
                Z[k][lane] = x[k];
        }
    }

    // The covariance of the reference coefficients of an unweighted fit
    // with references held at zero: sigma^2 (X'X)^-1 over the coefficients
    // left free, NaN where the rows do not outnumber them.
    static void residualCovariance(const NeqTables& tb, double rss, int held, double* cov)
    {
        int p = 0;
        double trial[M * M];
        if (NeqErrors::heldCovariance(NC, M, tb.normal, held, 1.0, trial, p) && tb.rows > p) {
            const double sigma2 = rss / double(tb.rows - p);
            for (int k = 0; k < M * M; ++k)
                cov[k] = sigma2 * trial[k];
        } else {
            for (int k = 0; k < M * M; ++k)
                cov[k] = qQNaN();
        }
    }

    static void block(const NeqTables& tb, const NeqOut& out, const double* mu, int count, qint64 first,
                      Hists& h)
    {
        const int N = tb.N;
        HistCounter valenceCount(h.valence), thicknessCount(h.thickness);
        HistCounter ratioCount[M], dMutCount[M];
        for (int r = 0; r < M; ++r) {
            ratioCount[r] = HistCounter(h.ratio[r]);
            dMutCount[r] = HistCounter(h.dMut[r]);
        }
        const Lanes* Y = reinterpret_cast<const Lanes*>(mu);
        std::vector<double> refitRows(tb.nonNegative ? size_t(tb.rows) : 0);
        qint64 heldPixels = 0;
        std::vector<double> weightedRows(W ? size_t(2 * tb.rows) : 0);
        // Lanes past count compute on the values of an earlier block and are
        // neither stored nor counted.
        for (int g = 0; g * kLanes < count; ++g) {
            const int valid = qMin(kLanes, count - g * kLanes);
            Lanes Z[NC];
            for (int k = 0; k < NC; ++k)
                Z[k] = lanes(0.0);
            // The covariance of each lane's reference coefficients, and the
            // references a constraint held at zero (bit r).
            double cov[kLanes][M * M];
            int held[kLanes] = {};
            if (W) {
                weightedLanes(tb, Y, g, Z, cov, held, weightedRows.data(), weightedRows.data() + tb.rows);
            } else {
                for (int j = 0; j < tb.rows; ++j) {
                    const Lanes y = Y[j * G + g];
                    const double* ph = tb.phi.constData() + j * NC;
                    for (int k = 0; k < NC; ++k)
                        Z[k] = Z[k] + y * ph[k];
                }
                Lanes B[NC] = {};  // only read when filled, which the compiler cannot see
                if (tb.nonNegative) {
                    for (int k = 0; k < NC; ++k)
                        B[k] = Z[k];
                }
                for (int col = 0; col < NC - 1; ++col)
                    for (int i = col + 1; i < NC; ++i)
                        Z[i] = Z[i] - Z[col] * tb.L[i][col];
                for (int col = NC - 1; col >= 0; --col) {
                    Z[col] = Z[col] / tb.U[col][col];
                    for (int i = col - 1; i >= 0; --i)
                        Z[i] = Z[i] - Z[col] * tb.U[i][col];
                }
                if (tb.nonNegative) {
                    for (int lane = 0; lane < kLanes; ++lane) {
                        bool negative = false;
                        for (int r = 0; r < M; ++r)
                            negative = negative || Z[r][lane] < 0.0;
                        if (!negative)
                            continue;
                        double b[NC], x[NC];
                        for (int k = 0; k < NC; ++k)
                            b[tb.perm[k]] = B[k][lane];
                        std::vector<double>& y = refitRows;
                        for (int j = 0; j < tb.rows; ++j)
                            y[size_t(j)] = Y[j * G + g][lane];
                        tb.nonNegative->solve(b, y.data(), x);
                        for (int k = 0; k < NC; ++k)
                            Z[k][lane] = x[k];
                        for (int r = 0; r < M; ++r)
                            held[lane] |= x[r] == 0.0 ? 1 << r : 0;
                    }
                }
            }
            // From the residuals themselves. Y.Y - x.b would take a few
            // operations on sums the fit has made anyway, but it loses the
            // digits that Y.Y and x.b share: all of them for a fit as good as
            // the data allow.
            Lanes rms = lanes(0.0), rFactor = lanes(0.0);
            Lanes rss = lanes(0.0);
            if (S && !W && !Q) {
                // Enough digits for a standard deviation; the exact sums
                // below are for the fit quality, which reports them.
                const double* phi = tb.basis.whole.data();
                for (int j = 0; j < tb.rows; ++j) {
                    Lanes r = Y[j * G + g];
                    for (int k = 0; k < NC; ++k)
                        r = r - Z[k] * phi[j * NC + k];
                    rss = rss + r * r;
                }
            }
            if (Q) {
                Lanes signal;
                FitResidual::sums<NC>(tb.basis, M, Y + g, G, Z, rss, signal);
                for (int lane = 0; lane < kLanes; ++lane) {
                    double a, b;
                    fitQuality(rss[lane], signal[lane], tb.rows, NC, a, b);
                    rms[lane] = a;
                    rFactor[lane] = b;
                }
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

            double valenceSD[kLanes] = {}, ratioSD[M][kLanes] = {};
            if (S) {
                if (!W) {
                    // sigma^2 (X'X)^-1 carried to the shares and the valence
                    // through the sums of the inverse the map made once;
                    // rounding may take a variance of nothing below zero.
                    Lanes f;
                    for (int lane = 0; lane < kLanes; ++lane)
                        f[lane] = tb.rows > NC && tb.invertible ? rss[lane] / double(tb.rows - NC) : qQNaN();
                    f = f / (amount * amount);
                    for (int r = 0; r < M; ++r) {
                        const Lanes v = f
                                        * (lanes(tb.sd.jumpSquare[r]) - 2.0 * ratio[r] * tb.sd.jumpTimes[r]
                                           + ratio[r] * ratio[r] * tb.sd.ww);
                        for (int lane = 0; lane < kLanes; ++lane)
                            ratioSD[r][lane] = std::sqrt(v[lane] < 0.0 ? 0.0 : v[lane]);
                    }
                    const Lanes v =
                        f * (lanes(tb.sd.vv) - 2.0 * valence * tb.sd.vw + valence * valence * tb.sd.ww);
                    for (int lane = 0; lane < kLanes; ++lane)
                        valenceSD[lane] = std::sqrt(v[lane] < 0.0 ? 0.0 : v[lane]);
                }
                for (int lane = 0; lane < kLanes; ++lane) {
                    if (!W && !held[lane])
                        continue;
                    if (held[lane] && lane < valid)
                        ++heldPixels;
                    if (!W)
                        residualCovariance(tb, rss[lane], held[lane], cov[lane]);
                    double c[M], sd[M];
                    for (int r = 0; r < M; ++r)
                        c[r] = Z[r][lane];
                    NeqErrors::shareErrors(M, c, tb.w, tb.valences, cov[lane], valenceSD[lane], sd);
                    for (int r = 0; r < M; ++r)
                        ratioSD[r][lane] = sd[r];
                }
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
                    if (Q) {
                        v[neqEntry(MapKind::Residual, N)] = rms[lane];
                        v[neqEntry(MapKind::RFactor, N)] = rFactor[lane];
                    }
                    if (S && !Q) {
                        // The quality's places, kept for the SDs' sake.
                        v[neqEntry(MapKind::Residual, N)] = 0.0;
                        v[neqEntry(MapKind::RFactor, N)] = 0.0;
                    }
                    if (S) {
                        v[neqEntry(MapKind::ValenceSD, N)] = valenceSD[lane];
                        for (int r = 0; r < N; ++r)
                            v[neqEntry(MapKind::Ratio1SD, N) + r] = r < M ? ratioSD[r][lane] : 0.0;
                    }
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
                    if (Q) {
                        out.planes[NC][i] = rms[lane];
                        out.planes[NC + 1][i] = rFactor[lane];
                    }
                    if (S) {
                        out.planes[NC + (Q ? 2 : 0)][i] = valenceSD[lane];
                        for (int r = 0; r < M; ++r)
                            out.planes[NC + (Q ? 3 : 1) + r][i] = ratioSD[r][lane];
                    }
                    out.planes[NC + (Q ? 2 : 0) + (S ? M + 1 : 0)][i] = amount[lane];
                }
            }
            valenceCount.add(valence, valid);
            thicknessCount.add(t, valid);
            for (int r = 0; r < M; ++r) {
                ratioCount[r].add(ratio[r], valid);
                dMutCount[r].add(dMut[r], valid);
            }
        }
        if (S && heldPixels > 0)
            tb.held->fetch_add(heldPixels, std::memory_order_relaxed);
        valenceCount.flush();
        thicknessCount.flush();
        for (int r = 0; r < M; ++r) {
            ratioCount[r].flush();
            dMutCount[r].flush();
        }
    }
};

using NeqBlock = void (*)(const NeqTables&, const NeqOut&, const double*, int, qint64, Hists&);

template <int Mode>
NeqBlock neqBlockOf(int m, bool vic)
{
    switch (m * 2 + (vic ? 1 : 0)) {
    case 4:
        return &NeqPixels<2, false, Mode>::block;
    case 5:
        return &NeqPixels<2, true, Mode>::block;
    case 6:
        return &NeqPixels<3, false, Mode>::block;
    case 7:
        return &NeqPixels<3, true, Mode>::block;
    case 8:
        return &NeqPixels<4, false, Mode>::block;
    case 9:
        return &NeqPixels<4, true, Mode>::block;
    default:
        return nullptr;
    }
}

template <int... Modes>
NeqBlock neqBlockIn(int m, bool vic, int mode, std::integer_sequence<int, Modes...>)
{
    NeqBlock found = nullptr;
    ((found = Modes == mode ? neqBlockOf<Modes>(m, vic) : found), ...);
    return found;
}

NeqBlock neqBlock(int m, bool vic, int mode)
{
    return neqBlockIn(m, vic, mode, std::make_integer_sequence<int, 8>());
}

int neqMode(const CalcOptions& o)
{
    return (o.fitQuality ? kQuality : 0) | (o.fitSD ? kSD : 0)
           | (o.errors == ErrorSource::Counts ? kWeighted : 0);
}

}  // namespace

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
    const int mode = neqMode(s.in.options);
    const bool quality = mode & kQuality;
    const bool sd = mode & kSD;
    const bool weighted = mode & kWeighted;
    const NeqBlock block = neqBlock(m, vic, mode);
    Q_ASSERT(block);  // calcMap asks for two fitted references; there are at most four
    if (weighted) {
        for (int row : d.usedRows) {
            if (!imageOf(row) || !imageOf(row)->absorbanceVariance()) {
                run.log.append(
                    QCoreApplication::translate(
                        "FourPs",
                        "Row %1 has no counts to take errors from: its image is not a pair of intensities or a detector frame with a flat field. Choose \"fit residual\" under \"Errors from\" or give the row such an image.")
                        .arg(row + 1));
                return run;
            }
        }
        const double gain = s.in.options.gain;
        if (!(gain > 0.0) || !std::isfinite(gain)) {
            run.log.append(
                std::isnan(gain)
                    ? QCoreApplication::translate("FourPs", "The gain is not a number of counts per photon.")
                    : QCoreApplication::translate("FourPs",
                                                  "Gain %1 is not a positive number of counts per photon.")
                          .arg(gain));
            return run;
        }
    }
    // Planes store: the Ratios of the fitted references, C0, C1, C2 with
    // vic, the residual RMS and R-factor when asked for, the SDs of the
    // valence and the Ratios when asked for, and the amount.
    prepare(result, geometry, m + (vic ? 4 : 3) + (quality ? 2 : 0) + (sd ? m + 1 : 0), s.threads);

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
    QVector<double> natural;
    for (int j = 0; j < tb.rows; ++j) {
        natural += basis[j];
        for (int k = 0; k < nc; ++k)
            tb.phi.append(basis[j][lu.perm[k]]);
    }
    tb.basis = FitResidual::SplitBasis(natural.constData(), tb.rows, nc);
    NeqNonNegative nonNegative;
    if (s.in.options.nonNegative) {
        nonNegative = NeqNonNegative(nc, m, M, tb.basis);
        tb.nonNegative = &nonNegative;
    }
    for (int k = 0; k < nc; ++k)
        tb.perm[k] = lu.perm[k];
    std::atomic<qint64> heldPixels(0);
    if (sd) {
        for (int r = 0; r < nc; ++r)
            for (int c = 0; c < nc; ++c)
                tb.normal[r * nc + c] = M[r][c];
        double full[SmallLu::kMax * SmallLu::kMax];
        tb.invertible = NeqErrors::invertNormal(nc, tb.normal, full);
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < m; ++c)
                tb.inverse[r * m + c] = tb.invertible ? full[r * nc + c] : qQNaN();
        for (int r = 0; r < m; ++r) {
            double aw = 0.0;
            for (int c = 0; c < m; ++c) {
                const double a = tb.inverse[r * m + c];
                aw += a * d.w[c];
                tb.sd.ww += d.w[r] * a * d.w[c];
                tb.sd.vw += d.w[r] * d.valences[r] * a * d.w[c];
                tb.sd.vv += d.w[r] * d.valences[r] * a * d.w[c] * d.valences[c];
            }
            tb.sd.jumpSquare[r] = d.w[r] * d.w[r] * tb.inverse[r * m + r];
            tb.sd.jumpTimes[r] = d.w[r] * aw;
        }
        tb.held = &heldPixels;
    }
    tb.gain = s.in.options.gain;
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
    // The weighted fit reads each row's variances as images after the rows.
    if (weighted) {
        for (int row : d.usedRows)
            views.append(PixelView::varianceOf(imageOf(row)));
    }

    NeqOut out;
    if (result.store == MapResult::Store::Records) {
        out.len = neqValueCount(N, quality, sd);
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
        p.quality = quality;
        p.sd = sd;
        p.sumJ = d.sumJ;
        for (int k = 0; k < 4; ++k)
            p.valences[k] = k < m ? d.valences[k] : 0.0;
    }

    forEveryBlock(
        geometry, views, s.threads, result, hists,
        [&](const double* mu, int count, qint64 first, Hists& h) { block(tb, out, mu, count, first, h); });
    result.nonEquiv = true;
    result.quality = quality;
    result.sd = sd;
    finish(hists);
    run.ok = true;
    if (quality && tb.rows <= nc)
        run.log.append(undefinedQualityMessage(tb.rows, nc));
    if (sd && !weighted && tb.rows <= nc)
        run.log.append(
            QCoreApplication::translate(
                "FourPs",
                "The SD maps are empty where no fraction is held at zero: the fit has %1 energy points for its %2 coefficients, and errors from the residual need more points than coefficients.")
                .arg(tb.rows)
                .arg(nc));
    if (sd && s.in.options.nonNegative)
        run.log.append(
            QCoreApplication::translate(
                "FourPs",
                "SD maps: %1 pixels have a fraction held at zero; their SDs are those of the fractions left free.")
                .arg(heldPixels.load()));
    return run;
}

}  // namespace MapCalcDetail
