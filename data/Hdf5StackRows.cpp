/*
 * Copies the same band of rows out of each listed frame into the caller's buffer, frame after
 * frame. The request is checked first; if the frames can be had as plain memory, the bands are
 * copied from there without the HDF5 lock and their pages let go. Otherwise the library reads them
 * one hyperslab at a time under the lock the writer also takes.
 */
#include "Hdf5Stack.h"

#include <hdf5.h>

#include <cstring>

#include "Hdf5Lock.h"

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The type in memory, not in the file: H5Dread converts to it, which gives samples in this
// machine's byte order.
hid_t nativeType(SampleKind kind, int bits)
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

// The pages of a mapped range that were copied out are let go again: a
// stack read band by band would otherwise keep every page of the file in
// the process's memory. The file stays in the system's cache.
void release(const unsigned char* from, qint64 bytes)
{
#ifdef Q_OS_UNIX
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    // Start is rounded up and end down, so pages shared with neighbouring rows stay. With
    // 4096-byte pages, 10000 bytes from address 5000 release only 8192 to 12288.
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

bool Hdf5Stack::readBand(const std::vector<int>& frameList, int firstRow, int rows, unsigned char* out,
                         QString& error) const
{
    if (!data.valid()) {
        error = tr("%1 is not open").arg(fileName);
        return false;
    }
    if (firstRow < 0 || rows < 1 || firstRow + rows > frameHeight) {
        error = tr("%1 has no rows %2 to %3; its frames have %4").arg(fileName).arg(firstRow).arg(firstRow + rows - 1).arg(frameHeight);
        return false;
    }
    // Every index is checked before anything is copied, so a refused list leaves `out` untouched.
    for (int f : frameList)
        if (f < 0 || f >= frames) {
            error = tr("%1 has no frame %2; its frames are 0 to %3").arg(fileName).arg(f).arg(frames - 1);
            return false;
        }
    const qint64 rowBytes = qint64(frameWidth) * (sampleBits / 8);
    const qint64 bandBytes = rowBytes * rows;
    // Frame 0 answers for all: a null here sends the whole list through the library.
    if (plainFrame(dataShape, 0)) {
        for (size_t j = 0; j < frameList.size(); ++j) {
            const unsigned char* from = plainFrame(dataShape, frameList[j]) + rowBytes * firstRow;
            std::memcpy(out + bandBytes * qint64(j), from, size_t(bandBytes));
            release(from, bandBytes);
        }
        return true;
    }
    // Declared before the handles, so they are closed while the lock is still held.
    std::lock_guard<std::mutex> guard(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hsize_t count[3] = {1, hsize_t(rows), hsize_t(frameWidth)};
    const Hdf5Handle fileSpace(H5Dget_space(data), H5Sclose);
    const Hdf5Handle memorySpace(H5Screate_simple(3, count, nullptr), H5Sclose);
    bool ok = fileSpace.valid() && memorySpace.valid();
    for (size_t j = 0; j < frameList.size() && ok; ++j) {
        const hsize_t start[3] = {hsize_t(frameList[j]), hsize_t(firstRow), 0};
        // H5S_SELECT_SET replaces the previous frame's selection, so one file space serves the
        // whole loop.
        ok = H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0
            && H5Dread(data, nativeType(sampleKind, sampleBits), memorySpace, fileSpace, H5P_DEFAULT,
                       out + bandBytes * qint64(j)) >= 0;
    }
    if (!ok) {
        H5Eclear2(H5E_DEFAULT);
        error = tr("%1: rows %2 to %3 of the frames cannot be read").arg(fileName).arg(firstRow).arg(firstRow + rows - 1);
        return false;
    }
    return true;
}
