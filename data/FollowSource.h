#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "DetectorFrame.h"

// One frame of a scan that has become complete while it was followed.
struct FollowedFrame
{
    enum class Kind { TextImage, Tiff, Hdf5 };
    Kind kind = Kind::Tiff;
    QString file;   // absolute
    int frame = 0;  // HDF5: the frame's index in its dataset; otherwise 0
    double eV = std::numeric_limits<double>::quiet_NaN();  // NaN: the frame has no known energy
    int width = 0;
    int height = 0;
    // HDF5 only: the samples as read. A file still being written cannot be
    // opened by the ordinary readers, so the follower hands on what it read.
    DetectorFrame pixels;
    QString dataset;        // HDF5: the frames
    QString energyDataset;  // HDF5: their energies
    // HDF5: the mean of the file's flat and dark frames, as the stack
    // reader makes it; null where the file has none. Shared by the frames.
    std::shared_ptr<const DetectorFrame> flat;
    std::shared_ptr<const DetectorFrame> dark;
    QString flatDataset;
    QString darkDataset;
};

// Follows a scan as it is written: a folder that receives one file per
// frame (TIFF frames or text images), or an HDF5 file whose frame and
// energy datasets grow. Each poll() reports the frames that became complete
// since the one before; nothing is reported twice, and a frame is reported
// only once it reads without error at the size of the scan.
//
// Folder: a file counts as complete once its size and modification time
// have stood for the settling time; names starting with '.' or ending in
// .tmp or .part are writers' temporary files, and ostra's own outputs
// (sessions, result maps and their histograms, anything ownOutput names)
// are no frames. A file that cannot be read is logged once and passed over
// until it changes. The energy is the text image's ENERGY line, else the
// file name's (FileNameEnergy), else the next line of the energy list (a
// frame whose line is not written yet waits for it), else none.
//
// HDF5: opened in the library's single-writer/multiple-reader mode where
// the writer uses it, the datasets refreshed on every poll; otherwise opened
// again whenever the file's modification time changes, with the library's
// file locking off for that open (the writer holds the file). Only frames
// whose energy has been written are taken.
//
// Not thread-safe; the HDF5 calls take the library's lock.
class FollowSource
{
    Q_DECLARE_TR_FUNCTIONS(FollowSource)
public:
    struct Options
    {
        double settleSeconds = 0.5;
        // The energy list of a folder, one energy per frame; empty: the
        // folder's energies.txt when it has one. Frames without an energy
        // wait for a named list's line even while the list is not there.
        QString energyList;
        // HDF5 datasets; empty: /exchange/data and /exchange/energy.
        QString dataset;
        QString energyDataset;
        // Files this program writes while it follows (results, exports).
        std::function<bool(const QString& absolutePath)> ownOutput;
        // Milliseconds since the epoch; tests give a clock of their own.
        std::function<qint64()> clock;
    };

    struct Poll
    {
        std::vector<FollowedFrame> frames;  // in the order they are to be taken
        QStringList log;                    // one line per event worth telling
        // The source is gone (removed, unmounted): nothing more will come.
        bool gone = false;
        // Milliseconds until a file that is still settling may be complete;
        // -1 when none is waiting.
        qint64 recheckIn = -1;
    };

    FollowSource();
    ~FollowSource();
    FollowSource(const FollowSource&) = delete;
    FollowSource& operator=(const FollowSource&) = delete;

    // A folder or an HDF5 file (one that is not there yet is not a source).
    bool open(const QString& path, const Options& options, QString& error);
    void close();
    Poll poll();

    QString path() const;
    bool isHdf5() const;
    // What a watcher should watch: the folder, or the file and its folder.
    QStringList watchedPaths() const;

    // The file names that are never frames, for the folder rule above.
    static bool ignoredName(const QString& fileName);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
