/*
 * Follows an HDF5 file that is still being written and hands out each new frame with its energy
 * once both can be read. A poll opens the file if need be (reopen), asks how far both datasets
 * have grown (extents), reads the flat and dark fields the first time, then reads from `taken` up
 * to the shorter of the two. The file stays open between polls only in the library's shared mode
 * (SWMR); otherwise it is closed and opened again after a change. `taken` outlives the closing, so
 * a frame already handed out is not handed out again.
 */
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <hdf5.h>

#include <cmath>
#include <mutex>

#include "FollowSourceKinds.h"
#include "FrameSource.h"
#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

namespace {

// Energies of X-ray absorption edges in keV stay below this; in eV above.
constexpr double KeVBelow = 100.0;

// Says how the samples are stored and whether they can be read here: integers of 8, 16, 32 or 64
// bits and floats of 32 or 64. `kind` and `bits` may be changed even when the answer is false, so
// they count only when it is true.
bool sampleType(hid_t type, SampleKind& kind, int& bits)
{
    const H5T_class_t c = H5Tget_class(type);
    const size_t size = H5Tget_size(type);
    bits = int(size * 8);
    if (c == H5T_INTEGER) {
        kind = H5Tget_sign(type) == H5T_SGN_NONE ? SampleKind::Unsigned : SampleKind::Signed;
        return size == 1 || size == 2 || size == 4 || size == 8;
    }
    if (c == H5T_FLOAT) {
        kind = SampleKind::Float;
        return size == 4 || size == 8;
    }
    return false;
}

// The type to read into, in this machine's byte order; the library converts from the file's. Give
// it only what sampleType accepted: an integer width it does not know ends as 64 bits, more than a
// buffer sized from `bits` would hold.
hid_t memoryType(SampleKind kind, int bits)
{
    switch (kind) {
    case SampleKind::Float:
        return bits == 32 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    case SampleKind::Signed:
        return bits == 8    ? H5T_NATIVE_INT8
               : bits == 16 ? H5T_NATIVE_INT16
               : bits == 32 ? H5T_NATIVE_INT32
                            : H5T_NATIVE_INT64;
    case SampleKind::Unsigned:
        break;
    }
    return bits == 8    ? H5T_NATIVE_UINT8
           : bits == 16 ? H5T_NATIVE_UINT16
           : bits == 32 ? H5T_NATIVE_UINT32
                        : H5T_NATIVE_UINT64;
}

// Follows one HDF5 file. Every library call holds its lock.
class Hdf5Follow : public FollowSource::Private
{
public:
    FollowSource::Poll poll() override;
    QStringList watchedPaths() const override { return {path, QFileInfo(path).absolutePath()}; }

    QString dataName() const
    {
        return options.dataset.isEmpty() ? QStringLiteral("/exchange/data") : options.dataset;
    }
    QString energyName() const
    {
        return options.energyDataset.isEmpty() ? QStringLiteral("/exchange/energy") : options.energyDataset;
    }

private:
    bool reopen(QString& why);
    void closeAll();
    // Frames and energies now written, each dataset's own count.
    bool extents(hsize_t& frames, hsize_t& energies, QString& why);
    bool readEnergy(hsize_t index, double& eV, QString& why);
    bool readFrame(hsize_t index, DetectorFrame& frame, QString& why);
    bool readFrameOf(hid_t set, hsize_t index, DetectorFrame& frame, QString& why);
    // The mean of a field's frames, in frame order; null when the file has none.
    std::shared_ptr<const DetectorFrame> readField(const char* name);
    std::shared_ptr<const DetectorFrame> flat, dark;
    bool fieldsRead = false;

