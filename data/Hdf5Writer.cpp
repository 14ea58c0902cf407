/*
 * Builds a complete HDF5 file in memory from frames, flat and dark fields and energies, then
 * writes its bytes to disk in one go. Frames and energies are handed to the library as doubles and
 * converted to each dataset's little-endian type on the way in. Steps are chained so that the
 * first failure skips the rest, and the path is replaced only after everything has succeeded.
 */
#include "Hdf5Writer.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <hdf5.h>

#include <cstring>

#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

namespace {

// The type on disk, little-endian whatever the host; any Float that is not 32 bits wide becomes a
// 64-bit one.
hid_t fileType(const DetectorFrame& f)
{
    switch (f.kind) {
    case SampleKind::Unsigned:
        return f.bits == 8    ? H5T_STD_U8LE
               : f.bits == 16 ? H5T_STD_U16LE
               : f.bits == 32 ? H5T_STD_U32LE
                              : H5T_STD_U64LE;
    case SampleKind::Signed:
        return f.bits == 8    ? H5T_STD_I8LE
               : f.bits == 16 ? H5T_STD_I16LE
               : f.bits == 32 ? H5T_STD_I32LE
                              : H5T_STD_I64LE;
    case SampleKind::Float:
        break;
    }
    return f.bits == 32 ? H5T_IEEE_F32LE : H5T_IEEE_F64LE;
}

// Shape and sample type come from the first frame alone. An empty list succeeds without creating a
// dataset.
bool writeFrames(hid_t file, const char* name, const std::vector<DetectorFrame>& frames,
                 const ExchangeContent& c)
{
    if (frames.empty())
        return true;
    const DetectorFrame& first = frames.front();
    const hsize_t dims[3] = {hsize_t(frames.size()), hsize_t(first.height), hsize_t(first.width)};
    const Hdf5Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
    const Hdf5Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    // HDF5 applies filters to chunks only, so asking for any filter implies a chunked layout even
    // when `chunked` is false.
    if (c.chunked || c.deflate || c.shuffle || c.fletcher32) {
        const hsize_t side = hsize_t(c.chunkSide);
        // A chunk may not exceed a fixed dimension, so 8 frames per chunk on a stack of 5 becomes
        // 5. `chunkSide` is passed on uncapped and must fit within the frame.
        const hsize_t chunk[3] = {qMin(hsize_t(qMax(1, c.chunkFrames)), dims[0]), side > 0 ? side : dims[1],
                                  side > 0 ? side : dims[2]};
        H5Pset_chunk(create, 3, chunk);
        // Filters run in the order they are added: shuffling first helps deflate, and the checksum
        // then covers the compressed bytes.
        if (c.shuffle)
            H5Pset_shuffle(create);
        if (c.deflate)
            H5Pset_deflate(create, 4);
        if (c.fletcher32)
            H5Pset_fletcher32(create);
    }
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    // Creates the /exchange group along with the first dataset that needs it.
    H5Pset_create_intermediate_group(links, 1);
    const Hdf5Handle set(H5Dcreate2(file, name, fileType(first), space, links, create, H5P_DEFAULT),
                         H5Dclose);
    bool ok = set.valid();
    std::vector<double> all;
    for (const DetectorFrame& f : frames)
        all.insert(all.end(), f.samples.begin(), f.samples.end());
    // H5Dwrite takes as many doubles as the dataset has elements, so a short buffer would be read
    // past its end: 3 frames of 4 x 5 need exactly 60.
    ok = ok && all.size() == size_t(dims[0] * dims[1] * dims[2])
         && H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data()) >= 0;
    return ok;
}

bool writeEnergies(hid_t file, const ExchangeContent& c)
{
    if (c.energies.empty())
        return true;
    const hsize_t n = c.energies.size();
    const Hdf5Handle space(H5Screate_simple(1, &n, nullptr), H5Sclose);
    const Hdf5Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
    H5Pset_create_intermediate_group(links, 1);
    const Hdf5Handle set(
        H5Dcreate2(file, "/exchange/energy", H5T_IEEE_F64LE, space, links, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    bool ok = set.valid()
              && H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, c.energies.data()) >= 0;
    if (ok && !c.energyUnits.isEmpty()) {
        const QByteArray units = c.energyUnits.toUtf8();
        const Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
        // A fixed-length string of just the text's bytes, 2 for "eV", with no room for a
        // terminator. A size of 0 is not allowed, hence the test for empty units above.
        H5Tset_size(type, size_t(units.size()));
        const Hdf5Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
        const Hdf5Handle attribute(H5Acreate2(set, "units", type, scalar, H5P_DEFAULT, H5P_DEFAULT),
                                   H5Aclose);
        ok = attribute.valid() && H5Awrite(attribute, type, units.constData()) >= 0;
    }
    return ok;
}

}  // namespace

bool writeExchangeFile(const QString& path, const ExchangeContent& content, QString& error)
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // The core driver keeps the file in memory; without a backing store
    // nothing reaches the disk but the image written below.
    Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    H5Pset_fapl_core(access, size_t(1) << 20, 0);
    Hdf5Handle file(H5Fcreate("memory.h5", H5F_ACC_TRUNC, H5P_DEFAULT, access), H5Fclose);
    access.reset();
    bool ok = file.valid() && writeFrames(file, "/exchange/data", content.data, content)
              && writeFrames(file, "/exchange/data_white", content.white, content)
              && writeFrames(file, "/exchange/data_dark", content.dark, content)
              && writeEnergies(file, content) && H5Fflush(file, H5F_SCOPE_GLOBAL) >= 0;
    QByteArray image;
    if (ok) {
        // Without a buffer the call only returns the size needed; the second call fills the image.
        // The flush above has to come first so that cached data is in it.
        const ssize_t size = H5Fget_file_image(file, nullptr, 0);
        ok = size > 0 && size < INT_MAX;
        if (ok) {
            image.resize(int(size));
            ok = H5Fget_file_image(file, image.data(), size_t(size)) == size;
        }
    }
    file.reset();
    H5Eclear2(H5E_DEFAULT);
    QSaveFile out(path);
    // Without commit, QSaveFile drops its temporary file and whatever stood at the path stays as
    // it was.
    ok = ok && out.open(QIODevice::WriteOnly) && out.write(image) == image.size() && out.commit();
    if (!ok)
        error = QCoreApplication::translate("Hdf5Writer", "%1 cannot be written").arg(path);
    return ok;
}
