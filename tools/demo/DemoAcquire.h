#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <vector>

#include "DetectorFrame.h"

struct DemoOptions;

// The demo's frames written one by one at the pace of a scan, as an
// acquisition program writes them: into a folder, each TIFF frame under a
// temporary name and then renamed (or, partial, written in place in
// several pieces with short pauses), or appended to an HDF5 file in the
// single-writer/multiple-reader mode with a flush per frame. Frames go in
// the order of their energies, as a scan climbs the edge.
namespace DemoAcquire {

// The frames' files as the session names them: one per frame in a folder,
// or the HDF5 file for all.
QString framePath(const DemoOptions& options, double energy);

using Report = std::function<void(const QString& name, const QString& what)>;

bool run(const DemoOptions& options, const QVector<double>& energies,
         const std::vector<DetectorFrame>& frames, const std::vector<DetectorFrame>& flats,
         const std::vector<DetectorFrame>& darks, const Report& done, QString& error);

}  // namespace DemoAcquire
