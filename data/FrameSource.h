#pragma once

#include <QString>

// Where an energy-point row's detector frame comes from, as a session keeps
// it: the file, the frame in it and the files and datasets beside it that
// turn its counts into absorbance. Paths are absolute.
struct FrameSource
{
    QString file;
    int frame = 0;  // counts from 0, in file order
    bool hdf5 = false;
    QString dataset;        // HDF5 only: the frames [frame, y, x] (empty: the layout's)
    QString energyDataset;  // HDF5 only: one energy per frame (empty: the layout's)
    QString flatDataset;    // HDF5 only: flat frames [n, y, x] (empty: the layout's)
    QString darkDataset;    // HDF5 only: dark frames [n, y, x] (empty: the layout's)
    QString energies;       // TIFF only: the stack's energy list, when one was named
    QString flat;           // TIFF only: flat field file (empty: none)
    QString dark;           // TIFF only: dark field file (empty: zero)

    bool isSet() const { return !file.isEmpty(); }
};

// Files that the detector readers take rather than the text and 2dData
// readers: TIFF (classic and BigTIFF) and HDF5, told by their signatures.
namespace DetectorFile {
enum class Kind { None, Tiff, Hdf5 };
Kind kindOf(const QString& path);
}  // namespace DetectorFile
