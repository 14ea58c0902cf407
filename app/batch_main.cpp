#include <QApplication>

#include <climits>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "BatchOptions.h"
#include "BatchRun.h"

int main(int argc, char* argv[])
{
#ifdef __GLIBC__
    // Fresh pages cost more than anything else a run does with its memory
    // (the system clears each one; on a virtual machine it may first have to
    // be given one), and a run allocates and frees buffers of the size of a
    // frame or a map over and over: a frame's samples for each row, pieces
    // of the result file. Taken from the heap and kept there, the pages
    // freed by one are reused by the next instead of being returned and
    // faulted in again. The process ends with the run, so nothing is held
    // for long; what reading leaves is returned before the map (see
    // BatchRun).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    // Read before the application exists, so that help, the version and a
    // bad command line are answered wherever the program runs.
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    BatchOptions options;
    QString error;
    switch (BatchOptions::parse(arguments, options, error)) {
    case BatchOptions::Help:
        std::fputs(qPrintable(BatchOptions::usage()), stdout);
        return 0;
    case BatchOptions::Version:
        std::fputs(qPrintable(BatchOptions::version()), stdout);
        return 0;
    case BatchOptions::Bad:
        std::fprintf(stderr, "ostra-batch: %s\n%s", qPrintable(error), qPrintable(BatchOptions::usage()));
        return 2;
    case BatchOptions::Run:
        break;
    }

    // The panel is a widget even when nobody sees it. The minimal platform
    // gives it one without reading the system's font configuration and
    // fonts, a good part of the start-up, which a run that draws nothing
    // does not need; what it writes is the same. Map pictures have labels,
    // which need the fonts: the offscreen platform has them.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", options.exportPng.isEmpty() ? "minimal" : "offscreen");
    QApplication app(argc, argv);
    return BatchRun::run(options);
}
