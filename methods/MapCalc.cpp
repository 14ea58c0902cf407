#include "MapCalc.h"

#include "CalcInput.h"
#include "FourPoints.h"
#include "FourPointsTable.h"
#include "HistCounter.h"
#include "LaneLu3.h"
#include "Lanes.h"
#include "MapHistogramRanges.h"
#include "Neq.h"
#include "Parallel.h"
#include "PixelView.h"
#include "RefChoice.h"
#include "RowRoles.h"
#include "SmallLu.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>


namespace {

// A map may be larger than its geometry image's own records (the rest reads
// as -1.0 at position 0, 0) only up to the size the program is built for, so
// that an image file that lies about its size cannot make us allocate
// without bound.
constexpr qint64 kTrustedMapPixels = 2048 * 2048;

struct Hists
{
    HistBins valence;
    HistBins thickness;
    QVector<HistBins> ratio;
    QVector<HistBins> dMut;
};

HistBins resetBins(const HistRange& r)
{
    HistBins h;
    h.resetTo(r.from, r.to, r.boxes);
    return h;
}

int threadCount(int requested, int rows)
{
    int n = requested > 0 ? requested : int(std::thread::hardware_concurrency());
    return qMax(1, qMin(n, rows));
}

// What a thread of a pixel loop must have to do to be worth starting: some
// 2048 pixels, and 32 pixels for every bin of the histograms it counts into,
// which it zeroes and which are merged back afterwards (a bin costs about a
// thirty-second of a pixel). So a 32 x 32 image runs on one thread, and ten
// histograms of HistBins::MaxBoxes bins ask for a 512 x 512 one before
// a loop runs on all of eight cores.
constexpr qint64 kPixelsPerThread = 2048;
constexpr qint64 kBinsPerPixel = 32;

// The threads of a pixel loop over `pixels` pixels in `rows` rows, counting
// into histograms of `bins` bins in all. A number asked for is taken as it
// is; left to the loop, it follows the work.
int pixelLoopThreads(int requested, qint64 pixels, int rows, qint64 bins)
{
    if (requested > 0)
        return threadCount(requested, rows);
    const qint64 perThread = qMax(kPixelsPerThread, bins / kBinsPerPixel);
    const qint64 worth = qBound<qint64>(1, pixels / perThread, std::thread::hardware_concurrency());
    return threadCount(int(worth), rows);
}

using Parallel::adviseHugePages;
using Parallel::inBands;

// Large blocks are first written by many threads (see Parallel.h), some 4 MB each.
void touchInParallel(void* block, size_t bytes, int threads)
{
    Parallel::touchInParallel(block, bytes, int(qBound<qint64>(1, qint64(bytes >> 22), threads)));
}

// Adds the counts of parts into `into` as HistBins::merge does, one part
// after the other, for histograms of up to HistBins::MaxBoxes bins from up to
// one part a core: the bins are shared among threads, each summing its
// slice of every histogram over all parts.
void mergeBins(const std::vector<HistBins*>& into, const std::vector<std::vector<const HistBins*>>& parts,
               int threads)
{
    qint64 work = 0;
    for (size_t h = 0; h < into.size(); ++h)
        work += qint64(into[h]->counts.size()) * qint64(parts[h].size());
    if (work == 0)
        return;
    // Some 256k bin additions a thread.
    const int M = int(qBound<qint64>(1, work >> 18, qMax(1, threads)));
    std::vector<int> maxima(size_t(M) * into.size(), 0);
    std::vector<int*> target(into.size());
    for (size_t h = 0; h < into.size(); ++h)
        target[h] = into[h]->counts.data();  // detached here, on one thread
    inBands(M, [&](int m) {
        for (size_t h = 0; h < into.size(); ++h) {
            const qint64 n = into[h]->counts.size();
            const int from = int(n * m / M), to = int(n * (m + 1) / M);
            int* c = target[h];
            for (const HistBins* part : parts[h]) {
                const int* p = part->counts.constData();
                for (int k = from; k < to; ++k)
                    c[k] += p[k];
            }
            int most = 0;
            for (int k = from; k < to; ++k)
                most = std::max(most, c[k]);
            maxima[size_t(m) * into.size() + h] = most;
        }
    });
    for (size_t h = 0; h < into.size(); ++h) {
        HistBins& bins = *into[h];
        for (const HistBins* part : parts[h]) {
            bins.under += part->under;
            bins.over += part->over;
        }
        for (int m = 0; m < M; ++m)
            bins.maxCount = std::max(bins.maxCount, maxima[size_t(m) * into.size() + h]);
    }
}

// The merge of the pixel loop: the counts of every other thread into those
// of the calling thread. A histogram a thread never counted into still
// shares the zeroed bins of blank and adds nothing.
void mergeHists(Hists& hists, const std::vector<Hists>& local, const Hists& blank, int threads)
{
    if (local.empty())
        return;
    std::vector<HistBins*> into;
    std::vector<std::vector<const HistBins*>> parts;
    const auto add = [&](HistBins& to, const HistBins& empty, auto partOf) {
        std::vector<const HistBins*> from;
        for (const Hists& h : local) {
            const HistBins& part = partOf(h);
            // HistBins::merge skips a histogram of another size in the same way.
            if (part.counts.size() != to.counts.size())
                continue;
            if (part.counts.constData() == empty.counts.constData())
                continue;
            from.push_back(&part);
        }
        into.push_back(&to);
        parts.push_back(std::move(from));
    };
    add(hists.valence, blank.valence, [](const Hists& h) -> const HistBins& { return h.valence; });
    add(hists.thickness, blank.thickness, [](const Hists& h) -> const HistBins& { return h.thickness; });
    for (int k = 0; k < hists.ratio.size(); ++k) {
        add(hists.ratio[k], blank.ratio[k], [k](const Hists& h) -> const HistBins& { return h.ratio[k]; });
        add(hists.dMut[k], blank.dMut[k], [k](const Hists& h) -> const HistBins& { return h.dMut[k]; });
    }
    mergeBins(into, parts, threads);
}

// Pixels are taken in blocks along a row: the absorbances of each image over
// the block first, then the solves, so that each image is read as one
// stream.
constexpr int kBlock = 128;

// The pixel loop shared by every map form. For each block of n pixels of a
// row, block(mu, n, first, hists) gets the absorbances of image j at
// mu + j * kBlock, stores the results of pixels first .. first + n - 1 and
// counts them; x and y of the records come from the geometry image here.
// The threads take stretches of rows as they become free, so that a core
// that is busy with something else holds up only the rows it took. The
// calling thread counts into hists itself, every other thread into
// histograms of its own, merged afterwards: counts are sums, so they do not
// depend on how the rows were shared.
template <class BlockFn>
void forEveryBlock(const A2DData* geometry, const QVector<PixelView>& views, int threads,
                   MapResult& result, Hists& hists, BlockFn block)
{
    const int W = result.width;
    const int H = result.height;
    if (W <= 0 || H <= 0)
        return;
    ResultPixel* out = result.store == MapResult::Store::Records ? result.pixels.data() : nullptr;
    const PixelView geo(geometry);
    qint64 bins = hists.valence.counts.size() + hists.thickness.counts.size();
    for (int k = 0; k < hists.ratio.size(); ++k)
        bins += hists.ratio.at(k).counts.size() + hists.dMut.at(k).counts.size();
    const int T = pixelLoopThreads(threads, qint64(W) * H, H, bins);
    // Empty histograms of the right bounds for the other threads, taken
    // before any counting; each thread copies their zeroed bins for itself
    // at its first count, all in parallel.
    const Hists blank = T > 1 ? hists : Hists();
    std::vector<Hists> local(size_t(T - 1));
    const int images = views.size();
    // Up to some 64k pixels a stretch, and some eight stretches a thread:
    // taking one costs nothing, and a late thread finds work left.
    const int stretch = int(qBound<qint64>(1, (qint64(1) << 16) / W, qMax(1, H / (8 * T))));
    std::atomic<int> nextRow(0);

    inBands(T, [&](int t) {
        // The other threads count in a copy on their own stack: side by side
        // in `local` the counters of neighbouring threads would share cache
        // lines.
        Hists own;
        if (t > 0)
            own = blank;
        Hists& h = t > 0 ? own : hists;
        std::vector<LaneStore> buffer(size_t(qMax(images, 1)) * (kBlock / kLanes));
        double* mu = reinterpret_cast<double*>(buffer.data());
        for (;;) {
            const int yFrom = nextRow.fetch_add(stretch, std::memory_order_relaxed);
            if (yFrom >= H)
                break;
            const int yTo = qMin(H, yFrom + stretch);
            for (int y = yFrom; y < yTo; ++y) {
                const qint64 rowStart = qint64(y) * W;
                for (int x0 = 0; x0 < W; x0 += kBlock) {
                    const int n = qMin(kBlock, W - x0);
                    const qint64 first = rowStart + x0;
                    if (out) {
                        ResultPixel* records = out + first;
                        for (int k = 0; k < n; ++k) {
                            const qint64 index = first + k;
                            if (index < geo.count) {
                                records[k].x = geo.records[index].x;
                                records[k].y = geo.records[index].y;
                            } else {
                                records[k].x = 0.0;
                                records[k].y = 0.0;
                            }
                        }
                    }
                    for (int j = 0; j < images; ++j)
                        views[j].mutRow(x0, y, n, mu + j * kBlock);
                    block(mu, n, first, h);
                }
            }
        }
        if (t > 0)
            local[size_t(t - 1)] = std::move(own);
    });

    mergeHists(hists, local, blank, T);
}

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

// Everything a map form needs before its pixel loop.
struct MapSetup
{
    const CalcInput& in;
    const MapHistogramRanges& ranges;
    RefChoice refs;
    int threads = 0;
};

class MapForms
{
public:
    MapForms(const MapSetup& s, MapResult& result) : s(s), result(result) {}

