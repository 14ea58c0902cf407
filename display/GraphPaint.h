#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QVector>

class ChCoord;
class QPainter;

// Whole-pixel drawing for the panel's graphs. Converted coordinates are
// truncated toward zero; one that is not finite is never handed to the painter.
namespace GraphPaint {

QPen pen(const QColor& colour, int width = 1);
// The drawing area's size in whole pixels.
int areaWidth(const ChCoord& c);
int areaHeight(const ChCoord& c);
// The whole area white: where every graph and map starts.
void whiten(QPainter* p, const ChCoord& c);
// The screen point of a real one, when it is a usable pixel position.
bool screenPoint(const ChCoord& c, double rx, double ry, int& px, int& py);

// The line between two screen points, each truncated to whole pixels, clipped
// to the drawing area. Nothing is drawn when an end is not finite.
void screenLine(QPainter* p, const ChCoord& c, double sx0, double sy0, double sx1, double sy1);
// The line between two real points.
void realLine(QPainter* p, const ChCoord& c, double rx0, double ry0, double rx1, double ry1);
// A vertical line at real x over the whole area height, a horizontal one at
// real y across the whole area width.
void vLine(QPainter* p, const ChCoord& c, double rx);
void hLine(QPainter* p, const ChCoord& c, double ry);

enum Axis { X, Y };

// Grid lines at first, first + step, first + 2 step, ... while the value is
// below end (at most end when inclusive), as the truncated screen positions on
// one axis that fall within lo .. hi, each position once and in order. Lines
// off the screen are not visited and lines closer than a pixel collapse into
// the pixels they cover, so a huge range or a tiny step costs no more than
// the screen is wide. A step that is not positive gives at most the first line.
QVector<int> gridPixels(const ChCoord& c, Axis axis, double first, double step, double end, bool inclusive,
                        int lo, int hi);

// Vertical lines over the whole area height at the values of gridPixels, or
// horizontal lines across the whole width.
void gridLines(QPainter* p, const ChCoord& c, Axis axis, double first, double step, double end,
               bool inclusive);

// The 2 x 2 dot of the scatter plots: the ellipse drawn in the pixel rectangle
// from (px - 1, py - 1) to (px, py) with a one-pixel pen, which covers
// exactly those four pixels.
void dot(QPainter* p, int px, int py);

// Dots set straight into a mask the size of the drawing area: the pixels
// dot() would paint, for scatters of more points than the screen has pixels.
// Several masks can be filled side by side (one per thread) and then joined.
class DotRaster
{
public:
    DotRaster(int width, int height);

    void dot(int px, int py)
    {
        for (int y = py - 1; y <= py; ++y) {
            if (y < 0 || y >= h)
                continue;
            uchar* line = mask.data() + qsizetype(y) * w;
            if (px - 1 >= 0 && px - 1 < w)
                line[px - 1] = 1;
            if (px >= 0 && px < w)
                line[px] = 1;
        }
    }
    // Adds the dots of a mask of the same size.
    void add(const DotRaster& other);
    // Transparent where no dot is, colour where one is.
    QImage image(QRgb colour) const;

private:
    int w, h;
    QVector<uchar> mask;
};

}  // namespace GraphPaint
