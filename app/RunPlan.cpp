/*
 * Turns the parsed options of a batch command line into a plan. The settings common to the kinds
 * of plan are copied first, then one branch fills in the rest: a merge, an energy plan, a
 * template's members or a list of sessions. The plan grows in a local object that reaches the
 * caller only on success.
 */
#include "RunPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "BatchOptions.h"
#include "BatchSeries.h"

namespace {

// Each session writes to --write, or to DIR/NAME.dat under --out.
void planSessions(const BatchOptions& options, RunPlan& plan)
{
    // A single session's output needs no line saying which session it belongs to.
    plan.announce = options.sessions.size() > 1;
    plan.folder = options.out;
    QSet<QString> outputs;
    for (const QString& session : options.sessions) {
        RunPlan::Run run;
        // Only the last suffix is dropped: "a.b.ostra" gives the name "a.b" and, under --out, the
        // result "a.b.dat".
        run.name = QFileInfo(session).completeBaseName();
        run.session = session;
        run.output = options.write;
        run.stats = options.stats;
        run.stackResults = options.stackResults;
        if (!options.out.isEmpty()) {
            run.output = QDir(options.out).absoluteFilePath(run.name + QStringLiteral(".dat"));
            // Two sessions of one name from different folders: the second
            // would replace the first's result.
            if (outputs.contains(run.output)) {
                // The refused run stays in the plan, so it still gets its turn and its summary
                // line.
                run.refusedState = QStringLiteral("failed");
                run.refusal = QStringLiteral("%1 is the result of an earlier session").arg(run.output);
            }
            outputs.insert(run.output);
        }
        plan.runs << run;
    }
}

}  // namespace

RunPlan::Exports RunPlan::Exports::of(const BatchOptions& options)
{
    Exports e;
    e.tiff = options.exportTiff;
    e.png = options.exportPng;
    e.csv = options.exportCsv;
    e.kinds = options.kinds;
    e.stackKinds = options.stackKinds;
    return e;
}

// On a status other than 0 the caller's plan is left as it was.
int RunPlan::build(const BatchOptions& options, RunPlan& plan, QString& error)
{
    RunPlan p;
    p.exports = Exports::of(options);
    p.summary = options.summary;
    p.fields = options.fields;
    p.noWrite = options.noWrite;
    p.timing = options.timing;
    p.threads = options.threads;
    // The order of the tests sets the priority: a merge wins over an energy plan, and that over a
    // template.
    if (!options.mergeSummaries.isEmpty()) {
        p.kind = Kind::Merge;
        // Replaces the --summary path copied above; the session arguments are the parts here.
        p.summary = options.mergeSummaries;
        p.summaryParts = options.sessions;
    } else if (options.planEnergies > 0) {
        p.kind = Kind::PlanEnergies;
        p.planning.energies = options.planEnergies;
        p.planning.counts = options.planCounts;
        p.planning.thickness = options.planThickness;
        p.planning.matrix = options.planMatrix;
        p.planning.method = options.planMethod;
        Run run;
        // value(0) gives an empty path when no session was named, where indexing would be out of
        // range.
        run.session = options.sessions.value(0);
        p.runs << run;
    } else if (!options.templateSession.isEmpty()) {
        const int status = BatchSeries::planMembers(options, p, error);
        if (status != 0)
            return status;
    } else {
        planSessions(options, p);
    }
    plan = p;
    return 0;
}
