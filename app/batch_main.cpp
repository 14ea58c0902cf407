#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>

#include "BatchOptions.h"
#include "BatchRun.h"

int main(int argc, char* argv[])
{
    // The panel is a widget even when nobody sees it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The readers' diagnostics are for debugging the program; a batch run
    // reports through the message log.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    BatchOptions options;
    QString error;
    switch (BatchOptions::parse(app.arguments().mid(1), options, error)) {
    case BatchOptions::Help:
        std::fputs(qPrintable(BatchOptions::usage()), stdout);
        return 0;
    case BatchOptions::Bad:
        std::fprintf(stderr, "ostra-batch: %s\n%s", qPrintable(error), qPrintable(BatchOptions::usage()));
        return 2;
    case BatchOptions::Run:
        break;
    }
    return BatchRun::run(options);
}