    MapRun threePoints();
    MapRun exact();
    MapRun leastSquare();
    MapRun nonEquiv(bool vic);

private:
    const A2DData* imageOf(int row) const { return row >= 0 ? s.in.rows[row].image : nullptr; }
    bool refusedForSize(const A2DData* geometry, MapRun& run) const;
    void startFourPoints(const A2DData* geometry, Hists& hists);
    void finish(Hists& hists);
    double valence1() const { return s.in.refs[s.refs.first].valence; }
    double valence2() const { return s.in.refs[s.refs.second].valence; }

    const MapSetup& s;
    MapResult& result;
};

MapRun refusedRun(const QString& message)
{
    MapRun run;
    run.log.append(message);
    return run;
}

bool MapForms::refusedForSize(const A2DData* geometry, MapRun& run) const
{
    if (!geometry || geometry->width <= 0 || geometry->height <= 0)
        return false;
    const qint64 records = qint64(geometry->width) * geometry->height;
    if (records <= qMax<qint64>(geometry->pixels.size(), kTrustedMapPixels))
        return false;
    run = refusedRun(QCoreApplication::translate("FourPs",
                                                 "Image size %1 x %2 does not match its %3 pixels.")
                         .arg(geometry->width).arg(geometry->height).arg(geometry->pixels.size()));
    return true;
}

// The records of a map of `count` pixels, in place when no copy holds them.
void prepareRecords(MapResult& result, qint64 count, int threads)
{
    QVector<ResultPixel>& pixels = result.pixels;
    if (!pixels.isDetached()) {
        // Resizing would copy every record only to overwrite it.
        pixels = QVector<ResultPixel>();
    }
    if (pixels.capacity() < count) {
        pixels.reserve(int(count));
        // The records are constructed in order on this thread; their pages
        // are faulted in first, by many.
        touchInParallel(pixels.data() + pixels.size(),
                        size_t(count - pixels.size()) * sizeof(ResultPixel), threadCount(threads, 64));
    }
    pixels.resize(int(count));
}

// The planes of a map of `count` pixels, in place when no copy holds them
// and the block is not far larger than needed.
void preparePlanes(MapPlanes& planes, qint64 count, int planeCount)
{
    const qint64 need = count * planeCount;
    planes.count = count;
    planes.planeCount = planeCount;
    if (planes.block && planes.block.use_count() == 1 && planes.capacity >= need
        && planes.capacity <= 4 * need)
        return;
    planes.block.reset();
    planes.capacity = 0;
    if (need == 0)
        return;
    // Left uninitialised: every plane is written whole by the pixel loop.
    planes.block.reset(new double[size_t(need)]);
    planes.capacity = need;
    adviseHugePages(planes.block.get(), size_t(need) * sizeof(double));
}

// The part of the frame that comes before the pixel loop; the geometry image
// has passed refusedForSize. planeCount: the planes the form fills in the
// Planes store.
void prepare(MapResult& result, const A2DData* geometry, int planeCount, int threads)
{
    result.header = geometry ? geometry->headerLines : QStringList();
    result.width = geometry ? geometry->width : 0;
    result.height = geometry ? geometry->height : 0;
    const qint64 count = result.width > 0 && result.height > 0
        ? qint64(result.width) * result.height : 0;
    if (result.store == MapResult::Store::Records) {
        result.planes = MapPlanes();
        prepareRecords(result, count, threads);
    } else {
        result.pixels = QVector<ResultPixel>();
        result.planes.geometry = geometry && count > 0 ? geometry->pixels : QVector<Pixel2D>();
        preparePlanes(result.planes, count, planeCount);
    }
}

// Where a four-points form puts the numbers of pixel i.
class FourPointsOut
{
public:
    explicit FourPointsOut(MapResult& r)
        : records(r.store == MapResult::Store::Records ? r.pixels.data() : nullptr),
          a(records ? nullptr : r.planes.plane(0)), t(records ? nullptr : r.planes.plane(1))
    {
    }

