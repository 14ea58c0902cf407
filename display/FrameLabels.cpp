#include "FrameLabels.h"

#include "AxisTicks.h"
#include "ChCoord.h"

#include <algorithm>
#include <cmath>

namespace {

// A box of the given extent moved, without resizing, to lie within lo .. hi
// where it can.
double clampStart(double start, double extent, double lo, double hi)
{
    if (start + extent > hi)
        start = hi - extent;
    if (start < lo)
        start = lo;
    return start;
}

// The width of a digit as a share of the label's height, a little over
// what the usual sans-serif fonts need at the size a label box gives them.
constexpr double charWidth = 0.5;

}  // namespace

FrameLabels::FrameLabels(const ChCoord& c, double leastStep)
{
    line = c.lineHeight();
    box = ChCoord::toPixel(line * c.textBoxRatio);
    gap = ChCoord::toPixel(line * (1 - c.textBoxRatio));
    const int ax0 = ChCoord::toPixel(std::min(c.areaX0, c.areaX1));
    const int ax1 = ChCoord::toPixel(std::max(c.areaX0, c.areaX1));
    const int ay0 = ChCoord::toPixel(std::min(c.areaY0, c.areaY1));  // top
    const int ay1 = ChCoord::toPixel(std::max(c.areaY0, c.areaY1));  // bottom
    const int fx0 = ChCoord::toPixel(c.frameX0);
    const int fx1 = ChCoord::toPixel(c.frameX1);
    const int fy0 = ChCoord::toPixel(c.frameY0);
    const int fy1 = ChCoord::toPixel(c.frameY1);
    const int fw = std::abs(fx1 - fx0);
    const int fh = std::abs(fy0 - fy1);
    const int h = ay1 - ay0;

    xTitle = QRectF(fx0, fy0 + line + gap, fw, box);
    yTitle = QRectF(-h, gap, h, box);
    if (line <= 0)
        return;

    // Labels of the horizontal axis as many as their texts leave room for,
    // a line apart; those of the vertical axis need only their height and a
    // line between them.
    auto bounded = [leastStep](double step) { return step > 0 && step < leastStep ? leastStep : step; };
    const double pixelsPerUnit = fw / std::fabs(c.realX1 - c.realX0);
    for (int parts = std::max(1, std::min(fw / line, 8)); parts >= 1; --parts) {
        xStep = bounded(AxisTicks::step(c.realX0, c.realX1, parts));
        int chars = 0;
        for (double v : AxisTicks::values(c.realX0, c.realX1, xStep))
            chars = std::max(chars, int(AxisTicks::label(v, xStep).size()));
        if (xStep * pixelsPerUnit >= chars * charWidth * box + line / 2.0)
            break;
    }
    const int xLabelWidth = std::max(ChCoord::toPixel(xStep * pixelsPerUnit) - gap, line);
    yStep = bounded(AxisTicks::step(c.realY0, c.realY1, fh / (2 * line)));
    const int yLabelLeft = 2 * gap + box;
    const int yLabelWidth = fx0 - FrameLabels::tickLength - yLabelLeft;

    for (double v : AxisTicks::values(c.realX0, c.realX1, xStep)) {
        const double s = c.toScreenX(v);
        if (!ChCoord::isPixel(s))
            continue;
        const int px = ChCoord::toPixel(s);
        // Centred on its tick, narrowed rather than moved at the area's edges
        // so that it never reaches under its neighbour.
        const double half = std::max(0.0, std::min({xLabelWidth / 2.0, double(px - ax0), double(ax1 - px)}));
        x.append(Tick{v, px, AxisTicks::label(v, xStep), QRectF(px - half, fy0 + gap, 2 * half, box)});
    }
    for (double v : AxisTicks::values(c.realY0, c.realY1, yStep)) {
        const double s = c.toScreenY(v);
        if (!ChCoord::isPixel(s))
            continue;
        const int py = ChCoord::toPixel(s);
        const double top = clampStart(py - box / 2.0, box, ay0, ay1);
        y.append(
            Tick{v, py, AxisTicks::label(v, yStep), QRectF(yLabelLeft, top, std::max(yLabelWidth, 0), box)});
    }
}
