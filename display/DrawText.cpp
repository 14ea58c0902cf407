#include "DrawText.h"

#include <QFont>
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
    const double sx = measured.width() != 0 ? box.width() / measured.width() : 1.0;
    const double sy = measured.height() != 0 ? box.height() / measured.height() : 1.0;
    double size = measureSize * std::min(sx, sy);
    if (maxSize > 0)
        size = std::min(maxSize, size);
    return size;
}

QRectF DrawText::drawIn(QPainter* p, QRectF rect, const QFont& font, int flags, int fit,
                        const QString& text, double maxSize)
{
    rect = normalised(rect);
    QRectF result(0, 0, 0, 0);
    const bool boxUsable = std::isfinite(rect.x()) && std::isfinite(rect.y())
        && std::isfinite(rect.width()) && std::isfinite(rect.height());
    bool draw = boxUsable;
    if (fit == 1) {
        QFont scaled = font;
        scaled.setPointSizeF(measureSize);
        p->setFont(scaled);
        result = p->boundingRect(QRectF(0, 0, 5000, 5000), flags, text);
        const double size = fitPointSize(rect.size(), result.size(), maxSize);
        // An empty box gives no usable size; a font cannot be set to zero points.
        if (size > 0 && std::isfinite(size)) {
            scaled.setPointSizeF(size);
            p->setFont(scaled);
        } else {
            draw = false;
        }
    } else {
        p->setFont(font);
    }
    if (draw)
        p->drawText(rect, flags, text);
    p->setFont(font);
    return result;
}
