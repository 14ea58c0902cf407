/*
 * Fills an image's shared planes and works out its size. The fillers clear the image before they
 * install an absorbance plane, a count and either a grid row length or a coordinate plane;
 * setPixels goes through adopt, where gridOf decides whether the coordinates can be dropped. Long
 * copies and checks are split into bands for several threads. Only setAbsorbancePlane sets width
 * and height itself; after the other fillers they are current only once sizeFromCoordinates has
 * run.
 */
#include "A2DData.h"

#include "Parallel.h"

#include <atomic>
#include <climits>

namespace {

// Whether the pairs are exactly x = k % w, y = k / w: the same bits, so a
// -0 or a 1.0000000001 keeps the file's own coordinates.
bool isGrid(const double* xy, qint64 n, qint64 w, qint64 stride)
{
    if (w <= 0)
        return false;
    std::atomic<bool> grid(true);
    const int bands = Parallel::threadsFor(n, 512 * 1024);
    Parallel::inBands(bands, [&](int t) {
        // Bands meet without gap or overlap whatever the remainder: 10 pixels in 3 bands give
        // 0..3, 3..6 and 6..10, upper ends excluded.
        const qint64 from = n * t / bands;
        const qint64 to = n * (t + 1) / bands;
        qint64 c = from % w;
        qint64 r = from / w;
        for (qint64 k = from; k < to; ++k) {
            const double x = xy[stride * k];
            const double y = xy[stride * k + 1];
            // signbit catches -0, which compares equal to 0; a NaN already fails the comparison.
            if (x != double(c) || y != double(r) || std::signbit(x) || std::signbit(y)) {
                grid.store(false, std::memory_order_relaxed);
                return;
            }
            if (++c == w) {
                c = 0;
                ++r;
            }
        }
    });
    return grid.load();
}

// Fresh memory, first written by the threads that fill it: zeroed on one
// thread it would take most of the time in page faults.
std::shared_ptr<double[]> freshPlane(qint64 n)
{
    // new leaves the doubles unset, so callers must write each one before the plane is read.
    std::shared_ptr<double[]> plane(new double[size_t(n)]);
    Parallel::adviseHugePages(plane.get(), size_t(n) * sizeof(double));
    return plane;
}

}  // namespace

Pixel2D A2DData::pixel(qint64 k) const
{
    Pixel2D p;
    p.x = pixelX(k);
    p.y = pixelY(k);
    p.i = absorbanceAt(k);
    p.i0 = 0.0;
    return p;
}

void A2DData::clear()
{
    values.reset();
    coordinates.reset();
    variances.reset();
    count = 0;
    // Must not be 0: pixelX and pixelY divide by it when there are no coordinates.
    gridWidth = 1;
}

void A2DData::setPixels(const QVector<Pixel2D>& records)
{
    const qint64 n = records.size();
    if (n == 0) {
        clear();
        return;
    }
    std::shared_ptr<double[]> mu = freshPlane(n);
    std::shared_ptr<double[]> xy = freshPlane(2 * n);
    const Pixel2D* from = records.constData();
    double* a = mu.get();
    double* c = xy.get();
    const int bands = Parallel::threadsFor(n, 256 * 1024);
    Parallel::inBands(bands, [=](int t) {
        for (qint64 k = n * t / bands; k < n * (t + 1) / bands; ++k) {
            a[k] = absorbanceOf(from[k]);
            c[2 * k] = from[k].x;
            c[2 * k + 1] = from[k].y;
        }
    });
    adopt(n, std::move(mu), std::move(xy));
}

void A2DData::setAbsorbancePlane(int w, int h, const double* plane)
{
    clear();
    width = w;
    height = h;
    // Clamping each side first keeps two negative sizes from making a positive product, and the
    // 64-bit product keeps 100000 x 100000 from overflowing before the limit is checked.
    const qint64 n = qint64(qMax(w, 0)) * qMax(h, 0);
    if (n > MaxPixels) {
        width = height = 0;
        return;
    }
    if (n == 0)
        return;
    std::shared_ptr<double[]> mu = freshPlane(n);
    double* to = mu.get();
    const int bands = Parallel::threadsFor(n, 256 * 1024);
    Parallel::inBands(bands, [=](int t) {
        const qint64 from = n * t / bands;
        std::copy(plane + from, plane + n * (t + 1) / bands, to + from);
    });
    values = std::move(mu);
    variances.reset();
    count = int(n);
    gridWidth = w;
}

void A2DData::adopt(qint64 n, std::shared_ptr<const double[]> absorbances, std::shared_ptr<const double[]> xy)
{
    clear();
    if (n <= 0 || n > MaxPixels || !absorbances)
        return;
    values = std::move(absorbances);
    variances.reset();
    count = int(n);
    const int w = xy ? gridOf(xy.get(), n, 2) : 0;
    if (w > 0)
        gridWidth = w;
    else
        coordinates = std::move(xy);
}

void A2DData::adoptGrid(qint64 n, std::shared_ptr<const double[]> absorbances, int w)
{
    clear();
    if (n <= 0 || n > MaxPixels || !absorbances || w <= 0)
        return;
    values = std::move(absorbances);
    variances.reset();
    count = int(n);
    gridWidth = w;
}

int A2DData::gridOf(const double* xy, qint64 n, qint64 stride)
{
    if (n <= 0)
        return 0;
    const double y0 = xy[1];
    qint64 w = 0;
    // Counts the first row: y of 0 0 0 1 1 gives 3, and the short last row can still pass isGrid.
    // A NaN y0 equals nothing, so w stays 0 and isGrid refuses it.
    while (w < n && xy[stride * w + 1] == y0)
        ++w;
    return w <= INT_MAX && isGrid(xy, n, w, stride) ? int(w) : 0;
}

void A2DData::sizeFromCoordinates()
{
    const int n = count;
    if (n == 0) {
        width = height = 0;
        return;
    }
    if (!coordinates) {
        // The grid: every column starts at x = 0 and every row at y = 0.
        width = qMin(n, gridWidth);
        // Rounds up for a part-filled last row: 7 pixels in rows of 3 give (7 + 2) / 3 = 3.
        height = int((qint64(n) + gridWidth - 1) / gridWidth);
        return;
    }
    // Counts the pixels that share the first one's x or y exactly, in whatever order they come;
    // the 1 is the first pixel itself.
    width = height = 1;
    const double x0 = pixelX(0);
    const double y0 = pixelY(0);
    for (int k = 1; k < n; ++k) {
        if (pixelX(k) == x0)
            ++height;
        if (pixelY(k) == y0)
            ++width;
    }
}
