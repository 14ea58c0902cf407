#include <QApplication>

#include <cstdio>

#include "BatchOptions.h"
#include "BatchRun.h"

int main(int argc, char* argv[])
{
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
