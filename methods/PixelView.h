#pragma once

#include "A2DData.h"

#include <algorithm>

// Read access to one image for the pixel loops: the record pointer, count
// and width taken once, and the absorbance rule of pixelMut, read from the
// image's absorbance values where it has them. Indices are 64
// bits wide because a file may claim any width.
class PixelView
{
public:
    explicit PixelView(const A2DData* image = nullptr)
    {
        if (image) {
            records = image->pixels.constData();
            count = image->pixels.size();
            width = image->width;
            values = image->absorbance();
        }
    }

    double mut(qint64 x, qint64 y) const
    {
        const qint64 index = y * width + x;
        if (index < 0 || index >= count)
            return -1.0;
        return at(index);
    }

    // The absorbance of record `index`, which must lie within 0 .. count - 1.
    double at(qint64 index) const { return values ? values[index] : A2DData::absorbanceOf(records[index]); }

    // mut(x, y) for x = x0 .. x0 + n - 1, into out.
    void mutRow(qint64 x0, qint64 y, int n, double* out) const
    {
        const qint64 first = y * width + x0;
        if (first >= 0 && first + n <= count && values) {
            std::copy(values + first, values + first + n, out);
        } else if (first >= 0 && first + n <= count) {
            const Pixel2D* p = records + first;
            for (int k = 0; k < n; ++k)
                out[k] = A2DData::absorbanceOf(p[k]);
        } else {
            for (int k = 0; k < n; ++k)
                out[k] = mut(x0 + k, y);
        }
    }

    const Pixel2D* records = nullptr;
    qint64 count = 0;
    qint64 width = 0;
    const double* values = nullptr;  // the image's absorbance, when it has it
};