    void put(qint64 i, double av, double tv) const
    {
        if (records) {
            setFourPoints(records[i], av, tv);
        } else {
            a[i] = av;
            t[i] = tv;
        }
    }

private:
    ResultPixel* records;
    double* a;
    double* t;
};

void MapForms::startFourPoints(const A2DData* geometry, Hists& hists)
{
    hists.valence = resetBins(s.ranges.valence);
    hists.thickness = resetBins(s.ranges.thickness);
    prepare(result, geometry, 2, s.threads);
}

void MapForms::finish(Hists& hists)
{
    result.valence = hists.valence;
    result.thickness = hists.thickness;
    if (!hists.ratio.isEmpty()) {
        result.ratio = hists.ratio;
        result.dMut = hists.dMut;
    }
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
    const QVector<PixelView> views = {PixelView(imageOf(p.isosbestic[0])),
                                      PixelView(imageOf(p.isosbestic[1])),
                                      PixelView(imageOf(p.vPoint))};
    const double V1 = valence1(), V2 = valence2();
    const double R1_1 = p.R1[0], R1_2 = p.R1[1], R1V = p.R1V;
    const double R2_1 = p.R2[0], R2_2 = p.R2[1], R2V = p.R2V;
    forEveryBlock(geometry, views, s.threads, result, hists,
                  [&](const double* mu, int n, qint64 first, Hists& h) {
        HistCounter valence(h.valence), thickness(h.thickness);
        for (int k = 0; k < n; ++k) {
            const double m1 = mu[k];
            const double m2 = mu[kBlock + k];
            const double mV = mu[2 * kBlock + k];
            const double a = Methods::threePointsA(m1, m2, mV, R1_1, R1_2, R1V, R2_1, R2_2, R2V);
            const double t = Methods::threePointsT(m1, m2, R1_1, R1_2, R2_1);
            out.put(first + k, a, t);
            valence.add(a * V1 + (1 - a) * V2);
            thickness.add(t);
        }
        valence.flush();
        thickness.flush();
    });
    result.nonEquiv = false;
    finish(hists);
    run.ok = true;
    return run;
}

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
                                      PixelView(imageOf(p.isosbestic[2])),
                                      PixelView(imageOf(p.vPoint))};
    const double V1 = valence1(), V2 = valence2();
    const double R1_1 = p.R1[0], R1_2 = p.R1[1], R1_3 = p.R1[2], R1V = p.R1V;
    const double R2_1 = p.R2[0], R2_2 = p.R2[1], R2_3 = p.R2[2], R2V = p.R2V;
    const double E1 = p.E[0], E2 = p.E[1], E3 = p.E[2], EV = p.EV, rho = p.rho;
    forEveryBlock(geometry, views, s.threads, result, hists,
                  [&](const double* mu, int n, qint64 first, Hists& h) {
        HistCounter valence(h.valence), thickness(h.thickness);
        for (int k = 0; k < n; ++k) {
            double t = 0.0;
            const double a = Methods::solveFourPointsExact(
                mu[k], mu[kBlock + k], mu[2 * kBlock + k], mu[3 * kBlock + k],
                R1_1, R1_2, R1_3, R1V, R2_1, R2_2, R2_3, R2V, E1, E2, E3, EV, rho, t);
            out.put(first + k, a, t);
            valence.add(a * V1 + (1 - a) * V2);
            thickness.add(t);
        }
        valence.flush();
        thickness.flush();
    });
    result.nonEquiv = false;
    finish(hists);
    run.ok = true;
    return run;
}

