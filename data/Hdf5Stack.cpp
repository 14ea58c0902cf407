#include "Hdf5Stack.h"

#include <QFile>
#include <QFileInfo>

#include <hdf5.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Hdf5Handle.h"
#include "Hdf5Lock.h"
#include "Parallel.h"

namespace {

static_assert(std::is_same<hid_t, int64_t>::value && std::is_same<herr_t, int>::value,
              "Hdf5Handle spells the library's types out");

// A chunk is decompressed whole into a buffer of its size.
constexpr qint64 MaxChunkBytes = qint64(256) << 20;
// A filtered (compressed) dataset may not expand beyond this many times
// the bytes of the whole file.
constexpr qint64 MaxExpansion = 4096;
constexpr qint64 MaxFrames = 1 << 20;
constexpr qint64 MaxEnergies = 1 << 20;
constexpr int MaxUnitsLength = 64;
// Values per thread at the least when a frame is widened to doubles.
constexpr qint64 LeastValuesEach = qint64(1) << 18;

// Every call comes here first: the library's error stacks print unless
// told not to, and that setting is per thread in a thread-safe build.
void quiet()
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

herr_t firstDescription(unsigned n, const H5E_error2_t* e, void* out)
{
    if (n == 0 && e->desc)
        *static_cast<QString*>(out) = QString::fromLocal8Bit(e->desc);
    return 0;
}

// The innermost of the library's messages about the last failure.
QString libraryMessage()
{
    QString text;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, firstDescription, &text);
    H5Eclear2(H5E_DEFAULT);
    return text.isEmpty() ? Hdf5Stack::tr("no reason given") : text;
}

hid_t memoryType(SampleKind kind, int bits)
{
    switch (kind) {
    case SampleKind::Unsigned:
        return bits == 8 ? H5T_NATIVE_UINT8 : bits == 16 ? H5T_NATIVE_UINT16 : bits == 32 ? H5T_NATIVE_UINT32 : H5T_NATIVE_UINT64;
    case SampleKind::Signed:
        return bits == 8 ? H5T_NATIVE_INT8 : bits == 16 ? H5T_NATIVE_INT16 : bits == 32 ? H5T_NATIVE_INT32 : H5T_NATIVE_INT64;
    case SampleKind::Float:
        break;
    }
    return bits == 32 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
}

QString dimsText(const std::vector<uint64_t>& dims)
{
    QStringList parts;
    for (uint64_t d : dims)
        parts << QString::number(d);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

Hdf5Stack::~Hdf5Stack()
{
    close();
}

void Hdf5Stack::close()
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    data.reset();
    file.reset();
    map = nullptr;
    mapped.reset();
    dataShape = Shape();
    frames = frameWidth = frameHeight = sampleBits = 0;
    sampleKind = SampleKind::Unsigned;
}

bool Hdf5Stack::open(const QString& path, const QString& dataset, QString& error)
{
    close();
    const bool ok = openLocked(path, dataset, error);
    if (!ok)
        close();
    return ok;
}

bool Hdf5Stack::openLocked(const QString& path, const QString& dataset, QString& error)
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    quiet();
    fileName = path;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        error = tr("%1 cannot be opened").arg(path);
        return false;
    }
    fileBytes = info.size();
    mapped.reset(new QFile(path));
    if (mapped->open(QIODevice::ReadOnly) && fileBytes > 0)
        map = mapped->map(0, fileBytes);
    if (H5Fis_hdf5(QFile::encodeName(path).constData()) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1 is not an HDF5 file").arg(path);
        return false;
    }
    file = Hdf5Handle(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file.valid()) {
        error = tr("%1 is not an HDF5 file that can be read (%2)").arg(path, libraryMessage());
        return false;
    }
    const QByteArray name = dataset.toUtf8();
    if (H5Lexists(file, name.constData(), H5P_DEFAULT) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1 has no dataset %2").arg(path, dataset);
        return false;
    }
    data = Hdf5Handle(H5Dopen2(file, name.constData(), H5P_DEFAULT), H5Dclose);
    if (!data.valid()) {
        error = tr("%1: %2 is not a dataset that can be read (%3)").arg(path, dataset, libraryMessage());
        return false;
    }
    if (!checked(data, dataset, 3, dataShape, error))
        return false;
    if (dataShape.dims[0] > uint64_t(MaxFrames)) {
        error = tr("%1: %2 claims %3 frames").arg(path, dataset).arg(dataShape.dims[0]);
        return false;
    }
    frames = int(dataShape.dims[0]);
    frameHeight = int(dataShape.dims[1]);
    frameWidth = int(dataShape.dims[2]);
    sampleKind = dataShape.kind;
    sampleBits = dataShape.bits;
    return true;
}

