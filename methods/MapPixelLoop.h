#pragma once

#include "HistBins.h"
#include "Lanes.h"
#include "MapResult.h"
#include "Parallel.h"
#include "PixelView.h"

#include <QVector>

#include <atomic>
#include <vector>

struct HistRange;

// The pixel loop that every map form runs, and the histograms it counts
// into. Internal to the map calculation.
namespace MapCalcDetail {

struct Hists
{
    HistBins valence;
    HistBins thickness;
    QVector<HistBins> ratio;
    QVector<HistBins> dMut;
};

HistBins resetBins(const HistRange& r);

int threadCount(int requested, int rows);

// The threads of a pixel loop over `pixels` pixels in `rows` rows, counting
// into histograms of `bins` bins in all. A number asked for is taken as it
// is; left to the loop, it follows the work.
int pixelLoopThreads(int requested, qint64 pixels, int rows, qint64 bins);

// The merge of the pixel loop: the counts of every other thread into those
// of the calling thread. A histogram a thread never counted into still
// shares the zeroed bins of blank and adds nothing.
void mergeHists(Hists& hists, const std::vector<Hists>& local, const Hists& blank, int threads);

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
void forEveryBlock(const A2DData* geometry, const QVector<PixelView>& views, int threads, MapResult& result,
                   Hists& hists, BlockFn block)
{
    const int W = result.width;
    const int H = result.height;
    if (W <= 0 || H <= 0)
        return;
    ResultPixel* out = result.store == MapResult::Store::Records ? result.pixels.data() : nullptr;
    const qint64 geoCount = geometry ? geometry->pixelCount() : 0;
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
    const int stretch = int(qBound(qint64(1), qint64((qint64(1) << 16) / W), qint64(qMax(1, H / (8 * T)))));
    std::atomic<int> nextRow(0);

    Parallel::inBands(T, [&](int t) {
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
                            if (index < geoCount) {
                                records[k].x = geometry->pixelX(index);
                                records[k].y = geometry->pixelY(index);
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

}  // namespace MapCalcDetail
