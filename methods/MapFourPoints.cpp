/*
 * Calculates maps of the first reference's fraction and of the thickness by three methods: three
 * points, exact four points and least squares. Each collects a table of coefficients, checks the
 * image size, resets histograms and storage, and then runs a lambda over blocks of pixels, where
 * the images lie one after another in the order of views. One small writer stores the numbers,
 * whether the result keeps records or planes. The writer takes its pointers from the prepared
 * result, so storage must be set up before it is built.
 */
#include "MapForms.h"

#include "CalcInput.h"
#include "FitResidual.h"
#include "FourPoints.h"
#include "FourPointsTable.h"
#include "HistCounter.h"
#include "LaneLu3.h"
#include "Lanes.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "MapPixelLoop.h"
#include "MapStorage.h"

#include <cmath>

namespace MapCalcDetail {

namespace {

// A four-points record has no values. Their buffer is kept (resize(0) keeps
// the capacity), so that going back to the non-isosbestic method does not
// allocate a vector for every pixel again.
inline void setFourPoints(ResultPixel& r, double a, double t)
{
    r.a = a;
    r.t = t;
    if (!r.values.isEmpty())
        r.values.resize(0);
}

// Where a four-points form puts the numbers of pixel i.
class FourPointsOut
{
public:
    // The other pointers are chosen by testing records, so records has to stay the first member
    // declared. planes.quality is read here as well and must be settled before construction.
    explicit FourPointsOut(MapResult& r)
        : records(r.store == MapResult::Store::Records ? r.pixels.data() : nullptr)
        , a(records ? nullptr : r.planes.plane(0))
        , t(records ? nullptr : r.planes.plane(1))
        , rms(records || !r.planes.quality ? nullptr : r.planes.plane(2))
        , rFactor(records || !r.planes.quality ? nullptr : r.planes.plane(3))
    {
    }

    // Touches pixel i alone, so blocks covering different pixels can share one writer.
    void put(qint64 i, double av, double tv) const
    {
        if (records) {
            setFourPoints(records[i], av, tv);
        } else {
            a[i] = av;
            t[i] = tv;
        }
    }

