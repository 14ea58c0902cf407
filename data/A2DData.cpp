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
    clearAbsorbance();
    if (n == 0)
        return;
    // Left uninitialised and first written by the threads that fill it: a
    // vector zeroed on this thread would take most of the time in page faults.
    std::shared_ptr<double[]> values(new double[size_t(n)]);
    Parallel::adviseHugePages(values.get(), size_t(n) * sizeof(double));
    const Pixel2D* from = pixels.constData();
    double* to = values.get();
    const int bands = Parallel::threadsFor(n, 256 * 1024);
    Parallel::inBands(bands, [=](int t) {
        for (qint64 k = n * t / bands; k < n * (t + 1) / bands; ++k)
            to[k] = absorbanceOf(from[k]);
    });
    absorbanceValues = std::move(values);
    absorbanceCount = n;
}

void A2DData::clearAbsorbance()
{
    absorbanceValues.reset();
    absorbanceCount = 0;
}

// A 2048 x 2048 image must stay near its four doubles per pixel.
static_assert(sizeof(Pixel2D) <= 4 * sizeof(double) + sizeof(void*), "Pixel2D grew");
