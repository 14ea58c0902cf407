#pragma once

class QLineF;
class QRectF;

// The painter's fixed-point rasteriser does not cope with coordinates far
// beyond the widget, so lines are cut to the drawing area before they are
// handed to it.
namespace LineClip {

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it
// is left.
bool clip(const QRectF& r, QLineF& line);

}  // namespace LineClip
