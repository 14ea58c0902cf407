#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// A scan kept as one TIFF file of one frame per energy: a folder of them, or
// several files chosen together. The energies come from the file names
// (FileNameEnergy); which row takes which frame is NearestFrame's.
class FrameSequence
{
    Q_DECLARE_TR_FUNCTIONS(FrameSequence)
public:
    // Far beyond any scan; a folder of more is not a sequence of frames.
    static constexpr int MaxFiles = 100000;

    struct Frame
    {
        QString file;                                          // absolute
        double eV = std::numeric_limits<double>::quiet_NaN();  // NaN: the name carries none
    };

    // Whether paths are meant as a sequence: one folder, or two files or more
    // that are all TIFF files. Anything else is a choice of images, each
    // for its row.
    static bool isSequence(const QStringList& paths);

    // The frames in name order: the TIFF files of the folder (by suffix
    // .tif or .tiff, other files are passed over), or the files given.
    // Notes for the log: each name without an energy, and names of one
    // energy (the first in name order counts). Refused, with the reason: a
    // folder without TIFF files, a file of several frames, frames of two
    // sizes (the odd file named). A file that cannot be opened stays in the
    // list; the row that takes it says why it is not read.
    static bool list(const QStringList& paths, std::vector<Frame>& frames, QStringList& notes,
                     QString& error);

    // The folder a sequence is named by in messages.
    static QString folderOf(const QStringList& paths);
};
