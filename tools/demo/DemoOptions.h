#pragma once

#include <QString>
#include <QStringList>

// What ostra-demo is asked to write.
struct DemoOptions
{
    enum Layout { Plain = 1, Pair = 2, Processed = 4 };
    enum Parsed { Run, Help, Bad };

    static constexpr int minSize = 32;
    static constexpr int maxSize = 2048;

    int size = 256;  // pixels per side
    int layouts = Plain;
    quint64 seed = 1;
    int energies = 8;  // energy points, the program's six defaults first
    int threads = 0;   // 0: one per core
    QString outDir;

    // arguments without the program name; error says what is wrong for Bad.
    static Parsed parse(const QStringList& arguments, DemoOptions& options, QString& error);
    static QString usage();
};
