/*
 * Reads detector frames from a three-dimensional HDF5 dataset, and averaged fields and per-frame
 * energies from the same file. Opening compares a dataset's type, extents and storage with the
 * file's size and records the outcome in an Hdf5Shape, from which later reads choose their path.
 * Contiguous little-endian values come straight from a memory map, chunks with known filters are
 * decoded from that map while the library's lock is let go, and the rest goes through H5Dread once
 * libraryMayRead agrees. A read needs a successful open first; a failed open leaves the stack
 * closed.
 */
#include "Hdf5Stack.h"

#include <QFile>
#include <QFileInfo>

#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "Hdf5Attributes.h"
#include "Hdf5Chunks.h"
#include "Progress.h"
#include "Hdf5Handle.h"
#include "Hdf5Lock.h"
#include "Parallel.h"

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Library ids travel through this class as int64_t, so a library whose hid_t had another width has
// to fail the build instead of having its ids cut short.
static_assert(std::is_same<hid_t, int64_t>::value && std::is_same<herr_t, int>::value,
              "Hdf5Handle spells the library's types out");
static_assert(H5Z_FILTER_DEFLATE == Hdf5Chunks::Deflate && H5Z_FILTER_SHUFFLE == Hdf5Chunks::Shuffle
                  && H5Z_FILTER_FLETCHER32 == Hdf5Chunks::Fletcher32,
              "filter numbers of the file format");

// A chunk is decompressed whole into a buffer of its size.
constexpr qint64 MaxChunkBytes = qint64(256) << 20;
// A filtered (compressed) dataset may not expand beyond this many times
// the bytes of the whole file.
constexpr qint64 MaxExpansion = 4096;
// Filters that the library decodes (scaleoffset, n-bit, szip) get less
// room: a whole dataset no larger than this many times the file, and no
// stored chunk smaller than its decoded size over this. Real detector data
// compresses by a few times through them; a few bytes that claim gigabytes
// are a crafted or damaged file, which the library would decode before it
// found out.
constexpr qint64 MaxLibraryExpansion = 64;
// Bounds the walk in storedChunks, which asks the library about one chunk at a time: a frame of
// 4096 x 4096 pixels in chunks of one pixel would take 16777216 questions, over the 1048576
// allowed here.
constexpr qint64 MaxChunksPerFrame = qint64(1) << 20;
// At 1048576 this also keeps a frame count well within an int, which is what frame numbers are
// held in.
constexpr qint64 MaxFrames = 1 << 20;
constexpr qint64 MaxEnergies = 1 << 20;
// Energies below this without units are in keV, as in energy lists.
constexpr double KeVBelow = 100.0;

// Every call comes here first: the library's error stacks print unless
// told not to, and that setting is per thread in a thread-safe build.
void quiet()
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

// Called by H5Ewalk2 for the records of the error stack. On an upward walk number 0 is the
// innermost, most specific one, so its text is kept; returning 0 lets the walk go on to its end.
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
    // Emptied so that the next message asked for does not repeat this failure.
    H5Eclear2(H5E_DEFAULT);
    return text.isEmpty() ? Hdf5Stack::tr("no reason given") : text;
}

// The type H5Dread is asked to deliver: the kind and width of the stored values in the machine's
// own byte order, so big-endian data arrives already swapped. Widths other than the ones named
// fall through to 64 bits; checked() has refused anything but 8, 16, 32 and 64 before this is
// used.
hid_t memoryType(SampleKind kind, int bits)
{
    switch (kind) {
    case SampleKind::Unsigned:
        return bits == 8    ? H5T_NATIVE_UINT8
               : bits == 16 ? H5T_NATIVE_UINT16
               : bits == 32 ? H5T_NATIVE_UINT32
                            : H5T_NATIVE_UINT64;
    case SampleKind::Signed:
        return bits == 8    ? H5T_NATIVE_INT8
               : bits == 16 ? H5T_NATIVE_INT16
               : bits == 32 ? H5T_NATIVE_INT32
                            : H5T_NATIVE_INT64;
    case SampleKind::Float:
        break;
    }
    return bits == 32 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
}

// Extents as messages show them: 8, 64 and 64 become "[8, 64, 64]".
QString dimsText(const std::vector<uint64_t>& dims)
{
    QStringList parts;
    for (uint64_t d : dims)
        parts << QString::number(d);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Units compared as people write them: "keV", "KeV", " kev ", "k eV".
QString unitsKey(const QString& units)
{
    QString key;
    for (QChar c : units)
        if (!c.isSpace())
            key += c.toLower();
    return key;
}

}  // namespace

// State of one open stack. The handles are used with the library's lock held, while the map and
// the shape are also read without it, so open and close must not run while another thread reads.
struct Hdf5Stack::Private
{
    QString fileName;
    // The size when the file was opened. Claimed sizes and chunk addresses are measured against
    // it, and the map covers exactly this many bytes.
    qint64 fileBytes = 0;
    std::unique_ptr<QFile> mapped;
    // Points into the mapping that `mapped` owns, and is null when the file could not be mapped.
    const unsigned char* map = nullptr;
    Hdf5Attributes::File fileLayout;
    Hdf5Handle file;
    Hdf5Handle data;
    Hdf5Shape dataShape;
    // The first extent of the data as an int. It is 0 until an open has succeeded, and width() and
    // height() look at it before they index the extents, which are empty until then.
    int frames = 0;

