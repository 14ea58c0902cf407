#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "DetectorFrame.h"

// An HDF5 file written frame by frame as an acquisition program writes
// one: /exchange/data [frame, y, x] and /exchange/energy grow by one frame
// at a time, flat and dark fields are written whole at the start. In the
// library's single-writer/multiple-reader mode (swmr) readers may follow
// it while it is written; every flush then makes what was appended visible
// to them. Not thread-safe; the library calls take its lock.
class Hdf5AppendFile
{
public:
    Hdf5AppendFile();
    ~Hdf5AppendFile();
    Hdf5AppendFile(const Hdf5AppendFile&) = delete;
    Hdf5AppendFile& operator=(const Hdf5AppendFile&) = delete;

    // Frames of unsigned counts of `bits` (16 or 32).
    bool create(const QString& path, int width, int height, int bits, bool swmr,
                const std::vector<DetectorFrame>& white, const std::vector<DetectorFrame>& dark,
                QString& error);
    // The frame's data alone; its energy follows with appendEnergy.
    bool appendFrame(const DetectorFrame& frame, QString& error);
    bool appendEnergy(double eV, QString& error);
    bool flush(QString& error);
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
