#pragma once

#include <QString>
#include <QVector>

#include <vector>

#include "DetectorFrame.h"

class DemoCamera;
class DemoExposure;
class DemoRandom;
class DemoScene;

// The demo dataset as an imaging detector records it: 32-bit counts of
// the transmitted beam over a dark level, flat frames of the beam alone
// and dark frames, in TIFF files or one HDF5 file.
namespace DemoDetectorFiles {

constexpr int fieldFrames = 2;  // flat frames, and as many dark frames

// The transmitted counts of the exposure over dark frame `index`.
DetectorFrame dataFrame(const DemoExposure& exposure, const DemoRandom& random, int index,
                        const DemoCamera& camera);
// The beam without the sample (the incident counts of the first image's
// beam, drawn afresh) over a dark level.
DetectorFrame flatFrame(const DemoScene& scene, const DemoRandom& random, int index, int threads,
                        const DemoCamera& camera, double photons = 0.0);
// About 100 counts of dark level with their noise.
DetectorFrame darkFrame(int width, int height, const DemoRandom& random, int index, const DemoCamera& camera);

// One energy in eV per line, in frame order.
bool writeEnergyList(const QString& path, const QVector<double>& energies, QString& error);

}  // namespace DemoDetectorFiles