    // Takes the library's lock itself, so it must not be called with the lock held: the mutex is
    // not recursive.
    bool openLocked(const QString& path, const QString& dataset, QString& error);
    // The named dataset of the open file, or an invalid handle and why;
    // with the library's lock held.
    Hdf5Handle openDataset(const QString& dataset, QString& error) const;
    // Fills `shape` as it goes, so after a failure the shape is only partly set and must not be
    // used. The library's lock is held by the caller.
    bool checked(int64_t dataset, const QString& name, int rank, Hdf5Shape& shape, QString& error) const;
    // Every stored chunk of frames first .. first + count - 1 (all of a
    // one-dimensional dataset when count is 0): where it lies, checked to
    // lie inside the file. `unwritten` tells whether one was never written.
    bool storedChunks(int64_t dataset, const Hdf5Shape& shape, const std::vector<uint64_t>& chunk, int first,
                      int count, std::vector<Hdf5StoredChunk>& out, bool& unwritten, QString& error) const;
    // The checks a library-decoded dataset's chunks must pass before the
    // library reads them.
    bool libraryMayRead(int64_t dataset, const Hdf5Shape& shape, int first, int count, QString& error) const;
    // With the library's lock held on entry and on return; the lock is let
    // go while chunks are decoded.
    bool readSlab(int64_t dataset, const Hdf5Shape& shape, int index, DetectorFrame& frame, QString& error,
                  std::unique_lock<std::mutex>& lock) const;
    // ByLibrary is no failure: the chunks cannot be taken from the map and the caller goes on to
    // H5Dread. With Failed the error text is set and the read ends.
    enum class ChunkRead { Done, ByLibrary, Failed };
    ChunkRead readChunks(int64_t dataset, const Hdf5Shape& shape, int first, int count,
                         std::vector<std::vector<unsigned char>>& raw, QString& error,
                         std::unique_lock<std::mutex>& lock) const;
    ChunkRead averageChunks(int64_t dataset, const Hdf5Shape& shape, int n, DetectorFrame& sum,
                            QString& error, std::unique_lock<std::mutex>& lock) const;
    const unsigned char* plainFrame(const Hdf5Shape& shape, int index) const;
    // False, with the reason, once the progress is cancelled.
    bool goOn(QString& error) const
    {
        if (measure && measure->cancelled()) {
            error = Progress::cancelledText();
            return false;
        }
        return true;
    }
    void advance(int read = 1) const
    {
        if (measure)
            measure->advance(read);
    }
    // Not owned, and null when nobody follows the read. Whoever sets it must keep it alive during
    // reads or set it back to null.
    Progress* measure = nullptr;
};

Hdf5Stack::Hdf5Stack()
    : d(new Private)
{
}

Hdf5Stack::~Hdf5Stack()
{
    // Lets the handles go under the library's lock; left to the members' own destructors, that
    // would happen without it.
    close();
}

int Hdf5Stack::frameCount() const
{
    return d->frames;
}

int Hdf5Stack::width() const
{
    return d->frames > 0 ? int(d->dataShape.dims[2]) : 0;
}

int Hdf5Stack::height() const
{
    return d->frames > 0 ? int(d->dataShape.dims[1]) : 0;
}

SampleKind Hdf5Stack::kind() const
{
    return d->dataShape.kind;
}

int Hdf5Stack::bits() const
{
    return d->dataShape.bits;
}

bool Hdf5Stack::compressed() const
{
    return !d->dataShape.filters.empty() || d->dataShape.libraryExpands
           || (!d->dataShape.libraryChunk.empty() && d->dataShape.libraryChecksum);
}

// The dataset is released before its file, and the map pointer is dropped before the QFile that
// owns the mapping. Pointers from plainFrame are dead afterwards. The file name stays, so that a
// later "is not open" message can still name the file.
void Hdf5Stack::close()
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    d->data.reset();
    d->file.reset();
    d->map = nullptr;
    d->mapped.reset();
    d->fileLayout = Hdf5Attributes::File();
    d->dataShape = Hdf5Shape();
    d->frames = 0;
}

// openLocked can fail with the file already mapped and handles open, and the second close() clears
// these. Both calls sit outside openLocked because close() takes the same mutex.
bool Hdf5Stack::open(const QString& path, const QString& dataset, QString& error)
{
    close();
    const bool ok = d->openLocked(path, dataset, error);
    if (!ok)
        close();
    return ok;
}

bool Hdf5Stack::Private::openLocked(const QString& path, const QString& dataset, QString& error)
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
    // A mapping that fails is not an error here: the map stays null and the library does the
    // reading. checked() later refuses the datasets whose checks call for the map.
    if (mapped->open(QIODevice::ReadOnly) && fileBytes > 0)
        map = mapped->map(0, fileBytes);
    if (H5Fis_hdf5(QFile::encodeName(path).constData()) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1 is not an HDF5 file").arg(path);
        return false;
    }
    const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (hdf5Unlocked(path))
        H5Pset_file_locking(access, false, true);
    file = Hdf5Handle(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, access), H5Fclose);
    if (!file.valid()) {
        error = tr("%1 is not an HDF5 file that can be read (%2)").arg(path, libraryMessage());
        return false;
    }
    // Kept for readEnergies, which needs it to look up the units attribute.
    fileLayout = Hdf5Attributes::describe(file, map, fileBytes);
    data = openDataset(dataset, error);
    if (!data.valid())
        return false;
    if (!checked(data, dataset, 3, dataShape, error))
        return false;
    // Tested on the full 64-bit extent, before the cast to int below could cut it.
    if (dataShape.dims[0] > uint64_t(MaxFrames)) {
        error = tr("%1: %2 claims %3 frames").arg(path, dataset).arg(dataShape.dims[0]);
        return false;
    }
    frames = int(dataShape.dims[0]);
    return true;
}

