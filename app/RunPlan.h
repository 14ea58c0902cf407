#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "SessionFile.h"
#include "WriteGuard.h"

struct BatchOptions;

// What one command line of ostra-batch does, settled before anything runs:
// the runs in the order they run, each with the session it loads, the files
// it writes and the name of its summary line, and what the runs share. A
// single session is a plan of one run; a list of sessions one run each; a
// template one run per member. Building it reads (the template, the members
// list, a member's stack) but writes nothing; every refusal that can be
// known from the command line and those files is in it, said when its run's
// turn comes, so that the log reads in the order of the runs.
struct RunPlan
{
    enum class Kind {
        Runs,          // the runs below, then the summary
        Merge,         // join summaryParts into summary; runs nothing
        PlanEnergies,  // plan the energies of runs[0]'s session; writes nothing
    };

    // The map exports that every run writes.
    struct Exports
    {
        QString tiff;  // folders for the maps as float TIFF, PNG and CSV; empty: none
        QString png;
        QString csv;
        QVector<int> kinds;       // the panel's map kinds; empty: the result file's columns
        QVector<int> stackKinds;  // the stack kinds; empty: the usual few
        static Exports of(const BatchOptions& options);
        bool any() const { return !tiff.isEmpty() || !png.isEmpty() || !csv.isEmpty(); }
        // Kinds that name only stack maps leave the panel's map unexported,
        // and map kinds alone the stack's.
        bool ofMap() const { return any() && (!kinds.isEmpty() || stackKinds.isEmpty()); }
        bool ofStack() const { return any() && (kinds.isEmpty() || !stackKinds.isEmpty()); }
    };

    struct Run
    {
        QString name;     // its summary line's name
        QString label;    // what its complaints start with ("member 2 (b)"); empty: none
        QString session;  // the session file it loads
        // A template's member: written to session before the run (with
        // --no-write only run), so that running that file alone gives the
        // same result.
        std::optional<SessionFile> member;
        QString folder;        // made before the run unless nothing is written; empty: none
        QString output;        // the result map file; empty: the session's own
        QString stats;         // the region statistics CSV; empty: none
        QString stackResults;  // the stack's results file; empty: beside the result file
        QStringList notes;     // said on stderr when the run's turn comes
        // A run refused while planning: no session is loaded, and its
        // summary line has this state and message.
        QString refusedState;
        QString refusal;
    };

    // --plan-energies: the model the plan is made for.
    struct Planning
    {
        int energies = 0;
        double counts = 10000.0;
        double thickness = 1.0;
        double matrix = 0.5;
        QString method;  // neq-linear or neq-victoreen; empty: the session's background
    };

    Kind kind = Kind::Runs;
    QVector<Run> runs;
    Exports exports;
    QString summary;           // the summary table, or a merge's joined table; empty: none
    QStringList summaryParts;  // the summaries a merge joins
    QString folder;            // made before the first run unless nothing is written; empty: none
    // Inputs of every run, which no output may replace: the template and
    // the members list. The runs add the files they read.
    QVector<SessionInput> shared;
    bool announce = false;  // --fields lines follow a "# SESSION PATH" line
    bool fields = false;
    bool noWrite = false;
    bool timing = false;
    int threads = 0;  // 0: as the cores allow
    Planning planning;

    // The plan of a command line. Exit status: 0 planned; 2 a template or
    // members list that cannot be read or a member that is not there, with
    // the message in error.
    static int build(const BatchOptions& options, RunPlan& plan, QString& error);
};
