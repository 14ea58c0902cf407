#pragma once

#include <QString>

#include <optional>
#include <vector>

// An energy window [low, high] in eV, both ends included.
struct StackRange
{
    double low = 0.0;
    double high = 0.0;
    bool holds(double e) const { return e >= low && e <= high; }
};

// A reference spectrum as read: energies already corrected by its shift.
struct StackReference
{
    QString name;
    std::vector<double> energy;  // eV
    std::vector<double> mu;
    double valence = 0.0;
};

// Everything a stack analysis is asked for, as plain numbers.
struct StackSettings
{
    enum class Lines { Linear, Victoreen };

    double edge = 8350.0;          // eV, the panel's edge
    double preEdgeEnd = -50.0;     // eV from the edge: the default pre-edge window's end
    double postEdgeStart = 100.0;  // eV from the edge: the default post-edge window's start
    Lines lines = Lines::Linear;
    std::optional<StackRange> preRange;
    std::optional<StackRange> postRange;
    std::optional<StackRange> fitRange;  // default edge - 20 .. edge + 50
    std::optional<StackRange> pcaRange;  // default the fit window
    bool sumToOne = true;
    bool nonNegative = false;
    int components = 5;                      // score maps, 0 to 10; 0: no PCA and no clusters
    int scores = 3;                          // scores the clusters are made on
    int clusters = 4;                        // 2 to 12; 0: none
    bool errors = false;                     // the LCF's SD maps, from each pixel's residual
    std::vector<StackReference> references;  // at most four, in row order

    static constexpr double defaultFitBelow = 20.0;
    static constexpr double defaultFitAbove = 50.0;
    // Fewer frames than this in the fit window is a few-energies data set.
    static constexpr int leastFitFrames = 10;
    static constexpr int leastClusters = 2;
    static constexpr int mostClusters = 12;
};
