#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "FrameAbsorbance.h"
#include "FrameDefects.h"
#include "FrameSource.h"

class A2DData;
class Progress;

// What a stack holds before any of its frames is read.
struct StackContents
{
    int frames = 0;
    std::vector<double> energies;  // eV, one per frame; empty when the stack has none
    QString energySource;          // the list or dataset they came from
    // Why the frames from some index on cannot be read (a file cut short);
    // empty when every frame is there. The energy list then tells how many
    // frames the stack had.
    QString truncation;
    // The source with the datasets an HDF5 file's layout gave it, and what
    // the reading has to say (the layout taken, energies taken as keV).
    FrameSource source;
    QStringList notes;
};

// A row's detector frame from its file to the image the maps read: the
// frame and its flat and dark fields (from the HDF5 file itself, or from the
// TIFF files the source names), binned and turned into absorbance.
class FrameImage
{
    Q_DECLARE_TR_FUNCTIONS(FrameImage)
public:
    // Opens the stack and reads its energies: an HDF5 energy dataset where it
    // is there, a TIFF stack's list where named or found beside it.
    static bool contents(const FrameSource& source, StackContents& out, QString& error);

    // Flat and dark fields already read, by file and dataset: the rows of
    // one stack share them, and an HDF5 field is the mean of many frames.
    // Their defects, and the fields repaired, are kept beside them.
    struct Repaired;
    struct FieldCache
    {
        std::map<QString, std::shared_ptr<const DetectorFrame>> fields;
        std::map<QString, std::shared_ptr<const Repaired>> repaired;
    };

    // What a read with the repair of defective pixels found.
    struct DefectRepair
    {
        qint64 defects = 0;  // pixels of the detector found defective
        qint64 left = 0;     // of those, pixels with no valid neighbour, left missing
    };

    // With `repair`, a frame with a flat field has its defective pixels,
    // found from its flat and dark fields, repaired in all three before the
    // binning and the logarithm; without, they stay as read.
    // With `progress`, the read counts its pieces there and, once it is
    // cancelled, stops between them and refuses the frame (a field it had
    // finished stays in `fields`, whole).
    static bool read(const FrameSource& source, int binning, AbsorbanceMap& out, QString& error,
                     FieldCache* fields = nullptr, DefectRepair* repair = nullptr,
                     Progress* progress = nullptr);

    // The map as processed data, pixel (column, row) on the plain grid;
    // missing pixels stay NaN.
    static void fill(const AbsorbanceMap& map, A2DData& image);
};
