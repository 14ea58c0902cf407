/*
 * Creates an HDF5 file whose frame and energy datasets have an unlimited first dimension, then
 * extends one of them by one entry per append and writes into the new slot. create must succeed
 * first; the appends and flush then work on the handles and counters it left in Private, and close
 * releases the handles and zeroes the counters. The library calls run under the lock from
 * hdf5Lock(). Failures come back as false with a text in error.
 */
#include "Hdf5AppendFile.h"

#include <QFile>

#include <hdf5.h>

#include <cstdint>
#include <mutex>

#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

// What is open and how much of it is written. frames and energies are the lengths written so far,
// and so the index the next append writes to.
struct Hdf5AppendFile::Private
{
    Hdf5Handle file, data, energy;
    int width = 0;
    int height = 0;
    int bits = 16;
    hsize_t frames = 0;
    hsize_t energies = 0;
};

namespace {

// For rank 1 both 1 % rank and 2 % rank are 0, which keeps the reads inside a one-element chunk;
// for rank 3 a chunk of {1, h, w} gives the start size {0, h, w} and the limit {unlimited, h, w}.
// The library lets a dataset grow only when it is chunked.
Hdf5Handle growing(hid_t file, const char* name, hid_t type, int rank, const hsize_t* chunk)
{
    hsize_t dims[3] = {0, chunk[1 % rank], chunk[2 % rank]};
    hsize_t most[3] = {H5S_UNLIMITED, chunk[1 % rank], chunk[2 % rank]};
    const Hdf5Handle space(H5Screate_simple(rank, dims, most), H5Sclose);
    const Hdf5Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(create, rank, chunk);
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links, 1);
    return Hdf5Handle(H5Dcreate2(file, name, type, space, links, create, H5P_DEFAULT), H5Dclose);
}

// No frames means no dataset, and counts as success. One frame of another size refuses the lot
// before anything is created. The values are cut to whole numbers and stored as 32 bits, whatever
// width the growing data have.
bool writeField(hid_t file, const char* name, const std::vector<DetectorFrame>& frames, int w, int h)
{
    if (frames.empty())
        return true;
    const hsize_t dims[3] = {hsize_t(frames.size()), hsize_t(h), hsize_t(w)};
    std::vector<std::uint32_t> all;
    for (const DetectorFrame& f : frames) {
        if (f.width != w || f.height != h)
            return false;
        for (double v : f.samples)
            all.push_back(std::uint32_t(v));
    }
    const Hdf5Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links, 1);
    const Hdf5Handle set(H5Dcreate2(file, name, H5T_STD_U32LE, space, links, H5P_DEFAULT, H5P_DEFAULT),
                         H5Dclose);
    return set.valid() && H5Dwrite(set, H5T_NATIVE_UINT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data()) >= 0;
}

QString failed(const QString& path, const char* what)
{
    return QStringLiteral("%1: %2 failed").arg(path, QLatin1String(what));
}

}  // namespace

Hdf5AppendFile::Hdf5AppendFile()
    : d(new Private)
{
}

Hdf5AppendFile::~Hdf5AppendFile()
{
    close();
}

bool Hdf5AppendFile::create(const QString& path, int width, int height, int bits, bool swmr,
                            const std::vector<DetectorFrame>& white, const std::vector<DetectorFrame>& dark,
                            QString& error)
{
    // close() takes the lock itself, and one thread cannot lock a std::mutex twice, so it must
    // come before the lock below.
    close();
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    d->width = width;
    d->height = height;
    d->bits = bits == 32 ? 32 : 16;
    const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // The shared mode needs the file format that has it.
    if (swmr)
        H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
    d->file = Hdf5Handle(H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, access),
                         H5Fclose);
    if (!d->file.valid()) {
        error = failed(path, "creating the file");
        return false;
    }
    // One frame per chunk: an append fills exactly one chunk and leaves the earlier ones alone.
    const hsize_t frameChunk[3] = {1, hsize_t(height), hsize_t(width)};
    const hsize_t energyChunk[1] = {64};
    d->data =
        growing(d->file, "/exchange/data", d->bits == 32 ? H5T_STD_U32LE : H5T_STD_U16LE, 3, frameChunk);
    d->energy = growing(d->file, "/exchange/energy", H5T_IEEE_F64LE, 1, energyChunk);
    if (!d->data.valid() || !d->energy.valid()
        || !writeField(d->file, "/exchange/data_white", white, width, height)
        || !writeField(d->file, "/exchange/data_dark", dark, width, height)) {
        error = failed(path, "creating the datasets");
        return false;
    }
    // Every object exists before the shared mode starts: it allows no new ones.
    if (swmr && H5Fstart_swmr_write(d->file) < 0) {
        error = failed(path, "starting the shared mode");
        return false;
    }
    return true;
}

