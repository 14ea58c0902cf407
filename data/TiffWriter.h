#pragma once

#include <QString>

#include <vector>

#include "DetectorFrame.h"

// How writeTiffStack lays out its pages. The defaults are what most
// detectors write: little-endian, uncompressed strips.
struct TiffLayout
{
    bool bigEndian = false;
    bool tiled = false;
    int tileSize = 16;     // a multiple of 16, as tiles must be
    int rowsPerStrip = 0;  // 0: one strip per page
    bool deflate = false;
};

// Writes the frames as the pages of one TIFF file, each in its own kind
// and bits (8, 16 or 32-bit integers, 32 or 64-bit floating point); values
// are converted to the page's type as C++ converts them, so they must fit.
// The file is written beside its name and renamed over it when complete.
bool writeTiffStack(const QString& path, const std::vector<DetectorFrame>& frames, const TiffLayout& layout,
                    QString& error);
