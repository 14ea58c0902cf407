/*
 * Writes detector frames in ascending order of energy with a pause between them, either into one
 * HDF5 file or as a TIFF file per frame. run() chooses by the layout, takes its paths from
 * framePath() and calls done after each frame is written. The first failure ends the run with
 * false, and frames written before it are left in place.
 */
#include "DemoAcquire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "DemoImageFiles.h"
#include "DemoOptions.h"
#include "Hdf5AppendFile.h"
#include "TiffWriter.h"

namespace DemoAcquire {

namespace {

// A writer that stalls between pieces for less than half the follower's
// settling time (0.5 s by default) must never have a piece taken.
constexpr int PiecePauseMs = 100;
constexpr int Pieces = 4;

// Zero or a negative time returns at once; 0.25 sleeps for 250 ms.
void pause(double seconds)
{
    if (seconds > 0)
        QThread::msleep(static_cast<unsigned long>(std::llround(seconds * 1000.0)));
}

bool writeInPieces(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Rounding up keeps the number of writes at Pieces or below: 10 bytes go out as 3, 3, 3 and 1.
    // An empty array gives a piece of 0, but then the loop does not start.
    const qint64 piece = (bytes.size() + Pieces - 1) / Pieces;
    for (qint64 at = 0; at < bytes.size(); at += piece) {
        const qint64 n = std::min<qint64>(piece, bytes.size() - at);
        // The flush hands the piece to the file before the pause; otherwise it could sit in the
        // buffer and a watcher would not see the file grow.
        if (out.write(bytes.constData() + at, n) != n || !out.flush()) {
            error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        if (at + n < bytes.size())
            QThread::msleep(PiecePauseMs);
    }
    return true;
}

}  // namespace

QString framePath(const DemoOptions& options, double energy)
{
    // One file takes all frames, so the energy plays no part here and run() can pass 0 when it
    // creates the file.
    if (options.layouts == DemoOptions::Hdf5)
        return QFileInfo(options.acquire).absoluteFilePath();
    return QDir(options.acquire)
        .absoluteFilePath(QStringLiteral("frame_%1eV.tif").arg(DemoImageFiles::energyText(energy)));
}

bool run(const DemoOptions& options, const QVector<double>& energies,
         const std::vector<DetectorFrame>& frames, const std::vector<DetectorFrame>& flats,
         const std::vector<DetectorFrame>& darks, const Report& done, QString& error)
{
    std::vector<int> order(size_t(energies.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices keeps each energy paired with its frame: energies 7120, 7110, 7115 give the
    // order 1, 2, 0. The sort is stable, so equal energies stay in the order given.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return energies[a] < energies[b]; });
    const bool hdf5 = options.layouts == DemoOptions::Hdf5;
    Hdf5AppendFile file;
    if (hdf5) {
        const QString path = framePath(options, 0);
        if (!QDir().mkpath(QFileInfo(path).absolutePath())
            || !file.create(path, options.size, options.size, 32, true, flats, darks, error))
            return false;
        done(path, QStringLiteral("HDF5 file being written, flat and dark frames first"));
    } else if (!QDir().mkpath(options.acquire)) {
        error = QStringLiteral("cannot create the folder %1").arg(options.acquire);
        return false;
    }
    for (size_t n = 0; n < order.size(); ++n) {
        // The wait comes before each frame but the first, so none follows the last one.
        if (n > 0)
            pause(options.interval);
        const int k = order[n];
        const double e = energies[k];
        const QString path = framePath(options, e);
        if (hdf5) {
            // The frame before its energy: a reader takes frames whose
            // energy is written, and so never one half there.
            if (!file.appendFrame(frames[size_t(k)], error) || !file.flush(error)
                || !file.appendEnergy(e, error) || !file.flush(error))
                return false;
            // n counts from 0 in order of energy; it is not the index into frames, which is k.
            done(path,
                 QStringLiteral("frame %1 at %2 eV appended").arg(n).arg(DemoImageFiles::energyText(e)));
            continue;
        }
        if (options.partial) {
            // The frame is first encoded whole into a file in outDir and read back, because
            // writeInPieces() splits finished bytes. The staging file is removed before the final
            // path is written.
            const QString staging = QDir(options.outDir).filePath(QStringLiteral(".acquire-staging.tif"));
            QFile bytes(staging);
            if (!writeTiffStack(staging, {frames[size_t(k)]}, TiffLayout(), error)
                || !bytes.open(QIODevice::ReadOnly))
                return false;
            const QByteArray all = bytes.readAll();
            bytes.close();
            bytes.remove();
            if (!writeInPieces(path, all, error))
                return false;
        } else if (!writeTiffStack(path, {frames[size_t(k)]}, TiffLayout(), error)) {
            return false;
        }
        done(path, QStringLiteral("TIFF frame at %1 eV%2")
                       .arg(DemoImageFiles::energyText(e),
                            options.partial ? QStringLiteral(", in pieces") : QString()));
    }
    file.close();
    return true;
}

}  // namespace DemoAcquire
