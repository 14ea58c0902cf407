/*
 * Runs the command-line tool: it parses the arguments into options, has DemoDataset write the
 * files, and prints a line for each reported file and a total at the end. The exit code is 0 for
 * success or help, 1 for a failed write and 2 for bad arguments.
 */
#include "DemoDataset.h"
#include "DemoOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The 2dData writer logs its whole header on every save; the tool lists
    // its files itself.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    DemoOptions options;
    QString error;
    switch (DemoOptions::parse(app.arguments().mid(1), options, error)) {
    case DemoOptions::Help:
        std::fputs(qPrintable(DemoOptions::usage()), stdout);
        return 0;
    case DemoOptions::Bad:
        std::fprintf(stderr, "ostra-demo: %s\n%s", qPrintable(error), qPrintable(DemoOptions::usage()));
        return 2;
    case DemoOptions::Run:
        break;
    }

    QElapsedTimer clock;
    clock.start();
    std::printf("ostra-demo: %d x %d pixels, seed %llu, into %s\n", options.size, options.size,
                static_cast<unsigned long long>(options.seed),
                qPrintable(QDir::toNativeSeparators(QDir(options.outDir).absolutePath())));
    qint64 total = 0;
    int files = 0;
    // The write calls this back, and it captures both counters by reference, so they must outlive
    // that call. The flush lets a reader on a pipe see each line at once, not when the buffer
    // fills.
    const auto report = [&](const QString& name, qint64 bytes, const QString& what) {
        std::printf("  %-22s %12lld bytes  %s\n", qPrintable(name), static_cast<long long>(bytes),
                    qPrintable(what));
        std::fflush(stdout);
        total += bytes;
        ++files;
    };
    if (!DemoDataset::write(options, report, error)) {
        std::fprintf(stderr, "ostra-demo: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("wrote %d files, %lld bytes, in %.1f s\n", files, static_cast<long long>(total),
                clock.elapsed() / 1000.0);
    return 0;
}