// Checks an open dataset of the given rank before anything of it is read.
bool Hdf5Stack::checked(int64_t dataset, const QString& name, int rank, Shape& shape, QString& error) const
{
    const Hdf5Handle space(H5Dget_space(dataset), H5Sclose);
    const int n = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
    if (n != rank) {
        H5Eclear2(H5E_DEFAULT);
        error = rank == 3 ? tr("%1: %2 has %3 dimensions, not the 3 of [frame, y, x]").arg(fileName, name).arg(n)
                          : tr("%1: %2 has %3 dimensions, not 1").arg(fileName, name).arg(n);
        return false;
    }
    std::vector<hsize_t> dims(size_t(rank), 0);
    H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    shape.dims.assign(dims.begin(), dims.end());
    for (hsize_t d : dims)
        if (d == 0) {
            error = tr("%1: %2 is empty (%3)").arg(fileName, name, dimsText(shape.dims));
            return false;
        }
    if (rank == 3 && (dims[1] > hsize_t(MaxFramePixels) || dims[2] > hsize_t(MaxFramePixels)
                      || qint64(dims[1]) * qint64(dims[2]) > MaxFramePixels)) {
        error = tr("%1: %2 claims frames of %3 x %4 pixels, more than a frame can have")
                    .arg(fileName, name).arg(dims[2]).arg(dims[1]);
        return false;
    }

    const Hdf5Handle type(H5Dget_type(dataset), H5Tclose);
    const H5T_class_t typeClass = type.valid() ? H5Tget_class(type) : H5T_NO_CLASS;
    const size_t bytes = type.valid() ? H5Tget_size(type) : 0;
    bool known = false;
    if (typeClass == H5T_INTEGER && (bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8)) {
        shape.kind = H5Tget_sign(type) == H5T_SGN_2 ? SampleKind::Signed : SampleKind::Unsigned;
        shape.bits = int(bytes * 8);
        known = H5Tget_precision(type) == bytes * 8 && H5Tget_offset(type) == 0;
    } else if (typeClass == H5T_FLOAT && (bytes == 4 || bytes == 8)) {
        shape.kind = SampleKind::Float;
        shape.bits = int(bytes * 8);
        // Only IEEE binary32 and binary64, in either byte order.
        const Hdf5Handle native(H5Tget_native_type(type, H5T_DIR_ASCEND), H5Tclose);
        known = native.valid() && H5Tequal(native, memoryType(shape.kind, shape.bits)) > 0;
    }
    if (!known) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1: %2 holds values of %3 bytes that are neither integers nor IEEE floating point")
                    .arg(fileName, name).arg(bytes);
        return false;
    }

    qint64 values = 1;
    for (hsize_t d : dims) {
        if (d > hsize_t(MaxFramePixels) * MaxFrames || values > (qint64(1) << 62) / qint64(d)) {
            error = tr("%1: %2 claims %3 values").arg(fileName, name, dimsText(shape.dims));
            return false;
        }
        values *= qint64(d);
    }
    const qint64 claimed = values > (qint64(1) << 59) ? (qint64(1) << 62) : values * qint64(bytes);
    const qint64 perFrame = rank == 3 ? qint64(dims[1]) * qint64(dims[2]) * qint64(bytes) : claimed;
    const Hdf5Handle plist(H5Dget_create_plist(dataset), H5Pclose);
    const H5D_layout_t layout = plist.valid() ? H5Pget_layout(plist) : H5D_LAYOUT_ERROR;
    const qint64 stored = qint64(H5Dget_storage_size(dataset));
    if (layout == H5D_CONTIGUOUS) {
        const haddr_t offset = H5Dget_offset(dataset);
        if (stored < claimed || offset == HADDR_UNDEF || offset > haddr_t(fileBytes)
            || claimed > fileBytes - qint64(offset)) {
            H5Eclear2(H5E_DEFAULT);
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims)).arg(fileBytes);
            return false;
        }
        if (H5Tget_order(type) == H5T_ORDER_LE || bytes == 1)
            shape.plainOffset = qint64(offset);
    } else if (layout == H5D_CHUNKED) {
        std::vector<hsize_t> chunk(size_t(rank), 0);
        qint64 chunkBytes = qint64(bytes);
        const bool chunkRank = H5Pget_chunk(plist, rank, chunk.data()) == rank;
        for (hsize_t c : chunk)
            chunkBytes = c == 0 || c > hsize_t(MaxChunkBytes) ? MaxChunkBytes + 1 : qMin(chunkBytes * qint64(c), MaxChunkBytes + 1);
        if (!chunkRank || chunkBytes > MaxChunkBytes) {
            H5Eclear2(H5E_DEFAULT);
            error = tr("%1: %2 is stored in chunks of no or of an impossible size").arg(fileName, name);
            return false;
        }
        const int filters = H5Pget_nfilters(plist);
        // Deflate and shuffle of little-endian values are decoded here; any
        // other filter, or values in the other byte order, by the library.
        bool ownDecoding = H5Tget_order(type) == H5T_ORDER_LE || bytes == 1;
        std::vector<int> pipeline;
        for (int k = 0; k < filters; ++k) {
            unsigned flags = 0;
            size_t count = 4;
            unsigned parameters[4] = {0, 0, 0, 0};
            const H5Z_filter_t filter = H5Pget_filter2(plist, unsigned(k), &flags, &count, parameters, 0, nullptr, nullptr);
            if (filter < 0 || H5Zfilter_avail(filter) <= 0) {
                H5Eclear2(H5E_DEFAULT);
                error = tr("%1: %2 is compressed in a way that cannot be read (filter %3)").arg(fileName, name).arg(filter);
                return false;
            }
            // The shuffle's element size is the value's, as the library
            // sets it when the dataset is made.
            const bool decodable = filter == H5Z_FILTER_DEFLATE
                || (filter == H5Z_FILTER_SHUFFLE && (count == 0 || parameters[0] == unsigned(bytes)));
            ownDecoding = ownDecoding && decodable;
            pipeline.push_back(int(filter));
        }
        if (ownDecoding && map) {
            shape.chunk.assign(chunk.begin(), chunk.end());
            shape.filters = pipeline;
        }
        // Chunks never written read as the fill value, so a small file
        // could claim frames of any size: a frame must fit the file.
        const qint64 room = filters > 0 ? fileBytes * MaxExpansion : fileBytes;
        if (stored > fileBytes || perFrame > room) {
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims)).arg(fileBytes);
            return false;
        }
    } else if (layout == H5D_COMPACT) {
        if (stored < claimed) {
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims)).arg(fileBytes);
            return false;
        }
    } else {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1: %2 is stored in a way that cannot be read").arg(fileName, name);
        return false;
    }
    return true;
}

