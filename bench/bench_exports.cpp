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
#include <QImage>
#include <QImageWriter>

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

    // The yardstick of the PNG: Qt's own writer of the same picture, made
    // once, at each deflate level (Qt's quality q gives level (100 - q) * 9
    // / 91), plain QFile with no sync; the level to hold against is the
    // fastest whose file is at most 1.5 times the default level's.
    const QImage image = MapImage::render(picture);
    const QString plain = dir.filePath(QStringLiteral("ostra-bench-qt.png"));
    std::printf("  QImageWriter of the same picture:\n");
    qint64 defaultBytes = 0;
    double yardstick = -1;
    int yardstickLevel = -1;
    for (const int quality : {-1, 100, 89, 79, 69, 59, 49, 39, 29, 19, 0}) {
        const double seconds = medianSeconds([&] {
            QImageWriter writer(plain, "png");
            writer.setQuality(quality);
            return writer.write(image);
        });
        const qint64 bytes = QFile(plain).size();
        if (quality < 0) {
            defaultBytes = bytes;
            std::printf("    default     %8.3f s  %8lld bytes\n", seconds, bytes);
            continue;
        }
        const int level = (100 - quality) * 9 / 91;
        std::printf("    level %d     %8.3f s  %8lld bytes\n", level, seconds, bytes);
        if (bytes <= defaultBytes * 3 / 2 && (yardstick < 0 || seconds < yardstick)) {
            yardstick = seconds;
            yardstickLevel = level;
        }
    }
    std::printf("  PNG against level %d: %.2fx its time\n", yardstickLevel, pngTime / yardstick);
    for (const QString& path : {tiff, png, csv, plain})
        QFile::remove(path);
    return 0;
}
