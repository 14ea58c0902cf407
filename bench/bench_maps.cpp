// Times the map forms on a 2048 x 2048 image at eight energies, in either
// result store, and the linear combination fit on a 2,000-point target, and
// prints ns per pixel (per target point for the fit) and the ratio of each
// form to the linear non-isosbestic map. Run a Release build.

#include "A2DData.h"
#include "AMutE.h"
#include "CalcInput.h"
#include "Lcf.h"
#include "MapCalc.h"
#include "MapKind.h"
#include "Mask.h"
#include "RegionStats.h"
#include "MapHistogramRanges.h"
#include "Parallel.h"
#include "RowIndex.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <time.h>

namespace {

constexpr int kSide = 2048;
constexpr int kRows = 8;
const double kEnergies[kRows] = {8313, 8381, 8390, 8404.5, 8460, 8475, 8490, 8520};

// An edge at 8345 eV with a white line at peakAt, pointCount points over
// 8200 to 8600 eV, lines fitted.
AMutE spectrum(double jump, double peakAt, int pointCount)
{
    AMutE s;
    for (int k = 0; k < pointCount; ++k) {
        const double e = 8200.0 + 400.0 * k / (pointCount - 1);
        MutPoint p;
        p.angle = 12.0 + k * 1e-3;
        p.energy = e;
        p.mu = 0.2 + jump * (0.5 + std::atan((e - 8345.0) / 4.0) / M_PI)
               + 0.5 * jump * std::exp(-std::pow((e - peakAt) / 8.0, 2));
        s.points.append(p);
    }
    s.valid = true;
    s.edge = 8345.0;
    s.preEdgeEnd = 8300.0;
    s.postEdgeStart = 8450.0;
    s.fitLines();
    return s;
}

// Transmitted and incident intensities of a sample that mixes the two
// references in proportions varying over the image, filled in parallel.
void fillImages(std::vector<A2DData>& images, const AMutE& r1, const AMutE& r2)
{
    double R1[kRows], R2[kRows];
    for (int j = 0; j < kRows; ++j) {
        R1[j] = r1.valueAt(SubPre, kEnergies[j]);
        R2[j] = r2.valueAt(SubPre, kEnergies[j]);
    }
    // Each its own block, detached before the threads write into it.
    std::vector<QVector<Pixel2D>> records(images.size());
    std::vector<Pixel2D*> to(images.size());
    for (size_t j = 0; j < images.size(); ++j) {
        records[j].resize(kSide * kSide);
        to[j] = records[j].data();
    }
    const int threads = Parallel::available();
    Parallel::inBands(threads, [&](int t) {
        for (int y = kSide * t / threads; y < kSide * (t + 1) / threads; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const double c1 = 0.3 + 0.5 * x / kSide;
                const double c2 = 0.8 - 0.4 * y / kSide;
                for (int j = 0; j < kRows; ++j) {
                    const double mu = c1 * R1[j] + c2 * R2[j] + 0.3 + 1e-5 * kEnergies[j];
                    Pixel2D& p = to[size_t(j)][y * kSide + x];
                    p.x = x;
                    p.y = y;
                    p.i0 = 1000.0 + (x * 7 + y * 13) % 97;
                    p.i = p.i0 * std::exp(-mu);
                }
            }
        }
    });
    // The absorbance is made as the readers make it, once for every image.
    const auto start = std::chrono::steady_clock::now();
    for (size_t j = 0; j < images.size(); ++j) {
        images[j].setPixels(records[j]);
        images[j].width = kSide;
        images[j].height = kSide;
        images[j].headerLines = QStringList{QStringLiteral("# bench")};
        records[j] = QVector<Pixel2D>();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("absorbance of the %zu images made: %.1f ms (%.1f ns per pixel and image)\n", images.size(),
                ms, ms * 1e6 / (double(kSide) * kSide * double(images.size())));
    // The counting statistics, for the maps with errors from them.
    for (A2DData& image : images) {
        std::shared_ptr<double[]> var(new double[size_t(kSide) * kSide]);
        const double* mu = image.absorbance();
        for (qint64 p = 0; p < qint64(kSide) * kSide; ++p)
            var[size_t(p)] = (1.0 + std::exp(mu[p])) / (1000.0 + double(p % 97));
        image.setAbsorbanceVariance(var);
    }
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU time of the process: for the one-thread runs, which a busy machine
// would otherwise slow down by handing their core to others.
double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Form
{
    const char* name;
    const char* use;
    int vPoint;  // the V point's row, kNoRow for none
    bool nonEquiv;
    bool exact;
    bool linear;
    bool quality = false;      // the residual RMS and R-factor too
    bool nonNegative = false;  // "Fractions >= 0"
    // The standard deviations: 0 none, 1 from the residual, 2 from the
    // counts (the fit weighted by them).
    int errors = 0;
};

}  // namespace

// Optional arguments: the names of the forms to time ("3ps", "exact",
// "least square", "NEQ linear", "NEQ Vic.", "NEQ lin. qual", "NEQ Vic. qual",
// "NEQ lin. >= 0", "LS qual", "NEQ lin. SD", "NEQ Vic. SD", "NEQ lin. >=0 SD",
// "NEQ lin. counts", "NEQ lin. cnt SD", "NEQ masked", "LCF"), all when none is given
// ("NEQ masked" needs "NEQ linear");
// "--store records" or "--store planes" for one result store (both by
// default); "--runs N" for the repeated runs of each form (default 7).
// The images hold their absorbance, as the program's do once read.
int main(int argc, char** argv)
{
    std::vector<const char*> names;
    bool records = true, planes = true;
    int runs = 7;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--store") == 0 && k + 1 < argc) {
            ++k;
            records = std::strcmp(argv[k], "planes") != 0;
            planes = std::strcmp(argv[k], "records") != 0;
        } else if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc) {
            runs = qMax(1, std::atoi(argv[++k]));
        } else {
            names.push_back(argv[k]);
        }
    }
    auto wanted = [&](const char* name) {
        if (names.empty())
            return true;
        for (const char* n : names)
            if (std::strcmp(n, name) == 0)
                return true;
        return false;
    };
    const AMutE ref1 = spectrum(1.0, 8352.0, 400);
    const AMutE ref2 = spectrum(1.2, 8362.0, 400);
    std::vector<A2DData> images(kRows);
    std::printf("generating %d x %d pixels at %d energies ...\n", kSide, kSide, kRows);
    fillImages(images, ref1, ref2);

    CalcInput in;
    in.rows.resize(kRows);
    for (int j = 0; j < kRows; ++j) {
        EnergyRow& row = in.rows[j];
        row.energy = kEnergies[j];
        row.mut[0] = ref1.valueAt(SubPre, row.energy);
        row.mut[1] = ref2.valueAt(SubPre, row.energy);
        row.image = &images[j];
        row.loaded = true;
    }
    in.refs = {{true, &ref1, 2.0}, {true, &ref2, 3.0}, {false, nullptr, 2.0}, {false, nullptr, 3.0}};
    const MapHistogramRanges ranges{{1.5, 3.5, 201}, {-0.5, 2.7, 201}};

    // The linear non-isosbestic map first: the others are compared with it.
    const Form forms[] = {
        {"NEQ linear", "11111111", kNoRow, true, false, true},
        {"NEQ Vic.", "11111111", kNoRow, true, false, false},
        {"3ps", "11100000", 2, false, false, true},
        {"exact", "11110000", 2, false, true, true},
        {"least square", "11111111", 2, false, false, true},
        {"NEQ lin. qual", "11111111", kNoRow, true, false, true, true},
        {"NEQ Vic. qual", "11111111", kNoRow, true, false, false, true},
        {"NEQ lin. >= 0", "11111111", kNoRow, true, false, true, false, true},
        {"LS qual", "11111111", 2, false, false, true, true},
        {"NEQ lin. SD", "11111111", kNoRow, true, false, true, false, false, 1},
        {"NEQ Vic. SD", "11111111", kNoRow, true, false, false, false, false, 1},
        {"NEQ lin. >=0 SD", "11111111", kNoRow, true, false, true, false, true, 1},
        {"NEQ lin. counts", "11111111", kNoRow, true, false, true, false, false, 2},
        {"NEQ lin. cnt SD", "11111111", kNoRow, true, false, true, false, false, 3},
    };
    const int cores = Parallel::available();
    const double pixels = double(kSide) * kSide;
    std::printf("%d cores; ns per pixel (ms per map); repeated: median of %d runs\n", cores, runs);
    std::printf("%-14s %-8s %18s %18s %18s %12s\n", "form", "store", "all cores, first", "all cores, again",
                "one thread, cpu", "/ NEQ linear");
    for (const MapResult::Store store : {MapResult::Store::Records, MapResult::Store::Planes}) {
        if ((store == MapResult::Store::Records && !records)
            || (store == MapResult::Store::Planes && !planes))
            continue;
        const char* storeName = store == MapResult::Store::Records ? "records" : "planes";
        double linear = 0.0;
        for (const Form& f : forms) {
            if (!wanted(f.name))
                continue;
            for (int j = 0; j < kRows; ++j) {
                in.rows[j].use = f.use[j] == '1';
                in.rows[j].vPoint = j == f.vPoint;
            }
            in.options.nonEquiv = f.nonEquiv;
            in.options.exactForm = f.exact;
            in.options.leastSquareForm = !f.exact;
            in.options.bgLinear = f.linear;
            in.options.fitQuality = f.quality;
            in.options.nonNegative = f.nonNegative;
            in.options.fitSD = f.errors == 1 || f.errors == 3;
            in.options.errors = f.errors >= 2 ? ErrorSource::Counts : ErrorSource::Residual;

            double first = 0.0, single = 1e300;
            std::vector<double> again;
            {
                MapResult result;
                result.store = store;
                auto start = std::chrono::steady_clock::now();
                const MapRun run = Methods::calcMap(in, ranges, result);
                first = seconds(start);
                if (!run.ok) {
                    std::printf("%s refused: %s\n", f.name, qPrintable(run.log.join(' ')));
                    continue;
                }
                for (int k = 0; k < runs; ++k) {
                    start = std::chrono::steady_clock::now();
                    Methods::calcMap(in, ranges, result);
                    again.push_back(seconds(start));
                }
                for (int k = 0; k < qMin(runs, 3); ++k) {
                    const double cpu = cpuSeconds();
                    Methods::calcMap(in, ranges, result, 1);
                    single = qMin(single, cpuSeconds() - cpu);
                }
            }
            const double repeated = median(again);
            if (std::strcmp(f.name, "NEQ linear") == 0)
                linear = repeated;
            char ratio[16] = "";
            if (linear > 0.0)
                std::snprintf(ratio, sizeof ratio, "%.2f", repeated / linear);
            std::printf("%-14s %-8s %9.1f (%6.1f) %9.1f (%6.1f) %9.1f (%6.1f) %12s\n", f.name, storeName,
                        first * 1e9 / pixels, first * 1e3, repeated * 1e9 / pixels, repeated * 1e3,
                        single * 1e9 / pixels, single * 1e3, ratio);
        }
        // The linear map with a mask as the panel applies one: the threshold
        // on the edge step over the new map, then the histograms counted
        // again without the masked pixels.
        if (wanted("NEQ masked") && linear > 0.0) {
            for (int j = 0; j < kRows; ++j) {
                in.rows[j].use = true;
                in.rows[j].vPoint = false;
            }
            in.options.nonEquiv = true;
            in.options.bgLinear = true;
            MapResult result;
            result.store = store;
            const QVector<double> valences{2.0, 3.0};
            const auto maskedMap = [&] {
                Methods::calcMap(in, ranges, result);
                const Mask mask =
                    Masks::fromThreshold(result, MapKind::Amount, valences, Masks::kDefaultThresholdPercent);
                Methods::countKeptPixels(result, mask, valences);
            };
            maskedMap();
            std::vector<double> again;
            for (int k = 0; k < runs; ++k) {
                const auto start = std::chrono::steady_clock::now();
                maskedMap();
                again.push_back(seconds(start));
            }
            const double repeated = median(again);
            std::printf("%-14s %-8s %18s %9.1f (%6.1f) %18s %12.2f\n", "NEQ threshold", storeName, "",
                        repeated * 1e9 / pixels, repeated * 1e3, "", repeated / linear);
            // A mask loaded or drawn before: only the histograms are counted
            // again.
            const Mask fixed =
                Masks::fromThreshold(result, MapKind::Amount, valences, Masks::kDefaultThresholdPercent);
            again.clear();
            for (int k = 0; k < runs; ++k) {
                const auto start = std::chrono::steady_clock::now();
                Methods::calcMap(in, ranges, result);
                Methods::countKeptPixels(result, fixed, valences);
                again.push_back(seconds(start));
            }
            const double withImage = median(again);
            std::printf("%-14s %-8s %18s %9.1f (%6.1f) %18s %12.2f\n", "NEQ mask image", storeName, "",
                        withImage * 1e9 / pixels, withImage * 1e3, "", withImage / linear);
        }
    }

    if (!wanted("LCF"))
        return 0;
    // LCF on a 2,000-point target between 8313 and 8520 eV.
    const AMutE lref1 = spectrum(1.0, 8352.0, 2000);
    const AMutE lref2 = spectrum(1.2, 8362.0, 2000);
    AMutE target = lref1;
    for (int k = 0; k < target.points.size(); ++k)
        target.points[k].mu = 0.3 * lref1.points[k].mu + 0.7 * lref2.points[k].mu;
    target.fitLines();
    in.refs = {{true, &lref1, 2.0}, {true, &lref2, 3.0}, {false, nullptr, 2.0}, {false, nullptr, 3.0}};
    in.target = &target;
    for (EnergyRow& row : in.rows)
        row.lcf = row.energy == 8313 || row.energy == 8520;
    const int lcfRuns = 50;
    auto start = std::chrono::steady_clock::now();
    LcfResult fit;
    for (int k = 0; k < lcfRuns; ++k)
        fit = Methods::lcf(in, 0.0, 0.0, 0);
    const double each = seconds(start) / lcfRuns;
    std::printf("LCF, 2000-point target (%d points fitted): %.1f ns per target point (%.3f ms)\n",
                int(fit.curve.size()), each * 1e9 / target.points.size(), each * 1e3);
    std::printf("  %s\n", qPrintable(fit.text));
    return 0;
}
