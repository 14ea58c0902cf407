#pragma once

#include <QRect>
#include <QSize>

// Where the parts of an exported map picture go: the map with every data
// pixel a square of `scale` image pixels, the colour bar beside it with its
// two range labels, the quantity's name above, and a scale bar under the map
// when the size of a pixel is known. Plain arithmetic, so that tests check
// it without painting.
struct MapImageLayout
{
    // The long side of the map is drawn at least this many image pixels.
    static constexpr int leastLongSide = 512;

    int scale = 1;
    QRect title;
    QRect map;
    QRect bar;
    QRect maxLabel;
    QRect minLabel;
    QRect scaleBar;  // empty without a pixel size
    QRect scaleLabel;
    QRect noDataSwatch;  // under the colour bar; empty when every pixel has a value
    QRect noDataLabel;
    double scaleLength = 0;  // micrometres the scale bar stands for
    QSize size;

    // A map of width x height data pixels; lineHeight is the height of a
    // line of the labels' font and labelWidth the width of the wider range
    // label, both in image pixels; pixelSize in micrometres, 0 when unknown;
    // noDataWidth the width of the "no data" legend's text, 0 for a map
    // whose every pixel has a value (it then gets no legend).
    static MapImageLayout compute(int width, int height, int lineHeight, int labelWidth, double pixelSize,
                                  int noDataWidth = 0);

    // The longest 1, 2 or 5 times a power of ten that is at most `most`; 0
    // when `most` is not a positive number.
    static double roundLength(double most);
};
