#pragma once

#include <QObject>
#include <QRectF>

class QFont;
class QPainter;
class QString;

// Draws a text scaled to fill a box, up to a point-size cap.
class DrawText : public QObject
{
    Q_OBJECT
public:
    explicit DrawText(QObject* parent = nullptr);

    // fit == 1 scales the text to rect; any other value draws in font unchanged.
    // maxSize <= 0 means no cap. Returns the text's extent measured at 10 points
    // (empty when fit is not 1). The painter's font is font again on return.
    QRectF drawIn(QPainter* p, QRectF rect, const QFont& font, int flags, int fit,
                  const QString& text, double maxSize);

    // The point size that makes a text measuring 'measured' at 10 points fill 'box'.
    static double fitPointSize(const QSizeF& box, const QSizeF& measured, double maxSize);
    // rect with negative extents turned into the same area with positive ones.
    static QRectF normalised(const QRectF& rect);
};
