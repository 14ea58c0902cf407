#pragma once

#include "CalcField.h"
#include "MapResult.h"

#include <QStringList>

struct CalcInput;
struct MapHistogramRanges;

// How a map calculation ended.
struct MapRun
{
    bool ok = false;       // false: refused, the result was not touched
    QStringList log;       // lines for the message log, in order
    QStringList warnings;  // input that looks wrong, after the log (stderr in batch)
    CalcFields fields;     // fields read whose text is not a finite number (refused)
};

namespace Methods {

// The checks of calcMap and the map they choose: three points, exact four
// points, least square or the non-isosbestic-point method, over every pixel
// of the geometry image. The histograms are reset to ranges first. The rows
// of the image are shared among threads worker threads (0: as many as the
// image and the histograms' bins are worth, at most one per core); the
// result does not depend on their number. Synchronous.
MapRun calcMap(const CalcInput& in, const MapHistogramRanges& ranges, MapResult& result, int threads = 0);

}  // namespace Methods
