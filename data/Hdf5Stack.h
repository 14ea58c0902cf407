#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DetectorFrame.h"
#include "Hdf5Handle.h"

// Frames of an HDF5 file as full-field microscopes write them: a dataset
// [frame, y, x] (by default /exchange/data), flat and dark fields
// [n, y, x] beside it and one energy per frame. The HDF5 library is not
// proof against crafted files, so everything that can be checked is
// checked before a read: ranks, dimensions against the dataset's storage
// and the file's size, types, chunk sizes and filters. Its error printing
// is off; calls into it are serialised, since Debian's build is not
// thread-safe.
class Hdf5Stack
{
    Q_DECLARE_TR_FUNCTIONS(Hdf5Stack)
public:
    static QString defaultData() { return QStringLiteral("/exchange/data"); }
    static QString defaultWhite() { return QStringLiteral("/exchange/data_white"); }
    static QString defaultDark() { return QStringLiteral("/exchange/data_dark"); }
    static QString defaultEnergy() { return QStringLiteral("/exchange/energy"); }

    Hdf5Stack() = default;
    ~Hdf5Stack();
    Hdf5Stack(const Hdf5Stack&) = delete;
    Hdf5Stack& operator=(const Hdf5Stack&) = delete;

    // Opens the file and its frame dataset.
    bool open(const QString& path, const QString& dataset, QString& error);
    void close();

    int frameCount() const { return frames; }
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    SampleKind kind() const { return sampleKind; }
    int bits() const { return sampleBits; }

    // Reads one frame alone (a hyperslab of the dataset).
    bool readFrame(int index, DetectorFrame& frame, QString& error) const;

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
    // One energy per frame in eV: the values as they stand, times 1000 when
    // the dataset's "units" attribute says keV.
    bool readEnergies(const QString& dataset, std::vector<double>& eV, QString& error) const;

    struct Shape
    {
        std::vector<uint64_t> dims;
        SampleKind kind = SampleKind::Unsigned;
        int bits = 0;
        // Where the values lie in the file when they lie there as they are
        // (contiguous, little-endian): then frames are read straight from
        // the mapped file, on several threads. -1 otherwise.
        qint64 plainOffset = -1;
        // Chunked storage whose chunks are taken straight from the mapped
        // file and decoded here, on several threads: the chunk's size and its
        // filters in the order they were applied (deflate and shuffle only).
        // Empty when the library reads it.
        std::vector<uint64_t> chunk;
        std::vector<int> filters;
    };

private:
    bool openLocked(const QString& path, const QString& dataset, QString& error);
    // The named dataset of the open file, or an invalid handle and why;
    // with the library's lock held.
    Hdf5Handle openDataset(const QString& dataset, QString& error) const;
    bool checked(int64_t dataset, const QString& name, int rank, Shape& shape, QString& error) const;
    // With the library's lock held on entry and on return; the lock is let
    // go while chunks are decoded.
    bool readSlab(int64_t dataset, const Shape& shape, int index, DetectorFrame& frame, QString& error,
                  std::unique_lock<std::mutex>& lock) const;
    enum class ChunkRead { Done, ByLibrary, Failed };
    // Frames first .. first + count - 1, as they lie in the file, into one
    // buffer each; ByLibrary when a chunk was never written.
    ChunkRead readChunks(int64_t dataset, const Shape& shape, int first, int count,
                         std::vector<std::vector<unsigned char>>& raw, QString& error,
                         std::unique_lock<std::mutex>& lock) const;
    ChunkRead averageChunks(int64_t dataset, const Shape& shape, int n, DetectorFrame& sum, QString& error,
                            std::unique_lock<std::mutex>& lock) const;
    const unsigned char* plainFrame(const Shape& shape, int index) const;

    QString fileName;
    qint64 fileBytes = 0;
    std::unique_ptr<QFile> mapped;
    const unsigned char* map = nullptr;
    Hdf5Handle file;
    Hdf5Handle data;
    Shape dataShape;
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    SampleKind sampleKind = SampleKind::Unsigned;
    int sampleBits = 0;
};
