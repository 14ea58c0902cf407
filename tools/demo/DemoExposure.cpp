#include "DemoExposure.h"

#include "DemoParallel.h"
#include "DemoRandom.h"
#include "DemoScene.h"

#include <algorithm>

namespace {

enum Stream : std::uint64_t { ImageBeam = 1, RowBeam = 2, Counts = 3, Photons = 4 };

constexpr double meanFlux = 1e5;

// The means stay above a few thousand counts, where a normal deviate with
// the Poisson variance cannot be told from a Poisson draw. A count of 0 would
// read as absorbance 1 in the program, so the counts start at 1.
std::uint32_t poissonCount(double mean, double z)
{
    return std::uint32_t(std::max(1.0, std::round(mean + std::sqrt(mean) * z)));
}

// A Poisson draw of the given mean from the uniforms of (stream, a, b):
// inversion of the distribution below a mean of 30, above it Hoermann's
// transformed rejection (PTRS), each try taking the next two uniforms.
std::uint32_t poissonDraw(double mean, const DemoRandom& random, std::uint64_t a, std::uint64_t b)
{
    std::uint64_t next = 0;
    const auto uniform = [&] { return random.uniform(Photons, a, b * 1024 + (next++ & 1023)); };
    if (mean < 30.0) {
        double p = std::exp(-mean), sum = p;
        const double u = uniform();
        std::uint32_t k = 0;
        while (u > sum && k < 1000) {
            ++k;
            p *= mean / k;
            sum += p;
        }
        return k;
    }
    const double slam = std::sqrt(mean), loglam = std::log(mean);
    const double bb = 0.931 + 2.53 * slam, aa = -0.059 + 0.02483 * bb;
    const double invalpha = 1.1239 + 1.1328 / (bb - 3.4), vr = 0.9277 - 3.6224 / (bb - 2);
    for (;;) {
        const double u = uniform() - 0.5, v = uniform();
        const double us = 0.5 - std::fabs(u);
        const double k = std::floor((2 * aa / us + bb) * u + mean + 0.43);
        if (us >= 0.07 && v <= vr)
            return std::uint32_t(k);
        if (k < 0 || (us < 0.013 && v > us))
            continue;
        if (std::log(v) + std::log(invalpha) - std::log(aa / (us * us) + bb)
            <= -mean + k * loglam - std::lgamma(k + 1))
            return std::uint32_t(k);
    }
}

}  // namespace

DemoExposure::DemoExposure(const DemoScene& scene, double muFirst, double muSecond, int imageIndex,
                           const DemoRandom& random, int threads, const QVector<double>* gain, double photons)
    : width(scene.width)
    , height(scene.height)
    , i(width * height)
    , i0(width * height)
{
    const std::uint64_t k = std::uint64_t(imageIndex);
    const double beam =
        photons > 0.0 ? photons
                      : meanFlux * (1.0 - 0.004 * imageIndex) * (1.0 + 0.01 * random.normal(ImageBeam, k, 0));
    demoParallel(height, demoThreads(threads), [&](int first, int last, int) {
        for (int r = first; r < last; ++r) {
            const double v = (r + 0.5) / height - 0.5;
            const double rowFlux =
                photons > 0.0 ? beam : beam * (1.0 + 0.003 * random.normal(RowBeam, k, std::uint64_t(r)));
            for (int c = 0; c < width; ++c) {
                const int p = c + width * r;
                const double u = (c + 0.5) / width - 0.5;
                double flux = rowFlux * (1.0 - 0.1 * u * u - 0.3 * v * v);
                if (gain)
                    flux *= (*gain)[p];
                const double f = scene.fraction[p];
                const double mut = scene.thickness[p] * (f * muFirst + (1.0 - f) * muSecond);
                if (photons > 0.0) {
                    i0[p] = poissonDraw(flux, random, k, 2 * std::uint64_t(p));
                    i[p] = poissonDraw(flux * std::exp(-mut), random, k, 2 * std::uint64_t(p) + 1);
                    continue;
                }
                double z0, z1;
                random.normalPair(Counts, k, std::uint64_t(p), z0, z1);
                i0[p] = poissonCount(flux, z0);
                i[p] = poissonCount(flux * std::exp(-mut), z1);
            }
        }
    });
}