// Checks an open dataset of the given rank before anything of it is read.
bool Hdf5Stack::Private::checked(int64_t dataset, const QString& name, int rank, Hdf5Shape& shape,
                                 QString& error) const
{
    const Hdf5Handle space(H5Dget_space(dataset), H5Sclose);
    // A dataspace that cannot be got counts as -1 and a scalar has 0 dimensions, so both fail the
    // comparison with the wanted rank and the message shows that number.
    const int n = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
    if (n != rank) {
        H5Eclear2(H5E_DEFAULT);
        error = rank == 3
                    ? tr("%1: %2 has %3 dimensions, not the 3 of [frame, y, x]").arg(fileName, name).arg(n)
                    : tr("%1: %2 has %3 dimensions, not 1").arg(fileName, name).arg(n);
        return false;
    }
    std::vector<hsize_t> dims(size_t(rank), 0);
    H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    shape.dims.assign(dims.begin(), dims.end());
    // An extent of 0 has to be refused before the overflow test further down, which divides by the
    // extents.
    for (hsize_t extent : dims)
        if (extent == 0) {
            error = tr("%1: %2 is empty (%3)").arg(fileName, name, dimsText(shape.dims));
            return false;
        }
    // The sides are compared on their own before they are multiplied: two claimed extents of 2^32
    // would give 2^64, which does not fit in 64 bits.
    if (rank == 3
        && (dims[1] > hsize_t(MaxFramePixels) || dims[2] > hsize_t(MaxFramePixels)
            || qint64(dims[1]) * qint64(dims[2]) > MaxFramePixels)) {
        error = tr("%1: %2 claims frames of %3 x %4 pixels, more than a frame can have")
                    .arg(fileName, name)
                    .arg(dims[2])
                    .arg(dims[1]);
        return false;
    }

    const Hdf5Handle type(H5Dget_type(dataset), H5Tclose);
    const H5T_class_t typeClass = type.valid() ? H5Tget_class(type) : H5T_NO_CLASS;
    const size_t bytes = type.valid() ? H5Tget_size(type) : 0;
    bool known = false;
    if (typeClass == H5T_INTEGER && (bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8)) {
        shape.kind = H5Tget_sign(type) == H5T_SGN_2 ? SampleKind::Signed : SampleKind::Unsigned;
        shape.bits = int(bytes * 8);
        // Refuses integers that fill only part of their bytes. A 12-bit value in a 2-byte type has
        // a precision of 12, not 16, and reading it as a plain 16-bit sample would rely on padding
        // bits.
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
                    .arg(fileName, name)
                    .arg(bytes);
        return false;
    }

    // The number of values, multiplied up with a division as the guard: an extent is accepted only
    // if the product stays within 2^62, so the multiplication cannot overflow.
    qint64 values = 1;
    for (hsize_t extent : dims) {
        if (extent > hsize_t(MaxFramePixels) * MaxFrames || values > (qint64(1) << 62) / qint64(extent)) {
            error = tr("%1: %2 claims %3 values").arg(fileName, name, dimsText(shape.dims));
            return false;
        }
        values *= qint64(extent);
    }
    // The decoded size in bytes, pinned at 2^62 when it would be larger: 2^59 values of 8 bytes
    // are just 2^62. For [8, 64, 64] uint16 there are 32768 values, so 65536 bytes claimed and
    // 8192 for one frame. A one-dimensional dataset counts as a single frame.
    const qint64 claimed = values > (qint64(1) << 59) ? (qint64(1) << 62) : values * qint64(bytes);
    const qint64 perFrame = rank == 3 ? qint64(dims[1]) * qint64(dims[2]) * qint64(bytes) : claimed;
    const Hdf5Handle plist(H5Dget_create_plist(dataset), H5Pclose);
    const H5D_layout_t layout = plist.valid() ? H5Pget_layout(plist) : H5D_LAYOUT_ERROR;
    const qint64 stored = qint64(H5Dget_storage_size(dataset));
    // The offset is compared with the file size first, so that the subtraction cannot go below
    // zero. 65536 bytes at offset 2048 need a file of at least 67584 bytes. plainFrame relies on
    // this check and makes none of its own.
    if (layout == H5D_CONTIGUOUS) {
        const haddr_t offset = H5Dget_offset(dataset);
        if (stored < claimed || offset == HADDR_UNDEF || offset > haddr_t(fileBytes)
            || claimed > fileBytes - qint64(offset)) {
            H5Eclear2(H5E_DEFAULT);
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims))
                        .arg(fileBytes);
            return false;
        }
        // Only values that a little-endian machine can use as they lie are offered to plainFrame.
        // Big-endian ones leave the offset unset and are converted by the library; single bytes
        // have no order.
        if (H5Tget_order(type) == H5T_ORDER_LE || bytes == 1)
            shape.plainOffset = qint64(offset);
    } else if (layout == H5D_CHUNKED) {
        std::vector<hsize_t> chunk(size_t(rank), 0);
        qint64 chunkBytes = qint64(bytes);
        const bool chunkRank = H5Pget_chunk(plist, rank, chunk.data()) == rank;
        // The product sticks at MaxChunkBytes + 1 once it is too large, so it cannot overflow
        // however many extents follow. An extent of 0 is sent to the same value and refused with
        // the oversized ones.
        for (hsize_t c : chunk)
            chunkBytes = c == 0 || c > hsize_t(MaxChunkBytes)
                             ? MaxChunkBytes + 1
                             : qMin(chunkBytes * qint64(c), MaxChunkBytes + 1);
        // Rounded up, as chunks at the right and bottom edge count whole: a frame of 100 x 100 in
        // chunks of 64 x 64 needs 2 x 2 = 4.
        qint64 chunksPerFrame = 1;
        if (chunkRank && rank == 3 && chunk[1] > 0 && chunk[2] > 0)
            chunksPerFrame =
                qint64((dims[1] + chunk[1] - 1) / chunk[1]) * qint64((dims[2] + chunk[2] - 1) / chunk[2]);
        if (!chunkRank || chunkBytes > MaxChunkBytes || chunksPerFrame > MaxChunksPerFrame) {
            H5Eclear2(H5E_DEFAULT);
            error = tr("%1: %2 is stored in chunks of no or of an impossible size").arg(fileName, name);
            return false;
        }
        const int filters = H5Pget_nfilters(plist);
        // Deflate, shuffle and fletcher32 of little-endian values are
        // decoded here; any other filter, or values in the other byte
        // order, by the library.
        bool ownDecoding = H5Tget_order(type) == H5T_ORDER_LE || bytes == 1;
        bool libraryFilter = false;
        int checksumAt = -1;
        std::vector<int> pipeline;
        for (int k = 0; k < filters; ++k) {
            unsigned flags = 0;
            // On the way in the room in `parameters`, on the way out the number of values the
            // filter has; the shuffle test below takes 0 to mean that no element size was given.
            size_t count = 4;
            unsigned parameters[4] = {0, 0, 0, 0};
            const H5Z_filter_t filter =
                H5Pget_filter2(plist, unsigned(k), &flags, &count, parameters, 0, nullptr, nullptr);
            // The library must know even the filters that are decoded here, because chunks never
            // written and the bands of readBand are read through it.
            if (filter < 0 || H5Zfilter_avail(filter) <= 0) {
                H5Eclear2(H5E_DEFAULT);
                error = tr("%1: %2 is compressed in a way that cannot be read (filter %3)")
                            .arg(fileName, name)
                            .arg(filter);
                return false;
            }
            // The shuffle's element size is the value's, as the library
            // sets it when the dataset is made.
            const bool decodable =
                filter == H5Z_FILTER_DEFLATE || filter == H5Z_FILTER_FLETCHER32
                || (filter == H5Z_FILTER_SHUFFLE && (count == 0 || parameters[0] == unsigned(bytes)));
            if (filter == H5Z_FILTER_FLETCHER32)
                checksumAt = k;
            else if (filter != H5Z_FILTER_DEFLATE && filter != H5Z_FILTER_SHUFFLE)
                libraryFilter = true;
            // One filter that cannot be undone here hands the whole dataset to the library, since
            // the steps of a pipeline cannot be shared out between the two.
            ownDecoding = ownDecoding && decodable;
            pipeline.push_back(int(filter));
        }
        // Energies are few and read by the library in one call: only its
        // checks apply to them.
        if (ownDecoding && map && rank == 3) {
            // A chunked dataset without filters comes here as well, with an empty pipeline. A
            // non-empty `chunk` is what tells readChunks that it may decode; the filters keep the
            // order in which they were applied on writing.
            shape.chunk.assign(chunk.begin(), chunk.end());
            shape.filters = pipeline;
        } else if (filters > 0) {
            // The library decodes: what can be checked of each chunk is
            // checked before it does. A checksum can be checked only on the
            // bytes as stored, so it must have been applied last.
            if (checksumAt >= 0 && (checksumAt != filters - 1 || !map)) {
                // With shuffle, deflate, fletcher32 the checksum has index 2 of 3 filters and
                // passes. With fletcher32 before deflate it has index 0 of 2: it then covers bytes
                // that exist only after decompression, so it is refused here.
                error = tr("%1: %2 carries a checksum that cannot be checked before it is read")
                            .arg(fileName, name);
                return false;
            }
            // Compares the whole dataset, not one frame, with the file: 1 MiB of file allows 64
            // MiB of decoded values.
            if (libraryFilter && (claimed > fileBytes * MaxLibraryExpansion || !map)) {
                error =
                    tr("%1: %2 would decode %3 values (%4 bytes) from a file of %5 bytes through a filter the HDF5 library decodes; that is not plausible")
                        .arg(fileName, name, dimsText(shape.dims))
                        .arg(claimed)
                        .arg(fileBytes);
                return false;
            }
            // These three drive libraryMayRead, which looks at the individual chunks just before
            // the library reads them.
            shape.libraryChunk.assign(chunk.begin(), chunk.end());
            shape.libraryChecksum = checksumAt >= 0;
            shape.libraryExpands = libraryFilter;
        }
        // Chunks never written read as the fill value, so a small file
        // could claim frames of any size: a frame must fit the file.
        const qint64 room = filters > 0 ? fileBytes * MaxExpansion : fileBytes;
        // Two separate limits: the stored chunks together must fit in the file, and one decoded
        // frame must fit in the room. With filters a file of 1 MiB leaves room for a frame of 4
        // GiB, without them for one of 1 MiB. The stack as a whole is not held to the room.
        if (stored > fileBytes || perFrame > room) {
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims))
                        .arg(fileBytes);
            return false;
        }
    } else if (layout == H5D_COMPACT) {
        // Compact values lie in the object header, so there is no address to compare, just the
        // stored size. With neither a plain offset nor a chunk shape set, such frames are read by
        // the library.
        if (stored < claimed) {
            error = tr("%1: %2 claims %3 values, more than the file's %4 bytes hold")
                        .arg(fileName, name, dimsText(shape.dims))
                        .arg(fileBytes);
            return false;
        }
    } else {
        // Virtual datasets, whose values may lie in other files, end here, and so does a dataset
        // whose creation properties could not be got.
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1: %2 is stored in a way that cannot be read").arg(fileName, name);
        return false;
    }
    return true;
}

