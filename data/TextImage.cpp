#include "TextImage.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "A2DData.h"
#include "FileBytes.h"
#include "Parallel.h"
#include "ReaderLog.h"
#include "TextImageParser.h"
#include "TextLines.h"

namespace {

using namespace TextImageDetail;

int threadsFor(size_t stretches, const Tuning& tuning)
{
    const int most = tuning.threads > 0 ? tuning.threads : Parallel::available();
    return int(qBound<qint64>(1, most, qint64(stretches)));
}

// fn(chunk) for every chunk from `first` on, shared among threads; before
// it, this thread runs before() while the others start.
template <typename Fn, typename Before = void (*)()>
void inParallel(std::vector<Chunk>& chunks, size_t first, const Tuning& tuning, Fn fn,
                Before before = [] {})
{
    if (chunks.size() - first <= 1) {
        before();
        for (size_t k = first; k < chunks.size(); ++k)
            fn(chunks[k]);
        return;
    }
    std::atomic<size_t> next(first);
    Parallel::together(threadsFor(chunks.size() - first, tuning), [&] {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            fn(chunks[k]);
    }, before);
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
        count = int(qBound<qint64>(1, (end - begin) / qMax<qint64>(1, tuning.bytesPerStretch),
                                   qMax(1, tuning.maxStretches)));
    std::vector<Chunk> chunks;
    qint64 from = begin;
    for (int k = 0; k < count; ++k) {
        const qint64 to = (k == count - 1) ? end : lines.lineStartFrom(begin + (end - begin) * (k + 1) / count);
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
void readStretches(std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser,
                   bool pair, const Tuning& tuning, Read read, First first = [] {})
{
    if (pair && chunks.size() > 1) {
        const Columns assumed = leadingColumns(lines, parser, chunks[1].from);
        for (size_t k = 1; k < chunks.size(); ++k)
            chunks[k].start = assumed;
    }
    inParallel(chunks, 0, tuning, read, first);
    for (size_t k = 1; k < chunks.size(); ++k) {
        if (chunks[k].start != chunks[k - 1].end) {
            chunks[k].start = chunks[k - 1].end;
            read(chunks[k]);
        }
    }
}

// Room for `count` pixels, its pages faulted in by many threads.
std::unique_ptr<ParsedPixel[]> makeRoom(qint64 count, size_t stretches, const Tuning& tuning)
{
    std::unique_ptr<ParsedPixel[]> room(new ParsedPixel[size_t(count)]);
    adviseHugePages(room.get(), size_t(count) * sizeof(ParsedPixel));
    if (stretches > 1)
        touchInParallel(room.get(), size_t(count) * sizeof(ParsedPixel), threadsFor(stretches, tuning));
    return room;
}

// The image of the parsed pixels: their absorbances, and their coordinates
// only where they are not the grid.
void takePixels(const ParsedPixel* parsed, qint64 n, size_t stretches, const Tuning& tuning, A2DData& image)
{
    if (n <= 0)
        return;
    const int bands = stretches > 1 ? threadsFor(stretches, tuning) : 1;
    std::shared_ptr<double[]> mu(new double[size_t(n)]);
    adviseHugePages(mu.get(), size_t(n) * sizeof(double));
    double* a = mu.get();
    Parallel::inBands(bands, [=](int t) {
        for (qint64 k = n * t / bands; k < n * (t + 1) / bands; ++k)
            a[k] = A2DData::absorbanceOf(parsed[k].i, parsed[k].i0);
    });
    const double* first = &parsed[0].x;
    const int w = A2DData::gridOf(first, n, sizeof(ParsedPixel) / sizeof(double));
    if (w > 0) {
        image.adoptGrid(n, std::move(mu), w);
        return;
    }
    std::shared_ptr<double[]> xy(new double[size_t(2 * n)]);
    double* c = xy.get();
    Parallel::inBands(bands, [=](int t) {
        for (qint64 k = n * t / bands; k < n * (t + 1) / bands; ++k) {
            c[2 * k] = parsed[k].x;
            c[2 * k + 1] = parsed[k].y;
        }
    });
    image.adopt(n, std::move(mu), std::move(xy));
}

// One pass: each stretch writes its pixels after the room its predecessors
// may need, then the pixels are closed up. False, with the image untouched,
// when that room would be out of proportion to the file (many short lines
// that cannot all be pixels): the two passes then read it.
bool readInOnePass(std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser,
                   bool pair, qint64 size, const Tuning& tuning, A2DData& image, TextImageLoad& result,
                   std::unique_ptr<ParsedPixel[]>& parsed, qint64& total)
{
    inParallel(chunks, 0, tuning, [&](Chunk& c) { c.candidates = candidateLines(lines, c, pair); });
    qint64 room = 0;
    for (const Chunk& c : chunks)
        room += c.candidates;
    if (room > A2DData::MaxPixels
        || (tuning.onePass != Tuning::OnePass::Always && room * qint64(sizeof(ParsedPixel)) > 8 * size))
        return false;

    // The room goes through two stages, a stretch at a time: its pages
    // are faulted in by the other threads (as huge pages where the system
    // offers them), then a thread reads the stretch into it. The stages run
    // side by side over the stretches, and a thread that is ahead waits for
    // the one before.
    parsed.reset(new ParsedPixel[size_t(qMax<qint64>(room, 1))]);
    ParsedPixel* const base = parsed.get();
    adviseHugePages(base, size_t(room) * sizeof(ParsedPixel));
    qint64 at = 0;
    for (Chunk& c : chunks) {
        c.outBegin = base + at;
        at += c.candidates;
        c.outEnd = base + at;
    }
    const size_t n = chunks.size();
    std::unique_ptr<std::atomic<bool>[]> touched(new std::atomic<bool>[n]);
    for (size_t k = 0; k < n; ++k)
        touched[k].store(false, std::memory_order_relaxed);
    std::atomic<size_t> nextTouch(0);
    std::atomic<size_t> built(0);  // stretches whose pages are faulted in
    std::atomic<bool> abandoned(false);  // this thread failed: the others read no more
    Parallel::Gate touchedGate, builtGate;
    auto touchNext = [&] {
        const size_t k = nextTouch.fetch_add(1, std::memory_order_relaxed);
        if (k >= n)
            return false;
        const size_t bytes = size_t(chunks[k].outEnd - chunks[k].outBegin) * sizeof(ParsedPixel);
        if (bytes > 0)
            std::memset(static_cast<void*>(chunks[k].outBegin), 0, bytes);
        touched[k].store(true, std::memory_order_release);
        touchedGate.notify();
        return true;
    };
    readStretches(chunks, lines, parser, pair, tuning, [&](Chunk& c) {
        while (touchNext()) {
        }
        const size_t k = size_t(&c - chunks.data());
        builtGate.waitUntil([&] {
            return abandoned.load(std::memory_order_acquire) || built.load(std::memory_order_acquire) > k;
        });
        if (!abandoned.load(std::memory_order_acquire))
            parser.countAndStore(c);
    }, [&] {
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

    ParsedPixel* to = base;
    for (const Chunk& c : chunks) {
        const qint64 stored = c.out - c.outBegin;
        if (c.outBegin != to)
            std::memmove(static_cast<void*>(to), c.outBegin, size_t(stored) * sizeof(ParsedPixel));
        to += stored;
    }
    total = to - base;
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
    std::unique_ptr<ParsedPixel[]> parsed;
    qint64 stored = 0;

    const TextLines lines(data, size);
    const bool pair = startsPairLayout(lines);
    const Parser parser(lines, pair);
    std::vector<Chunk> chunks = splitLines(lines, tuning);

    // The one pass reserves its room from the bytes of the lines.
    const bool onePass = lines.bytewise()
        && (tuning.onePass == Tuning::OnePass::Always
            || (tuning.onePass == Tuning::OnePass::Auto && chunks.size() > 1));
    if (!onePass || !readInOnePass(chunks, lines, parser, pair, size, tuning, image, result, parsed, stored)) {
        // First pass: header lines and the number of pixels of every stretch.
        readStretches(chunks, lines, parser, pair, tuning, [&parser](Chunk& c) { parser.count(c); });
        mergeChunks(chunks, image, result);
        qint64 total = 0;
        for (const Chunk& c : chunks)
            total += c.pixelCount;

        // Second pass: the pixels, each stretch into its own part of the image.
        if (total <= A2DData::MaxPixels) {
            parsed = makeRoom(qMax<qint64>(total, 1), chunks.size(), tuning);
            stored = total;
            ParsedPixel* out = parsed.get();
            for (Chunk& c : chunks) {
                c.out = out;
                out += c.pixelCount;
                c.outEnd = out;
            }
            inParallel(chunks, 0, tuning, [&parser](Chunk& c) { parser.store(c); });
        }
    }

    takePixels(parsed.get(), stored, chunks.size(), tuning, image);
    parsed.reset();
    if (pair)
        image.sizeFromCoordinates();
    qCDebug(readerLog) << "size" << image.width << image.height;
    result.loaded = image.width > 0 && image.height > 0 && !image.isEmpty();
    return result;
}

TextImageLoad loadTextImage(const QString& path, A2DData& image)
{
    FileBytes file;
    if (!file.open(path))
        return TextImageLoad();
    return TextImageDetail::loadBytes(file.data(), file.size(), image, TextImageDetail::Tuning());
}

TextImageLoad loadTextImageData(const QByteArray& data, A2DData& image)
{
    return TextImageDetail::loadBytes(data.constData(), data.size(), image, TextImageDetail::Tuning());
}
