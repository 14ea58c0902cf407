#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

#include "DetectorFrame.h"

// The HDF5 reader's own decoding: frames taken straight from the mapped
// file, chunks undone from deflate, shuffle and fletcher32 on several
// threads. Nothing here calls the library, so none of it needs the
// library's lock; the reader finds where everything lies first, with the
// lock held, and lets it go for this. Private to the reader.

// How a dataset lies in the file, as the checks before any read found it.
struct Hdf5Shape
{
    std::vector<uint64_t> dims;
    SampleKind kind = SampleKind::Unsigned;
    int bits = 0;
    // Where the values lie when they lie there as they are (contiguous,
    // little-endian): frames are then read straight from the mapped file.
    // -1 otherwise.
    qint64 plainOffset = -1;
    // Chunked storage decoded here: the chunk's size and its filters in the
    // order they were applied. Empty when the library reads it.
    std::vector<uint64_t> chunk;
    std::vector<int> filters;
    // Chunked storage the library decodes: its chunk size, and whether each
    // stored chunk is to be checked first (a fletcher32 checksum outermost,
    // filters that can expand a few bytes into many).
    std::vector<uint64_t> libraryChunk;
    bool libraryChecksum = false;
    bool libraryExpands = false;

    qint64 frameValues() const { return qint64(dims[1]) * qint64(dims[2]); }
};

// Where a chunk lies in the file and which of its filters were skipped.
struct Hdf5StoredChunk
{
    uint64_t frame = 0;  // the chunk's first frame, row and column
    uint64_t y = 0;
    uint64_t x = 0;
    qint64 address = 0;
    qint64 bytes = 0;
    unsigned skipped = 0;
};

namespace Hdf5Chunks {

// Filter numbers as the file format has them.
constexpr int Deflate = 1;
constexpr int Shuffle = 2;
constexpr int Fletcher32 = 3;

// Frames first .. first + count - 1 of `shape` put together from `chunks`
// (those that cover them, all inside the mapped file) into one buffer each,
// as the file holds the values. The index of the first chunk that does not
// decode to its size, or -1.
int decode(const unsigned char* map, const Hdf5Shape& shape, const std::vector<Hdf5StoredChunk>& chunks,
           int first, int count, std::vector<std::vector<unsigned char>>& raw);

// Whether the last four bytes of a stored chunk are the checksum of the
// bytes before them. The checksum counts big-endian 16-bit words and is
// stored little-endian; some writers stored it the other way round, which
// is taken too.
bool fletcher32Holds(const unsigned char* bytes, qint64 size);

// A frame's samples as the file holds them, widened to doubles.
void widen(const Hdf5Shape& shape, const unsigned char* raw, DetectorFrame& frame);

// A field's sum, sized and described as its frames, before any is added.
DetectorFrame emptySum(const Hdf5Shape& shape);

// Frames first .. first + frames.size() - 1 added into `total` pixel by
// pixel, each pixel in frame order; the field's frame 0 is taken as it is,
// so that a sum of one frame is that frame.
void addFrames(const Hdf5Shape& shape, int first, const std::vector<const unsigned char*>& frames,
               double* total);

}  // namespace Hdf5Chunks
