#pragma once

// One point of the "LCF vs MPS" graph: the target result of the four-points
// (or non-isosbestic) calculation paired with the linear combination fit that
// ran after it.
struct LcfVs4psPoint
{
    double fourPsA = 0.0;
    double fourPsValence = 0.0;
    double lcfA = 0.0;  // fraction of the first fitted reference
    double lcfValence = 0.0;
    int colour = 0;  // colour index of the graph
};
