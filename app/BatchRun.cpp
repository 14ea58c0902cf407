#include "BatchRun.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include "BatchOptions.h"
#include "FourPs.h"
#include "PanelSession.h"
#include "Parallel.h"

namespace {

void print(std::FILE* to, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

void timing(const BatchOptions& options, const QString& step, double seconds)
{
    if (options.timing)
        print(stderr, QStringLiteral("timing: %1 %2 s").arg(step).arg(seconds, 0, 'f', 6));
}

}  // namespace

namespace BatchRun {

int run(const BatchOptions& options)
{
    Parallel::setThreads(options.threads);
    FourPs panel;
    // What the blank panel logged while it was built (its refusals of no data
    // at all) says nothing about the session, so only what follows is printed.
    panel.messageSink = [](const QString& line) { print(stdout, line); };
    panel.overwriteWarning = [](const QString& fileName) {
        print(stderr, QStringLiteral("Over Write: The file %1 is already there.").arg(fileName));
    };

    QElapsedTimer clock;
    clock.start();
    SessionFile session;
    QString message;
    if (!PanelSession::read(options.session, session, message)) {
        print(stderr, QStringLiteral("ostra-batch: ") + message);
        return 2;
    }
    PanelSession::apply(panel, session);
    PanelSession::logOpened(panel, options.session);
    timing(options, QStringLiteral("load"), clock.nsecsElapsed() / 1e9);

    const bool ran = PanelSession::recalculate(panel, [&options](const QString& step, double s) {
        timing(options, step, s);
    });
    int status = 0;
    if (!ran) {
        print(stderr, QStringLiteral("ostra-batch: the map calculation refused to run; "
                                     "no result file is written"));
        status = 1;
    }

    const QString output = !options.write.isEmpty() ? QFileInfo(options.write).absoluteFilePath()
                                                    : session.output.value_or(QString());
    if (ran && !output.isEmpty()) {
        PanelSession::setOutput(panel, output);
        clock.start();
        if (!PanelSession::writeResult(panel)) {
            print(stderr, QStringLiteral("ostra-batch: could not write %1").arg(output));
            status = 1;
        }
        timing(options, QStringLiteral("write"), clock.nsecsElapsed() / 1e9);
    }

    if (options.fields) {
        for (const auto& field : PanelSession::fieldValues(panel))
            print(stdout, field.first + QLatin1Char('\t') + field.second);
    }
    return status;
}

}  // namespace BatchRun
