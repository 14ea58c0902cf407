#pragma once

#include "A2DData.h"

#include <algorithm>

// Read access to one image for the pixel loops: the absorbance plane, count
// and width taken once. Indices are 64 bits wide because a file may claim
// any width.
class PixelView
{
public:
    explicit PixelView(const A2DData* image = nullptr)
    {
        if (image && image->absorbance()) {
            values = image->absorbance();
            count = image->pixelCount();
            width = image->width;
        }
    }

    // The view of an image's absorbance variance in place of its
    // absorbance; without one, a view of no pixels.
    static PixelView varianceOf(const A2DData* image)
    {
        PixelView v;
        if (image && image->absorbanceVariance()) {
            v.values = image->absorbanceVariance();
            v.count = image->pixelCount();
            v.width = image->width;
        }
        return v;
    }

    double mut(qint64 x, qint64 y) const
    {
        const qint64 index = y * width + x;
        if (index < 0 || index >= count)
            return -1.0;
        return values[index];
    }

    // The absorbance of pixel `index`, which must lie within 0 .. count - 1.
    double at(qint64 index) const { return values[index]; }

    // mut(x, y) for x = x0 .. x0 + n - 1, into out.
    void mutRow(qint64 x0, qint64 y, int n, double* out) const
    {
        const qint64 first = y * width + x0;
        if (first >= 0 && first + n <= count) {
            std::copy(values + first, values + first + n, out);
        } else {
            for (int k = 0; k < n; ++k)
                out[k] = mut(x0 + k, y);
        }
    }

    qint64 count = 0;
    qint64 width = 0;
    const double* values = nullptr;  // the image's absorbance
};
