#include "TextImage.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "A2DData.h"
#include "FileBytes.h"
#include "Parallel.h"
#include "Progress.h"
#include "ReaderLog.h"
#include "TextImageParser.h"
#include "TextLines.h"

namespace {

using namespace TextImageDetail;

int threadsFor(size_t stretches, const Tuning& tuning)
{
    const int most = tuning.threads > 0 ? tuning.threads : Parallel::available();
    return int(qBound(qint64(1), qint64(most), qint64(stretches)));
}

// fn(chunk) for every chunk from `first` on, shared among threads; before
// it, this thread runs before() while the others start.
template <typename Fn, typename Before = void (*)()>
void inParallel(
    std::vector<Chunk>& chunks, size_t first, const Tuning& tuning, Fn fn, Before before = [] {})
{
    Progress* progress = tuning.progress;
    const auto one = [&](Chunk& c) {
        if (progress && progress->cancelled())
            return;
        fn(c);
        if (progress)
            progress->advance();
    };
    if (chunks.size() - first <= 1) {
        before();
        for (size_t k = first; k < chunks.size(); ++k)
            one(chunks[k]);
        return;
    }
    std::atomic<size_t> next(first);
    Parallel::together(
        threadsFor(chunks.size() - first, tuning),
        [&] {
            for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
                one(chunks[k]);
        },
        before);
}

// Fresh memory costs a page fault per page at its first touch, which for a
// big image weighs as much as the parse: the reserved block is touched from
// several threads before the vector constructs its pixels in order.
using Parallel::adviseHugePages;
using Parallel::touchInParallel;

std::vector<Chunk> splitLines(const TextLines& lines, const Tuning& tuning)
{
    const qint64 begin = lines.textBegin();
    const qint64 end = lines.textEnd();
    int count = 1;
    if (lines.bytewise() && end - begin >= tuning.parallelFrom)
        count = int(qBound(qint64(1), (end - begin) / qMax<qint64>(1, tuning.bytesPerStretch),
                           qint64(qMax(1, tuning.maxStretches))));
    std::vector<Chunk> chunks;
    qint64 from = begin;
    for (int k = 0; k < count; ++k) {
        const qint64 to =
            (k == count - 1) ? end : lines.lineStartFrom(begin + (end - begin) * (k + 1) / count);
        if (to <= from && k != count - 1)
            continue;
        Chunk c;
        c.from = from;
        c.to = to;
        chunks.push_back(std::move(c));
        from = to;
    }
    return chunks;
}

void mergeChunks(const std::vector<Chunk>& chunks, A2DData& image, TextImageLoad& result)
{
    for (const Chunk& c : chunks) {
        image.headerLines += c.facts.lines;
        result.energyTexts += c.facts.energies;
        if (c.facts.widthSet)
            image.width = c.facts.width;
        if (c.facts.heightSet)
            image.height = c.facts.height;
    }
}

// The pair layout's columns are those the header at the top leaves; a later
// header line that moves them makes the stretches after it read again.
// first() runs on this thread before it joins the others in reading.
template <typename Read, typename First = void (*)()>
void readStretches(
    std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser, bool pair, const Tuning& tuning,
    Read read, First first = [] {})
{
    if (pair && chunks.size() > 1) {
        const Columns assumed = leadingColumns(lines, parser, chunks[1].from);
        for (size_t k = 1; k < chunks.size(); ++k)
            chunks[k].start = assumed;
    }
    inParallel(chunks, 0, tuning, read, first);
    if (tuning.progress && tuning.progress->cancelled())
        return;  // skipped stretches would all look moved
    for (size_t k = 1; k < chunks.size(); ++k) {
        if (chunks[k].start != chunks[k - 1].end) {
            chunks[k].start = chunks[k - 1].end;
            read(chunks[k]);
        }
    }
}

// The planes the stretches write their pixels into: the absorbance, which
// the image keeps, and the coordinates, which it keeps only off the grid.
// Left uninitialised: their pages are first touched by the threads that
// fill them, not zeroed on this one.
struct Planes
{
    std::shared_ptr<double[]> mu;
    std::shared_ptr<double[]> xy;
    qint64 room = 0;

