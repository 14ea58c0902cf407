/*
 * Converts linearly between pixels and data, using the area, the frame inside it and the real
 * range shown across the frame. setArea() makes the frame equal to the area, fitFrame() then cuts
 * off the margins, and squareFrame() works on that frame and the current real range, so it has to
 * follow both. Zoom and pan change only the real range and skip an axis whose result would not be
 * finite.
 */
#include "ChCoord.h"

#include <algorithm>
#include <cmath>

namespace {
// Beyond this a pixel position means nothing on any screen, and int casts stay safe.
constexpr double pixelLimit = 1e9;
}  // namespace

ChCoord::ChCoord(QObject* parent)
    : QObject(parent)
{
}

void ChCoord::setArea(double x0, double y0, double x1, double y1)
{
    areaX0 = frameX0 = x0;
    areaY0 = frameY0 = y0;
    areaX1 = frameX1 = x1;
    areaY1 = frameY1 = y1;
}

void ChCoord::fitFrame()
{
    const double w = areaX1 - areaX0;
    const double h = areaY1 - areaY0;
    // The margins hold the tick labels and axis titles: left the rotated
    // title and labels of about six digits, below a row of labels and the
    // title, above and right half a label that overhangs the last tick.
    const double line = minLinePixels;
    // The margin takes the sign of the extent, so it points inward even where h is negative. With
    // minLinePixels 17, a width of 400 gives 40 by fraction but 68 by lines, so 68 wins; a
    // bottom-up height of 300 gives -30 against -38, which puts the bottom edge at 262.
    auto margin = [](double fraction, double extent, double lines) {
        const double m = std::trunc(fraction * extent);
        const double least = std::ceil(lines) * (extent < 0 ? -1 : 1);
        return std::fabs(least) > std::fabs(m) ? least : m;
    };
    frameX0 = areaX0 + margin(leftMargin, w, 4 * line);
    frameX1 = areaX1 - margin(rightMargin, w, line);
    frameY0 = areaY0 + margin(bottomMargin, h, 2.2 * line);
    frameY1 = areaY1 - margin(topMargin, h, 0.6 * line);
}

void ChCoord::squareFrame()
{
    const double fw = frameX1 - frameX0, fh = frameY1 - frameY0;
    const double rw = realX1 - realX0, rh = realY1 - realY0;
    const double sx = fw / rw, sy = fh / rh;  // pixels per unit, signed
    // An empty range or frame gives an infinite, NaN or zero scale, and the frame then stays as it
    // was.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        return;
    // The smaller scale fits on both axes. A frame of 400 by 200 over a range of 100 by 100 has
    // scales 4 and 2; with 2 the width shrinks to 200 and the height stays.
    const double s = std::min(std::fabs(sx), std::fabs(sy));
    const double cx = (frameX0 + frameX1) / 2, cy = (frameY0 + frameY1) / 2;
    const double hw = std::fabs(rw) * s / 2 * (fw < 0 ? -1 : 1);
    const double hh = std::fabs(rh) * s / 2 * (fh < 0 ? -1 : 1);
    frameX0 = std::trunc(cx - hw);
    frameX1 = std::trunc(cx + hw);
    frameY0 = std::trunc(cy - hh);
    frameY1 = std::trunc(cy + hh);
}

void ChCoord::setRealRange(double x0, double y0, double x1, double y1)
{
    realX0 = x0;
    realY0 = y0;
    realX1 = x1;
    realY1 = y1;
}

void ChCoord::setRealXRange(double x0, double x1)
{
    realX0 = x0;
    realX1 = x1;
}

void ChCoord::setRealYRange(double y0, double y1)
{
    realY0 = y0;
    realY1 = y1;
}

double ChCoord::toScreenX(double r) const
{
    return (frameX1 - frameX0) / (realX1 - realX0) * (r - realX0) + frameX0;
}

double ChCoord::toScreenY(double r) const
{
    return (frameY1 - frameY0) / (realY1 - realY0) * (r - realY0) + frameY0;
}

double ChCoord::toRealX(double s) const
{
    return (realX1 - realX0) / (frameX1 - frameX0) * (s - frameX0) + realX0;
}

double ChCoord::toRealY(double s) const
{
    return (realY1 - realY0) / (frameY1 - frameY0) * (s - frameY0) + realY0;
}

double ChCoord::realToScreenLengthY(double d) const
{
    return (frameY1 - frameY0) / (realY1 - realY0) * d;
}