// The address of a frame inside the map, or null when the values cannot be used as they lie. It
// makes no library call and so needs no lock, but the caller must have checked the index. Frames
// of 64 x 64 uint16 take 8192 bytes, so frame 3 begins 24576 bytes after the first.
const unsigned char* Hdf5Stack::Private::plainFrame(const Hdf5Shape& shape, int index) const
{
    // None of these conditions depends on the index, so callers ask for frame 0 to learn whether
    // the whole dataset is plain.
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !map || shape.plainOffset < 0 || shape.dims.size() != 3)
        return nullptr;
    const qint64 frameBytes = shape.frameValues() * (shape.bits / 8);
    // Checked when the dataset was opened: all its frames lie in the file.
    return map + shape.plainOffset + qint64(index) * frameBytes;
}

bool Hdf5Stack::Private::storedChunks(int64_t dataset, const Hdf5Shape& shape,
                                      const std::vector<uint64_t>& chunk, int first, int count,
                                      std::vector<Hdf5StoredChunk>& out, bool& unwritten,
                                      QString& error) const
{
    out.clear();
    unwritten = false;
    const bool stack = shape.dims.size() == 3;
    // A one-dimensional dataset is walked as if its frames were 1 x 1, so the two inner loops run
    // once for a step along it.
    const hsize_t h = stack ? shape.dims[1] : 1;
    const hsize_t w = stack ? shape.dims[2] : 1;
    const hsize_t along = chunk[0];
    const hsize_t chunkRows = stack ? chunk[1] : 1;
    const hsize_t chunkColumns = stack ? chunk[2] : 1;
    // Chunks can span several frames, so the walk begins at the origin of the chunk that holds the
    // first one: with 4 frames to a chunk, frame 6 is found in the chunk that starts at 6 / 4 * 4
    // = 4. The last frame is included.
    const hsize_t from = stack ? hsize_t(first) / along * along : 0;
    const hsize_t last = stack ? hsize_t(first + count - 1) : shape.dims[0] - 1;
    for (hsize_t f = from; f <= last; f += along)
        for (hsize_t y = 0; y < h; y += chunkRows)
            for (hsize_t x = 0; x < w; x += chunkColumns) {
                // The library reads as many entries as the dataset has dimensions, so three serve
                // for the one-dimensional case too.
                const hsize_t offset[3] = {f, y, x};
                Hdf5StoredChunk c;
                c.frame = f;
                c.y = y;
                c.x = x;
                haddr_t address = HADDR_UNDEF;
                hsize_t bytes = 0;
                // `skipped` receives the chunk's filter mask: a set bit k says that filter k was
                // left out when this chunk was stored, which decoding has to respect.
                if (H5Dget_chunk_info_by_coord(dataset, offset, &c.skipped, &address, &bytes) < 0) {
                    error =
                        tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(first).arg(libraryMessage());
                    return false;
                }
                if (address == HADDR_UNDEF) {
                    // Such a chunk has no bytes in the file and is missing from `out`. The walk
                    // goes on, because the callers differ: readChunks turns to the library,
                    // libraryMayRead checks the chunks that do exist.
                    unwritten = true;
                    continue;
                }
                // The address is compared first, so that the remaining length computed from it is
                // not negative.
                if (bytes == 0 || address > haddr_t(fileBytes)
                    || bytes > hsize_t(fileBytes - qint64(address))) {
                    error = tr("%1: a chunk of frame %2 claims %3 bytes at byte %4, beyond the file's %5")
                                .arg(fileName)
                                .arg(qMax(int(f), first))
                                .arg(bytes)
                                .arg(address)
                                .arg(fileBytes);
                    return false;
                }
                c.address = qint64(address);
                c.bytes = qint64(bytes);
                out.push_back(c);
            }
    return true;
}

