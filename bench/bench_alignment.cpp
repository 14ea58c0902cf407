// How well and how fast camera-like frames are aligned: the demo maker's
// frames (a fixed pattern in the beam, dead and hot pixels, a drift per
// energy point) are written once into the folder given, read with their
// defects repaired, and aligned to the frame of point 2. Prints each row's
// shift against the truth, its confidence, and the medians of five timings
// of reading the eight frames with and without the repair and of aligning
// them. Run a Release build.
//
//   ostra-bench-alignment [--size N] [--seed S] [--drift D] [--fixed-pattern P]
//                         [--defects N] [--threads T] DIR

#include "DemoDataset.h"
#include "DemoOptions.h"
#include "FrameAlign.h"
#include "FrameDefects.h"
#include "Hdf5Stack.h"
#include "FrameImage.h"
#include "Parallel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kReference = 2;

template <class Work>
double medianSeconds(Work work)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int threads = 0;
    const int at = arguments.indexOf(QStringLiteral("--threads"));
    if (at >= 0 && at + 1 < arguments.size()) {
        threads = arguments[at + 1].toInt();
        arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
    }
    DemoOptions options;
    options.size = 2048;
    options.layouts = DemoOptions::Hdf5;
    options.drift = 1.5;
    options.fixedPattern = 0.03;
    options.defects = 40;
    QStringList demoArguments{QStringLiteral("--size"),          QStringLiteral("2048"),
                              QStringLiteral("--layout"),        QStringLiteral("hdf5"),
                              QStringLiteral("--drift"),         QStringLiteral("1.5"),
                              QStringLiteral("--fixed-pattern"), QStringLiteral("0.03"),
                              QStringLiteral("--defects"),       QStringLiteral("40")};
    QString error;
    if (DemoOptions::parse(demoArguments + arguments, options, error) != DemoOptions::Run) {
        std::fprintf(stderr, "ostra-bench-alignment: %s\n", qPrintable(error));
        return 2;
    }
    if (threads > 0)
        Parallel::setThreads(threads);
    const QString stack = QDir(options.outDir).filePath("stack.h5");
    if (!QFileInfo::exists(stack)) {
        std::printf("writing %s\n", qPrintable(stack));
        if (!DemoDataset::write(options, nullptr, error)) {
            std::fprintf(stderr, "ostra-bench-alignment: %s\n", qPrintable(error));
            return 1;
        }
    }
    const int n = DemoDataset::energyPoints(options.energies).size();
    std::vector<AbsorbanceMap> maps(static_cast<size_t>(n));
    const auto readAll = [&](bool repair) {
        FrameImage::FieldCache fields;
        for (int k = 0; k < n; ++k) {
            FrameSource source;
            source.file = stack;
            source.hdf5 = true;
            source.frame = k;
            FrameImage::DefectRepair found;
            if (!FrameImage::read(source, 1, maps[size_t(k)], error, &fields, repair ? &found : nullptr))
                return false;
        }
        return true;
    };
    const double plain = medianSeconds([&] { return readAll(false); });
    const double repaired = medianSeconds([&] { return readAll(true); });
    DetectorFrame flat;
    DetectorFrame dark;
    {
        Hdf5Stack fields;
        if (!fields.open(stack, Hdf5Stack::defaultData(), error)
            || !fields.readAverage(Hdf5Stack::defaultWhite(), flat, error)
            || !fields.readAverage(Hdf5Stack::defaultDark(), dark, error)) {
            std::fprintf(stderr, "ostra-bench-alignment: %s\n", qPrintable(error));
            return 1;
        }
    }
    qint64 defects = 0;
    const double search = medianSeconds([&] {
        defects = FrameDefects::find(flat, &dark).count();
        return true;
    });
    std::vector<const AbsorbanceMap*> frames;
    for (const AbsorbanceMap& m : maps)
        frames.push_back(&m);
    std::vector<FrameShift> shifts;
    const double align = medianSeconds(
        [&] { return FrameAlign::measureShifts(maps[size_t(kReference)], frames, 0, shifts, error); });
    if (plain < 0 || repaired < 0 || align < 0) {
        std::fprintf(stderr, "ostra-bench-alignment: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d frames of %d x %d, seed %llu, drift %g, fixed pattern %g, %d defects, %d threads\n", n,
                options.size, options.size, static_cast<unsigned long long>(options.seed), options.drift,
                options.fixedPattern, options.defects, Parallel::available());
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
        // The sample stands at (k D, -k D / 2) at point k: the correction
        // moves it back to where it stood at the reference's point.
        const double dx = (kReference - k) * options.drift;
        const double dy = -dx / 2;
        const FrameShift& s = shifts[size_t(k)];
        const double off = std::hypot(s.dx - dx, s.dy - dy);
        worst = std::max(worst, off);
        // What applying it, as the window and the batch do, costs.
        const bool applied = FrameAlign::use(s) == FrameAlign::Use::Applied;
        const qint64 dropped =
            applied ? FrameAlign::shifted(maps[size_t(k)], s).missing - maps[size_t(k)].missing : 0;
        std::printf(
            "  row %d: dx %8.3f dy %8.3f  truth %7.3f %7.3f  off %.3f  confidence %.2f  %s, %lld pixels "
            "dropped, spread %.3f\n",
            k + 1, s.dx, s.dy, dx, dy, off, s.confidence, applied ? "applied" : "not applied",
            static_cast<long long>(dropped), s.spread);
    }
    std::printf("worst row %.3f px off\n", worst);
    std::printf("reading %d frames: %.3f s, with the repair %.3f s (%.1f %% more)\n", n, plain, repaired,
                100.0 * (repaired - plain) / plain);
    std::printf("finding the %lld defects alone: %.4f s\n", static_cast<long long>(defects), search);
    std::printf("aligning %d frames: %.3f s\n", n, align);
    return 0;
}
