#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "RunPlan.h"

struct BatchOptions;
struct SessionInput;

// Batch runs: panels that are never shown, loaded from sessions,
// recalculated and written as the program would on "Write". Need the
// application object; return exit statuses.
namespace BatchRun {

// What a command line asks for: its plan, built and run.
int run(const BatchOptions& options);

// The plan's runs in their order, then its summary; or its merge or its
// energy plan. The exit status is the highest of the runs'.
int execute(const RunPlan& plan);

// One run of the plan, exactly as a run of its own: its session loaded (or,
// for a member with nothing written, the member's session as made),
// recalculated, written and exported as the plan says. summaryLine, when
// given, receives its summary line; inputs, when given, receives every file
// the run read, for the checks of the outputs written after it. A run
// refused while planning is the caller's to report.
int runSession(const RunPlan& plan, const RunPlan::Run& run, QStringList* summaryLine = nullptr,
               QVector<SessionInput>* inputs = nullptr);

}  // namespace BatchRun