bool Hdf5Stack::Private::libraryMayRead(int64_t dataset, const Hdf5Shape& shape, int first, int count,
                                        QString& error) const
{
    // Without a checksum or a filter left to the library there is nothing to examine in the
    // chunks, and the walk over them is spared.
    if (!shape.libraryChecksum && !shape.libraryExpands)
        return true;
    std::vector<Hdf5StoredChunk> chunks;
    bool unwritten = false;
    if (!storedChunks(dataset, shape, shape.libraryChunk, first, count, chunks, unwritten, error))
        return false;
    // The decoded size of a whole chunk. checked() has held it to MaxChunkBytes, so this product
    // cannot overflow.
    qint64 chunkBytes = shape.bits / 8;
    for (uint64_t c : shape.libraryChunk)
        chunkBytes *= qint64(c);
    // The index of the last filter, which is the checksum where there is one, as checked() accepts
    // it in no other place. Of three filters its mask bit is 1 << 2; a chunk with that bit set was
    // stored without a checksum, and its bytes hold none to compare.
    const unsigned last = unsigned(H5Pget_nfilters(Hdf5Handle(H5Dget_create_plist(dataset), H5Pclose)) - 1);
    for (const Hdf5StoredChunk& c : chunks) {
        const bool checksummed = shape.libraryChecksum && !(c.skipped & (1u << last));
        // The map is not null where a checksum is tested, since checked() refuses checksums
        // without one. The second test is the expansion limit for one chunk: for 8192 decoded
        // bytes, 128 stored bytes pass (128 x 64 = 8192) and 100 do not (6400).
        if ((checksummed && !Hdf5Chunks::fletcher32Holds(map + c.address, c.bytes))
            || (shape.libraryExpands && c.bytes * MaxLibraryExpansion < chunkBytes)) {
            error = tr("%1: the chunk of frame %2 at byte %3 is corrupt (%4 bytes for %5)")
                        .arg(fileName)
                        .arg(qMax(int(c.frame), first))
                        .arg(c.address)
                        .arg(c.bytes)
                        .arg(chunkBytes);
            return false;
        }
    }
    return true;
}

// Looks the chunks up with the lock held, then decodes them from the map with the lock let go, so
// that other threads can use the library meanwhile. When Done, raw[0] holds frame `first`, raw[1]
// the next, and so on. The lock is held again on every way out.
Hdf5Stack::Private::ChunkRead Hdf5Stack::Private::readChunks(int64_t dataset, const Hdf5Shape& shape,
                                                             int first, int count,
                                                             std::vector<std::vector<unsigned char>>& raw,
                                                             QString& error,
                                                             std::unique_lock<std::mutex>& lock) const
{
    if (shape.chunk.size() != 3 || !map)
        return ChunkRead::ByLibrary;
    std::vector<Hdf5StoredChunk> chunks;
    bool unwritten = false;
    if (!storedChunks(dataset, shape, shape.chunk, first, count, chunks, unwritten, error))
        return ChunkRead::Failed;
    // Never written: the library gives its fill value.
    if (unwritten)
        return ChunkRead::ByLibrary;
    // Between here and lock() nothing may call the library: the decoding works on the map and on
    // the chunk list gathered above.
    lock.unlock();
    // The index of a chunk that would not decode, or a negative number when they all did.
    const int bad = Hdf5Chunks::decode(map, shape, chunks, first, count, raw);
    lock.lock();
    // Other code may have used the library meanwhile, and without thread safety its error printing
    // is one setting for the whole process.
    quiet();
    if (bad >= 0) {
        error = tr("%1: the chunk of frame %2 at byte %3 is corrupt")
                    .arg(fileName)
                    .arg(qMax(int(chunks[size_t(bad)].frame), first))
                    .arg(chunks[size_t(bad)].address);
        return ChunkRead::Failed;
    }
    return ChunkRead::Done;
}