bool Hdf5AppendFile::appendFrame(const DetectorFrame& frame, QString& error)
{
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    if (!d->data.valid() || frame.width != d->width || frame.height != d->height) {
        error = QStringLiteral("a frame of %1 x %2 pixels does not fit").arg(frame.width).arg(frame.height);
        return false;
    }
    // The third frame finds frames at 2: the extent becomes {3, h, w} and the write starts at {2,
    // 0, 0}.
    const hsize_t size[3] = {d->frames + 1, hsize_t(d->height), hsize_t(d->width)};
    if (H5Dset_extent(d->data, size) < 0) {
        error = QStringLiteral("extending the frames failed");
        return false;
    }
    const hsize_t start[3] = {d->frames, 0, 0};
    const hsize_t count[3] = {1, hsize_t(d->height), hsize_t(d->width)};
    // Fetched after the extension, because a dataspace is a copy of the extent at the time of the
    // call and an older one would not hold the new frame.
    const Hdf5Handle space(H5Dget_space(d->data), H5Sclose);
    const Hdf5Handle memory(H5Screate_simple(3, count, nullptr), H5Sclose);
    bool ok = H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
    if (d->bits == 32) {
        std::vector<std::uint32_t> v(frame.samples.begin(), frame.samples.end());
        ok = ok && H5Dwrite(d->data, H5T_NATIVE_UINT32, memory, space, H5P_DEFAULT, v.data()) >= 0;
    } else {
        std::vector<std::uint16_t> v(frame.samples.begin(), frame.samples.end());
        ok = ok && H5Dwrite(d->data, H5T_NATIVE_UINT16, memory, space, H5P_DEFAULT, v.data()) >= 0;
    }
    if (!ok) {
        error = QStringLiteral("writing frame %1 failed").arg(d->frames);
        return false;
    }
    // Counted only once written, so after a failure the next call aims at the same index again.
    ++d->frames;
    return true;
}

// The energies have a count of their own, and nothing here compares it with that of the frames;
// the caller keeps the two in step.
bool Hdf5AppendFile::appendEnergy(double eV, QString& error)
{
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    const hsize_t size = d->energies + 1;
    const hsize_t one = 1;
    if (!d->energy.valid() || H5Dset_extent(d->energy, &size) < 0) {
        error = QStringLiteral("extending the energies failed");
        return false;
    }
    const Hdf5Handle space(H5Dget_space(d->energy), H5Sclose);
    const Hdf5Handle memory(H5Screate_simple(1, &one, nullptr), H5Sclose);
    if (H5Sselect_hyperslab(space, H5S_SELECT_SET, &d->energies, nullptr, &one, nullptr) < 0
        || H5Dwrite(d->energy, H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, &eV) < 0) {
        error = QStringLiteral("writing energy %1 failed").arg(d->energies);
        return false;
    }
    ++d->energies;
    return true;
}

bool Hdf5AppendFile::flush(QString& error)
{
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    if (!d->file.valid() || H5Fflush(d->file, H5F_SCOPE_GLOBAL) < 0) {
        error = QStringLiteral("flushing the file failed");
        return false;
    }
    return true;
}

void Hdf5AppendFile::close()
{
    const std::lock_guard<std::mutex> lock(hdf5Lock());
    // The datasets go before the file, since by default the library keeps a file open while
    // objects in it are.
    d->energy.reset();
    d->data.reset();
    d->file.reset();
    d->frames = d->energies = 0;
}
