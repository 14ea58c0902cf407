#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "RunPlan.h"

class SessionFile;

// The full-spectrum stack analysis of a batch run: its settings from the
// session, its log, its results file, its exports and its summary columns.
namespace BatchStack {

// The session names a stack to analyse.
bool has(const SessionFile& session);
// The session has energy rows with images for the panel to calculate.
bool hasRows(const SessionFile& session);

// "Edge-step,valence" into the stack kinds and the panel's map kinds;
// false, with the first name that is neither in bad.
bool parseKinds(const QString& list, QVector<int>& mapKinds, QVector<int>& stackKinds, QString& bad);

// Runs the analysis of the run's session, as loaded, and writes what the
// plan asks for; output is the session's result map file (its results
// file is written beside it, NAME.h5, unless the run names one), empty for
// none. Log lines go to
// stdout, problems to stderr and to why. Returns the exit status: 0 done,
// 1 refused or not written.
int run(const RunPlan& plan, const RunPlan::Run& run, const SessionFile& session, const QString& output,
        QStringList* summaryLine, QString& why);

}  // namespace BatchStack
