#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The command line of ostra-batch:
//   ostra-batch [--write FILE | --out DIR] [--summary FILE.csv] [--fields] [--timing]
//               [--threads N] [--stats FILE.csv] SESSION.ostra ...
//   ostra-batch --template T.ostra --members LIST.csv [--member N] [--out DIR] ...
//   ostra-batch --merge-summaries OUT.csv A.csv B.csv ...
// Any run but a merge also takes [--export-tiff DIR] [--export-png DIR] [--kinds K,...].
struct BatchOptions
{
    enum Parsed { Run, Help, Version, Bad };

    QStringList sessions;  // in the order they run; empty for a template or a merge
    QString write;        // result map file; empty: the session's own output, if any
    QString out;          // folder for every result; empty: see write
    bool fields = false;  // print the key fields after the recalculation
    bool timing = false;  // seconds per step, to stderr
    int threads = 0;      // threads of every parallel loop; 0: as the cores allow
    QString templateSession;  // with members: one run per member of the list
    QString members;
    int member = 0;       // 1-based data line of members; 0: all of them
    QString summary;      // the summary table to write
    QString mergeSummaries;  // the joined table; sessions then holds its parts
    QString exportTiff;   // folders for the maps as float TIFF and PNG; empty: none
    QString exportPng;
    QVector<int> kinds;   // the map kinds exported; empty: the result file's columns
    QString stats;        // region statistics CSV of the one session; empty: none
    QVector<int> stackKinds;  // the stack kinds exported; empty: the usual few
    QString stackResults;     // the stack analysis's results file of the one session

    // arguments without the program name; error says what is wrong for Bad.
    static Parsed parse(const QStringList& arguments, BatchOptions& options, QString& error);
    static QString usage();
    static QString version();
};
