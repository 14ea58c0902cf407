#include "DemoExposure.h"

#include "DemoParallel.h"
#include "DemoRandom.h"
#include "DemoScene.h"

#include <algorithm>

namespace {

enum Stream : std::uint64_t { ImageBeam = 1, RowBeam = 2, Counts = 3 };

constexpr double meanFlux = 1e5;

// The means stay above a few thousand counts, where a normal deviate with
// the Poisson variance cannot be told from a Poisson draw. A count of 0 would
// read as absorbance 1 in the program, so the counts start at 1.
std::uint32_t poissonCount(double mean, double z)
{
    return std::uint32_t(std::max(1.0, std::round(mean + std::sqrt(mean) * z)));
}

}  // namespace

DemoExposure::DemoExposure(const DemoScene& scene, double muFirst, double muSecond, int imageIndex,
                           const DemoRandom& random, int threads, const QVector<double>* gain)
    : width(scene.width)
    , height(scene.height)
    , i(width * height)
    , i0(width * height)
{
    const std::uint64_t k = std::uint64_t(imageIndex);
    const double beam = meanFlux * (1.0 - 0.004 * imageIndex) * (1.0 + 0.01 * random.normal(ImageBeam, k, 0));
    demoParallel(height, demoThreads(threads), [&](int first, int last, int) {
        for (int r = first; r < last; ++r) {
            const double v = (r + 0.5) / height - 0.5;
            const double rowFlux = beam * (1.0 + 0.003 * random.normal(RowBeam, k, std::uint64_t(r)));
            for (int c = 0; c < width; ++c) {
                const int p = c + width * r;
                const double u = (c + 0.5) / width - 0.5;
                double flux = rowFlux * (1.0 - 0.1 * u * u - 0.3 * v * v);
                if (gain)
                    flux *= (*gain)[p];
                const double f = scene.fraction[p];
                const double mut = scene.thickness[p] * (f * muFirst + (1.0 - f) * muSecond);
                double z0, z1;
                random.normalPair(Counts, k, std::uint64_t(p), z0, z1);
                i0[p] = poissonCount(flux, z0);
                i[p] = poissonCount(flux * std::exp(-mut), z1);
            }
        }
    });
}
