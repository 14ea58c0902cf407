#pragma once

// The method choices of the panel, one flag per radio button read.
struct CalcOptions
{
    bool nonEquiv = true;          // TypeNonEquiv; off means radioButton ("multi points")
    bool exactForm = false;        // TypeTMKisExact
    bool leastSquareForm = true;   // TypeTMKisLS
    bool bgLinear = true;          // NonEquivBGLinear; off means "Vic."
    bool subPostForRef = false;    // SubPostEforRef
    bool subPostForTarget = false; // SubPostEforTarget
};
