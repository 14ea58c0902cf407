#pragma once

#include <QVector>

// The true maps behind the demo images. Index = column + width * row, the
// order of the image files. The map windows draw row 0 at the bottom, so the
// picture is laid out with its vertical coordinate running up the rows.
//
// The fraction (of the first reference, valence 2) shows a nearly pure disc
// at the upper left, a ring of nearly pure second reference at the upper
// right, the word "ostra" across the middle and a bar along the bottom that
// runs from 0 at the left to 1 at the right, all on a background of 0.4.
// The thickness is a smooth dome with a gentle tilt, between about 0.65 and
// 1.2.
class DemoScene
{
public:
    // The sample moved by (shiftX, shiftY) pixels, as a drifting stage moves it.
    DemoScene(int width, int height, int threads, double shiftX = 0.0, double shiftY = 0.0);

    int width;
    int height;
    QVector<double> fraction;
    QVector<double> thickness;

    // u runs right and v up, both from 0 to 1 across the picture.
    static double fractionAt(double u, double v);
    static double thicknessAt(double u, double v);
};
