#pragma once

#include "AMutE.h"

// One reference row ("Ref 1" .. "Ref 4") as the calculations see it.
struct RefRow
{
    bool use = false;                 // UseCB
    const AMutE* spectrum = nullptr;  // the row's spectrum; null reads as not valid
    double valence = 0.0;             // the Valence field, toDouble

    bool holdsSpectrum() const { return spectrum && spectrum->valid; }
};
