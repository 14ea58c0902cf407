#pragma once

// The method choices of the panel, one flag per radio button read.
struct CalcOptions
{
    bool nonEquiv = true;           // TypeNonEquiv; off means radioButton ("multi points")
    bool exactForm = false;         // TypeTMKisExact
    bool leastSquareForm = true;    // TypeTMKisLS
    bool bgLinear = true;           // NonEquivBGLinear; off means "Vic."
    bool subPostForRef = false;     // SubPostEforRef
    bool subPostForTarget = false;  // SubPostEforTarget
    bool nonNegative = false;       // NonNegCB: non-isosbestic fractions held >= 0
    // Whether a map computes the residual RMS and R-factor of its fits: only
    // when a quality kind is shown or recorded, since it costs time.
    bool fitQuality = false;
};