    explicit Planes(qint64 n = 0)
        : mu(n > 0 ? new double[size_t(n)] : nullptr)
        , xy(n > 0 ? new double[size_t(2 * n)] : nullptr)
        , room(n)
    {
        adviseHugePages(mu.get(), size_t(n) * sizeof(double));
        adviseHugePages(xy.get(), size_t(2 * n) * sizeof(double));
    }

    void point(Chunk& c, qint64 from, qint64 to) const
    {
        c.mu = mu.get();
        c.xy = xy.get();
        c.out = c.outBegin = from;
        c.outEnd = to;
    }

    // Faults in the pages of the absorbance of pixels from .. to - 1, a
    // write to each page: the stretch writes them all. Those of the
    // coordinates are left to the stretches that write any.
    void touch(qint64 from, qint64 to) const
    {
        constexpr qint64 Page = 4096 / sizeof(double);
        double* p = mu.get();
        for (qint64 k = from; k < to; k += Page)
            p[k] = 0.0;
        if (to > from)
            p[to - 1] = 0.0;
    }
};

// The image of the first n pixels of the planes; a room much larger than
// they need is given back. The grid's row length, where the reader knows
// the pixels are on it, or 0 to look at their coordinates.
void takePixels(Planes& planes, qint64 n, A2DData& image, int gridWidth)
{
    if (n <= 0)
        return;
    const int w = gridWidth > 0 ? gridWidth : A2DData::gridOf(planes.xy.get(), n, 2);
    const bool shrink = n < planes.room - planes.room / 8;
    std::shared_ptr<double[]> mu = std::move(planes.mu);
    if (shrink) {
        std::shared_ptr<double[]> exact(new double[size_t(n)]);
        std::memcpy(exact.get(), mu.get(), size_t(n) * sizeof(double));
        mu = std::move(exact);
    }
    if (w > 0) {
        image.adoptGrid(n, std::move(mu), w);
        return;
    }
    std::shared_ptr<double[]> xy = std::move(planes.xy);
    if (shrink) {
        std::shared_ptr<double[]> exact(new double[size_t(2 * n)]);
        std::memcpy(exact.get(), xy.get(), size_t(2 * n) * sizeof(double));
        xy = std::move(exact);
    }
    image.adopt(n, std::move(mu), std::move(xy));
}

// One pass: each stretch writes its pixels after the room its predecessors
// may need, then the pixels are closed up. False, with the image untouched,
// when that room would be out of proportion to the file (many short lines
// that cannot all be pixels): the two passes then read it.
// The grid's row length if the stretches' runs join into the grid from
// x = 0, y = 0 (rows of one length, each one after the other), else 0. The
// same answer as A2DData::gridOf on their coordinates.
int gridOfRuns(const std::vector<Chunk>& chunks, qint64 total)
{
    double row = 0;  // not known until a row ends
    bool first = true;
    double x = 0, y = 0;  // the last pixel so far
    auto agree = [&row](double length) {
        if (row == 0)
            row = length;
        return row == length;
    };
    for (const Chunk& c : chunks) {
        const RasterRun& r = c.raster;
        if (!r.follows())
            return 0;
        if (r.count() == 0)
            continue;
        bool joins;
        if (first)
            joins = r.startX() == 0 && r.startY() == 0;
        else if (r.startX() == x + 1 && r.startY() == y)
            joins = row == 0 || r.startX() < row;
        else if (r.startX() == 0 && r.startY() == y + 1)
            joins = agree(x + 1);
        else
            joins = false;
        if (!joins || (r.rowLength() != 0 && !agree(r.rowLength())) || (row != 0 && r.endX() >= row))
            return 0;
        first = false;
        x = r.endX();
        y = r.endY();
    }
    const double w = row != 0 ? row : double(total);
    return w <= INT_MAX ? int(w) : 0;
}

bool readInOnePass(std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser, bool pair,
                   qint64 size, const Tuning& tuning, A2DData& image, TextImageLoad& result, Planes& planes,
                   qint64& total, int& gridWidth)
{
    inParallel(chunks, 0, tuning, [&](Chunk& c) { c.candidates = candidateLines(lines, c); });
    qint64 room = 0;
    for (const Chunk& c : chunks)
        room += c.candidates;
    if (room > A2DData::MaxPixels
        || (tuning.onePass != Tuning::OnePass::Always && room * qint64(3 * sizeof(double)) > 8 * size))
        return false;

    // The room goes through two stages, a stretch at a time: its pages
    // are faulted in by the other threads (as huge pages where the system
    // offers them), then a thread reads the stretch into it. The stages run
    // side by side over the stretches, and a thread that is ahead waits for
    // the one before.
    planes = Planes(room);
    qint64 at = 0;
    for (Chunk& c : chunks) {
        planes.point(c, at, at + c.candidates);
        c.trackRaster = true;
        at += c.candidates;
    }
    const size_t n = chunks.size();
    std::unique_ptr<std::atomic<bool>[]> touched(new std::atomic<bool>[n]);
    for (size_t k = 0; k < n; ++k)
        touched[k].store(false, std::memory_order_relaxed);
    std::atomic<size_t> nextTouch(0);
    std::atomic<size_t> built(0);        // stretches whose pages are faulted in
    std::atomic<bool> abandoned(false);  // this thread failed: the others read no more
    Parallel::Gate touchedGate, builtGate;
    auto touchNext = [&] {
        const size_t k = nextTouch.fetch_add(1, std::memory_order_relaxed);
        if (k >= n)
            return false;
        planes.touch(chunks[k].outBegin, chunks[k].outEnd);
        touched[k].store(true, std::memory_order_release);
        touchedGate.notify();
        return true;
    };
    readStretches(
        chunks, lines, parser, pair, tuning,
        [&](Chunk& c) {
            while (touchNext()) {
            }
            const size_t k = size_t(&c - chunks.data());
            builtGate.waitUntil([&] {
                return abandoned.load(std::memory_order_acquire) || built.load(std::memory_order_acquire) > k;
            });
            if (!abandoned.load(std::memory_order_acquire))
                parser.countAndStore(c);
        },
        [&] {
            try {
                for (size_t k = 0; k < n; ++k) {
                    // Touching stretches itself while there are some to take, so
                    // that it waits for no thread that is not there.
                    while (!touched[k].load(std::memory_order_acquire)) {
                        if (!touchNext())
                            touchedGate.waitUntil([&] { return touched[k].load(std::memory_order_acquire); });
                    }
                    built.store(k + 1, std::memory_order_release);
                    builtGate.notify();
                }
            } catch (...) {
                abandoned.store(true, std::memory_order_release);
                builtGate.notify();
                throw;
            }
        });
    mergeChunks(chunks, image, result);

    qint64 stored = 0;
    for (const Chunk& c : chunks)
        stored += c.out - c.outBegin;
    gridWidth = gridOfRuns(chunks, stored);
    // Off the grid, every pixel needs its coordinates.
    if (gridWidth == 0) {
        inParallel(chunks, 0, tuning, [&planes](Chunk& c) {
            if (!c.rasterOut)
                c.raster.out(planes.xy.get() + 2 * c.outBegin);
        });
    }
    qint64 to = 0;
    for (const Chunk& c : chunks) {
        const qint64 kept = c.out - c.outBegin;
        if (c.outBegin != to) {
            std::memmove(planes.mu.get() + to, planes.mu.get() + c.outBegin, size_t(kept) * sizeof(double));
            if (gridWidth == 0)
                std::memmove(planes.xy.get() + 2 * to, planes.xy.get() + 2 * c.outBegin,
                             size_t(kept) * 2 * sizeof(double));
        }
        to += kept;
    }
    total = to;
    return true;
}

}  // namespace

