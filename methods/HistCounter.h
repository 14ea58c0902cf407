#pragma once

#include "HistBins.h"
#include "Lanes.h"

#include <cmath>

// Counts values into a HistBins exactly as HistBins::add does, but inline and
// with the count array and bounds taken once, for the pixel loops, which add
// up to ten values per pixel. The totals reach the histogram at flush().
// A test holds the two to the same counts.
class HistCounter
{
public:
    HistCounter() = default;
    explicit HistCounter(HistBins& target)
        : bins(&target)
        , counts(target.counts.data())
        , from(target.from)
        , width(target.width)
        , boxes(target.boxes)
        , maxCount(target.maxCount)
    {
    }

    void add(double v) { addQuotient((v - from) / width); }

    // add() for the first n lanes of v; the quotients are the same IEEE
    // operations, two at a time.
    void add(Lanes v, int n)
    {
        const Lanes q = (v - lanes(from)) / lanes(width);
        for (int k = 0; k < n; ++k)
            addQuotient(q[k]);
    }

    void flush()
    {
        bins->under += under;
        bins->over += over;
        bins->maxCount = maxCount;
        under = over = 0;
    }

private:
    void addQuotient(double q)
    {
        if (std::isnan(q))
            return;
        if (q <= -1.0) {
            ++under;
        } else if (q < boxes) {
            int& c = counts[static_cast<int>(q)];
            ++c;
            if (c > maxCount)
                maxCount = c;
        } else {
            ++over;
        }
    }

    HistBins* bins = nullptr;
    int* counts = nullptr;
    double from = 0.0;
    double width = 0.0;
    int boxes = 0;
    int maxCount = 0;
    int under = 0;
    int over = 0;
};
