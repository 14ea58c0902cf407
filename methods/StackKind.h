#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The per-pixel quantities of a full-spectrum stack analysis. Their names
// are the dataset names of the results file and the KIND of exported
// files, which other tools read: never translated.
enum class StackKind {
    EdgeStep,
    E0Half,
    E0Slope,
    WlEnergy,
    WlHeight,
    PreEdgeMean,
    Fraction1,
    Fraction2,
    Fraction3,
    Fraction4,
    LcfValence,
    LcfResidual,
    LcfRFactor,
    Pc1,
    Pc2,
    Pc3,
    Pc4,
    Pc5,
    Pc6,
    Pc7,
    Pc8,
    Pc9,
    Pc10,
    Cluster,
    ClusterDistance,
    LcfValenceSD,  // the LCF's SDs from its residual, when asked for
    LcfFraction1SD,
    LcfFraction2SD,
    LcfFraction3SD,
    LcfFraction4SD,
};

constexpr int kStackKindCount = 30;
constexpr int kStackMaxReferences = 4;
constexpr int kStackMaxComponents = 10;

// Indexed by kind.
constexpr std::array<const char*, kStackKindCount> kStackKindNames = {{
    "Edge-step",
    "E0-half",
    "E0-slope",
    "WL-energy",
    "WL-height",
    "Pre-edge-mean",
    "LCF-Fraction1",
    "LCF-Fraction2",
    "LCF-Fraction3",
    "LCF-Fraction4",
    "LCF-Valence",
    "LCF-Residual",
    "LCF-R-factor",
    "PC1",
    "PC2",
    "PC3",
    "PC4",
    "PC5",
    "PC6",
    "PC7",
    "PC8",
    "PC9",
    "PC10",
    "Cluster",
    "Cluster-distance",
    "LCF-Valence-SD",
    "LCF-Fraction1-SD",
    "LCF-Fraction2-SD",
    "LCF-Fraction3-SD",
    "LCF-Fraction4-SD",
}};

inline QString stackKindName(StackKind kind)
{
    return QString::fromLatin1(kStackKindNames[std::size_t(kind)]);
}

// The kind a name stands for, compared without case; false for none.
inline bool stackKindOf(const QString& name, StackKind& kind)
{
    for (int k = 0; k < kStackKindCount; ++k)
        if (name.compare(QLatin1String(kStackKindNames[std::size_t(k)]), Qt::CaseInsensitive) == 0) {
            kind = StackKind(k);
            return true;
        }
    return false;
}

inline StackKind stackFraction(int reference)
{
    return StackKind(int(StackKind::Fraction1) + reference);
}

inline StackKind stackFractionSD(int reference)
{
    return StackKind(int(StackKind::LcfFraction1SD) + reference);
}

inline StackKind stackComponent(int component)
{
    return StackKind(int(StackKind::Pc1) + component);
}
