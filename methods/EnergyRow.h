#pragma once

class A2DData;

// One row of the energy-point table as the calculations see it. The numbers
// are the row's fields read with QString::toDouble, so a field that is not a
// number reads as 0.
struct EnergyRow
{
    bool use = false;                      // UseCB
    bool vPoint = false;                   // VPointCB, column "Non Equiv."
    bool lcf = false;                      // LCFCB, bounds the LCF energy range
    double energy = 0.0;                   // eV
    double mut[4] = {0.0, 0.0, 0.0, 0.0};  // Mut1..Mut4: values of reference rows 1..4
    double mutT = 0.0;                     // MutT
    // The row's image; a file that gave none leaves the one of before. Null
    // reads as an image without pixels.
    const A2DData* image = nullptr;
    bool loaded = false;  // the map refuses a used row without an image
    bool frame = false;   // the image is a detector frame: its rows run top down
};
