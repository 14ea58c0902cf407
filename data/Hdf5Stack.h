#pragma once

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <vector>

#include "DetectorFrame.h"

// Frames of an HDF5 file as full-field microscopes write them: a dataset
// [frame, y, x] (by default /exchange/data), flat and dark fields
// [n, y, x] beside it and one energy per frame. The HDF5 library is not
// proof against crafted files, so everything that can be checked is
// checked before a read: ranks, dimensions against the dataset's storage
// and the file's size, types, chunk sizes, filters, checksums and the text
// of attributes. Its error printing is off; calls into it are serialised,
// since Debian's build is not thread-safe.
class Progress;

class Hdf5Stack
{
    Q_DECLARE_TR_FUNCTIONS(Hdf5Stack)
public:
    static QString defaultData() { return QStringLiteral("/exchange/data"); }
    static QString defaultWhite() { return QStringLiteral("/exchange/data_white"); }
    static QString defaultDark() { return QStringLiteral("/exchange/data_dark"); }
    static QString defaultEnergy() { return QStringLiteral("/exchange/energy"); }

    Hdf5Stack();
    ~Hdf5Stack();
    Hdf5Stack(const Hdf5Stack&) = delete;
    Hdf5Stack& operator=(const Hdf5Stack&) = delete;

    // Opens the file and its frame dataset.
    bool open(const QString& path, const QString& dataset, QString& error);
    void close();

    int frameCount() const;
    int width() const;
    int height() const;
    SampleKind kind() const;
    int bits() const;
    // The frames are stored compressed: a row costs the decoding of the
    // whole chunk that holds it.
    bool compressed() const;

    // Reads one frame alone (a hyperslab of the dataset).
    bool readFrame(int index, DetectorFrame& frame, QString& error) const;
    // readFrame and readAverage count the frames they read in `progress`
    // and refuse, between frames, once it is cancelled.
    void setProgress(Progress* progress);

    // Rows firstRow .. firstRow + rows - 1 of the given frames, the samples
    // in this machine's byte order (bits() / 8 bytes each), frame after
    // frame: a stack read in bands of rows. Safe to call from several
    // threads. (Hdf5StackRows.cpp)
    bool readBand(const std::vector<int>& frameList, int firstRow, int rows, unsigned char* out,
                  QString& error) const;

    bool hasDataset(const QString& dataset) const;
    // The mean of the frames of an [n, y, x] dataset of the frames' size,
    // read one frame at a time: for flat and dark fields.
    bool readAverage(const QString& dataset, DetectorFrame& frame, QString& error) const;
    // One energy per frame in eV: times 1000 when the dataset's "units"
    // attribute says keV, or when it has none and every value is below 100
    // (then `note` says so). Units that cannot be read or are neither eV nor
    // keV refuse the energies.
    bool readEnergies(const QString& dataset, std::vector<double>& eV, QString& error,
                      QString* note = nullptr) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