TextImageLoad TextImageDetail::loadBytes(const char* data, qint64 size, A2DData& image, const Tuning& tuning)
{
    TextImageLoad result;
    result.opened = true;
    image.headerLines.clear();
    image.clear();
    image.width = image.height = 0;
    Planes planes;
    qint64 stored = 0;
    int gridWidth = 0;

    const TextLines lines(data, size);
    const bool pair = startsPairLayout(lines);
    const Parser parser(lines, pair);
    std::vector<Chunk> chunks = splitLines(lines, tuning);
    // Two passes over the stretches, then the image made of what they read,
    // which for a large image takes as long as a pass.
    if (tuning.progress)
        tuning.progress->setTotal(qint64(chunks.size()) * 3);
    for (Chunk& c : chunks)
        c.counts = pair && tuning.counts;

    // The one pass reserves its room from the bytes of the lines.
    const bool onePass = lines.bytewise()
                         && (tuning.onePass == Tuning::OnePass::Always
                             || (tuning.onePass == Tuning::OnePass::Auto && chunks.size() > 1));
    if (!onePass
        || !readInOnePass(chunks, lines, parser, pair, size, tuning, image, result, planes, stored,
                          gridWidth)) {
        // First pass: header lines and the number of pixels of every stretch.
        readStretches(chunks, lines, parser, pair, tuning, [&parser](Chunk& c) { parser.count(c); });
        mergeChunks(chunks, image, result);
        qint64 total = 0;
        for (const Chunk& c : chunks)
            total += c.pixelCount;

        // Second pass: the pixels, each stretch into its own part of the image.
        if (total <= A2DData::MaxPixels) {
            planes = Planes(total);
            if (chunks.size() > 1) {
                const int threads = threadsFor(chunks.size(), tuning);
                touchInParallel(planes.mu.get(), size_t(total) * sizeof(double), threads);
                touchInParallel(planes.xy.get(), size_t(total) * 2 * sizeof(double), threads);
            }
            stored = total;
            qint64 out = 0;
            for (Chunk& c : chunks) {
                planes.point(c, out, out + c.pixelCount);
                out += c.pixelCount;
            }
            inParallel(chunks, 0, tuning, [&parser](Chunk& c) { parser.store(c); });
        }
    }

    if (tuning.progress && tuning.progress->cancelled()) {
        image.headerLines.clear();
        image.clear();
        image.width = image.height = 0;
        result = TextImageLoad();
        result.opened = true;
        result.cancelled = true;
        return result;
    }
    takePixels(planes, stored, image, gridWidth);
    planes = Planes();
    if (tuning.progress)
        tuning.progress->advance(qint64(chunks.size()));
    if (pair)
        image.sizeFromCoordinates();
    qCDebug(readerLog) << "size" << image.width << image.height;
    result.loaded = image.width > 0 && image.height > 0 && !image.isEmpty();
    return result;
}

