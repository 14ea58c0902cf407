#pragma once

#include "HistRange.h"

// The ranges a map calculation resets its histograms to. The per-reference
// ratio histograms share the valence fields and the dMut histograms the
// thickness fields.
struct MapHistogramRanges
{
    HistRange valence;    // HgAFrom, HgATo, HgABoxes
    HistRange thickness;  // HgTFrom, HgTTo, HgTBoxes
};