bool ChCoord::inEdge(double s, double f0, double f1, double ratio)
{
    // The edges are ordered first because a bottom-up frame has f0 above f1. Positions outside the
    // frame count as edge too: for 100 to 500 at ratio 0.1, anything below 140 or above 460.
    const double lo = f1 > f0 ? f0 : f1;
    const double hi = f1 > f0 ? f1 : f0;
    const double d = std::fabs(f1 - f0) * ratio;
    return lo + d > s || s > hi - d;
}

bool ChCoord::inFrameXEdge(double s) const
{
    return inEdge(s, frameX0, frameX1, frameEdgeRatio);
}

bool ChCoord::inFrameYEdge(double s) const
{
    return inEdge(s, frameY0, frameY1, frameEdgeRatio);
}

double ChCoord::tickStep(double base, double minPixels) const
{
    // Deliberately the horizontal scale, also for vertical grids.
    const double scale = (frameX1 - frameX0) / (realX1 - realX0);
    // Tries 1, 2 and 5 times base in each decade. At 3 pixels per unit, base 1 and minPixels 50, a
    // step of 10 spans 30 and 20 spans 60, so 20 is returned. If eight decades do not suffice, the
    // result is base times 1e8.
    double f = 1;
    for (int round = 0; round < 8; ++round) {
        const double v = base * f;
        if (v * scale > minPixels)
            return v;
        if (2 * v * scale > minPixels)
            return 2 * v;
        if (5 * v * scale > minPixels)
            return 5 * v;
        f *= 10;
    }
    return base * f;
}

double ChCoord::textLine() const
{
    if (textLines == 0)
        return 0;
    const double l = std::trunc((frameY1 - frameY0) / textLines);
    if (!std::isfinite(l))
        return 0;
    if (std::fabs(l) >= minLinePixels)
        return l;
    // Keeps the direction of the frame: -300 pixels over 20 lines gives -15, which a minimum of 17
    // turns into -17.
    return l > 0 ? minLinePixels : -minLinePixels;
}

int ChCoord::lineHeight() const
{
    return std::abs(toPixel(textLine()));
}

void ChCoord::wheelZoom(double sx, double sy, int angleDeltaY)
{
    const double steps = angleDeltaY * 0.125 / 15.0;
    const double f = steps < 0 ? 1.1 : 1 / 1.1;
    const double rx = toRealX(sx);
    const double ry = toRealY(sy);
    const bool nearX = inFrameXEdge(sx);
    const bool nearY = inFrameYEdge(sy);
    // The point under the cursor keeps its place: 0 to 10 zoomed about 4 with f 1.1 becomes -0.4
    // to 10.6, where 4 still lies at 40 percent.
    const double x0 = (realX0 - rx) * f + rx;
    const double x1 = (realX1 - rx) * f + rx;
    const double y0 = (realY0 - ry) * f + ry;
    const double y1 = (realY1 - ry) * f + ry;
    // Over the band of one axis only the other axis zooms.
    const bool zoomX = !(nearX && !nearY);
    const bool zoomY = !(nearY && !nearX);
    if (zoomX && std::isfinite(x0) && std::isfinite(x1))
        setRealXRange(x0, x1);
    if (zoomY && std::isfinite(y0) && std::isfinite(y1))
        setRealYRange(y0, y1);
}

void ChCoord::pan(double fromX, double fromY, double toX, double toY)
{
    // Both shifts are computed before either range changes, and moving both ends by the same
    // amount keeps the zoom.
    const double dx = toRealX(fromX) - toRealX(toX);
    const double dy = toRealY(fromY) - toRealY(toY);
    if (std::isfinite(dx) && std::isfinite(realX0 + dx) && std::isfinite(realX1 + dx)) {
        realX0 += dx;
        realX1 += dx;
    }
    if (std::isfinite(dy) && std::isfinite(realY0 + dy) && std::isfinite(realY1 + dy)) {
        realY0 += dy;
        realY1 += dy;
    }
}

bool ChCoord::isPixel(double v)
{
    return std::isfinite(v) && std::fabs(v) < pixelLimit;
}

int ChCoord::toPixel(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= pixelLimit)
        return static_cast<int>(pixelLimit);
    if (v <= -pixelLimit)
        return -static_cast<int>(pixelLimit);
    return static_cast<int>(v);
}
