/*
 * Builds made-up spectra, images and calculation inputs from formulas or a caller's functions, so
 * that the right values are known beforehand. The builders return a filled object, while
 * editPixels() and setRows() change one the caller already has.
 */
#include "Fixtures.h"

#include <cmath>

namespace Fixtures {

AMutE spectrum(double pre, double jump, double peak, double peakAt)
{
    AMutE s;
    for (int e = 8200; e <= 8600; e += 2) {
        double mu = pre;
        // The step rises in a straight line from 8330 to 8370, so half of jump is reached at 8350,
        // the edge set below.
        if (e >= 8370)
            mu += jump;
        else if (e > 8330)
            mu += jump * (e - 8330) / 40.0;
        mu += peak * std::exp(-std::pow((e - peakAt) / 8.0, 2));
        MutPoint p;
        p.angle = 10.0 + e / 1000.0;
        p.energy = e;
        p.mu = mu;
        s.points.append(p);
    }
    s.valid = true;
    s.edge = 8350.0;
    s.preEdgeEnd = 8300.0;
    s.postEdgeStart = 8450.0;
    // Comes last, once the points and the range limits are in place.
    s.fitLines();
    return s;
}

AMutE normalisedSpectrum(const std::function<double(int)>& muAt)
{
    AMutE s;
    for (int k = 0; k <= 100; ++k) {
        MutPoint p;
        p.angle = k;
        p.energy = 8300 + k;
        p.mu = muAt(k);
        s.points.append(p);
    }
    s.valid = true;
    s.edge = 8350.0;
    // Set by hand, as no lines are fitted here.
    s.postCoef[0] = 1.0;
    return s;
}

A2DData absorbanceImage(int width, int height, const std::function<double(int, int)>& mu)
{
    A2DData image;
    image.width = width;
    image.height = height;
    QVector<Pixel2D> records;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel2D p;
            // Coordinates are not indices: column 2, row 3 becomes x = 20, y = 31.
            p.x = x * 10;
            p.y = y * 10 + 1;
            p.i = mu(x, y);
            p.i0 = 0.0;
            records.append(p);
        }
    }
    image.setPixels(records);
    return image;
}

// The edit works on a list of records, so setPixels() must hand it back to take effect.
void editPixels(A2DData& image, const std::function<void(QVector<Pixel2D>&)>& edit)
{
    QVector<Pixel2D> records;
    for (int k = 0; k < image.pixelCount(); ++k)
        records.append(image.pixel(k));
    edit(records);
    image.setPixels(records);
}

CalcInput emptyInput()
{
    CalcInput in;
    const double energies[8] = {8313, 8381, 8390, 8404.5, 8460, 8475, 8490, 8520};
    in.rows.resize(8);
    for (int r = 0; r < 8; ++r)
        in.rows[r].energy = energies[r];
    for (int k = 0; k < 4; ++k) {
        RefRow ref;
        ref.valence = k;
        in.refs.append(ref);
    }
    in.options.nonEquiv = false;
    return in;
}

// Each string may be shorter than the rows: "101" sets rows 0 and 2, clears row 1 and leaves the
// others as they were.
void setRows(CalcInput& in, const char* use, const char* vPoint)
{
    for (int r = 0; r < in.rows.size() && use[r]; ++r)
        in.rows[r].use = use[r] == '1';
    for (int r = 0; r < in.rows.size() && vPoint[r]; ++r)
        in.rows[r].vPoint = vPoint[r] == '1';
}

}  // namespace Fixtures
