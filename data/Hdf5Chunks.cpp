/*
 * Turns stored chunks of a [frame, y, x] dataset, read straight from the mapped file, into frames
 * of doubles. decode undoes the filters of the chunks and copies the part asked for into raw
 * frames that keep the file's value width; widen converts one such frame, while emptySum and
 * addFrames build a sum over several. The work is split into bands run through Parallel. Chunk
 * addresses and sizes are used as given, so they must lie inside the map before decode is called.
 */
#include "Hdf5Chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Parallel.h"

namespace {

// Values per thread at the least when a frame is widened to doubles.
constexpr qint64 LeastValuesEach = qint64(1) << 18;
// Buffers of decoded chunks held at once, at the most.
constexpr qint64 MaxDecodingBytes = qint64(1) << 30;

// Sums big-endian 16-bit words in sum1 and the running values of sum1 in sum2, folding the carries
// back in. The bytes 01 02 03 04 give sum1 = 0x0406, sum2 = 0x0508 and the result 0x05080406.
uint32_t fletcher32(const unsigned char* data, qint64 size)
{
    uint32_t sum1 = 0;
    uint32_t sum2 = 0;
    qint64 words = size / 2;
    // 360 words keep both sums below 2^32 before they are folded.
    while (words > 0) {
        const qint64 run = std::min<qint64>(words, 360);
        words -= run;
        for (qint64 k = 0; k < run; ++k, data += 2) {
            sum1 += (uint32_t(data[0]) << 8) | data[1];
            sum2 += sum1;
        }
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    if (size % 2) {
        sum1 += uint32_t(*data) << 8;
        sum2 += sum1;
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    sum1 = (sum1 & 0xffff) + (sum1 >> 16);
    sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    return (sum2 << 16) | sum1;
}

// A chunk's bytes undone from its filters, last applied first, into
// `chunkBytes` bytes: a pointer into `in` or one of the buffers, or null
// when the chunk does not decode to that size.
const unsigned char* decodeChunk(const unsigned char* in, qint64 inBytes, const Hdf5StoredChunk& c,
                                 const std::vector<int>& filters, int valueBytes, qint64 chunkBytes,
                                 std::vector<unsigned char>& first, std::vector<unsigned char>& second)
{
    const unsigned char* at = in;
    qint64 size = inBytes;
    for (int k = int(filters.size()) - 1; k >= 0; --k) {
        // Bit k says that filter k was left out for this chunk: with two filters and skipped = 2
        // only filter 0 is undone.
        if (c.skipped & (1u << unsigned(k)))
            continue;
        const int filter = filters[size_t(k)];
        if (filter == Hdf5Chunks::Fletcher32) {
            if (!Hdf5Chunks::fletcher32Holds(at, size))
                return nullptr;
            size -= 4;
            continue;
        }
        // The source of a step may be the first buffer, so the two take turns and no step writes
        // over what it reads.
        std::vector<unsigned char>& into = at == first.data() ? second : first;
        into.resize(size_t(chunkBytes));
        if (filter == Hdf5Chunks::Deflate) {
            uLongf made = uLongf(chunkBytes);
            if (uncompress(into.data(), &made, at, uLong(size)) != Z_OK || qint64(made) != chunkBytes)
                return nullptr;
        } else {
            if (size != chunkBytes)
                return nullptr;
            const qint64 n = chunkBytes / valueBytes;
            // The bytes are stored plane by plane, all first bytes and then all second ones: for
            // three 2-byte values a0 b0 c0 a1 b1 c1 becomes a0 a1 b0 b1 c0 c1.
            for (int b = 0; b < valueBytes; ++b) {
                const unsigned char* plane = at + qint64(b) * n;
                for (qint64 i = 0; i < n; ++i)
                    into[size_t(i * valueBytes + b)] = plane[i];
            }
        }
        at = into.data();
        size = chunkBytes;
    }
    return size == chunkBytes ? at : nullptr;
}

}  // namespace

namespace Hdf5Chunks {

// The last 4 bytes are the checksum of those before them, accepted in either byte order.
bool fletcher32Holds(const unsigned char* bytes, qint64 size)
{
    if (size < 4)
        return false;
    const unsigned char* stored = bytes + size - 4;
    const uint32_t little = uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16
                            | uint32_t(stored[3]) << 24;
    const uint32_t big = uint32_t(stored[3]) | uint32_t(stored[2]) << 8 | uint32_t(stored[1]) << 16
                         | uint32_t(stored[0]) << 24;
    const uint32_t sum = fletcher32(bytes, size - 4);
    return sum == little || sum == big;
}

// Gives -1 when all chunks decoded, else the lowest index into chunks that failed; nothing of a
// failed chunk is copied into raw.
int decode(const unsigned char* map, const Hdf5Shape& shape, const std::vector<Hdf5StoredChunk>& chunks,
           int first, int count, std::vector<std::vector<unsigned char>>& raw)
{
    const uint64_t h = shape.dims[1];
    const uint64_t w = shape.dims[2];
    const uint64_t chunkFrames = shape.chunk[0];
    const uint64_t chunkRows = shape.chunk[1];
    const uint64_t chunkColumns = shape.chunk[2];
    const uint64_t last = uint64_t(first + count - 1);
    const int valueBytes = shape.bits / 8;
    const qint64 chunkBytes = qint64(chunkFrames) * qint64(chunkRows) * qint64(chunkColumns) * valueBytes;
    const qint64 frameBytes = qint64(h) * qint64(w) * valueBytes;
    raw.resize(size_t(count));
    for (std::vector<unsigned char>& r : raw)
        r.resize(size_t(frameBytes));

    const bool filtered = !shape.filters.empty();
    // A band may hold two buffers of chunkBytes, so chunks of 64 MiB allow 2^30 / 2^27 = 8 bands;
    // at least one band runs however large the chunk is.
    const int most = int(qBound(qint64(1), MaxDecodingBytes / (2 * chunkBytes), qint64(1) << 20));
    const int bands = filtered ? qBound(1, qMin(int(chunks.size()), most), Parallel::available())
                               : Parallel::threadsFor(frameBytes * count / valueBytes, LeastValuesEach);
    // char and not bool: a vector of bool packs its elements into shared words, which bands could
    // not set independently.
    std::vector<char> bad(chunks.size(), 0);
    Parallel::inBands(bands, [&](int t) {
        std::vector<unsigned char> one;
        std::vector<unsigned char> two;
        for (size_t k = size_t(t); k < chunks.size(); k += size_t(bands)) {
            const Hdf5StoredChunk& c = chunks[k];
            const unsigned char* in = map + c.address;
            const unsigned char* decoded =
                filtered ? decodeChunk(in, c.bytes, c, shape.filters, valueBytes, chunkBytes, one, two)
                         : (c.bytes == chunkBytes ? in : nullptr);
            if (!decoded) {
                bad[k] = 1;
                continue;
            }
            // The part of the chunk inside the dataset and inside the frames asked for.
            const uint64_t rows = qMin(chunkRows, h - c.y);
            // An edge chunk is stored whole but reaches past the dataset: with w = 100 and 64
            // columns per chunk, the one at x = 64 gives 36 columns. c.x and c.y must lie inside
            // the frame, or the unsigned difference wraps.
            const uint64_t columns = qMin(chunkColumns, w - c.x);
            // A chunk of 4 frames from 8 on, asked for frames 10 to 14, gives frames 10 and 11.
            for (uint64_t f = qMax(c.frame, uint64_t(first)); f < qMin(c.frame + chunkFrames, last + 1); ++f)
                for (uint64_t y = 0; y < rows; ++y) {
                    const unsigned char* from =
                        decoded + (((f - c.frame) * chunkRows + y) * chunkColumns) * uint64_t(valueBytes);
                    unsigned char* to = raw[size_t(f - uint64_t(first))].data()
                                        + ((c.y + y) * w + c.x) * uint64_t(valueBytes);
                    std::memcpy(to, from, size_t(columns) * size_t(valueBytes));
                }
        }
    });
    const auto firstBad = std::find(bad.begin(), bad.end(), 1);
    return firstBad == bad.end() ? -1 : int(firstBad - bad.begin());
}

void widen(const Hdf5Shape& shape, const unsigned char* raw, DetectorFrame& frame)
{
    const qint64 count = shape.frameValues();
    frame.width = int(shape.dims[2]);
    frame.height = int(shape.dims[1]);
    frame.kind = shape.kind;
    frame.bits = shape.bits;
    sizeSamples(frame.samples, count);
    const int bytes = shape.bits / 8;
    double* out = frame.samples.data();
    const int bands = Parallel::threadsFor(count, LeastValuesEach);
    Parallel::inBands(bands, [&](int t) {
        const qint64 from = count * t / bands;
        const qint64 to = count * (t + 1) / bands;
        widenSamples(shape.kind, shape.bits, raw + from * bytes, to - from, out + from);
    });
}

DetectorFrame emptySum(const Hdf5Shape& shape)
{
    DetectorFrame sum;
    sum.width = int(shape.dims[2]);
    sum.height = int(shape.dims[1]);
    sum.kind = shape.kind;
    sum.bits = shape.bits;
    sizeSamples(sum.samples, shape.frameValues());
    return sum;
}

// first is how many frames total already holds. Frame 0 is written over total and later ones are
// added, so total needs no zeroing, but the batch with first = 0 must come first.
void addFrames(const Hdf5Shape& shape, int first, const std::vector<const unsigned char*>& frames,
               double* total)
{
    const qint64 count = shape.frameValues();
    const int bytes = shape.bits / 8;
    const int m = int(frames.size());
    const int bands = Parallel::threadsFor(count, LeastValuesEach);
    Parallel::inBands(bands, [&](int t) {
        // Small pieces keep part on the stack, at 32 KiB, and a piece takes all its frames before
        // the next begins. A value gets its frames in order, so the sum does not depend on the
        // number of bands.
        constexpr qint64 Piece = 4096;
        double part[Piece];
        for (qint64 p = count * t / bands, end = count * (t + 1) / bands; p < end; p += Piece) {
            const qint64 size = qMin(Piece, end - p);
            double* out = total + p;
            for (int k = 0; k < m; ++k) {
                if (first + k == 0) {
                    widenSamples(shape.kind, shape.bits, frames[size_t(k)] + p * bytes, size, out);
                    continue;
                }
                widenSamples(shape.kind, shape.bits, frames[size_t(k)] + p * bytes, size, part);
                for (qint64 i = 0; i < size; ++i)
                    out[i] += part[i];
            }
        }
    });
}

}  // namespace Hdf5Chunks
