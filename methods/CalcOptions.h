#pragma once

// Where a map's standard deviations come from: the scatter of each pixel's
// own fit about its model, or the counting statistics of the photons its
// absorbances were made of.
enum class ErrorSource { Residual, Counts };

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
    // Whether a map computes the standard deviations of its fractions and
    // valence: only when an SD kind is shown or recorded.
    bool fitSD = false;
    // With Counts the non-isosbestic fit weights every energy by its
    // counting statistics, whether or not the SDs are computed: the values
    // are those of the fit the SDs belong to.
    ErrorSource errors = ErrorSource::Residual;
    double gain = 1.0;  // detector counts per photon
};
