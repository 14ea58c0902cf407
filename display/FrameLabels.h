#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

class ChCoord;

// Where a graph's tick labels and axis titles go, worked out from its
// coordinates alone, so that what a frame shows can be checked without
// painting. Screen pixels as ChCoord gives them (y grows downwards on
// screen, the frame's bottom edge is frameY0).
class FrameLabels
{
public:
    struct Tick
    {
        double value;
        int pixel;  // screen x of an x tick, screen y of a y tick
        QString text;
        QRectF box;  // where the label is fitted
    };

    // Ticks are at least leastStep apart (0 for no bound).
    explicit FrameLabels(const ChCoord& c, double leastStep = 0);

    int line = 0;      // one text line, in pixels
    int box = 0;       // the height of a label
    int gap = 0;       // between a line's top and its label
    double xStep = 0;  // between labelled x values; 0 when there are none
    double yStep = 0;
    QVector<Tick> x;
    QVector<Tick> y;
    QRectF xTitle;  // below the x labels, across the frame
    // The y title's box in the painter's coordinates turned by 270 degrees:
    // a strip along the left edge over the whole height, reading upwards.
    QRectF yTitle;

    // Tick marks reach this far into the frame from its edge.
    static constexpr int tickLength = 3;
};
