/*
 * Writes a stack of 16-bit counts with its flat and dark fields and energies into a new HDF5 file,
 * holding one data frame in memory at a time. writeCountStack makes the whole file under a
 * temporary name, asks frameAt for each frame in turn and renames the file once the datasets are
 * written and flushed. The first failed step turns `ok` false, the later steps are then skipped
 * and the temporary file is removed, so `path` is not left with a half-written stack.
 */
#include "Hdf5CountStack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hdf5.h>

#include <cstdio>

#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

namespace {

Hdf5Handle dataset(hid_t file, const char* name, hid_t type, int rank, const hsize_t* dims)
{
    const Hdf5Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    // The first dataset created brings the group /exchange into being with it; without this
    // property its creation fails for want of the parent.
    H5Pset_create_intermediate_group(links, 1);
    return Hdf5Handle(H5Dcreate2(file, name, type, space, links, H5P_DEFAULT, H5P_DEFAULT), H5Dclose);
}

bool writeFrames(hid_t file, const char* name, const std::vector<std::vector<std::uint16_t>>& frames, int w,
                 int h)
{
    // A field with no frames gets no dataset at all, and that counts as success.
    if (frames.empty())
        return true;
    const hsize_t dims[3] = {hsize_t(frames.size()), hsize_t(h), hsize_t(w)};
    std::vector<std::uint16_t> all;
    for (const auto& f : frames) {
        // The frames are laid end to end for one write, so one of a wrong size would shift all
        // after it.
        if (f.size() != size_t(w) * size_t(h))
            return false;
        all.insert(all.end(), f.begin(), f.end());
    }
    const Hdf5Handle set = dataset(file, name, H5T_STD_U16LE, 3, dims);
    return set.valid() && H5Dwrite(set, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data()) >= 0;
}

}  // namespace

bool writeCountStack(const QString& path, const CountStack& s, QString& error)
{
    const QString temporary =
        QFileInfo(path).absoluteDir().filePath(QStringLiteral(".%1.part").arg(QFileInfo(path).fileName()));
    const int frames = int(s.energies.size());
    bool ok = frames > 0 && s.width > 0 && s.height > 0 && s.frameAt;
    if (ok) {
        // Declared before the handles, the lock is released after they have closed, so the closing
        // calls hold it too.
        std::unique_lock<std::mutex> lock(hdf5Lock());
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        Hdf5Handle file(
            H5Fcreate(QFile::encodeName(temporary).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
            H5Fclose);
        const hsize_t dims[3] = {hsize_t(frames), hsize_t(s.height), hsize_t(s.width)};
        const Hdf5Handle data =
            file.valid() ? dataset(file, "/exchange/data", H5T_STD_U16LE, 3, dims) : Hdf5Handle();
        ok = data.valid();
        std::vector<std::uint16_t> frame(size_t(s.width) * size_t(s.height));
        const hsize_t count[3] = {1, hsize_t(s.height), hsize_t(s.width)};
        const Hdf5Handle memory(H5Screate_simple(3, count, nullptr), H5Sclose);
        for (int k = 0; k < frames && ok; ++k) {
            // The frame is made without the library's lock: it may use threads.
            lock.unlock();
            s.frameAt(k, frame);
            lock.lock();
            // Selects frame k in the file: for k = 2 the block starts at [2, 0, 0] and is 1 x
            // height x width, the same size as `memory`.
            const hsize_t start[3] = {hsize_t(k), 0, 0};
            const Hdf5Handle space(H5Dget_space(data), H5Sclose);
            ok = H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0
                 && H5Dwrite(data, H5T_NATIVE_UINT16, memory, space, H5P_DEFAULT, frame.data()) >= 0;
        }
        ok = ok && writeFrames(file, "/exchange/data_white", s.white, s.width, s.height)
             && writeFrames(file, "/exchange/data_dark", s.dark, s.width, s.height);
        if (ok) {
            const hsize_t n = hsize_t(frames);
            const Hdf5Handle energy = dataset(file, "/exchange/energy", H5T_IEEE_F64LE, 1, &n);
            ok =
                energy.valid()
                && H5Dwrite(energy, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, s.energies.data()) >= 0;
            if (ok) {
                const Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
                H5Tset_size(type, 2);
                const Hdf5Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
                const Hdf5Handle units(H5Acreate2(energy, "units", type, scalar, H5P_DEFAULT, H5P_DEFAULT),
                                       H5Aclose);
                ok = units.valid() && H5Awrite(units, type, "eV") >= 0;
            }
        }
        ok = ok && H5Fflush(file, H5F_SCOPE_GLOBAL) >= 0;
        H5Eclear2(H5E_DEFAULT);
    }
    // The handles went with the block above, so the file is closed by the time it takes its final
    // name.
    if (!ok
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        error = QCoreApplication::translate("Hdf5Writer", "%1 cannot be written").arg(path);
        return false;
    }
    return true;
}
