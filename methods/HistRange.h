#pragma once

#include <QString>

// The three numbers of a histogram's range fields, as the panel reads them:
// centres of the first and last bin and the number of bins.
struct HistRange
{
    double from = 0.0;
    double to = 0.0;
    double boxes = 0.0;  // truncated to an integer by the histogram

    static HistRange fromTexts(const QString& from, const QString& to, const QString& boxes)
    {
        return {from.toDouble(), to.toDouble(), boxes.toDouble()};
    }

    // A reference's fraction lies between 0 and 1 whatever the valences are,
    // so its histogram spans that with the valence histogram's bin count.
    static HistRange fractions(const HistRange& valence) { return {0.0, 1.0, valence.boxes}; }
};
