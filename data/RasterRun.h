#pragma once

#include <QtGlobal>

#include <cmath>

// Whether a run of pixel coordinates, taken one at a time, steps along rows
// of one length: each pixel the next in its row (x + 1, the same y) or the
// first of the next row (x = 0, y + 1), every row but the first and the last
// as long as the others. Such a run is given by its first pixel, its row
// length and its length alone, so a reader that follows it need not store
// the coordinates of an image on the grid; where a run breaks off, its
// pixels so far are written out again by the same steps, to the same bits.
// Internal to the text image reader.
namespace TextImageDetail {

class RasterRun
{
public:
    void restart() { *this = RasterRun(); }

    // False once the pixels so far do not step along rows; the pixels given
    // before then are what out() writes.
    bool follows() const { return on; }
    // Takes the next pixel; false if the run breaks off with it (the run
    // then holds the pixels before it).
    bool take(double x, double y)
    {
        if (!on)
            return false;
        if (std::signbit(x) || std::signbit(y)) {
            on = false;
        } else if (n == 0) {
            // Whole numbers where + 1 stays exact, so that out() repeats
            // the steps to the bits.
            on = x <= Limit && y <= Limit && x == std::floor(x) && y == std::floor(y);
            firstX = x;
            firstY = y;
        } else if (x == lastX + 1 && y == lastY) {
            on = row == 0 || x < row;
        } else if (x == 0 && y == lastY + 1) {
            // The row length is that of the run only while the run holds:
            // out() steps along it for the pixels taken before a break.
            on = row == 0 || lastX + 1 == row;
            if (on)
                row = lastX + 1;
        } else {
            on = false;
        }
        if (!on)
            return false;
        lastX = x;
        lastY = y;
        ++n;
        return true;
    }

    qint64 count() const { return n; }
    double startX() const { return firstX; }
    double startY() const { return firstY; }
    double endX() const { return lastX; }
    double endY() const { return lastY; }
    // The row length, 0 where no row ended within the run.
    double rowLength() const { return row; }

    // The coordinates of the pixels taken, x and y in turn.
    void out(double* xy) const
    {
        double x = firstX, y = firstY;
        for (qint64 k = 0; k < n; ++k) {
            xy[2 * k] = x;
            xy[2 * k + 1] = y;
            if (row != 0 && x + 1 == row) {
                x = 0;
                y = y + 1;
            } else {
                x = x + 1;
            }
        }
    }

private:
    static constexpr double Limit = 2147483647.0;
    bool on = true;
    qint64 n = 0;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    double row = 0;
};

}  // namespace TextImageDetail
