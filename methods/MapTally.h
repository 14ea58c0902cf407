#pragma once

#include <QStringList>

struct MapResult;

namespace Methods {

// The log lines of a completed map about its pixels: how many give no
// finite result from their own data, and for a four-points map how many
// have a outside 0..1. Nothing when there are none. Reads the result on as
// many threads as it is worth.
QStringList tallyMap(const MapResult& result);

}  // namespace Methods
