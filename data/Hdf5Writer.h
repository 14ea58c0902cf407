#pragma once

#include <QString>

#include <vector>

#include "DetectorFrame.h"

// What writeExchangeFile puts into an HDF5 file, under the dataset names
// Hdf5Stack reads by default. Every frame of a dataset has the kind, bits
// and size of its first.
struct ExchangeContent
{
    std::vector<DetectorFrame> data;
    std::vector<DetectorFrame> white;  // none: no dataset
    std::vector<DetectorFrame> dark;
    std::vector<double> energies;                // none: no dataset
    QString energyUnits = QStringLiteral("eV");  // empty: no attribute
    bool chunked = false;                        // one chunk per frame
    bool deflate = false;                        // chunked and compressed
    bool shuffle = false;                        // chunked, bytes shuffled before any compression
    bool fletcher32 = false;                     // chunked, each chunk checksummed last
    // Chunks of this many frames of `chunkSide` x `chunkSide` pixels in
    // place of one per frame (chunked files only; a side of 0: the frame's).
    int chunkFrames = 1;
    int chunkSide = 0;
};

// The file is made in memory and written whole, beside its name and then
// renamed over it.
bool writeExchangeFile(const QString& path, const ExchangeContent& content, QString& error);