namespace {

// The image, and with counts its variances from a second read of the same
// bytes: the reader's one pipeline makes either plane, pixel for pixel in
// the same order.
bool readCounts(const char* data, qint64 size, A2DData& image)
{
    if (!TextImageDetail::startsPairLayout(TextLines(data, size)))
        return false;
    TextImageDetail::Tuning tuning;
    tuning.counts = true;
    A2DData variances;
    TextImageDetail::loadBytes(data, size, variances, tuning);
    if (variances.isEmpty() || variances.pixelCount() != image.pixelCount())
        return false;
    image.setAbsorbanceVariance(variances.absorbancePlane());
    return true;
}

TextImageLoad loadWithCounts(const char* data, qint64 size, A2DData& image, bool counts, Progress* progress)
{
    TextImageDetail::Tuning tuning;
    tuning.progress = progress;
    const TextImageLoad result = TextImageDetail::loadBytes(data, size, image, tuning);
    if (counts && result.loaded && !(progress && progress->cancelled()))
        readCounts(data, size, image);
    return result;
}

}  // namespace

TextImageLoad loadTextImage(const QString& path, A2DData& image, bool counts, Progress* progress)
{
    FileBytes file;
    if (!file.open(path))
        return TextImageLoad();
    return loadWithCounts(file.data(), file.size(), image, counts, progress);
}

TextImageLoad loadTextImageData(const QByteArray& data, A2DData& image, bool counts)
{
    return loadWithCounts(data.constData(), data.size(), image, counts, nullptr);
}

bool loadTextImageCounts(const QString& path, A2DData& image)
{
    FileBytes file;
    return file.open(path) && readCounts(file.data(), file.size(), image);
}
