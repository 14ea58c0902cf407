#pragma once

#include <QVector>

#include <cmath>
#include <cstdint>

class DemoRandom;
class DemoScene;

// The counts of one image: incident (i0) and transmitted (i) photons per
// pixel, index = column + width * row.
//
// mu t = t * (f * muFirst + (1 - f) * muSecond) from the scene's maps; the
// incident flux is about 1e5 counts with a beam profile, a slow decay over
// the image series, a per-image wobble and a little jitter from row to row.
// Both counts are drawn around their means with Poisson statistics.
class DemoExposure
{
public:
    // `gain`, when given, is the beam's fixed pattern per pixel. With
    // `photons` above 0 the beam is steady instead, `photons` per pixel at
    // the centre of its profile in every image, and both counts are true
    // Poisson draws: counting statistics alone, for checking the errors
    // the program gives.
    DemoExposure(const DemoScene& scene, double muFirst, double muSecond, int imageIndex,
                 const DemoRandom& random, int threads, const QVector<double>* gain = nullptr,
                 double photons = 0.0);

    int width;
    int height;
    QVector<std::uint32_t> i;
    QVector<std::uint32_t> i0;

    // ln(i0 / i), as the program computes it from the counts.
    double absorbance(int p) const { return std::log(double(i0[p]) / double(i[p])); }
};
