#include "HistBins.h"

#include <algorithm>
#include <cmath>

void HistBins::resetTo(double centreFrom, double centreTo, double boxesNumber)
{
    int n = MinBoxes;
    if (boxesNumber >= MaxBoxes)
        n = MaxBoxes;
    else if (boxesNumber >= MinBoxes)
        n = static_cast<int>(boxesNumber);  // truncation toward zero

    boxes = n;
    width = (centreTo - centreFrom) / (n - 1);
    from = centreFrom - width / 2;
    to = centreTo + width / 2;
    counts = QVector<int>(n, 0);
    under = 0;
    over = 0;
    maxCount = 0;
}

bool HistBins::shownSpan(double& lo, double& hi) const
{
    if (boxes <= 0 || !std::isfinite(from) || !std::isfinite(width) || !(width > 0))
        return false;
    lo = from - width;
    hi = from + (boxes + 1) * width;
    return std::isfinite(lo) && std::isfinite(hi);
}

void HistBins::add(double v)
{
    // Compared as a double before truncating, so an infinite or huge quotient
    // (zero width, far outliers) never becomes an out-of-range int.
    const double q = (v - from) / width;
    if (std::isnan(q))
        return;
    if (q <= -1.0) {
        ++under;
    } else if (q < boxes) {
        int& c = counts[static_cast<int>(q)];  // toward zero: (-1, 0) lands in bin 0
        ++c;
        if (c > maxCount)
            maxCount = c;
    } else {
        ++over;
    }
}

void HistBins::merge(const HistBins& other)
{
    if (other.counts.size() != counts.size())
        return;
    for (int k = 0; k < counts.size(); ++k) {
        counts[k] += other.counts[k];
        maxCount = std::max(maxCount, counts[k]);
    }
    under += other.under;
    over += other.over;
}
