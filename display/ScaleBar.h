#pragma once

#include <QRect>
#include <QString>

class ChCoord;

// The scale bar of a map, in the window and in its picture alike: how long
// it is and what its label says.
namespace ScaleBar {

// The length in micrometres a bar stands for on a view `mapPixels` data
// pixels wide: the longest round length (1, 2 or 5 times a power of ten) of
// at most a quarter of the view, so that it never runs past the map, but a
// pixel at least, so that a narrow map has one too. 0 when the pixel size
// is not a positive number: no bar.
double lengthFor(double mapPixels, double pixelSize);

// The longest 1, 2 or 5 times a power of ten that is at most `most`; 0
// when `most` is not a positive number.
double roundLength(double most);

// "20 µm", "1.5 mm": micrometres up to a millimetre, then millimetres.
QString text(double micrometres);

// Where a map window draws its bar: at the bottom left inside the frame,
// its label above it, both on a white box. Empty (length 0) without a pixel
// size or when the view gives no usable length.
struct Placement
{
    double length = 0;  // micrometres
    QRect bar;
    QRect label;
    QRect box;
};
Placement place(const ChCoord& c, double pixelSize, int lineHeight, int labelWidth);

}  // namespace ScaleBar