    // After put: the fit's quality of pixel i.
    void putQuality(qint64 i, double rmsValue, double rFactorValue) const
    {
        // put empties the record's values, so calling it after this would discard the quality.
        // fill also sets the size: 15 entries, all 0 except Residual at 13 and RFactor at 14.
        if (records) {
            QVector<double>& v = records[i].values;
            v.fill(0.0, kFourPointsKindCount);
            v[int(MapKind::Residual)] = rmsValue;
            v[int(MapKind::RFactor)] = rFactorValue;
        } else {
            rms[i] = rmsValue;
            rFactor[i] = rFactorValue;
        }
    }

private:
    // Null when the result is stored in planes; then a and t are set instead.
    ResultPixel* records;
    double* a;
    double* t;
    // These two are null for records and for planes without quality, so putQuality may be called
    // only when quality was asked for.
    double* rms;
    double* rFactor;
};

}  // namespace

// Common start of the two forms without fit quality: two planes, fraction and thickness, with the
// quality and SD flags off.
void MapForms::startFourPoints(const A2DData* geometry, Hists& hists)
{
    hists.valence = resetBins(s.ranges.valence);
    hists.thickness = resetBins(s.ranges.thickness);
    prepare(result, geometry, 2, s.threads);
    result.planes.quality = false;
    result.planes.sd = false;
}

MapRun MapForms::threePoints()
{
    const FourPointsTable p = Methods::collectFourPointsTable(s.in, s.refs, 2);
    if (p.isosbestic.size() < 2)
        return refusedRun(Methods::lackingIsosbesticMessage(p.isosbestic.size(), 2));
    const A2DData* geometry = imageOf(p.vPoint);
    MapRun run;
    if (refusedForSize(geometry, run))
        return run;

    Hists hists;
    startFourPoints(geometry, hists);
    const FourPointsOut out(result);
    // The order fixes the offsets in the lambda: view j has pixel k of the block at mu[j * kBlock
    // + k], the V point last.
    const QVector<PixelView> views = {PixelView(imageOf(p.isosbestic[0])),
                                      PixelView(imageOf(p.isosbestic[1])), PixelView(imageOf(p.vPoint))};
    const double V1 = valence1(), V2 = valence2();
    const double R1_1 = p.R1[0], R1_2 = p.R1[1], R1V = p.R1V;
    const double R2_1 = p.R2[0], R2_2 = p.R2[1], R2V = p.R2V;
    forEveryBlock(
        geometry, views, s.threads, result, hists, [&](const double* mu, int n, qint64 first, Hists& h) {
            // h is the histogram set passed in for this block, so counts go there and not into the
            // outer hists; both counters are flushed before the block ends.
            HistCounter valence(h.valence), thickness(h.thickness);
            for (int k = 0; k < n; ++k) {
                const double m1 = mu[k];
                const double m2 = mu[kBlock + k];
                const double mV = mu[2 * kBlock + k];
                const double a = Methods::threePointsA(m1, m2, mV, R1_1, R1_2, R1V, R2_1, R2_2, R2V);
                // The thickness needs only the two isosbestic images; the V point enters the
                // fraction alone.
                const double t = Methods::threePointsT(m1, m2, R1_1, R1_2, R2_1);
                out.put(first + k, a, t);
                // Mixes the two reference valences by the fraction: a = 0.25 with valences 2 and 3
                // gives 2.75. The fraction is not clamped, so a value outside 0 to 1 gives a
                // valence outside the two references.
                valence.add(a * V1 + (1 - a) * V2);
                thickness.add(t);
            }
            valence.flush();
            thickness.flush();
        });
    result.nonEquiv = false;
    result.quality = false;
    result.sd = false;
    finish(hists);
    run.ok = true;
    return run;
}

// Same course as threePoints, but with three isosbestic rows, and with the energies and rho
// entering the solution.
MapRun MapForms::exact()
{
    const FourPointsTable p = Methods::collectFourPointsTable(s.in, s.refs, 3);
    if (p.isosbestic.size() < 3)
        return refusedRun(Methods::lackingIsosbesticMessage(p.isosbestic.size(), 3));
    const A2DData* geometry = imageOf(p.vPoint);
    MapRun run;
    if (refusedForSize(geometry, run))
        return run;

    Hists hists;
    startFourPoints(geometry, hists);
    const FourPointsOut out(result);
    const QVector<PixelView> views = {PixelView(imageOf(p.isosbestic[0])),
                                      PixelView(imageOf(p.isosbestic[1])),
                                      PixelView(imageOf(p.isosbestic[2])), PixelView(imageOf(p.vPoint))};
    const double V1 = valence1(), V2 = valence2();
    const double R1_1 = p.R1[0], R1_2 = p.R1[1], R1_3 = p.R1[2], R1V = p.R1V;
    const double R2_1 = p.R2[0], R2_2 = p.R2[1], R2_3 = p.R2[2], R2V = p.R2V;
    const double E1 = p.E[0], E2 = p.E[1], E3 = p.E[2], EV = p.EV, rho = p.rho;
    forEveryBlock(
        geometry, views, s.threads, result, hists, [&](const double* mu, int n, qint64 first, Hists& h) {
            HistCounter valence(h.valence), thickness(h.thickness);
            for (int k = 0; k < n; ++k) {
                // Filled by the solver through its last argument, while the fraction is the return
                // value.
                double t = 0.0;
                const double a = Methods::solveFourPointsExact(mu[k], mu[kBlock + k], mu[2 * kBlock + k],
                                                               mu[3 * kBlock + k], R1_1, R1_2, R1_3, R1V,
                                                               R2_1, R2_2, R2_3, R2V, E1, E2, E3, EV, rho, t);
                out.put(first + k, a, t);
                valence.add(a * V1 + (1 - a) * V2);
                thickness.add(t);
            }
            valence.flush();
            thickness.flush();
        });
    result.nonEquiv = false;
    result.quality = false;
    result.sd = false;
    finish(hists);
    run.ok = true;
    return run;
}

// For each pixel, fits S = beta0 + beta1 E + beta2 T over the isosbestic rows, where S is the sum
// of the two reference values and T the pixel's absorbance. The thickness follows from beta2 and
// the background from the other two; the V point then gives the fraction.
MapRun MapForms::leastSquare()
{
    const FourPointsTable p = Methods::collectFourPointsTable(s.in, s.refs, Methods::kAllIsosbestic);
    const A2DData* geometry = imageOf(p.vPoint);
    MapRun run;
    if (refusedForSize(geometry, run))
        return run;

    Hists hists;
    const bool quality = s.in.options.fitQuality;
    hists.valence = resetBins(s.ranges.valence);
    hists.thickness = resetBins(s.ranges.thickness);
    // Planes 2 and 3 exist only with quality, and the writer built below takes pointers to them,
    // so this count and the flag after it must agree.
    prepare(result, geometry, quality ? 4 : 2, s.threads);
    // Only planes need the flag; records carry the quality in their value vectors.
    result.planes.quality = quality && result.store == MapResult::Store::Planes;
    result.planes.sd = false;
    const FourPointsOut out(result);
    const int points = p.isosbestic.size();
    QVector<PixelView> views;
    QVector<double> S;
    // The sums that do not involve the pixel, accumulated in the order of
    // solveFourPointsLeastSquare so that they carry the same bits.
    double n = 0.0, sE = 0.0, sE2 = 0.0, sS = 0.0, sES = 0.0;
    for (int j = 0; j < points; ++j) {
        views.append(PixelView(imageOf(p.isosbestic[j])));
        S.append(p.R1[j] + p.R2[j]);
        n += 1.0;
        sE += p.E[j];
        sE2 += p.E[j] * p.E[j];
        sS += S[j];
        sES += p.E[j] * S[j];
    }
    // Appended last, so the V point is view number points in the lambda.
    views.append(PixelView(imageOf(p.vPoint)));
    const double* E = p.E.constData();
    const double* Sj = S.constData();
    const double V1 = valence1(), V2 = valence2();
    const double R1V = p.R1V, R2V = p.R2V, EV = p.EV, rho = p.rho;
    forEveryBlock(
        geometry, views, s.threads, result, hists, [&](const double* mu, int count, qint64 first, Hists& h) {
            // A lane group of pixels at a time; lanes past count compute on the
            // values of an earlier block and are not stored.
            const Lanes* m = reinterpret_cast<const Lanes*>(mu);
            // Groups per image in a block, so group g of image j is m[j * G + g]. This layout
            // needs kBlock to be a multiple of kLanes.
            constexpr int G = kBlock / kLanes;
            HistCounter valence(h.valence), thickness(h.thickness);
            for (int g = 0; g * kLanes < count; ++g) {
                Lanes sT = lanes(0.0), sT2 = lanes(0.0), sET = lanes(0.0), sTS = lanes(0.0);
                for (int j = 0; j < points; ++j) {
                    const Lanes T = m[j * G + g];
                    sT = sT + T;
                    sT2 = sT2 + T * T;
                    sET = sET + E[j] * T;
                    sTS = sTS + T * Sj[j];
                }
                // The symmetric normal matrix for the terms 1, E and T. Only the entries with T
                // differ between pixels; the rest are the sums made before the loop, spread over
                // the lanes.
                Lanes A[3][3] = {{lanes(n), lanes(sE), sT}, {lanes(sE), lanes(sE2), sET}, {sT, sET, sT2}};
                Lanes b[3] = {lanes(sS), lanes(sES), sTS};
                Lanes beta[3];
                laneSolve3(A, b, beta);
                // S is twice the mean of the two references, hence the half: beta2 = 4 gives a
                // thickness of 0.5.
                const Lanes t = 1 / (beta[2] * 0.5);
                // Solving the fitted relation for T gives a background with intercept -beta0 /
                // beta2 and slope -beta1 / beta2, which is what is passed here.
                const Lanes a = Methods::fourPointsAFromBackground(
                    -beta[0] / beta[2], -beta[1] / beta[2], beta[2], m[points * G + g], R1V, R2V, EV, rho);
                // The last group may be partly filled: with 4 lanes and a count of 10, the third
                // group has 2 valid lanes.
                const int valid = qMin(kLanes, count - g * kLanes);
                for (int lane = 0; lane < valid; ++lane)
                    out.put(first + g * kLanes + lane, a[lane], t[lane]);
                if (quality) {
                    // The fit models the pixel's absorbance at the isosbestic
                    // rows as (S - beta0 - beta1 E) / beta2; its residuals are
                    // in absorbance, as the pixel's values are.
                    Lanes rss, signal;
                    // Starting at m + g with a step of G walks the same lane group through the
                    // isosbestic images.
                    FitResidual::fourPointsSums(points, m + g, G, Sj, E, beta[0], beta[1], beta[2], rss,
                                                signal);
                    for (int lane = 0; lane < valid; ++lane) {
                        // Three coefficients are fitted, so five points divide the sum by 2, while
                        // three points leave nothing to divide by and both numbers become NaN.
                        const bool defined = points > 3;
                        const double rms = defined ? std::sqrt(rss[lane] / (points - 3)) : qQNaN();
                        out.putQuality(first + g * kLanes + lane, rms,
                                       defined ? rss[lane] / signal[lane] : qQNaN());
                    }
                }
                // Passing valid keeps the leftover lanes out of the histograms, where they would
                // count pixels of an earlier block again.
                valence.add(a * V1 + (lanes(1.0) - a) * V2, valid);
                thickness.add(t, valid);
            }
            valence.flush();
            thickness.flush();
        });
    result.nonEquiv = false;
    result.quality = quality;
    result.sd = false;
    finish(hists);
    run.ok = true;
    // The quality maps exist in this case too but hold only NaN, so the log says why they look
    // empty.
    if (quality && points <= 3)
        run.log.append(undefinedQualityMessage(points, 3));
    return run;
}

}  // namespace MapCalcDetail