MapRun MapForms::leastSquare()
{
    const FourPointsTable p = Methods::collectFourPointsTable(s.in, s.refs, -1);
    const A2DData* geometry = imageOf(p.vPoint);
    MapRun run;
    if (refusedForSize(geometry, run))
        return run;

    Hists hists;
    startFourPoints(geometry, hists);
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
    views.append(PixelView(imageOf(p.vPoint)));
    const double* E = p.E.constData();
    const double* Sj = S.constData();
    const double V1 = valence1(), V2 = valence2();
    const double R1V = p.R1V, R2V = p.R2V, EV = p.EV, rho = p.rho;
    forEveryBlock(geometry, views, s.threads, result, hists,
                  [&](const double* mu, int count, qint64 first, Hists& h) {
        // A lane group of pixels at a time; lanes past count compute on the
        // values of an earlier block and are not stored.
        const Lanes* m = reinterpret_cast<const Lanes*>(mu);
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
            Lanes A[3][3] = {{lanes(n), lanes(sE), sT}, {lanes(sE), lanes(sE2), sET}, {sT, sET, sT2}};
            Lanes b[3] = {lanes(sS), lanes(sES), sTS};
            Lanes beta[3];
            laneSolve3(A, b, beta);
            const Lanes t = 1 / (beta[2] * 0.5);
            const Lanes a = Methods::fourPointsAFromBackground(-beta[0] / beta[2], -beta[1] / beta[2],
                                                               beta[2], m[points * G + g],
                                                               R1V, R2V, EV, rho);
            const int valid = qMin(kLanes, count - g * kLanes);
            for (int lane = 0; lane < valid; ++lane)
                out.put(first + g * kLanes + lane, a[lane], t[lane]);
            valence.add(a * V1 + (lanes(1.0) - a) * V2, valid);
            thickness.add(t, valid);
        }
        valence.flush();
        thickness.flush();
    });
    result.nonEquiv = false;
    finish(hists);
    run.ok = true;
    return run;
}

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
                        v[r] = r < M ? ratio[r][lane] : unfitted[lane];
                        v[N + r] = r < M ? dMut[r][lane] : 0.0;
                    }
                    v[2 * N] = Z[M][lane];
                    v[2 * N + 1] = Z[M + 1][lane];
                    v[2 * N + 2] = Vic ? Z[NC - 1][lane] : 0.0;
                    v[2 * N + 3] = valence[lane];
                    v[2 * N + 4] = t[lane];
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
    hists.ratio = QVector<HistBins>(N, resetBins(s.ranges.valence));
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
        out.len = 2 * N + 5;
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

