#pragma once

#include <QString>

#include "RowOrder.h"

class Progress;

// A map of one value per pixel, row-major with row 0 first, and the way
// its rows run in the map window.
struct MapPlane
{
    const double* values = nullptr;
    int width = 0;
    int height = 0;
    RowOrder rows = RowOrder::BottomUp;
};

namespace MapExport {

// One page of 32-bit IEEE floats in one strip, which every image program
// reads. The file's first row is the map's top row as the window shows it
// (row 0 of a detector map, which so lies on its frames; the last row of
// one counted upwards), so that a viewer shows the map as the window does;
// NaN and infinities are kept.
bool writeTiff(const QString& path, const MapPlane& map, QString& error, Progress* progress = nullptr);

// "x,y,value" and one line per pixel, x the column and y the row as the
// map windows count them (row 0 at the bottom), values with the fewest
// digits that read back as the same double; NaN (a missing or masked pixel)
// an empty cell.
bool writeCsv(const QString& path, const MapPlane& map, QString& error, Progress* progress = nullptr);

// Both count the map's rows in `progress`; once it is cancelled they stop,
// leave no file (an older one of the name stays as it was) and give
// Progress::cancelledText() as the error.

}  // namespace MapExport