// Tries three ways in turn: the plain map, chunks decoded here, and H5Dread. The order matters for
// the last: libraryMayRead has to pass before the library touches a filtered chunk. In each case
// the raw samples are then widened into `frame` with the lock let go.
bool Hdf5Stack::Private::readSlab(int64_t dataset, const Hdf5Shape& shape, int index, DetectorFrame& frame,
                                  QString& error, std::unique_lock<std::mutex>& lock) const
{
    if (const unsigned char* raw = plainFrame(shape, index)) {
        lock.unlock();
        Hdf5Chunks::widen(shape, raw, frame);
        lock.lock();
        return true;
    }
    std::vector<std::vector<unsigned char>> chunked;
    const ChunkRead read = readChunks(dataset, shape, index, 1, chunked, error, lock);
    if (read == ChunkRead::Failed)
        return false;
    if (read == ChunkRead::Done) {
        lock.unlock();
        Hdf5Chunks::widen(shape, chunked[0].data(), frame);
        lock.lock();
        return true;
    }
    if (!libraryMayRead(dataset, shape, index, 1, error))
        return false;
    const hsize_t h = shape.dims[1];
    const hsize_t w = shape.dims[2];
    // Selects one whole frame: one step along the first axis, with full height and width.
    const hsize_t start[3] = {hsize_t(index), 0, 0};
    const hsize_t count[3] = {1, h, w};
    const Hdf5Handle fileSpace(H5Dget_space(dataset), H5Sclose);
    // The memory in the file's shape: the library copies whole rows then.
    const Hdf5Handle memorySpace(H5Screate_simple(3, count, nullptr), H5Sclose);
    // Raw samples as memoryType delivers them, 8192 bytes for 64 x 64 uint16. checked() has
    // bounded the pixels of a frame, so a claimed extent cannot ask for an unlimited buffer.
    std::vector<unsigned char> raw(size_t(h * w) * size_t(shape.bits / 8));
    if (!fileSpace.valid() || !memorySpace.valid()
        || H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0
        || H5Dread(dataset, memoryType(shape.kind, shape.bits), memorySpace, fileSpace, H5P_DEFAULT,
                   raw.data())
               < 0) {
        error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryMessage());
        return false;
    }
    // The buffer belongs to this call, so no lock is needed to widen it.
    lock.unlock();
    Hdf5Chunks::widen(shape, raw.data(), frame);
    lock.lock();
    return true;
}

bool Hdf5Stack::readFrame(int index, DetectorFrame& frame, QString& error) const
{
    if (!d->data.valid()) {
        error = tr("%1 is not open").arg(d->fileName);
        return false;
    }
    // Frame numbers start at 0. plainFrame would turn a number outside the range into an address
    // outside the dataset, so this test has to come before it.
    if (index < 0 || index >= d->frames) {
        error =
            tr("%1 has no frame %2; its frames are 0 to %3").arg(d->fileName).arg(index).arg(d->frames - 1);
        return false;
    }
    if (d->measure)
        d->measure->setTotal(1);
    if (!d->goOn(error))
        return false;
    // Plain frames do not take the lock at all, so they can be read while another thread is busy
    // in the library.
    if (const unsigned char* raw = d->plainFrame(d->dataShape, index)) {
        Hdf5Chunks::widen(d->dataShape, raw, frame);
        d->advance();
        return true;
    }
    std::unique_lock<std::mutex> lock(hdf5Lock());
    quiet();
    const bool read = d->readSlab(d->data, d->dataShape, index, frame, error, lock);
    d->advance();
    // A cancel that arrived during the read makes it fail, even though `frame` may have been
    // filled by then.
    return read && d->goOn(error);
}

void Hdf5Stack::setProgress(Progress* progress)
{
    // Used by the const reads too, as the pointer lives in the private part.
    d->measure = progress;
}

bool Hdf5Stack::hasDataset(const QString& dataset) const
{
    if (!d->file.valid())
        return false;
    std::lock_guard<std::mutex> guard(hdf5Lock());
    quiet();
    const QByteArray name = dataset.toUtf8();
    // The library answers 0 when the last link is missing but a negative value when a group on the
    // way to it is, as for /exchange/data without /exchange. Both mean no here, and the clearing
    // drops the error the second leaves. A link of that name is enough; openDataset finds out
    // whether it leads to a dataset.
    const bool found = H5Lexists(d->file, name.constData(), H5P_DEFAULT) > 0;
    H5Eclear2(H5E_DEFAULT);
    return found;
}

Hdf5Handle Hdf5Stack::Private::openDataset(const QString& dataset, QString& error) const
{
    if (!file.valid()) {
        error = tr("%1 is not open").arg(fileName);
        return {};
    }
    const QByteArray name = dataset.toUtf8();
    // The link is looked up before the dataset is opened, so that a missing name gets its own
    // message and not the library's.
    if (dataset.isEmpty() || H5Lexists(file, name.constData(), H5P_DEFAULT) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1 has no dataset %2").arg(fileName, dataset);
        return {};
    }
    // The link may still lead to a group or to nowhere; opening it as a dataset then fails, with
    // the library's reason in the message.
    Hdf5Handle set(H5Dopen2(file, name.constData(), H5P_DEFAULT), H5Dclose);
    if (!set.valid())
        error = tr("%1: %2 is not a dataset that can be read (%3)").arg(fileName, dataset, libraryMessage());
    return set;
}

