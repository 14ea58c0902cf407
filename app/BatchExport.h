#pragma once

#include <QString>
#include <QVector>

#include <functional>

#include "RunPlan.h"

class FourPs;

// The map exports of a batch run: DIR/BASE_KIND.tif, .png and .csv for each kind
// asked for, BASE the session file's name without ".ostra".
namespace BatchExport {

// The map kind a result file's column name stands for, in any case; -1 for
// a name that is none.
int kindOfColumn(const QString& name);

// "valence,alpha1" as kinds; false, with the first bad name in bad, when
// one is not a column name.
bool parseKinds(const QString& list, QVector<int>& kinds, QString& bad);

// Writes the files of the panel's map, loaded from sessionPath; a line for
// each problem goes to report. False when any file was not written.
bool run(FourPs& panel, const RunPlan::Exports& exports, const QString& sessionPath,
         const std::function<void(const QString&)>& report);

}  // namespace BatchExport
