#pragma once

#include "HistBins.h"

#include <QColor>
#include <QString>
#include <QVector>

class DispABase;
class QPainter;

// What a histogram graph shows: the main series (valence or thickness) and
// the per-reference series that are switched on, side by side.
struct HistogramSnapshot
{
    HistBins main;
    bool mainShown = false;
    QString mainName;
    struct Series
    {
        HistBins bins;
        int k = 0;  // the fitted reference's place: its bars' offset and colour
        QColor colour;
        QString name;  // empty: no legend entry
    };
    QVector<Series> refs;  // only those shown
    // The range fields, for when no series knows its span.
    double from = 0;
    double to = 0;
};

namespace HistogramDrawer {

// The colour of the main series' bars.
QColor mainColour();

void draw(const HistogramSnapshot& s, DispABase* frame, QPainter* p);

}  // namespace HistogramDrawer
