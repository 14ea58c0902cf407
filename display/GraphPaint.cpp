/*
 * Draws lines, grids and dots for graphs after converting real values to screen pixels. realLine,
 * vLine and hLine convert their values and pass them to screenLine, which truncates, checks and
 * clips before painting. gridLines paints the positions that gridPixels works out without touching
 * a painter. DotRaster gathers dots in a byte mask instead, which image turns into a picture.
 */
#include "GraphPaint.h"

#include "ChCoord.h"
#include "LineClip.h"

#include <QLineF>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace GraphPaint {

namespace {

double toScreen(const ChCoord& c, Axis axis, double r)
{
    return axis == X ? c.toScreenX(r) : c.toScreenY(r);
}

// A NaN on either side gives false, so such a value counts as past the end.
bool within(double v, double end, bool inclusive)
{
    return inclusive ? v <= end : v < end;
}

}  // namespace

QPen pen(const QColor& colour, int width)
{
    QPen p(colour);
    p.setWidth(width);
    return p;
}

int areaWidth(const ChCoord& c)
{
    return ChCoord::toPixel(std::fabs(c.areaX1 - c.areaX0));
}

int areaHeight(const ChCoord& c)
{
    return ChCoord::toPixel(std::fabs(c.areaY1 - c.areaY0));
}

void whiten(QPainter* p, const ChCoord& c)
{
    p->fillRect(0, 0, areaWidth(c), areaHeight(c), Qt::white);
}

// px and py are written only on success; on false they keep what the caller had in them.
bool screenPoint(const ChCoord& c, double rx, double ry, int& px, int& py)
{
    const double sx = c.toScreenX(rx);
    const double sy = c.toScreenY(ry);
    if (!ChCoord::isPixel(sx) || !ChCoord::isPixel(sy))
        return false;
    px = int(sx);
    py = int(sy);
    return true;
}

void screenLine(QPainter* p, const ChCoord& c, double sx0, double sy0, double sx1, double sy1)
{
    QLineF line(std::trunc(sx0), std::trunc(sy0), std::trunc(sx1), std::trunc(sy1));
    if (!std::isfinite(line.x1()) || !std::isfinite(line.y1()) || !std::isfinite(line.x2())
        || !std::isfinite(line.y2()))
        return;
    // Far-off ends are clipped here: the painter's fixed-point rasteriser does
    // not cope with coordinates far beyond the widget. A margin of a few pixels
    // keeps wide pens whole at the edges.
    const QRectF area = QRectF(QPointF(c.areaX0, c.areaY1), QPointF(c.areaX1, c.areaY0))
                            .normalized()
                            .adjusted(-4.0, -4.0, 4.0, 4.0);
    // A line wholly inside is drawn with integer ends. Clipped ends may fall between pixels and
    // are drawn as they are, since truncating them would tilt the line.
    const bool whole = area.contains(line.p1()) && area.contains(line.p2());
    if (!whole && !LineClip::clip(area, line))
        return;
    if (whole)
        p->drawLine(QLine(int(line.x1()), int(line.y1()), int(line.x2()), int(line.y2())));
    else
        p->drawLine(line);
}

void realLine(QPainter* p, const ChCoord& c, double rx0, double ry0, double rx1, double ry1)
{
    screenLine(p, c, c.toScreenX(rx0), c.toScreenY(ry0), c.toScreenX(rx1), c.toScreenY(ry1));
}

void vLine(QPainter* p, const ChCoord& c, double rx)
{
    const double x = c.toScreenX(rx);
    screenLine(p, c, x, c.areaY1, x, c.areaY0);
}

void hLine(QPainter* p, const ChCoord& c, double ry)
{
    const double y = c.toScreenY(ry);
    screenLine(p, c, c.areaX0, y, c.areaX1, y);
}

