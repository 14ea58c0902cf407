#include "MapPixelLoop.h"

#include "HistRange.h"

#include <algorithm>

namespace MapCalcDetail {

HistBins resetBins(const HistRange& r)
{
    HistBins h;
    h.resetTo(r.from, r.to, r.boxes);
    return h;
}

int threadCount(int requested, int rows)
{
    int n = requested > 0 ? requested : Parallel::available();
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

int pixelLoopThreads(int requested, qint64 pixels, int rows, qint64 bins)
{
    if (requested > 0)
        return threadCount(requested, rows);
    const qint64 perThread = qMax(kPixelsPerThread, bins / kBinsPerPixel);
    const qint64 worth = qBound(qint64(1), qint64(pixels / perThread), qint64(Parallel::available()));
    return threadCount(int(worth), rows);
}

namespace {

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
    const int M = int(qBound(qint64(1), qint64(work >> 18), qint64(qMax(1, threads))));
    std::vector<int> maxima(size_t(M) * into.size(), 0);
    std::vector<int*> target(into.size());
    for (size_t h = 0; h < into.size(); ++h)
        target[h] = into[h]->counts.data();  // detached here, on one thread
    Parallel::inBands(M, [&](int m) {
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

}  // namespace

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

}  // namespace MapCalcDetail
