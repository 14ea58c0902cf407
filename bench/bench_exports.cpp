// Times the exports of one 2048 x 2048 map: the 32-bit float TIFF, the PNG
// picture with its colour bar (at one image pixel per data pixel), and the
// CSV table, each written into the folder given (default: the system's
// temporary folder) and removed afterwards. Prints the median of five runs
// of each. Run a Release build.

#include "MapExport.h"
#include "MapImage.h"
#include "cBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr int kRuns = 5;

template <class F>
double medianSeconds(F run)
{
    std::vector<double> times;
    for (int k = 0; k < kRuns; ++k) {
        const auto start = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    // Fonts for the labels, without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());

    // A valence map of smooth regions with noise, as a fit gives one: flat
    // colours compress as in practice, not as a constant or as pure noise.
    std::vector<double> values(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = x / 211.0, v = y / 173.0;
            const double noise = ((x * 7919 + y * 104729) % 61 - 30) / 3000.0;
            values[size_t(y) * kSide + x] = 2.5 + 0.4 * std::sin(u) * std::cos(v) + noise;
        }
    const MapPlane map{values.data(), kSide, kSide};
    cBar bar;
    MapImageSource picture = MapImageSource::fromBar(bar, 1.5, 3.5);
    picture.map = map;
    picture.name = QStringLiteral("Valence");
    picture.pixelSize = 0.65;

    const QString tiff = dir.filePath(QStringLiteral("ostra-bench-export.tif"));
    const QString png = dir.filePath(QStringLiteral("ostra-bench-export.png"));
    const QString csv = dir.filePath(QStringLiteral("ostra-bench-export.csv"));
    QString error;
    const double tiffTime = medianSeconds([&] { return MapExport::writeTiff(tiff, map, error); });
    const double pngTime = medianSeconds([&] { return MapImage::savePng(png, picture, error); });
    const double csvTime = medianSeconds([&] { return MapExport::writeCsv(csv, map, error); });
    if (tiffTime < 0 || pngTime < 0 || csvTime < 0) {
        std::fprintf(stderr, "ostra-bench-exports: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("2048 x 2048 map, median of %d runs\n", kRuns);
    std::printf("  float TIFF  %8.3f s  %8lld bytes\n", tiffTime, QFile(tiff).size());
    std::printf("  PNG         %8.3f s  %8lld bytes\n", pngTime, QFile(png).size());
    std::printf("  CSV         %8.3f s  %8lld bytes\n", csvTime, QFile(csv).size());
    for (const QString& path : {tiff, png, csv})
        QFile::remove(path);
    return 0;
}
