#pragma once

#include <QtGlobal>

class A2DData;
struct MapResult;

// Where a map's numbers go, set up before its pixel loop. Internal to the
// map calculation.
namespace MapCalcDetail {

// The part of the frame that comes before the pixel loop; the geometry image
// has passed refusedForSize. planeCount: the planes the form fills in the
// Planes store.
void prepare(MapResult& result, const A2DData* geometry, int planeCount, int threads);

}  // namespace MapCalcDetail