QVector<int> gridPixels(const ChCoord& c, Axis axis, double first, double step, double end, bool inclusive,
                        int lo, int hi)
{
    QVector<int> out;
    // The result is empty when first lies past the end, when first or end is NaN, or when the
    // pixel range is empty.
    if (!std::isfinite(first) || !within(first, end, inclusive) || lo > hi)
        return out;
    // Comparing with the last entry is enough to drop repeats, because the callers below go
    // through the lines in order and their positions run one way.
    auto add = [&](double s) {
        if (!std::isfinite(s))
            return;
        const double t = std::trunc(s);
        if (t < lo || t > hi)
            return;
        const int px = int(t);
        if (out.isEmpty() || out.last() != px)
            out.append(px);
    };
    // The test is negated so that a NaN step also ends here, with the first line alone.
    if (!(step > 0.0) || !std::isfinite(step)) {
        add(toScreen(c, axis, first));
        return out;
    }

    // The last line k with first + k step still inside the end.
    double kLast = std::floor((end - first) / step);
    if (!std::isfinite(kLast))
        kLast = 1e18;
    kLast = std::min(kLast, 1e18);
    // The rounded division can land one line off, and an exclusive end drops a line lying exactly
    // on it: first 0, step 1 and end 5 give 5 from the floor, then 4 here. An inclusive end keeps
    // 5.
    while (kLast > 0 && !within(first + kLast * step, end, inclusive))
        kLast -= 1;
    if (kLast < 1e18 && within(first + (kLast + 1) * step, end, inclusive))
        kLast += 1;

    // Screen position is linear in k; keep the k whose line can be on screen.
    const double s0 = toScreen(c, axis, first);
    const double ds = toScreen(c, axis, first + step) - s0;
    if (!std::isfinite(s0) || !std::isfinite(ds))
        return out;
    double k0 = 0.0, k1 = kLast;
    if (ds != 0.0) {
        // Solves for the k at both screen bounds, then widens by a line or two against rounding;
        // add drops the surplus. With s0 10, ds 5, lo -2 and hi 102, a is -2.6 and b is 18.6, so k
        // runs from 0 to at most 20.
        double a = (lo - 1 - s0) / ds, b = (hi + 1 - s0) / ds;
        if (a > b)
            std::swap(a, b);
        k0 = std::max(k0, std::floor(a) - 1);
        k1 = std::min(k1, std::ceil(b) + 1);
    } else {
        // Without movement on screen every line falls on the same pixel, so the first stands for
        // all.
        k1 = 0.0;
    }
    // Beyond 2^50 a unit step of k no longer moves the value: such lines
    // cannot be told apart, and the range they belong to is no real one.
    if (k0 > k1 || k0 > 1e15)
        return out;

    const double span = double(hi) - lo + 1;
    // Visits single lines only while their number stays in proportion to the screen: 105 pixels
    // allow a k range of up to 436.
    if (k1 - k0 <= 4 * span + 16) {
        for (double k = k0; k <= k1; k += 1) {
            const double v = first + k * step;
            if (within(v, end, inclusive))
                add(toScreen(c, axis, v));
        }
        // On an axis whose screen position falls as the value rises, the pixels were gathered from
        // high to low; callers get them ascending either way.
        if (!out.isEmpty() && out.first() > out.last())
            std::reverse(out.begin(), out.end());
        return out;
    }
    // Lines much closer than a pixel: every pixel between the outer ones is covered.
    double a = std::trunc(toScreen(c, axis, first + k0 * step));
    double b = std::trunc(toScreen(c, axis, first + k1 * step));
    if (a > b)
        std::swap(a, b);
    for (double s = std::max(a, double(lo)); s <= std::min(b, double(hi)); s += 1)
        out.append(int(s));
    return out;
}

// The lines take the pen already set on the painter, so callers choose the colour first.
void gridLines(QPainter* p, const ChCoord& c, Axis axis, double first, double step, double end,
               bool inclusive)
{
    const int w = ChCoord::toPixel(std::fabs(c.areaX1 - c.areaX0));
    const int h = ChCoord::toPixel(std::fabs(c.areaY1 - c.areaY0));
    const int lo = -2;
    // Two pixels beyond each edge are let through, so that a wide pen centred just outside still
    // shows its inner part.
    const int hi = (axis == X ? w : h) + 2;
    for (int px : gridPixels(c, axis, first, step, end, inclusive, lo, hi)) {
        if (axis == X)
            p->drawLine(px, 0, px, h);
        else
            p->drawLine(0, px, w, px);
    }
}

void dot(QPainter* p, int px, int py)
{
    p->drawEllipse(px - 1, py - 1, 1, 1);
}

// Negative sizes become an empty mask. The mask's length is computed from w and h, so they must
// stay declared before it.
DotRaster::DotRaster(int width, int height)
    : w(std::max(width, 0))
    , h(std::max(height, 0))
    , mask(qsizetype(w) * h, 0)
{
}

void DotRaster::add(const DotRaster& other)
{
    // A mask with a different number of pixels is ignored as a whole, which keeps the loop below
    // within both buffers.
    if (other.mask.size() != mask.size())
        return;
    uchar* out = mask.data();
    const uchar* in = other.mask.constData();
    for (int i = 0; i < mask.size(); ++i)
        out[i] |= in[i];
}

QImage DotRaster::image(QRgb colour) const
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // Alpha is forced to opaque because the format is premultiplied: a partly transparent colour
    // would need its components scaled first.
    const QRgb set = colour | 0xff000000u;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const uchar* m = mask.constData() + qsizetype(y) * w;
        for (int x = 0; x < w; ++x)
            line[x] = m[x] ? set : 0u;
    }
    return img;
}

}  // namespace GraphPaint
