#pragma once

#include <QObject>
#include <QRectF>

#include <QFont>

class QPaintDevice;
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
    QRectF drawIn(QPainter* p, QRectF rect, const QFont& font, int flags, int fit, const QString& text,
                  double maxSize);

    // The font in which text fills box on device: scaled from a measurement
    // at 10 points, then measured again at the size it is drawn at and made
    // smaller until it fits, since hinted fonts do not scale in proportion.
    // Never below legiblePixels, even when the text then overflows the box
    // (fits tells). usable is false when no size can be had (an empty box).
    struct Fitted
    {
        QFont font;
        QRectF measured10;  // the extent at 10 points
        QRectF extent;      // the extent at the chosen size
        bool fits = false;
        bool usable = false;
    };
    static Fitted fit(const QFont& font, const QRectF& box, int flags, const QString& text, double maxSize,
                      QPaintDevice* device);

    // The smallest text a fitted label gets, in pixels.
    static constexpr double legiblePixels = 9.0;

    // The point size that makes a text measuring 'measured' at 10 points fill 'box'.
    static double fitPointSize(const QSizeF& box, const QSizeF& measured, double maxSize);
    // rect with negative extents turned into the same area with positive ones.
    static QRectF normalised(const QRectF& rect);
};