// Averages the frames of a field, such as a flat or a dark, pixel by pixel. It takes the map, the
// decoded chunks or one frame at a time, whichever the shape allows. The sum is built aside and
// moved into `frame` at the end, so a failure leaves the caller's frame as it was.
bool Hdf5Stack::readAverage(const QString& dataset, DetectorFrame& frame, QString& error) const
{
    std::unique_lock<std::mutex> lock(hdf5Lock());
    quiet();
    const Hdf5Handle set = d->openDataset(dataset, error);
    if (!set.valid())
        return false;
    Hdf5Shape shape;
    if (!d->checked(set, dataset, 3, shape, error))
        return false;
    // The data's extents can be indexed here: openDataset has already refused a stack that is not
    // open, and an open one has three.
    if (shape.dims[1] != d->dataShape.dims[1] || shape.dims[2] != d->dataShape.dims[2]) {
        error = tr("%1: the frames of %2 are %3 x %4 pixels, those of the data %5 x %6")
                    .arg(d->fileName, dataset)
                    .arg(shape.dims[2])
                    .arg(shape.dims[1])
                    .arg(d->dataShape.dims[2])
                    .arg(d->dataShape.dims[1]);
        return false;
    }
    if (shape.dims[0] > uint64_t(MaxFrames)) {
        error = tr("%1: %2 claims %3 frames").arg(d->fileName, dataset).arg(shape.dims[0]);
        return false;
    }
    const int n = int(shape.dims[0]);
    if (d->measure)
        d->measure->setTotal(n);
    DetectorFrame sum;
    if (d->plainFrame(shape, 0)) {
        // Each thread sums its own pixels over every frame, in frame order,
        // as the frame-by-frame sum below does.
        sum = Hdf5Chunks::emptySum(shape);
        // Just addresses into the map are gathered, so the samples of a plain field are summed
        // without a copy of the frames.
        std::vector<const unsigned char*> frames;
        for (int k = 0; k < n; ++k)
            frames.push_back(d->plainFrame(shape, k));
        lock.unlock();
        Hdf5Chunks::addFrames(shape, 0, frames, sum.samples.data());
        lock.lock();
    } else if (const Private::ChunkRead read = shape.chunk.empty()
                                                   ? Private::ChunkRead::ByLibrary
                                                   : d->averageChunks(set, shape, n, sum, error, lock);
               read != Private::ChunkRead::ByLibrary) {
        // With Done the sum is complete and control goes on to the division below.
        if (read == Private::ChunkRead::Failed)
            return false;
    } else {
        // Reached for layouts that are not decoded here, and also when averageChunks met a chunk
        // never written, perhaps in a later group. It leaves `sum` untouched in that case, so the
        // sum begins again with frame 0.
        for (int k = 0; k < n; ++k) {
            DetectorFrame one;
            if (!d->goOn(error) || !d->readSlab(set, shape, k, one, error, lock))
                return false;
            d->advance();
            if (k == 0) {
                // The first frame becomes the sum itself, which gives it the right size without a
                // buffer of zeros.
                sum = std::move(one);
                continue;
            }
            for (size_t p = 0; p < sum.samples.size(); ++p)
                sum.samples[p] += one.samples[p];
        }
    }
    if (!d->goOn(error))
        return false;
    // The division comes once, after the summing: samples of 10, 20 and 33 in three frames add up
    // to 63 and give 21. A single frame is its own average.
    if (n > 1)
        for (double& v : sum.samples)
            v /= n;
    sum.averaged = qMax(1, n);
    frame = std::move(sum);
    return true;
}

// The sum of a chunked field's frames, a few frames decoded at a time on
// several threads and added in frame order, as the frame-by-frame sum does.
Hdf5Stack::Private::ChunkRead Hdf5Stack::Private::averageChunks(int64_t dataset, const Hdf5Shape& shape,
                                                                int n, DetectorFrame& sum, QString& error,
                                                                std::unique_lock<std::mutex>& lock) const
{
    // Buffers of decoded frames held at once, at the most.
    constexpr qint64 MaxGroupBytes = qint64(1) << 30;
    const qint64 count = shape.frameValues();
    const int bytes = shape.bits / 8;
    // Frames per group, from 1 to 8. Frames of 2048 x 2048 uint16 take 8388608 bytes, so 2^30
    // bytes would hold 128 and the number of threads decides, up to 8. A frame of more than 1 GiB
    // makes the quotient 0, which is raised to 1.
    const int group = int(
        qBound(qint64(1), qMin(qint64(Parallel::available()), MaxGroupBytes / (count * bytes)), qint64(8)));
    DetectorFrame total = Hdf5Chunks::emptySum(shape);
    std::vector<std::vector<unsigned char>> raw;
    // With 20 frames in groups of 8 the passes take 8, 8 and 4.
    for (int from = 0; from < n; from += group) {
        const int m = qMin(group, n - from);
        if (!goOn(error))
            return ChunkRead::Failed;
        const ChunkRead read = readChunks(dataset, shape, from, m, raw, error, lock);
        // On ByLibrary the partial total is dropped and `sum` is not touched, so the caller can
        // start over through the library.
        if (read != ChunkRead::Done)
            return read;
        // Addresses into `raw`, good only until the next pass, which uses the same buffers again.
        std::vector<const unsigned char*> decoded;
        for (const std::vector<unsigned char>& r : raw)
            decoded.push_back(r.data());
        lock.unlock();
        Hdf5Chunks::addFrames(shape, from, decoded, total.samples.data());
        lock.lock();
        // The lock was let go, so the library's error printing is turned off again before its next
        // call.
        quiet();
        advance(m);
    }
    sum = std::move(total);
    return ChunkRead::Done;
}

// Gives one energy per frame in eV, whatever unit the file uses, and holds the library's lock
// throughout. `note` may be null; it is written when the unit had to be judged from the values. A
// failure leaves `eV` as it was.
bool Hdf5Stack::readEnergies(const QString& dataset, std::vector<double>& eV, QString& error,
                             QString* note) const
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    quiet();
    const Hdf5Handle set = d->openDataset(dataset, error);
    if (!set.valid())
        return false;
    Hdf5Shape shape;
    if (!d->checked(set, dataset, 1, shape, error))
        return false;
    // The limit is tested first, so the cast to int sees no number it cannot hold. The list must
    // match the open stack frame for frame.
    if (shape.dims[0] > uint64_t(MaxEnergies) || int(shape.dims[0]) != d->frames) {
        error = tr("%1: %2 holds %3 energies for %4 frames")
                    .arg(d->fileName, dataset)
                    .arg(shape.dims[0])
                    .arg(d->frames);
        return false;
    }
    QString units;
    QString why;
    // Three outcomes count: a unit that was read must be eV or keV, one that is refused ends the
    // read, and one that is absent leaves the choice to the values below.
    const Hdf5Attributes::Outcome found = Hdf5Attributes::text(set, "units", d->fileLayout, units, why);
    if (found == Hdf5Attributes::Outcome::Refused) {
        error = tr("%1: the units of %2 cannot be read (%3)").arg(d->fileName, dataset, why);
        return false;
    }
    const QString key = unitsKey(units);
    if (found == Hdf5Attributes::Outcome::Read && key != QLatin1String("ev") && key != QLatin1String("kev")) {
        error = tr("%1: the energies of %2 are in %3, neither eV nor keV")
                    .arg(d->fileName, dataset, units.trimmed());
        return false;
    }
    // For a one-dimensional dataset storedChunks ignores the range, so 0 and 0 stand for the whole
    // list.
    if (!d->libraryMayRead(set, shape, 0, 0, error))
        return false;
    std::vector<double> values(size_t(shape.dims[0]), 0.0);
    // Asked for as doubles whatever the file holds, so the library converts integers, single
    // precision and the other byte order.
    if (H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
        error = tr("%1: %2 cannot be read (%3)").arg(d->fileName, dataset, libraryMessage());
        return false;
    }
    bool keV = key == QLatin1String("kev");
    if (found == Hdf5Attributes::Outcome::Absent) {
        // The list is judged as a whole: 7.1 and 7.2 are both below 100 and become 7100 and 7200
        // eV, while a single value of 100 or more leaves the entire list in eV.
        keV = std::all_of(values.begin(), values.end(), [](double v) { return v < KeVBelow; });
        if (keV && note)
            *note = tr("%1: the energies of %2 have no units and are all below 100: read as keV")
                        .arg(d->fileName, dataset);
    }
    if (keV)
        for (double& v : values)
            v *= 1000.0;
    eV = std::move(values);
    return true;
}

