#pragma once

#include <array>
#include <cstddef>

// The quantities of a map result. The numbers are fixed: they pick the map
// shown and the columns recorded, result files list their columns in this
// order, and with the panel's four reference rows kind k is entry k of a
// non-isosbestic pixel's values.
enum class MapKind {
    Ratio1,
    Ratio2,
    Ratio3,
    Ratio4,  // fraction of reference 1 .. 4
    DMut1,
    DMut2,
    DMut3,
    DMut4,  // edge jump of reference 1 .. 4
    Mut0,
    C1,
    C2,  // background terms
    Valence,
    Amount,    // total edge jump
    Residual,  // RMS of the fit's residual
    RFactor,   // residual sum of squares over the data's
    ValenceSD,
    Ratio1SD,
    Ratio2SD,
    Ratio3SD,
    Ratio4SD,  // standard deviations of the valence and of fraction 1 .. 4
};

constexpr int kMapKindCount = 20;
// A four-points record's value vector: the kinds up to the fit quality.
constexpr int kFourPointsKindCount = int(MapKind::RFactor) + 1;

struct MapKindInfo
{
    MapKind kind;
    // Column title in result files: other tools read it, so it is never
    // translated.
    const char* fileName;
    const char* mapButton;  // object name of its "Map Select" radio button
    const char* recordBox;  // object name of its "Record Select" check box
};

// Indexed by kind.
constexpr std::array<MapKindInfo, kMapKindCount> kMapKinds = {{
    {MapKind::Ratio1, "alpha1", "MapRatio1", "RecRatio1"},
    {MapKind::Ratio2, "alpha2", "MapRatio2", "RecRatio2"},
    {MapKind::Ratio3, "alpha3", "MapRatio3", "RecRatio3"},
    {MapKind::Ratio4, "alpha4", "MapRatio4", "RecRatio4"},
    {MapKind::DMut1, "dMut1", "MapDMut1", "RecDMut1"},
    {MapKind::DMut2, "dMut2", "MapDMut2", "RecDMut2"},
    {MapKind::DMut3, "dMut3", "MapDMut3", "RecDMut3"},
    {MapKind::DMut4, "dMut4", "MapDMut4", "RecDMut4"},
    {MapKind::Mut0, "Mut0", "MapMut0", "RecMut0"},
    {MapKind::C1, "C1", "MapC1", "RecC1"},
    {MapKind::C2, "C2", "MapC2", "RecC2"},
    {MapKind::Valence, "Valence", "MapValence", "RecValence"},
    {MapKind::Amount, "Total-dMut", "MapAmount", "RecAmount"},
    {MapKind::Residual, "Residual", "MapResidual", "RecResidual"},
    {MapKind::RFactor, "R-factor", "MapRFactor", "RecRFactor"},
    {MapKind::ValenceSD, "Valence-SD", "MapValenceSD", "RecValenceSD"},
    {MapKind::Ratio1SD, "alpha1-SD", "MapRatio1SD", "RecRatio1SD"},
    {MapKind::Ratio2SD, "alpha2-SD", "MapRatio2SD", "RecRatio2SD"},
    {MapKind::Ratio3SD, "alpha3-SD", "MapRatio3SD", "RecRatio3SD"},
    {MapKind::Ratio4SD, "alpha4-SD", "MapRatio4SD", "RecRatio4SD"},
}};

constexpr bool mapKindTableInOrder()
{
    for (int k = 0; k < kMapKindCount; ++k)
        if (int(kMapKinds[std::size_t(k)].kind) != k)
            return false;
    return int(MapKind::Ratio4SD) + 1 == kMapKindCount;
}
static_assert(mapKindTableInOrder(), "kMapKinds is indexed by kind");

// The fit-quality kinds cost time in the pixel loop, so a map has them only
// when they are asked for.
constexpr bool isQualityKind(MapKind kind)
{
    return kind == MapKind::Residual || kind == MapKind::RFactor;
}

// The standard deviations cost a covariance a pixel, so a map has them only
// when they are asked for.
constexpr bool isSdKind(MapKind kind)
{
    return int(kind) >= int(MapKind::ValenceSD) && int(kind) <= int(MapKind::Ratio4SD);
}

// The non-isosbestic value vector of refRows reference rows: the kinds in
// their order, each Ratio, dMut and Ratio SD group as long as the rows are,
// so with the panel's four rows entry k is kind k. The quality kinds follow
// when the fit computed them, and the SD kinds after their places (which a
// map with SDs keeps, 0 without the quality).
constexpr int neqValueCount(int refRows, bool quality = false, bool sd = false)
{
    return 2 * refRows + 5 + (quality || sd ? 2 : 0) + (sd ? refRows + 1 : 0);
}

// The entry of a kind there. Ratio and DMut entries of later references
// follow their group's first: neqEntry(MapKind::DMut1, N) + k is reference
// k + 1's. Kinds of references beyond refRows have none.
constexpr int neqEntry(MapKind kind, int refRows)
{
    const int k = int(kind);
    if (k < int(MapKind::DMut1))
        return k;
    if (k < int(MapKind::Mut0))
        return refRows + k - int(MapKind::DMut1);
    return 2 * refRows + k - int(MapKind::Mut0);
}
static_assert(neqValueCount(4, true, true) == kMapKindCount && neqEntry(MapKind::Amount, 4) == 12
                  && neqEntry(MapKind::ValenceSD, 4) == 15 && neqEntry(MapKind::Ratio4SD, 4) == 19
                  && neqEntry(MapKind::Ratio1SD, 2) == 12 && neqEntry(MapKind::RFactor, 4) == 14
                  && neqEntry(MapKind::DMut1, 4) == 4 && neqEntry(MapKind::Mut0, 2) == 4,
              "with four reference rows the entries are the kinds");

// neqEntry, or -1 for the Ratio and DMut kinds of references beyond
// refRows, which have none.
constexpr int neqEntryOf(MapKind kind, int refRows)
{
    const int k = int(kind);
    if (k < int(MapKind::DMut1))
        return k < refRows ? k : -1;
    if (k < int(MapKind::Mut0))
        return k - int(MapKind::DMut1) < refRows ? neqEntry(kind, refRows) : -1;
    if (k >= int(MapKind::Ratio1SD))
        return k - int(MapKind::Ratio1SD) < refRows ? neqEntry(kind, refRows) : -1;
    return neqEntry(kind, refRows);
}

// Whether n is the number of a kind: the panel's kind queries take any
// number and answer "none" for the others.
constexpr bool isMapKind(int n)
{
    return n >= 0 && n < kMapKindCount;
}
