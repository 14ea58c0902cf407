#pragma once

#include <QStringList>
#include <QVector>

#include <cmath>
#include <memory>

// One image pixel. Kept to four doubles and an (always empty, shared) list so
// that a 2048 x 2048 image stays near 32 bytes per pixel.
struct Pixel2D
{
    double x = 0.0;
    double y = 0.0;
    double i = 0.0;   // transmitted intensity; the absorbance itself for processed data
    double i0 = 0.0;  // incident intensity; 1.0 for single-value files, 0.0 for processed data
    QVector<double> extra;
};
// The list is a d-pointer, so pixels move by memcpy when the vector grows.
Q_DECLARE_TYPEINFO(Pixel2D, Q_MOVABLE_TYPE);

class A2DData
{
public:
    // The most pixels a QVector<Pixel2D> can hold (its block must fit an
    // int); readers stop short of it instead of failing to allocate.
    static constexpr int MaxPixels = int((0x7fffffff - 4096) / sizeof(Pixel2D));

    QStringList headerLines;  // comment lines as they stood in the file
    QVector<Pixel2D> pixels;  // file order
    int width = 0;
    int height = 0;
    void sizeFromCoordinates();

    // absorbanceOf(pixels[k]) for every pixel, made once when an image is
    // read: the maps then go through a fifth of the memory and take no
    // logarithms on every recalculation. Ignored (the maps work from the
    // pixels) unless it has as many values as there are pixels. The values
    // never change once made, so copies of the image share them.
    const double* absorbance() const { return hasAbsorbance() ? absorbanceValues.get() : nullptr; }
    bool hasAbsorbance() const { return absorbanceValues && absorbanceCount == pixels.size() && !pixels.isEmpty(); }
    // Makes them from the pixels, on several cores for a large image.
    void fillAbsorbance();
    void clearAbsorbance();

    // The pixel's absorbance: ln(i0 / i), the value itself for processed
    // data (i0 = 0), and 1 for a pixel that let nothing through.
    static double absorbanceOf(const Pixel2D& p)
    {
        if (p.i0 == 0)
            return p.i;
        if (p.i == 0)
            return 1.0;
        return std::log(p.i0 / p.i);
    }

private:
    std::shared_ptr<const double[]> absorbanceValues;
    qint64 absorbanceCount = 0;
};
