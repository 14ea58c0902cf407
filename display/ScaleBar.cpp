/*
 * Works out a map's scale bar: a round length, its label text, and the rectangles for bar, label
 * and backing box. place() gets the length from lengthFor(), which rounds down through
 * roundLength(), and returns an empty Placement when no usable bar results.
 */
#include "ScaleBar.h"

#include "ChCoord.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace ScaleBar {

double lengthFor(double mapPixels, double pixelSize)
{
    if (!(pixelSize > 0) || !std::isfinite(pixelSize) || !std::isfinite(mapPixels))
        return 0;
    // A view 100 pixels wide at 3 micrometres a pixel allows 25 * 3 = 75, which rounds down to 50.
    return roundLength(std::max(mapPixels / 4.0, 1.0) * pixelSize);
}

double roundLength(double most)
{
    if (!(most > 0) || !std::isfinite(most))
        return 0;
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    // The largest factor that fits wins, so the order matters. The small tolerance keeps a value
    // like 50 from missing its own step through floating-point error.
    for (const double m : {5.0, 2.0, 1.0})
        if (m * power <= most * (1 + 1e-12))
            return m * power;
    return power / 2;  // log10 rounded up: most lies just under power
}

QString text(double micrometres)
{
    // The pictures' context, where these texts were first translated.
    if (micrometres >= 1000)
        return QCoreApplication::translate("MapImage", "%1 mm").arg(micrometres / 1000, 0, 'g', 6);
    return QCoreApplication::translate("MapImage", "%1 µm").arg(micrometres, 0, 'g', 6);
}

Placement place(const ChCoord& c, double pixelSize, int lineHeight, int labelWidth)
{
    Placement p;
    // The view, not the whole map: a zoomed view gets a shorter bar.
    const double length = lengthFor(std::fabs(c.realX1 - c.realX0), pixelSize);
    const double x0 = c.toScreenX(c.realX0);
    // A pixelSize of 0 makes this 0 / 0; the length test below then returns the empty placement.
    const double x1 = c.toScreenX(c.realX0 + length / pixelSize);
    const double frameWidth = std::fabs(c.frameX1 - c.frameX0);
    const double pixels = std::fabs(x1 - x0);
    if (!(length > 0) || !std::isfinite(pixels) || pixels < 1 || pixels > frameWidth)
        return p;
    p.length = length;
    const int pad = 3;
    const int thick = 4;
    const int left = ChCoord::toPixel(std::min(c.frameX0, c.frameX1)) + 2 * pad;
    const int bottom = ChCoord::toPixel(std::max(c.frameY0, c.frameY1)) - 2 * pad;
    p.bar = QRect(left, bottom - thick, int(std::lround(pixels)), thick);
    p.label = QRect(left, p.bar.top() - lineHeight, std::max(labelWidth, p.bar.width()), lineHeight);
    p.box = p.label.united(p.bar).adjusted(-pad, -1, pad, pad);
    return p;
}

}  // namespace ScaleBar
