#include "ChCoord.h"

#include <cmath>

namespace {
// Beyond this a pixel position means nothing on any screen, and int casts stay safe.
constexpr double pixelLimit = 1e9;
}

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
    frameX0 = areaX0 + std::trunc(leftMargin * w);
    frameX1 = areaX1 - std::trunc(rightMargin * w);
    frameY0 = areaY0 + std::trunc(bottomMargin * h);
    frameY1 = areaY1 - std::trunc(topMargin * h);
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
    return std::isfinite(l) ? l : 0;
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
    if (std::isnan(v))
        return 0;
    if (v >= pixelLimit)
        return static_cast<int>(pixelLimit);
    if (v <= -pixelLimit)
        return -static_cast<int>(pixelLimit);
    return static_cast<int>(v);
}
