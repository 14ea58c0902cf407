#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The command line of ostra-batch:
//   ostra-batch [--write FILE | --out DIR | --no-write] [--summary FILE.csv] [--fields] [--timing]
//               [--threads N] [--stats FILE.csv] SESSION.ostra ...
//   ostra-batch --template T.ostra --members LIST.csv [--member N] [--out DIR] ...
//   ostra-batch --merge-summaries OUT.csv A.csv B.csv ...
// Any run but a merge also takes [--export-tiff DIR] [--export-png DIR] [--export-csv DIR]
// [--kinds K,...].
//   ostra-batch --plan-energies N [--counts C] [--thickness T] [--matrix A] [--method M] SESSION.ostra
struct BatchOptions
{
    enum Parsed { Run, Help, Version, Bad };

    QStringList sessions;  // in the order they run; empty for a template or a merge
    QString write;         // result map file; empty: the session's own output, if any
    QString out;           // folder for every result; empty: see write
    bool fields = false;   // print the key fields after the recalculation
    // No result files, histograms, provenance or member sessions; what the
    // command line names (exports, statistics, summary) is still written.
    bool noWrite = false;
    bool timing = false;      // seconds per step, to stderr
    int threads = 0;          // threads of every parallel loop; 0: as the cores allow
    QString templateSession;  // with members: one run per member of the list
    QString members;
    int member = 0;          // 1-based data line of members; 0: all of them
    QString summary;         // the summary table to write
    QString mergeSummaries;  // the joined table; sessions then holds its parts
    QString exportTiff;      // folders for the maps as float TIFF, PNG and CSV; empty: none
    QString exportPng;
    QString exportCsv;
    QVector<int> kinds;  // the map kinds exported; empty: the result file's columns
    QString stats;       // region statistics CSV of the one session; empty: none
    // --plan-energies N: plans N energies from the session's references and
    // writes nothing; 0 runs the session. The model's numbers as given.
    int planEnergies = 0;
    double planCounts = 10000.0;
    double planThickness = 1.0;
    double planMatrix = 0.5;
    QString planMethod;       // neq-linear or neq-victoreen; empty: the session's background
    QVector<int> stackKinds;  // the stack kinds exported; empty: the usual few
    QString stackResults;     // the stack analysis's results file of the one session
    // --follow SOURCE [--until N | --idle S] [--settle S] [--follow-energies FILE]
    // (BatchFollow).
    QString follow;
    int followUntil = 0;        // frames; 0: no limit
    double followIdle = 0.0;    // seconds; 0: no limit
    double followSettle = 0.5;  // seconds
    bool followSettleGiven = false;
    QString followEnergies;  // the folder's energy list; empty: its energies.txt

    // arguments without the program name; error says what is wrong for Bad.
    static Parsed parse(const QStringList& arguments, BatchOptions& options, QString& error);
    static QString usage();
    static QString version();
    // Whether any map export is asked for.
    bool exports() const { return !exportTiff.isEmpty() || !exportPng.isEmpty() || !exportCsv.isEmpty(); }
};