QString notNumberMessage(int n, int needed)
{
    return QCoreApplication::translate("FourPs", "Number of selected data sets %1 is not %2.")
        .arg(n).arg(needed);
}

} // namespace

namespace Methods {

MapRun calcMap(const CalcInput& in, const MapHistogramRanges& ranges, MapResult& result,
               int threads)
{
    const CalcOptions& o = in.options;
    const RowRoles roles = RowRoles::ofLoaded(in.rows);
    if (!o.nonEquiv && roles.vPoint < 0)
        return refusedRun(QCoreApplication::translate("FourPs", "V Point is not selected"));
    const RefChoice refs = RefChoice::of(in.refs);
    if (refs.fitted.size() < 2)
        return refusedRun(QCoreApplication::translate(
                              "FourPs", "Number of valied Ref Files is %1, which is less than 2.")
                              .arg(refs.fitted.size()));
    for (int r = 0; r < refs.rows; ++r) {
        if (in.refs[r].use && !in.refs[r].holdsSpectrum())
            return refusedRun(QCoreApplication::translate("FourPs", "Ref File %1 is not valid.")
                                  .arg(r));
    }

    const MapSetup setup{in, ranges, refs, threads};
    MapForms forms(setup, result);
    const int n = roles.used;
    if (!o.nonEquiv) {
        if (n == 3)
            return forms.threePoints();
        if (n == 4)
            return o.exactForm ? forms.exact() : forms.leastSquare();
        if (n > 4 && o.leastSquareForm)
            return forms.leastSquare();
        return refusedRun(notNumberMessage(n, 4));
    }
    const bool vic = !o.bgLinear;
    const int need = refs.fitted.size() + 2 + (vic ? 1 : 0);
    if (n >= need)
        return forms.nonEquiv(vic);
    return refusedRun(QCoreApplication::translate("FourPs",
                                                  "Number of selected data sets %1 is less than %2.")
                          .arg(n).arg(need));
}

} // namespace Methods
