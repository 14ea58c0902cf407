#pragma once

#include <QString>
#include <QVector>

#include <functional>

#include "DemoSpectrum.h"

struct DemoOptions;
class DemoScene;

// A full-spectrum stack of the demo scene: `frames` energies from 8200 to
// 8650 eV, most of them across the edge, as 16-bit counts of about 20,000
// per pixel in the open beam with counting noise, four flat and four dark
// frames, in one HDF5 file or a TIFF stack with its energy list, and a
// session that analyses it.
namespace DemoFullStack {

QVector<double> energies(int frames);

bool write(const DemoOptions& options, const DemoScene& scene, const DemoSpectrum& first,
           const DemoSpectrum& second, const std::function<void(const QString&, const QString&)>& done,
           QString& error);

}  // namespace DemoFullStack