    Hdf5Handle file, data, energy;
    // Whether the last open took the shared mode. It keeps its value when closeAll runs, and poll
    // relies on that to decide whether an unchanged file is worth opening again.
    bool swmr = false;
    qint64 openedSize = -1;
    qint64 openedModified = -1;
    hsize_t taken = 0;
    int width = 0;
    int height = 0;
    SampleKind kind = SampleKind::Unsigned;
    int bits = 0;
    QString lastProblem;  // told once until it changes
    bool goneTold = false;
};

void Hdf5Follow::closeAll()
{
    energy.reset();
    data.reset();
    file.reset();
}

bool Hdf5Follow::reopen(QString& why)
{
    closeAll();
    const QByteArray name = QFile::encodeName(path);
    const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // A writer holds the file: without this the open fails on its lock.
    H5Pset_file_locking(access, false, true);
    // The shared mode is tried first, as it lets the datasets be refreshed while open. A file it
    // is refused for is opened plainly read-only, and has to be opened again to see what was
    // added.
    file = Hdf5Handle(H5Fopen(name.constData(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, access), H5Fclose);
    swmr = file.valid();
    if (!swmr)
        file = Hdf5Handle(H5Fopen(name.constData(), H5F_ACC_RDONLY, access), H5Fclose);
    if (!file.valid()) {
        why = FollowSource::tr("the file cannot be opened now");
        return false;
    }
    setHdf5Unlocked(path);
    data = Hdf5Handle(H5Dopen2(file, dataName().toUtf8().constData(), H5P_DEFAULT), H5Dclose);
    energy = Hdf5Handle(H5Dopen2(file, energyName().toUtf8().constData(), H5P_DEFAULT), H5Dclose);
    if (!data.valid() || !energy.valid()) {
        why = FollowSource::tr("it has no datasets %1 and %2 yet").arg(dataName(), energyName());
        closeAll();
        return false;
    }
    const Hdf5Handle type(H5Dget_type(data), H5Tclose);
    const Hdf5Handle space(H5Dget_space(data), H5Sclose);
    hsize_t dims[3] = {0, 0, 0};
    const Hdf5Handle energySpace(H5Dget_space(energy), H5Sclose);
    if (H5Sget_simple_extent_ndims(space) != 3 || H5Sget_simple_extent_ndims(energySpace) != 1
        || H5Sget_simple_extent_dims(space, dims, nullptr) < 0 || !sampleType(type, kind, bits)) {
        why = FollowSource::tr("%1 is no dataset of frames [frame, y, x] with %2 beside it")
                  .arg(dataName(), energyName());
        closeAll();
        return false;
    }
    if (dims[1] == 0 || dims[2] == 0 || dims[1] * dims[2] > hsize_t(MaxFramePixels)) {
        why = FollowSource::tr("its frames are %1 x %2 pixels").arg(dims[2]).arg(dims[1]);
        closeAll();
        return false;
    }
    width = int(dims[2]);
    height = int(dims[1]);
    return true;
}

bool Hdf5Follow::extents(hsize_t& frames, hsize_t& energies, QString& why)
{
    // Outside the shared mode poll has just opened the file, so the sizes are fresh without a
    // refresh.
    if (swmr && (H5Drefresh(data) < 0 || H5Drefresh(energy) < 0)) {
        why = FollowSource::tr("its datasets cannot be read again");
        return false;
    }
    hsize_t dims[3] = {0, 0, 0};
    const Hdf5Handle space(H5Dget_space(data), H5Sclose);
    const Hdf5Handle energySpace(H5Dget_space(energy), H5Sclose);
    hsize_t n = 0;
    if (H5Sget_simple_extent_dims(space, dims, nullptr) != 3
        || H5Sget_simple_extent_dims(energySpace, &n, nullptr) != 1) {
        why = FollowSource::tr("its datasets cannot be read again");
        return false;
    }
    // `width` and `height` date from the opening, and readFrameOf sizes its buffer and its
    // selection by them, so frames of another size must not get that far.
    if (int(dims[2]) != width || int(dims[1]) != height) {
        why = FollowSource::tr("its frames are now %1 x %2 pixels, not %3 x %4")
                  .arg(dims[2])
                  .arg(dims[1])
                  .arg(width)
                  .arg(height);
        return false;
    }
    frames = dims[0];
    energies = n;
    return true;
}

bool Hdf5Follow::readEnergy(hsize_t index, double& eV, QString& why)
{
    const Hdf5Handle space(H5Dget_space(energy), H5Sclose);
    const hsize_t one = 1;
    const Hdf5Handle memory(H5Screate_simple(1, &one, nullptr), H5Sclose);
    if (H5Sselect_hyperslab(space, H5S_SELECT_SET, &index, nullptr, &one, nullptr) < 0
        || H5Dread(energy, H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, &eV) < 0) {
        why = FollowSource::tr("the energy of frame %1 cannot be read").arg(index);
        return false;
    }
    // Taken for keV and turned into eV: 7.112 becomes 7112, while 7112 stays. Zero, negative and
    // non-finite values pass unchanged, for poll to see as not written yet.
    if (std::isfinite(eV) && eV > 0 && eV < KeVBelow)
        eV *= 1000.0;
    return true;
}

bool Hdf5Follow::readFrame(hsize_t index, DetectorFrame& frame, QString& why)
{
    return readFrameOf(data, index, frame, why);
}

std::shared_ptr<const DetectorFrame> Hdf5Follow::readField(const char* name)
{
    // The group is asked for first, since asking for a link below a missing group is an error to
    // the library and not a plain no.
    if (H5Lexists(file, "/exchange", H5P_DEFAULT) <= 0 || H5Lexists(file, name, H5P_DEFAULT) <= 0)
        return nullptr;
    const Hdf5Handle set(H5Dopen2(file, name, H5P_DEFAULT), H5Dclose);
    const Hdf5Handle space(set.valid() ? H5Dget_space(set) : -1, H5Sclose);
    const Hdf5Handle type(set.valid() ? H5Dget_type(set) : -1, H5Tclose);
    hsize_t dims[3] = {0, 0, 0};
    SampleKind fieldKind = SampleKind::Unsigned;
    int fieldBits = 0;
    // A field has to fit the frames pixel by pixel, and is otherwise treated as absent. The upper
    // bound keeps the loop below to 100000 reads.
    if (!space.valid() || H5Sget_simple_extent_ndims(space) != 3
        || H5Sget_simple_extent_dims(space, dims, nullptr) != 3 || int(dims[1]) != height
        || int(dims[2]) != width || dims[0] == 0 || dims[0] > 100000
        || !sampleType(type, fieldKind, fieldBits))
        return nullptr;
    auto sum = std::make_shared<DetectorFrame>();
    for (hsize_t k = 0; k < dims[0]; ++k) {
        DetectorFrame one;
        QString why;
        if (!readFrameOf(set, k, one, why))
            return nullptr;
        one.kind = fieldKind;
        one.bits = fieldBits;
        // The first frame becomes the sum itself, with its size and kind, and the others are added
        // to it. Pixels of 100 and 104 make 204 and, divided by the two frames below, 102.
        if (k == 0) {
            *sum = std::move(one);
            continue;
        }
        for (size_t p = 0; p < sum->samples.size(); ++p)
            sum->samples[p] += one.samples[p];
    }
    if (dims[0] > 1)
        for (double& v : sum->samples)
            v /= double(dims[0]);
    return sum;
}

bool Hdf5Follow::readFrameOf(hid_t set, hsize_t index, DetectorFrame& frame, QString& why)
{
    SampleKind setKind = kind;
    int setBits = bits;
    {
        // A field can be stored in another type than the data, say 8-bit beside 16-bit, so the
        // dataset's own type sizes the buffer and picks the widening.
        const Hdf5Handle type(H5Dget_type(set), H5Tclose);
        if (!sampleType(type, setKind, setBits)) {
            why = FollowSource::tr("frame %1 cannot be read").arg(index);
            return false;
        }
    }
    frame = DetectorFrame();
    frame.width = width;
    frame.height = height;
    frame.kind = setKind;
    frame.bits = setBits;
    const qint64 count = qint64(width) * height;
    std::vector<unsigned char> raw(size_t(count) * size_t(setBits / 8));
    const Hdf5Handle space(H5Dget_space(set), H5Sclose);
    const hsize_t start[3] = {index, 0, 0};
    const hsize_t size[3] = {1, hsize_t(height), hsize_t(width)};
    const Hdf5Handle memory(H5Screate_simple(3, size, nullptr), H5Sclose);
    if (H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, size, nullptr) < 0
        || H5Dread(set, memoryType(setKind, setBits), memory, space, H5P_DEFAULT, raw.data()) < 0) {
        why = FollowSource::tr("frame %1 cannot be read").arg(index);
        return false;
    }
    sizeSamples(frame.samples, count);
    widenSamples(setKind, setBits, raw.data(), count, frame.samples.data());
    return true;
}

FollowSource::Poll Hdf5Follow::poll()
{
    FollowSource::Poll out;
    const QFileInfo info(path);
    if (!info.exists()) {
        {
            const std::lock_guard<std::mutex> lock(hdf5Lock());
            closeAll();
        }
        out.gone = true;
        if (!goneTold)
            out.log << FollowSource::tr("The file [%1] is gone: following stops.").arg(path);
        goneTold = true;
        return out;
    }
    // Noted before the file is opened: if the writer changes it during the read, the next poll
    // finds other values and reads again.
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    QString why;
    // A fault that repeats from poll to poll is logged once; a pass without one clears
    // lastProblem, and the same fault is then told again.
    const auto problem = [&] {
        if (why != lastProblem)
            out.log << FollowSource::tr("[%1]: %2; following goes on.").arg(path, why);
        lastProblem = why;
    };
    // A file written without the shared mode is read afresh once it has
    // changed: what the library cached of it is stale. One read in the
    // shared mode is refreshed instead, and opened again only after a fault.
    if (!file.valid()) {
        // Neither size nor time has changed since the last attempt, so there is nothing new, be it
        // after a full read or a failed open. After an open in the shared mode this test is left
        // out, and a closed file is tried again at the next poll.
        if (openedSize >= 0 && !swmr && size == openedSize && modified == openedModified)
            return out;
        openedSize = size;
        openedModified = modified;
        if (!reopen(why)) {
            problem();
            return out;
        }
    }
    hsize_t frames = 0;
    hsize_t energies = 0;
    if (!extents(frames, energies, why)) {
        closeAll();
        problem();
        return out;
    }
    if (!fieldsRead) {
        flat = readField("/exchange/data_white");
        dark = readField("/exchange/data_dark");
        fieldsRead = true;
    }
    // With 12 frames and 10 energies in the file and `taken` at 8, frames 8 and 9 go out and the
    // last two wait for their energies.
    const hsize_t ready = std::min(frames, energies);
    while (taken < ready) {
        double eV = 0;
        if (!readEnergy(taken, eV, why))
            break;
        // Space given to the list but no energy yet.
        if (!std::isfinite(eV) || eV <= 0)
            break;
        FollowedFrame f;
        f.kind = FollowedFrame::Kind::Hdf5;
        f.file = path;
        f.frame = int(taken);
        f.eV = eV;
        f.width = width;
        f.height = height;
        f.dataset = dataName();
        f.energyDataset = energyName();
        f.flat = flat;
        f.dark = dark;
        if (flat)
            f.flatDataset = QStringLiteral("/exchange/data_white");
        if (dark)
            f.darkDataset = QStringLiteral("/exchange/data_dark");
        // `taken` moves on only after the pixels are in, so a frame that cannot be read is tried
        // again later and no later frame overtakes it.
        if (!readFrame(taken, f.pixels, why))
            break;
        out.frames.push_back(std::move(f));
        ++taken;
    }
    if (!why.isEmpty())
        problem();
    else
        lastProblem.clear();
    // Let the writer have the file between changes.
    if (!swmr)
        closeAll();
    return out;
}

}  // namespace

namespace FollowSourceKinds {

std::unique_ptr<FollowSource::Private> hdf5(const QString& path, const FollowSource::Options& options,
                                            QString& error)
{
    // Whether the datasets exist is not asked here: reopen looks for them when poll needs the
    // file, so following can begin before they are written.
    if (DetectorFile::kindOf(path) != DetectorFile::Kind::Hdf5) {
        error = FollowSource::tr("%1 is neither a folder nor an HDF5 file").arg(path);
        return nullptr;
    }
    auto d = std::make_unique<Hdf5Follow>();
    d->path = path;
    d->options = options;
    return d;
}

}  // namespace FollowSourceKinds
