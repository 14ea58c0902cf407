#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

#include "DetectorFrame.h"
#include "FrameAlign.h"
#include "FrameDefects.h"
#include "StackAnalysis.h"

class Hdf5Stack;
class TiffStack;

// Where a full-spectrum stack comes from, as a session keeps it: the
// files and datasets the energy rows' frames come from, and how their
// counts become absorbance.
struct StackInput
{
    QString file;
    bool hdf5 = false;
    QString dataset;        // HDF5: the frames [frame, y, x]; empty: the default
    QString energyDataset;  // HDF5: one energy per frame; empty: the default
    QString flatDataset;    // HDF5: flat frames [n, y, x]; empty: the default
    QString darkDataset;    // HDF5: dark frames; empty: the default
    QString energies;       // TIFF: the energy list; empty: the one beside the stack
    QString flat;           // TIFF: the flat field file; empty: none
    QString dark;           // TIFF: the dark field file; empty: zero
    int binning = 1;        // 1, 2, 4 or 8
    // Each frame laid over the frame of the highest energy, where the
    // sample's absorption gives most to register, as the rows align theirs.
    bool align = false;
    // Dead and hot pixels, found from the flat and dark fields, repaired in
    // every frame and in the fields as the rows repair theirs.
    bool repair = false;
};

// A stack's frames turned into absorbance band by band, as float, never
// the whole stack at once: the rows of a band are read from every frame,
// binned, divided by the flat field over the dark level and logged.
class StackSource : public StackBands
{
    Q_DECLARE_TR_FUNCTIONS(StackSource)
public:
    StackSource();
    ~StackSource() override;

    bool open(const StackInput& input, QString& error);
    const std::vector<double>& energies() const { return frameEnergies; }
    const QString& energySource() const { return energiesFrom; }
    // What the alignment did, for the log; empty without one.
    const QStringList& alignmentLog() const { return aligning; }
    // What the repair of defective pixels found, for the log; empty
    // without one.
    const QStringList& repairLog() const { return repairing; }

    // The stack's frames are stored compressed, so that a pixel's spectrum
    // decodes every frame.
    bool compressed() const;
    // Keeps every frame's samples (16 bits or fewer) in memory, so that
    // reads no longer touch the file; false, with the reason, when they
    // would take more than half the machine's memory or a read fails.
    // Before any read from another thread.
    bool keepSamples(QString& error);
    qint64 keptBytes() const { return qint64(kept.size()); }

    int width() const override { return outWidth; }
    int height() const override { return outHeight; }
    int frames() const override { return frameCount; }
    bool read(int row, int rows, const std::vector<int>& frameList, float* out, QString& error) override;

private:
    bool readFrames(int row, int rows, const std::vector<int>& frameList, float* out, QString& error);
    bool readAligned(int row, int rows, const std::vector<int>& frameList, float* out, QString& error);
    bool measureShifts(QString& error);
    bool readRaw(const std::vector<int>& frameList, int rawRow, int rawRows, unsigned char* raw,
                 QString& error);

    std::unique_ptr<Hdf5Stack> hdf5;
    std::unique_ptr<TiffStack> tiff;
    std::mutex tiffLock;  // a TIFF handle reads one page at a time
    QString name;
    std::vector<double> frameEnergies;
    QString energiesFrom;
    int rawWidth = 0;
    int rawHeight = 0;
    int frameCount = 0;
    int bin = 1;
    int outWidth = 0;
    int outHeight = 0;
    SampleKind kind = SampleKind::Unsigned;
    int bits = 16;
    // Per binned pixel: the dark level summed over its block, and the log
    // of the open beam over it; without a flat field the samples are
    // absorbance already.
    bool divided = false;
    std::vector<double> darkSum;
    std::vector<double> openLog;
    std::vector<FrameShift> shifts;   // by frame; empty: not aligned
    std::vector<unsigned char> kept;  // frames x rawHeight x rawWidth samples; empty: read from the file
    QStringList aligning;
    DefectMap defects;  // at the frames' full size; empty: no repair
    QStringList repairing;
};
