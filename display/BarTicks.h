#pragma once

#include <QString>
#include <QVector>

// Labels along a colour bar: round values between the ends of a bar that
// spans zmin (its bottom edge) to zmax (its top edge), chosen as the graph
// axes choose theirs, and the pixel row each stands at.
namespace BarTicks {

struct Tick
{
    double value;
    int row;  // from the bar's top, 0 .. height - 1
    QString text;
};

// One label for every few lines of text at most, so that they never touch;
// none when the range is empty or not finite, or the bar has no height.
QVector<Tick> along(double zmin, double zmax, int height, int lineHeight);

}  // namespace BarTicks