const unsigned char* Hdf5Stack::plainFrame(const Shape& shape, int index) const
{
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !map || shape.plainOffset < 0 || shape.dims.size() != 3)
        return nullptr;
    const qint64 frameBytes = qint64(shape.dims[1]) * qint64(shape.dims[2]) * (shape.bits / 8);
    // Checked when the dataset was opened: all its frames lie in the file.
    return map + shape.plainOffset + qint64(index) * frameBytes;
}

namespace {

// A frame's samples as the file holds them, widened to doubles on several
// threads.
void widenFrame(const Hdf5Stack::Shape& shape, const unsigned char* raw, DetectorFrame& frame)
{
    const qint64 count = qint64(shape.dims[1]) * qint64(shape.dims[2]);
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

// Frames `first` .. first + m - 1 of a field added into `total` pixel by
// pixel, on several threads, each pixel in frame order; the field's first
// frame is taken as it is. frameAt(k) holds frame first + k as the file
// holds it.
template <class FrameAt>
void addFrames(const Hdf5Stack::Shape& shape, int first, int m, const FrameAt& frameAt, double* total)
{
    const qint64 count = qint64(shape.dims[1]) * qint64(shape.dims[2]);
    const int bytes = shape.bits / 8;
    const int bands = Parallel::threadsFor(count, LeastValuesEach);
    Parallel::inBands(bands, [&](int t) {
        constexpr qint64 Piece = 4096;
        double part[Piece];
        for (qint64 p = count * t / bands, end = count * (t + 1) / bands; p < end; p += Piece) {
            const qint64 size = qMin(Piece, end - p);
            double* out = total + p;
            for (int k = 0; k < m; ++k) {
                if (first + k == 0) {
                    widenSamples(shape.kind, shape.bits, frameAt(k) + p * bytes, size, out);
                    continue;
                }
                widenSamples(shape.kind, shape.bits, frameAt(k) + p * bytes, size, part);
                for (qint64 i = 0; i < size; ++i)
                    out[i] += part[i];
            }
        }
    });
}

// A field's sum, sized and described as its frames, before any is added.
DetectorFrame emptySum(const Hdf5Stack::Shape& shape)
{
    DetectorFrame sum;
    sum.width = int(shape.dims[2]);
    sum.height = int(shape.dims[1]);
    sum.kind = shape.kind;
    sum.bits = shape.bits;
    sizeSamples(sum.samples, qint64(shape.dims[1]) * qint64(shape.dims[2]));
    return sum;
}

// Where a chunk lies in the file and which of its filters were skipped.
struct StoredChunk
{
    hsize_t frame = 0;  // the chunk's first frame, row and column
    hsize_t y = 0;
    hsize_t x = 0;
    qint64 address = 0;
    qint64 bytes = 0;
    unsigned skipped = 0;
};

// A chunk's bytes undone from its filters, last applied first, into
// `chunkBytes` bytes: a pointer into `in` or one of the buffers, or null
// when the chunk does not decode to that size.
const unsigned char* decodeChunk(const unsigned char* in, qint64 inBytes, const StoredChunk& c,
                                 const std::vector<int>& filters, int valueBytes, qint64 chunkBytes,
                                 std::vector<unsigned char>& first, std::vector<unsigned char>& second)
{
    const unsigned char* at = in;
    qint64 size = inBytes;
    for (int k = int(filters.size()) - 1; k >= 0; --k) {
        if (c.skipped & (1u << unsigned(k)))
            continue;
        std::vector<unsigned char>& into = at == first.data() ? second : first;
        into.resize(size_t(chunkBytes));
        if (filters[size_t(k)] == H5Z_FILTER_DEFLATE) {
            uLongf made = uLongf(chunkBytes);
            if (uncompress(into.data(), &made, at, uLong(size)) != Z_OK || qint64(made) != chunkBytes)
                return nullptr;
        } else {
            if (size != chunkBytes)
                return nullptr;
            const qint64 n = chunkBytes / valueBytes;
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

// Buffers of decoded chunks held at once, at the most.
constexpr qint64 MaxDecodingBytes = qint64(1) << 30;

}  // namespace

Hdf5Stack::ChunkRead Hdf5Stack::readChunks(int64_t dataset, const Shape& shape, int first, int count,
                                           std::vector<std::vector<unsigned char>>& raw, QString& error,
                                           std::unique_lock<std::mutex>& lock) const
{
    if (shape.chunk.size() != 3 || !map)
        return ChunkRead::ByLibrary;
    const hsize_t h = shape.dims[1];
    const hsize_t w = shape.dims[2];
    const hsize_t chunkFrames = shape.chunk[0];
    const hsize_t chunkRows = shape.chunk[1];
    const hsize_t chunkColumns = shape.chunk[2];
    const int valueBytes = shape.bits / 8;
    const qint64 chunkBytes = qint64(chunkFrames) * qint64(chunkRows) * qint64(chunkColumns) * valueBytes;
    std::vector<StoredChunk> chunks;
    const hsize_t last = hsize_t(first + count - 1);
    for (hsize_t f = hsize_t(first) / chunkFrames * chunkFrames; f <= last; f += chunkFrames)
        for (hsize_t y = 0; y < h; y += chunkRows)
            for (hsize_t x = 0; x < w; x += chunkColumns) {
                const hsize_t offset[3] = {f, y, x};
                StoredChunk c;
                c.frame = f;
                c.y = y;
                c.x = x;
                haddr_t address = HADDR_UNDEF;
                hsize_t bytes = 0;
                if (H5Dget_chunk_info_by_coord(dataset, offset, &c.skipped, &address, &bytes) < 0) {
                    error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(first).arg(libraryMessage());
                    return ChunkRead::Failed;
                }
                // Never written: the library gives its fill value.
                if (address == HADDR_UNDEF)
                    return ChunkRead::ByLibrary;
                if (bytes == 0 || address > haddr_t(fileBytes) || bytes > hsize_t(fileBytes - qint64(address))) {
                    error = tr("%1: a chunk of frame %2 claims %3 bytes at byte %4, beyond the file's %5")
                                .arg(fileName).arg(qMax(int(f), first)).arg(bytes).arg(address).arg(fileBytes);
                    return ChunkRead::Failed;
                }
                c.address = qint64(address);
                c.bytes = qint64(bytes);
                chunks.push_back(c);
            }
    const qint64 frameBytes = qint64(h) * qint64(w) * valueBytes;
    raw.resize(size_t(count));
    for (std::vector<unsigned char>& r : raw)
        r.resize(size_t(frameBytes));

    lock.unlock();
    const bool filtered = !shape.filters.empty();
    const int most = int(qBound(qint64(1), MaxDecodingBytes / (2 * chunkBytes), qint64(1) << 20));
    const int bands = filtered ? qBound(1, qMin(int(chunks.size()), most), Parallel::available())
                               : Parallel::threadsFor(frameBytes * count / valueBytes, LeastValuesEach);
    std::vector<char> bad(chunks.size(), 0);
    Parallel::inBands(bands, [&](int t) {
        std::vector<unsigned char> one;
        std::vector<unsigned char> two;
        for (size_t k = size_t(t); k < chunks.size(); k += size_t(bands)) {
            const StoredChunk& c = chunks[k];
            const unsigned char* in = map + c.address;
            const unsigned char* decoded = filtered
                ? decodeChunk(in, c.bytes, c, shape.filters, valueBytes, chunkBytes, one, two)
                : (c.bytes == chunkBytes ? in : nullptr);
            if (!decoded) {
                bad[k] = 1;
                continue;
            }
            // The part of the chunk inside the dataset and inside the frames asked for.
            const hsize_t rows = qMin(chunkRows, h - c.y);
            const hsize_t columns = qMin(chunkColumns, w - c.x);
            for (hsize_t f = qMax(c.frame, hsize_t(first)); f < qMin(c.frame + chunkFrames, last + 1); ++f)
                for (hsize_t y = 0; y < rows; ++y) {
                    const unsigned char* from = decoded
                        + (((f - c.frame) * chunkRows + y) * chunkColumns) * hsize_t(valueBytes);
                    unsigned char* to = raw[size_t(f - hsize_t(first))].data() + ((c.y + y) * w + c.x) * hsize_t(valueBytes);
                    std::memcpy(to, from, size_t(columns) * size_t(valueBytes));
                }
        }
    });
    lock.lock();
    quiet();
    for (size_t k = 0; k < chunks.size(); ++k)
        if (bad[k]) {
            error = tr("%1: the chunk of frame %2 at byte %3 is corrupt")
                        .arg(fileName).arg(qMax(int(chunks[k].frame), first)).arg(chunks[k].address);
            return ChunkRead::Failed;
        }
    return ChunkRead::Done;
}

bool Hdf5Stack::readSlab(int64_t dataset, const Shape& shape, int index, DetectorFrame& frame, QString& error,
                         std::unique_lock<std::mutex>& lock) const
{
    if (const unsigned char* raw = plainFrame(shape, index)) {
        widenFrame(shape, raw, frame);
        return true;
    }
    std::vector<std::vector<unsigned char>> chunked;
    const ChunkRead read = readChunks(dataset, shape, index, 1, chunked, error, lock);
    if (read == ChunkRead::Failed)
        return false;
    if (read == ChunkRead::Done) {
        widenFrame(shape, chunked[0].data(), frame);
        return true;
    }
    const hsize_t h = shape.dims[1];
    const hsize_t w = shape.dims[2];
    const hsize_t start[3] = {hsize_t(index), 0, 0};
    const hsize_t count[3] = {1, h, w};
    const Hdf5Handle fileSpace(H5Dget_space(dataset), H5Sclose);
    // The memory in the file's shape: the library copies whole rows then.
    const Hdf5Handle memorySpace(H5Screate_simple(3, count, nullptr), H5Sclose);
    std::vector<unsigned char> raw(size_t(h * w) * size_t(shape.bits / 8));
    if (!fileSpace.valid() || !memorySpace.valid()
        || H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0
        || H5Dread(dataset, memoryType(shape.kind, shape.bits), memorySpace, fileSpace, H5P_DEFAULT, raw.data()) < 0) {
        error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryMessage());
        return false;
    }
    lock.unlock();
    widenFrame(shape, raw.data(), frame);
    lock.lock();
    return true;
}

bool Hdf5Stack::readFrame(int index, DetectorFrame& frame, QString& error) const
{
    if (!data.valid()) {
        error = tr("%1 is not open").arg(fileName);
        return false;
    }
    if (index < 0 || index >= frames) {
        error = tr("%1 has no frame %2; its frames are 0 to %3").arg(fileName).arg(index).arg(frames - 1);
        return false;
    }
    if (const unsigned char* raw = plainFrame(dataShape, index)) {
        widenFrame(dataShape, raw, frame);
        return true;
    }
    std::unique_lock<std::mutex> lock(hdf5Lock());
    quiet();
    return readSlab(data, dataShape, index, frame, error, lock);
}

bool Hdf5Stack::hasDataset(const QString& dataset) const
{
    if (!file.valid())
        return false;
    std::lock_guard<std::mutex> guard(hdf5Lock());
    quiet();
    const QByteArray name = dataset.toUtf8();
    const bool found = H5Lexists(file, name.constData(), H5P_DEFAULT) > 0;
    H5Eclear2(H5E_DEFAULT);
    return found;
}

Hdf5Handle Hdf5Stack::openDataset(const QString& dataset, QString& error) const
{
    if (!file.valid()) {
        error = tr("%1 is not open").arg(fileName);
        return {};
    }
    const QByteArray name = dataset.toUtf8();
    if (H5Lexists(file, name.constData(), H5P_DEFAULT) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1 has no dataset %2").arg(fileName, dataset);
        return {};
    }
    Hdf5Handle set(H5Dopen2(file, name.constData(), H5P_DEFAULT), H5Dclose);
    if (!set.valid())
        error = tr("%1: %2 is not a dataset that can be read (%3)").arg(fileName, dataset, libraryMessage());
    return set;
}

bool Hdf5Stack::readAverage(const QString& dataset, DetectorFrame& frame, QString& error) const
{
    std::unique_lock<std::mutex> lock(hdf5Lock());
    quiet();
    const Hdf5Handle set = openDataset(dataset, error);
    if (!set.valid())
        return false;
    Shape shape;
    if (!checked(set, dataset, 3, shape, error))
        return false;
    if (int(shape.dims[1]) != frameHeight || int(shape.dims[2]) != frameWidth) {
        error = tr("%1: the frames of %2 are %3 x %4 pixels, those of the data %5 x %6")
                    .arg(fileName, dataset).arg(shape.dims[2]).arg(shape.dims[1]).arg(frameWidth).arg(frameHeight);
        return false;
    }
    if (shape.dims[0] > uint64_t(MaxFrames)) {
        error = tr("%1: %2 claims %3 frames").arg(fileName, dataset).arg(shape.dims[0]);
        return false;
    }
    const int n = int(shape.dims[0]);
    DetectorFrame sum;
    if (plainFrame(shape, 0)) {
        // Each thread sums its own pixels over every frame, in frame order,
        // as the frame-by-frame sum below does.
        sum = emptySum(shape);
        addFrames(shape, 0, n, [&](int k) { return plainFrame(shape, k); }, sum.samples.data());
    } else if (const ChunkRead read = shape.chunk.empty() ? ChunkRead::ByLibrary
                                                          : averageChunks(set, shape, n, sum, error, lock);
               read != ChunkRead::ByLibrary) {
        if (read == ChunkRead::Failed)
            return false;
    } else {
        for (int k = 0; k < n; ++k) {
            DetectorFrame one;
            if (!readSlab(set, shape, k, one, error, lock))
                return false;
            if (k == 0) {
                sum = std::move(one);
                continue;
            }
            for (size_t p = 0; p < sum.samples.size(); ++p)
                sum.samples[p] += one.samples[p];
        }
    }
    if (n > 1)
        for (double& v : sum.samples)
            v /= n;
    frame = std::move(sum);
    return true;
}

// The sum of a chunked field's frames, a few frames decoded at a time on
// several threads and added in frame order, as the frame-by-frame sum does.
Hdf5Stack::ChunkRead Hdf5Stack::averageChunks(int64_t dataset, const Shape& shape, int n, DetectorFrame& sum,
                                              QString& error, std::unique_lock<std::mutex>& lock) const
{
    const qint64 count = qint64(shape.dims[1]) * qint64(shape.dims[2]);
    const int bytes = shape.bits / 8;
    const int group = int(qBound(qint64(1), qMin(qint64(Parallel::available()), MaxDecodingBytes / (count * bytes)),
                                 qint64(8)));
    DetectorFrame total = emptySum(shape);
    std::vector<std::vector<unsigned char>> raw;
    for (int from = 0; from < n; from += group) {
        const int m = qMin(group, n - from);
        const ChunkRead read = readChunks(dataset, shape, from, m, raw, error, lock);
        if (read != ChunkRead::Done)
            return read;
        lock.unlock();
        addFrames(shape, from, m, [&](int k) { return raw[size_t(k)].data(); }, total.samples.data());
        lock.lock();
        quiet();
    }
    sum = std::move(total);
    return ChunkRead::Done;
}

bool Hdf5Stack::readEnergies(const QString& dataset, std::vector<double>& eV, QString& error) const
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    quiet();
    const Hdf5Handle set = openDataset(dataset, error);
    if (!set.valid())
        return false;
    Shape shape;
    if (!checked(set, dataset, 1, shape, error))
        return false;
    if (shape.dims[0] > uint64_t(MaxEnergies) || int(shape.dims[0]) != frames) {
        error = tr("%1: %2 holds %3 energies for %4 frames").arg(fileName, dataset).arg(shape.dims[0]).arg(frames);
        return false;
    }
    double scale = 1.0;
    if (H5Aexists(set, "units") > 0) {
        const Hdf5Handle attribute(H5Aopen(set, "units", H5P_DEFAULT), H5Aclose);
        const Hdf5Handle type(attribute.valid() ? H5Aget_type(attribute) : Hdf5Handle::None, H5Tclose);
        const Hdf5Handle space(attribute.valid() ? H5Aget_space(attribute) : Hdf5Handle::None, H5Sclose);
        QString units;
        bool read = false;
        if (type.valid() && space.valid() && H5Tget_class(type) == H5T_STRING && H5Sget_simple_extent_npoints(space) == 1) {
            if (H5Tis_variable_str(type) > 0) {
                const Hdf5Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
                H5Tset_size(memory, H5T_VARIABLE);
                char* text = nullptr;
                if (H5Aread(attribute, memory, &text) >= 0 && text) {
                    units = QString::fromUtf8(text, int(qstrnlen(text, MaxUnitsLength)));
                    read = true;
                }
                if (text)
                    H5free_memory(text);
            } else {
                const size_t size = H5Tget_size(type);
                if (size > 0 && size <= size_t(MaxUnitsLength)) {
                    QByteArray text(int(size), '\0');
                    const Hdf5Handle memory(H5Tcopy(H5T_C_S1), H5Tclose);
                    H5Tset_size(memory, size);
                    if (H5Aread(attribute, memory, text.data()) >= 0) {
                        units = QString::fromUtf8(text.constData(), int(qstrnlen(text.constData(), uint(size))));
                        read = true;
                    }
                }
            }
        }
        H5Eclear2(H5E_DEFAULT);
        units = units.trimmed();
        if (!read) {
            error = tr("%1: the units of %2 cannot be read").arg(fileName, dataset);
            return false;
        }
        if (units.compare(QLatin1String("keV"), Qt::CaseInsensitive) == 0)
            scale = 1000.0;
        else if (units.compare(QLatin1String("eV"), Qt::CaseInsensitive) != 0) {
            error = tr("%1: the energies of %2 are in %3, neither eV nor keV").arg(fileName, dataset, units);
            return false;
        }
    }
    std::vector<double> values(size_t(shape.dims[0]), 0.0);
    if (H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
        error = tr("%1: %2 cannot be read (%3)").arg(fileName, dataset, libraryMessage());
        return false;
    }
    for (double& v : values)
        v *= scale;
    eV = std::move(values);
    return true;
}
