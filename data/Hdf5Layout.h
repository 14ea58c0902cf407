#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <vector>

// The datasets one stack is read from. Empty: none, or, where a row names
// them, "take the layout's".
struct Hdf5Datasets
{
    QString frames;  // [frame, y, x]
    QString flat;    // [n, y, x], averaged
    QString dark;
    QString energy;  // one per frame

    bool operator==(const Hdf5Datasets& o) const
    {
        return frames == o.frames && flat == o.flat && dark == o.dark && energy == o.energy;
    }
};

// A three-dimensional dataset of a file, as a chooser lists it.
struct Hdf5DatasetInfo
{
    QString path;
    std::vector<uint64_t> shape;
    QString type;  // "uint16", "float32", ..., "string", "compound"

    QString text() const;  // "/img_xanes [8, 64, 64] uint16"
};

// The layouts beamlines write, recognised without the user naming a
// dataset, tried in this order:
// - /exchange: data; flat data_white or data_flat; dark data_dark; energies
//   /exchange/energy or /measurement/instrument/monochromator/energy;
// - full-field XANES: /img_xanes [frame, y, x]; flat /img_bkg; dark
//   /img_dark; energies /X_eng;
// - a NeXus NXdata group whose `signal` names a three-dimensional dataset
//   and whose first `axes` entry is energy-like, by its name or its units.
// Only the structure is looked at here; the reader checks every dataset
// again before it reads one.
class Hdf5Layout
{
    Q_DECLARE_TR_FUNCTIONS(Hdf5Layout)
public:
    // The datasets to read: those `named` gives (a session's row keys) as
    // they are, the rest from the layout the file matches. A named frames
    // dataset that is no layout's takes no flat, dark or energies of its
    // own. `note` says which layout was taken ("stack.h5: read as the
    // /exchange layout with data_flat"). False, with why, when the file
    // cannot be opened or, nothing being named, matches no layout: then the
    // message lists its three-dimensional datasets.
    static bool resolve(const QString& path, const Hdf5Datasets& named, Hdf5Datasets& out, QString& note,
                        QString& error);

    // Every three-dimensional dataset of the file, in name order.
    static bool threeDimensional(const QString& path, std::vector<Hdf5DatasetInfo>& out, QString& error);
    // Every dataset of the given rank, in name order.
    static bool datasetsOfRank(const QString& path, int rank, std::vector<Hdf5DatasetInfo>& out,
                               QString& error);
};
