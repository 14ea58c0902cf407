/*
 * Models the lasting flaws of a detector: a gain for each pixel and a list of bad pixels, both
 * drawn once in the constructor. markDefects() then stamps the bad pixels onto a frame. It
 * overwrites samples, so it has to run after the frame's other values are set. Pixels are numbered
 * c + width * r throughout.
 */
#include "DemoCamera.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "DemoParallel.h"
#include "DemoRandom.h"
#include "DetectorFrame.h"

namespace {

enum Stream : std::uint64_t { PixelGain = 21, RowGain = 22, Blotch = 23, Where = 24, Spread = 25 };

constexpr int blotches = 24;

}  // namespace

DemoCamera::DemoCamera(int width, int height, double pattern, int defects, const DemoRandom& random,
                       int threads)
{
    const int count = width * height;
    if (pattern > 0) {
        // Three parts of equal weight: the pixels' own gains, stripes along
        // the rows (as a monochromator crystal leaves them) and soft blotches
        // of the scintillator, tens of pixels across.
        QVector<double> rows(height);
        double previous = 0.0;
        for (int r = 0; r < height; ++r) {
            // Each row keeps part of the one before, which makes neighbouring stripes alike. As
            // 0.64 + 0.36 = 1, independent draws of unit variance give rows whose variance settles
            // towards 1.
            previous = 0.8 * previous + 0.6 * random.normal(RowGain, 0, std::uint64_t(r));
            rows[r] = previous;
        }
        struct Spot
        {
            double x, y, s, a;
        };
        std::vector<Spot> spots;
        for (int k = 0; k < blotches; ++k)
            spots.push_back(
                {random.uniform(Blotch, std::uint64_t(k), 0) * width,
                 random.uniform(Blotch, std::uint64_t(k), 1) * height,
                 (0.01 + 0.03 * random.uniform(Blotch, std::uint64_t(k), 2)) * std::min(width, height),
                 random.normal(Blotch, std::uint64_t(k), 3)});
        QVector<double> raw(count);
        // Each band writes just its own rows of raw and only reads rows and spots, so the threads
        // need no lock.
        demoParallel(height, demoThreads(threads), [&](int first, int last, int) {
            for (int r = first; r < last; ++r)
                for (int c = 0; c < width; ++c) {
                    double blotch = 0.0;
                    for (const Spot& s : spots) {
                        const double d2 = ((c - s.x) * (c - s.x) + (r - s.y) * (r - s.y)) / (s.s * s.s);
                        // Beyond five widths the factor is below exp(-12.5), about 4e-6, and is
                        // not worth computing.
                        if (d2 < 25)
                            blotch += s.a * std::exp(-0.5 * d2);
                    }
                    raw[c + width * r] =
                        random.normal(PixelGain, 0, std::uint64_t(c + width * r)) + rows[r] + blotch;
                }
        });
        double sum = 0.0;
        double squares = 0.0;
        for (double v : raw) {
            sum += v;
            squares += v * v;
        }
        const double mean = sum / count;
        // The lower bound keeps the division below defined when all values are equal or rounding
        // turns the variance negative. Scaled this way, pattern is the relative spread of the
        // gain: at 0.02, a pixel 1.5 rms above the mean gets 1.03.
        const double rms = std::sqrt(std::max(1e-30, squares / count - mean * mean));
        gain.resize(count);
        for (int p = 0; p < count; ++p)
            gain[p] = std::max(0.05, 1.0 + pattern * (raw[p] - mean) / rms);
    }
    std::set<int> taken;
    // k also advances when a pixel is drawn twice, so the next try uses new numbers and the pixels
    // stay distinct. Of 5 defects the first 5 / 2 = 2 are dead and the other 3 hot.
    for (std::uint64_t k = 0; int(bad.size()) < std::min(defects, count); ++k) {
        const int p = std::min(count - 1, int(random.uniform(Where, k, 0) * count));
        if (!taken.insert(p).second)
            continue;
        const bool dead = int(bad.size()) < defects / 2;
        bad.append({p, dead ? Defect::Dead : Defect::Hot, 2e5 + 3e5 * random.uniform(Where, k, 1)});
    }
}

void DemoCamera::markDefects(DetectorFrame& f, bool flat, const DemoRandom& random, int frame) const
{
    for (const BadPixel& b : bad) {
        double& v = f.samples[size_t(b.pixel)];
        const double z = random.normal(Spread, std::uint64_t(frame), std::uint64_t(b.pixel));
        // A dead pixel gets a few counts at most in flats and other frames alike: z = -1.4 gives
        // 1. A hot one keeps its sample in a flat and elsewhere varies about its level: 300000
        // with z = 1 gives 315000.
        if (b.kind == Defect::Dead)
            v = std::round(std::abs(z));
        else if (!flat)
            v = std::round(b.level * (1.0 + 0.05 * z));
    }
}
