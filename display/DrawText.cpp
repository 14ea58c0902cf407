/*
 * Scales a text to a box and paints it there. A measurement at ten points gives a first size by
 * proportion, and fit then measures again at the size to be drawn and shrinks it until the text
 * fits or the legible minimum is reached. drawIn straightens the box, takes the font from fit when
 * scaling is asked for, and gives the painter the caller's font before returning.
 */
#include "DrawText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double measureSize = 10.0;
}

DrawText::DrawText(QObject* parent)
    : QObject(parent)
{
}

QRectF DrawText::normalised(const QRectF& rect)
{
    QRectF r = rect;
    if (r.width() < 0) {
        // setX keeps the right edge and so changes the width, which is why the width is set
        // afterwards and from the untouched rect. For example x 10 with width -4 becomes x 6 with
        // width 4.
        r.setX(r.x() + r.width());
        r.setWidth(-rect.width());
    }
    if (r.height() < 0) {
        r.setY(r.y() + r.height());
        r.setHeight(-rect.height());
    }
    return r;
}

double DrawText::fitPointSize(const QSizeF& box, const QSizeF& measured, double maxSize)
{
    // The tighter direction decides the size: a box of 100 by 20 and a text of 50 by 16 give
    // ratios 2 and 1.25, so 12.5 points. A zero extent counts as ratio 1 to avoid dividing by
    // zero.
    const double sx = measured.width() != 0 ? box.width() / measured.width() : 1.0;
    const double sy = measured.height() != 0 ? box.height() / measured.height() : 1.0;
    double size = measureSize * std::min(sx, sy);
    if (maxSize > 0)
        size = std::min(maxSize, size);
    return size;
}

DrawText::Fitted DrawText::fit(const QFont& font, const QRectF& box, int flags, const QString& text,
                               double maxSize, QPaintDevice* device)
{
    Fitted f;
    f.font = font;
    f.font.setPointSizeF(measureSize);
    auto measure = [&](const QFont& at) {
        return device ? QFontMetricsF(at, device).boundingRect(QRectF(0, 0, 5000, 5000), flags, text)
                      : QFontMetricsF(at).boundingRect(QRectF(0, 0, 5000, 5000), flags, text);
    };
    f.measured10 = measure(f.font);
    double size = fitPointSize(box.size(), f.measured10.size(), maxSize);
    // An empty box gives no usable size; a font cannot be set to zero points.
    if (!(size > 0) || !std::isfinite(size))
        return f;
    f.usable = true;
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    // Pixels turned into points at the device's resolution: 9 pixels at 96 dpi are 6.75 points.
    const double least = legiblePixels * 72.0 / dpi;
    for (int round = 0; round < 8; ++round) {
        f.font.setPointSizeF(std::max(size, least));
        f.extent = measure(f.font);
        f.fits = f.extent.width() <= box.width() && f.extent.height() <= box.height();
        if (f.fits || size <= least)
            break;
        const double sx = f.extent.width() > 0 ? box.width() / f.extent.width() : 1.0;
        const double sy = f.extent.height() > 0 ? box.height() / f.extent.height() : 1.0;
        // The factor is at most 0.97, so each round shrinks the text even where the ratios are
        // close to 1. If the eighth round still does not fit, the font keeps the last size
        // measured and fits stays false.
        size *= std::min(std::min(sx, sy), 0.97);
    }
    return f;
}

QRectF DrawText::drawIn(QPainter* p, QRectF rect, const QFont& font, int flags, int fit, const QString& text,
                        double maxSize)
{
    rect = normalised(rect);
    QRectF result(0, 0, 0, 0);
    const bool boxUsable = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
                           && std::isfinite(rect.height());
    bool draw = boxUsable;
    int drawFlags = flags;
    if (fit == 1) {
        const Fitted f = DrawText::fit(font, rect, flags, text, maxSize, p->device());
        result = f.measured10;
        if (f.usable) {
            p->setFont(f.font);
            // A label kept legible in a box too small for it shows whole
            // rather than cut.
            drawFlags |= Qt::TextDontClip;
        } else {
            draw = false;
        }
    } else {
        p->setFont(font);
    }
    if (draw)
        p->drawText(rect, drawFlags, text);
    p->setFont(font);
    return result;
}
