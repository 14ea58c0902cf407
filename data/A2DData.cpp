#include "A2DData.h"

#include "Parallel.h"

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

void A2DData::fillAbsorbance()
{
    const qint64 n = pixels.size();
    // Not resized in place: a vector shared with an earlier image stays as it was.
    QVector<double> values;
    values.resize(int(n));
    const Pixel2D* from = pixels.constData();
    double* to = values.data();
    const int bands = Parallel::threadsFor(n, 256 * 1024);
    Parallel::inBands(bands, [=](int t) {
        for (qint64 k = n * t / bands; k < n * (t + 1) / bands; ++k)
            to[k] = absorbanceOf(from[k]);
    });
    absorbance = std::move(values);
}

// A 2048 x 2048 image must stay near its four doubles per pixel.
static_assert(sizeof(Pixel2D) <= 4 * sizeof(double) + sizeof(void*), "Pixel2D grew");
