#pragma once

#include <QObject>

// Maps between the real (data) coordinates of a graph and widget pixels.
// Screen y of a drawing area runs bottom-up: areaY0/frameY0 are the bottom edge.
// A degenerate range or frame makes the conversions return infinities or NaN;
// painters must test results with isPixel() before using them.
class ChCoord : public QObject
{
    Q_OBJECT
public:
    explicit ChCoord(QObject* parent = nullptr);

    double areaX0 = 0, areaX1 = 1, areaY0 = 0, areaY1 = 1;
    double frameX0 = 0, frameX1 = 1, frameY0 = 0, frameY1 = 1;
    double realX0 = 0, realX1 = 1, realY0 = 0, realY1 = 1;
    double frameEdgeRatio = 0.1;
    double leftMargin = 0.1;
    double rightMargin = 0.05;
    double topMargin = 0.05;
    double bottomMargin = 0.1;
    int textLines = 20;
    double textBoxRatio = 0.85;
    bool drawTitles = true;
    // Smallest text line in pixels, 0 for none. Graph areas set it, so that
    // labels stay legible in small frames: the line and the margins that hold
    // the labels and titles then never shrink below what a legible font needs.
    int minLinePixels = 0;

    void setArea(double x0, double y0, double x1, double y1);
    void fitFrame();
    void setRealRange(double x0, double y0, double x1, double y1);
    void setRealXRange(double x0, double x1);
    void setRealYRange(double y0, double y1);

    double toScreenX(double r) const;
    double toScreenY(double r) const;
    double toRealX(double s) const;
    double toRealY(double s) const;
    double realToScreenLengthY(double d) const;

    bool inFrameXEdge(double s) const;
    bool inFrameYEdge(double s) const;

    double tickStep(double base, double minPixels) const;

    // One text line, trunc(frame height / textLines) but at least
    // minLinePixels long: negative in a bottom-up frame.
    double textLine() const;
    // Its absolute value in whole pixels; 0 when it cannot be computed.
    int lineHeight() const;

    // Zoom about the screen point (sx, sy) as the wheel does; angleDeltaY in
    // eighths of a degree. An axis whose new range would not be finite is left alone.
    // Shrinks the frame on one axis, about its centre, so that one real unit
    // is as many pixels across as up: a map's pixels stay square however its
    // window is shaped. Nothing changes when the range or frame is degenerate.
    void squareFrame();

    void wheelZoom(double sx, double sy, int angleDeltaY);
    // Shift the real range so that the data under screen point 'from' move to 'to'.
    void pan(double fromX, double fromY, double toX, double toY);

    // A converted coordinate that may be used as a pixel position.
    static bool isPixel(double v);
    // Truncation toward zero that never overflows: NaN gives 0, huge values saturate.
    static int toPixel(double v);

private:
    static bool inEdge(double s, double f0, double f1, double ratio);
};
