#include "A2DData.h"

void A2DData::sizeFromCoordinates()
{
    const int n = pixels.size();
    if (n == 0) {
        width = height = 0;
        return;
    }
    width = height = 1;
    const double x0 = pixels[0].x;
    const double y0 = pixels[0].y;
    for (int k = 1; k < n; ++k) {
        if (pixels[k].x == x0)
            ++height;
        if (pixels[k].y == y0)
            ++width;
    }
}

// A 2048 x 2048 image must stay near its four doubles per pixel.
static_assert(sizeof(Pixel2D) <= 4 * sizeof(double) + sizeof(void*), "Pixel2D grew");
