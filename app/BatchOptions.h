#pragma once

#include <QString>
#include <QStringList>

// The command line of ostra-batch:
//   ostra-batch [--write FILE] [--fields] [--timing] [--threads N] SESSION.ostra
struct BatchOptions
{
    enum Parsed { Run, Help, Version, Bad };

    QString session;
    QString write;        // result map file; empty: the session's own output, if any
    bool fields = false;  // print the key fields after the recalculation
    bool timing = false;  // seconds per step, to stderr
    int threads = 0;      // threads of every parallel loop; 0: as the cores allow

    // arguments without the program name; error says what is wrong for Bad.
    static Parsed parse(const QStringList& arguments, BatchOptions& options, QString& error);
    static QString usage();
    static QString version();
};
