#pragma once

#include <QStringList>
#include <QVector>

#include <cmath>
#include <memory>

// One image pixel as a record, for code that wants one (A2DData::pixel): an
// image itself keeps no records.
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

// An image: what the maps and the writer take from it, and no more. Every
// pixel keeps its absorbance, made once when the image is filled (the maps
// then take no logarithms on every recalculation); its coordinates are kept
// only when the file's are not the plain grid x = column, y = row, which
// most are. That is 8 bytes a pixel, 24 with coordinates of its own. The
// planes never change once made, so copies of an image share them.
class A2DData
{
public:
    // The most pixels an image holds; readers stop short of it instead of
    // failing to allocate. The bound of the records images were once made
    // of, kept so that what a file gives does not depend on the storage.
    static constexpr int MaxPixels = int((0x7fffffff - 4096) / 40);

    QStringList headerLines;  // comment lines as they stood in the file
    int width = 0;
    int height = 0;

    int pixelCount() const { return count; }
    bool isEmpty() const { return count == 0; }

    // Of pixel k, which must lie within 0 .. pixelCount() - 1. (Not x and y:
    // a row of the panel is a widget too.)
    double pixelX(qint64 k) const { return coordinates ? coordinates[2 * k] : double(k % gridWidth); }
    double pixelY(qint64 k) const { return coordinates ? coordinates[2 * k + 1] : double(k / gridWidth); }
    double absorbanceAt(qint64 k) const { return values[k]; }
    // The pixel as a record in the processed form: the absorbance as i and
    // i0 = 0, so that absorbanceOf() gives back the same bits. The image
    // keeps no intensities: nothing computes from them but the absorbance.
    Pixel2D pixel(qint64 k) const;

    // The absorbance of every pixel in file order; null without pixels.
    const double* absorbance() const { return count ? values.get() : nullptr; }
    // The variance of each pixel's absorbance from its counting statistics,
    // for a detector gain of one count per photon (at gain g it is g times
    // this); null unless the reader was asked for it and knew the counts.
    const double* absorbanceVariance() const { return count ? variances.get() : nullptr; }
    void setAbsorbanceVariance(std::shared_ptr<const double[]> plane) { variances = std::move(plane); }
    // The absorbance plane itself, shared (for a reader that made another
    // image's variances as an image's absorbances).
    std::shared_ptr<const double[]> absorbancePlane() const { return values; }
    // Whether the pixels keep coordinates of their own (not the grid).
    bool keepsCoordinates() const { return coordinates != nullptr; }

    void clear();
    // The image of these records; width and height stay as they are.
    void setPixels(const QVector<Pixel2D>& records);
    // A plain plane of absorbances, rows outer: pixel c + w * r is at x = c,
    // y = r. Sets width and height to w and h; a plane of more than
    // MaxPixels values leaves the image empty with both 0.
    void setAbsorbancePlane(int w, int h, const double* plane);
    // For readers: `n` absorbances, and x, y pairs (2n values) that are
    // dropped when they are the grid (see gridOf).
    void adopt(qint64 n, std::shared_ptr<const double[]> absorbances, std::shared_ptr<const double[]> xy);
    // `n` absorbances whose coordinates are the grid of rows of w.
    void adoptGrid(qint64 n, std::shared_ptr<const double[]> absorbances, int w);
    // The row length w when the pairs x, y at xy + k * stride are exactly
    // x = k % w, y = k / w (w being the pixels on the first pixel's row, as
    // sizeFromCoordinates counts them), else 0.
    static int gridOf(const double* xy, qint64 n, qint64 stride);

    void sizeFromCoordinates();

    // The pixel's absorbance: ln(i0 / i), the value itself for processed
    // data (i0 = 0), and 1 for a pixel that let nothing through.
    static double absorbanceOf(double i, double i0)
    {
        if (i0 == 0)
            return i;
        if (i == 0)
            return 1.0;
        return std::log(i0 / i);
    }
    static double absorbanceOf(const Pixel2D& p) { return absorbanceOf(p.i, p.i0); }

private:
    std::shared_ptr<const double[]> values;
    std::shared_ptr<const double[]> coordinates;  // x, y of each pixel, or null for the grid
    std::shared_ptr<const double[]> variances;    // absorbanceVariance, or null
    int count = 0;
    int gridWidth = 1;  // the grid's row length when coordinates is null
};
