/*
 * Saves analysis results as one HDF5 file that takes its target's place in a single rename.
 * write() reserves a temporary name beside the target, fills it through writeContent() while
 * holding the HDF5 lock, then syncs it and renames it. The small writers return false when HDF5
 * refuses, so the first failure ends writeContent(), and write() then removes the temporary and
 * leaves the target as it was. The helpers take no lock themselves and rely on the one write()
 * holds.
 */
#include "StackResultsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <hdf5.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// data must hold as many elements of memoryType as the product of dims; HDF5 converts them to
// fileType while writing.
bool writeArray(hid_t parent, const QByteArray& name, hid_t fileType, hid_t memoryType, int rank,
                const hsize_t* dims, const void* data, hid_t* made = nullptr)
{
    const Hdf5Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    // Lets a name such as "/maps/NAME" create the group "/maps" on first use; writeContent() never
    // creates groups itself.
    H5Pset_create_intermediate_group(links, 1);
    Hdf5Handle set(H5Dcreate2(parent, name.constData(), fileType, space, links, H5P_DEFAULT, H5P_DEFAULT),
                   H5Dclose);
    const bool ok = set.valid() && H5Dwrite(set, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0;
    // The dataset handle closes on return, so a caller that wants to add attributes gets a second
    // identifier, which it must close with H5Oclose.
    if (ok && made)
        *made = H5Oopen(parent, name.constData(), H5P_DEFAULT);
    return ok;
}

bool writeText(hid_t object, const char* name, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    const Hdf5Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Hdf5Handle attribute(H5Acreate2(object, name, type, scalar, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    // A variable-length string is passed to H5Awrite as the address of a pointer to its
    // characters, so bytes must live until the write is done.
    const char* data = bytes.constData();
    return attribute.valid() && H5Awrite(attribute, type, &data) >= 0;
}

bool writeNumber(hid_t object, const char* name, double value)
{
    const Hdf5Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Hdf5Handle attribute(H5Acreate2(object, name, H5T_IEEE_F64LE, scalar, H5P_DEFAULT, H5P_DEFAULT),
                               H5Aclose);
    return attribute.valid() && H5Awrite(attribute, H5T_NATIVE_DOUBLE, &value) >= 0;
}

bool writeNames(hid_t object, const QStringList& names)
{
    // HDF5 receives only the pointers, so these byte arrays own the text and must outlive
    // H5Awrite.
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& n : names)
        bytes.push_back(n.toUtf8());
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    const Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    const hsize_t n = pointers.size();
    const Hdf5Handle space(H5Screate_simple(1, &n, nullptr), H5Sclose);
    const Hdf5Handle attribute(H5Acreate2(object, "names", type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.valid() && H5Awrite(attribute, type, pointers.data()) >= 0;
}

bool writeContent(hid_t file, const StackResultsContent& c)
{
    // The slowest-varying dimension comes first: a map 640 wide and 480 high gets the dimensions
    // {480, 640}, which matches its row-major values.
    const hsize_t mapDims[2] = {hsize_t(c.height), hsize_t(c.width)};
    for (const StackResultsContent::Map& m : c.maps)
        if (!writeArray(file, ("/maps/" + m.name).toUtf8(), H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 2, mapDims,
                        m.values))
            return false;
    const hsize_t n = c.energies.size();
    hid_t energies = -1;
    if (!writeArray(file, "/energies", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 1, &n, c.energies.data(),
                    &energies))
        return false;
    const Hdf5Handle energySet(energies, H5Oclose);
    if (!writeText(energySet, "units", QStringLiteral("eV")))
        return false;
    for (const StackResultsContent::Table& t : c.spectra) {
        // The column count below comes from the first row, so a table without rows is left out of
        // the file.
        if (t.rows.empty())
            continue;
        const hsize_t dims[2] = {hsize_t(t.rows.size()), hsize_t(t.rows.front().size())};
        // H5Dwrite needs one contiguous block, so the separate rows are joined: 3 rows of 4 values
        // become 12 doubles.
        std::vector<double> all;
        for (const std::vector<double>& r : t.rows) {
            // A ragged table, say rows of 3, 3 and 2 values, fails the whole write, as its data
            // would not fill the dimensions.
            if (r.size() != dims[1])
                return false;
            all.insert(all.end(), r.begin(), r.end());
        }
        hid_t made = -1;
        if (!writeArray(file, ("/spectra/" + t.name).toUtf8(), H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 2, dims,
                        all.data(), &made))
            return false;
        const Hdf5Handle set(made, H5Oclose);
        if (!t.rowNames.isEmpty() && !writeNames(set, t.rowNames))
            return false;
    }
    for (const StackResultsContent::Values& v : c.values) {
        const hsize_t count = v.values.size();
        if (!writeArray(file, ("/values/" + v.name).toUtf8(), H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 1, &count,
                        v.values.data()))
            return false;
    }
    const Hdf5Handle root(H5Oopen(file, "/", H5P_DEFAULT), H5Oclose);
    for (const auto& [name, text] : c.texts)
        if (!writeText(root, name.toUtf8().constData(), text))
            return false;
    for (const auto& [name, number] : c.numbers)
        if (!writeNumber(root, name.toUtf8().constData(), number))
            return false;
    return true;
}

// write() calls this for the temporary file and for its folder; a read-only descriptor serves
// both, since a folder cannot be opened for writing. Off Unix it does nothing and reports success.
bool syncFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    return true;
#endif
}

}  // namespace

bool StackResultsFile::write(const QString& path, const StackResultsContent& content, QString& error)
{
    const QFileInfo target(path);
    QString temporary;
    {
        // A name of our own beside the target, so that the rename stays on one file system.
        QTemporaryFile name(
            target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        if (!name.open()) {
            error = tr("%1 cannot be written: %2").arg(path, name.errorString());
            return false;
        }
        // The file has to outlive this object: the name stays reserved on disk while the end of
        // the block closes Qt's handle, before HDF5 opens the file.
        name.setAutoRemove(false);
        temporary = name.fileName();
    }
    bool ok = false;
    {
        std::lock_guard<std::mutex> guard(hdf5Lock());
        // Stops HDF5 from printing its error stack; failures are taken from return values instead.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        Hdf5Handle file(
            H5Fcreate(QFile::encodeName(temporary).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
            H5Fclose);
        // Flushing here brings buffered data out while a failure, such as a full disk, can still
        // count in ok.
        ok = file.valid() && writeContent(file, content) && H5Fflush(file, H5F_SCOPE_GLOBAL) >= 0;
        file.reset();
        H5Eclear2(H5E_DEFAULT);
    }
    if (!ok) {
        QFile::remove(temporary);
        error = tr("%1 cannot be written (the disk may be full)").arg(path);
        return false;
    }
    // QTemporaryFile made it for its owner alone; a results file is read by others.
    QFile::setPermissions(temporary,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The data is synced before the rename, otherwise a crash could leave the target's name on
    // contents that never reached the disk.
    if (!syncFile(temporary)
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read before QFile::remove, whose own system calls could overwrite it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        error = tr("%1 cannot be written: %2").arg(path, why);
        return false;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place, so the
    // result does not change what is returned.
    syncFile(target.absolutePath());
    return true;
}