namespace {

// The pages of a mapped range that were copied out are let go again: a
// stack read band by band would otherwise keep every page of the file in
// the process's memory. The file stays in the system's cache.
void releasePages(const unsigned char* from, qint64 bytes)
{
#ifdef Q_OS_UNIX
    // The start is rounded up and the end down to page borders, so pages shared with neighbouring
    // bytes are kept. With pages of 4096 bytes, 10000 bytes from address 5000 give 8192 to 12288,
    // one page. A range that covers no whole page releases nothing. Pages let go are fetched from
    // the file again when next touched.
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    const quintptr start = (quintptr(from) + quintptr(page) - 1) / quintptr(page) * quintptr(page);
    const quintptr end = (quintptr(from) + quintptr(bytes)) / quintptr(page) * quintptr(page);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_DONTNEED);
#else
    Q_UNUSED(from);
    Q_UNUSED(bytes);
#endif
}

}  // namespace

// Copies the same rows of several frames into `out`, as raw samples of the stored kind and width,
// one band after the other in the order of the list. `out` must have room for frames x rows x
// width x bytes per sample. A frame may be listed twice and in any order, and an empty list
// succeeds with nothing written.
bool Hdf5Stack::readBand(const std::vector<int>& frameList, int firstRow, int rows, unsigned char* out,
                         QString& error) const
{
    if (!d->data.valid()) {
        error = tr("%1 is not open").arg(d->fileName);
        return false;
    }
    const int frameHeight = height(), frameWidth = width(), sampleBits = bits();
    if (firstRow < 0 || rows < 1 || firstRow + rows > frameHeight) {
        error = tr("%1 has no rows %2 to %3; its frames have %4")
                    .arg(d->fileName)
                    .arg(firstRow)
                    .arg(firstRow + rows - 1)
                    .arg(frameHeight);
        return false;
    }
    // The span from lowest to highest is what libraryMayRead checks below, unlisted frames in
    // between included: a list of 2 and 90 has 89 frames checked. For an empty list `highest`
    // stays -1 and the check is skipped.
    int lowest = d->frames, highest = -1;
    for (int f : frameList) {
        if (f < 0 || f >= d->frames) {
            error =
                tr("%1 has no frame %2; its frames are 0 to %3").arg(d->fileName).arg(f).arg(d->frames - 1);
            return false;
        }
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    // Rows 64 samples wide of uint16 take 128 bytes, so a band of 16 rows takes 2048 and the third
    // frame's band starts at byte 4096 of `out`.
    const qint64 rowBytes = qint64(frameWidth) * (sampleBits / 8);
    const qint64 bandBytes = rowBytes * rows;
    if (d->plainFrame(d->dataShape, 0)) {
        // No lock is taken in this branch, as the copy involves the map alone.
        for (size_t j = 0; j < frameList.size(); ++j) {
            const unsigned char* from = d->plainFrame(d->dataShape, frameList[j]) + rowBytes * firstRow;
            std::memcpy(out + bandBytes * qint64(j), from, size_t(bandBytes));
            releasePages(from, bandBytes);
        }
        return true;
    }
    // From here on the library does the reading, even for chunks that readChunks could decode: the
    // hyperslab picks the rows out of them. The lock is held for the whole list.
    std::lock_guard<std::mutex> guard(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // Chunks the library decodes pass the same checks as for a frame's read.
    if (highest >= 0 && !d->libraryMayRead(d->data, d->dataShape, lowest, highest - lowest + 1, error))
        return false;
    // One band of one frame. The same extents describe the memory and the selection in the file,
    // so the two spaces serve for the whole list and only the start moves.
    const hsize_t count[3] = {1, hsize_t(rows), hsize_t(frameWidth)};
    const Hdf5Handle fileSpace(H5Dget_space(d->data), H5Sclose);
    const Hdf5Handle memorySpace(H5Screate_simple(3, count, nullptr), H5Sclose);
    bool ok = fileSpace.valid() && memorySpace.valid();
    // Stops at the first frame that fails; the bands copied before it stay in `out`, so its
    // content must not be used after a false return.
    for (size_t j = 0; j < frameList.size() && ok; ++j) {
        const hsize_t start[3] = {hsize_t(frameList[j]), hsize_t(firstRow), 0};
        ok = H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0
             && H5Dread(d->data, memoryType(kind(), sampleBits), memorySpace, fileSpace, H5P_DEFAULT,
                        out + bandBytes * qint64(j))
                    >= 0;
    }
    if (!ok) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1: rows %2 to %3 of the frames cannot be read")
                    .arg(d->fileName)
                    .arg(firstRow)
                    .arg(firstRow + rows - 1);
        return false;
    }
    return true;
}
