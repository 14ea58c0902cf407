#pragma once

#include <QVector>

// Fixed-bin counts. Plain value, so the map loops can fill one per thread and
// merge them.
class HistBins
{
public:
    double from = 0.0;   // lower edge of bin 0 after resetTo
    double to = 0.0;     // upper edge of the last bin after resetTo
    double width = 0.0;  // bin width
    int boxes = 0;       // number of bins; 0 until the first reset
    int maxCount = 0;
    QVector<int> counts;
    int under = 0;  // below bin 0
    int over = 0;   // at or above the end of the last bin

    // The number of bins is user text: fewer than 2 would make the width
    // infinite or negative, and a huge number would allocate without bound.
    static constexpr int MinBoxes = 2;
    static constexpr int MaxBoxes = 100000;

    // centreFrom and centreTo are the centres of the first and last bin.
    // boxesNumber is truncated and clamped to MinBoxes..MaxBoxes (NaN gives
    // MinBoxes).
    void resetTo(double centreFrom, double centreTo, double boxesNumber);
    // A NaN value is counted nowhere: it is neither below nor above the range.
    void add(double v);
    // The span a graph needs to show every bin and, beside them, the under
    // and over bars, one bin wide each. False before the first reset.
    bool shownSpan(double& lo, double& hi) const;
    // Adds the counts of a histogram reset with the same bounds.
    void merge(const HistBins& other);
};
