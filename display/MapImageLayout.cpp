/*
 * Computes where each part of an exported map picture goes, in image pixels. The title runs along
 * the top, the map sits below it with the colour bar and labels to its right, the scale bar goes
 * under the map and the no-data swatch under the bar. The optional parts push the right and bottom
 * limits outwards, so the picture's size is settled last.
 */
#include "MapImageLayout.h"

#include "ScaleBar.h"

#include <algorithm>
#include <cmath>

MapImageLayout MapImageLayout::compute(int width, int height, int lineHeight, int labelWidth,
                                       double pixelSize, int noDataWidth)
{
    MapImageLayout l;
    // Raised to at least 1, so the division for the scale is never by zero.
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    const int line = std::max(8, lineHeight);
    const int longSide = std::max(w, h);
    // Rounded up so that the longer side reaches leastLongSide: for a least of 500, a side of 200
    // gives 3, or 600 pixels.
    l.scale = std::max(1, (leastLongSide + longSide - 1) / longSide);
    const int margin = line;
    const int gap = line / 2;

    l.map = QRect(margin, margin + line + gap, w * l.scale, h * l.scale);
    // A map of a few rows still gets a bar tall enough to read.
    const int barHeight = std::max(l.map.height(), 8 * line);
    // QRect's right() and bottom() are the last pixels inside, so + 1 gives the first free one.
    l.bar = QRect(l.map.right() + 1 + line, l.map.top(), std::max(16, line), barHeight);
    const int labelLeft = l.bar.right() + 1 + gap;
    const int labels = std::max(labelWidth, 1);
    l.maxLabel = QRect(labelLeft, l.bar.top(), labels, line);
    l.minLabel = QRect(labelLeft, l.bar.bottom() + 1 - line, labels, line);
    l.title = QRect(margin, margin, labelLeft + labels - margin, line);

    int bottom = std::max(l.map.bottom(), l.bar.bottom());
    if (pixelSize > 0 && std::isfinite(pixelSize)) {
        l.scaleLength = ScaleBar::lengthFor(w, pixelSize);
        // Length to data pixels to image pixels: 10 micrometres at 0.5 per pixel and a scale of 4
        // are 80.
        const double pixels = l.scaleLength / pixelSize * l.scale;
        if (pixels >= 1 && pixels <= l.map.width()) {
            const int thick = std::max(3, line / 4);
            l.scaleBar = QRect(l.map.left(), l.map.bottom() + 1 + gap, int(std::lround(pixels)), thick);
            l.scaleLabel = QRect(l.map.left(), l.scaleBar.bottom() + 1 + gap / 2, l.map.width(), line);
            bottom = std::max(bottom, l.scaleLabel.bottom());
        } else {
            // A bar under one pixel or wider than the map is dropped; its rectangles stay empty,
            // which render takes as none.
            l.scaleLength = 0;
        }
    }
    int right = std::max(l.title.right(), l.maxLabel.right());
    if (noDataWidth > 0) {
        // A swatch of the bar's width in the colour of the pixels without a
        // value, and what it means, below the bar.
        l.noDataSwatch = QRect(l.bar.left(), l.bar.bottom() + 1 + line, l.bar.width(), line);
        l.noDataLabel = QRect(labelLeft, l.noDataSwatch.top(), noDataWidth, line);
        bottom = std::max(bottom, l.noDataSwatch.bottom());
        right = std::max(right, l.noDataLabel.right());
    }
    l.size = QSize(right + 1 + margin, bottom + 1 + margin);
    return l;
}

double MapImageLayout::roundLength(double most)
{
    return ScaleBar::roundLength(most);
}
