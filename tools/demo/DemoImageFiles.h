#pragma once

#include <QString>
#include <QVector>

class DemoExposure;

// Writers of the image files of one energy point and of the true maps. Each
// returns false with a message in error when the file cannot be written.
namespace DemoImageFiles {

// "x y i i0" per pixel under X-NUM, Y-NUM and ENERGY header lines.
bool writePlain(const QString& path, const DemoExposure& exposure, double energy, int threads,
                QString& error);
// "# 2003901" layout: "x y i0 i" per pixel, the value columns named by the
// "I0" and "I" header lines.
bool writePair(const QString& path, const DemoExposure& exposure, double energy, int threads, QString& error);
// 2dData file of the absorbance ln(i0 / i) itself.
bool writeProcessed(const QString& path, const DemoExposure& exposure, double energy, int threads,
                    QString& error);
// 2dData file of a map, every pixel valid.
bool writeMap(const QString& path, const QVector<double>& values, int width, int height,
              const QString& dataId, QString& error);

// The energy as the file names, headers and session show it: 8313, 8404.5.
QString energyText(double energy);

}  // namespace DemoImageFiles
