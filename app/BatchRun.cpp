#include "BatchRun.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "AtomicFile.h"
#include "BatchExport.h"
#include "BatchFollow.h"
#include "BatchOptions.h"
#include "BatchPlan.h"
#include "BatchSeries.h"
#include "BatchStack.h"
#include "FourPs.h"
#include "PanelSession.h"
#include "Parallel.h"
#include "RegionStats.h"
#include "SeriesSummary.h"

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

int runSession(const BatchOptions& options, const QString& sessionPath, const QString& output,
               const QString& name, bool announce, QStringList* summaryLine, const SessionFile* preloaded,
               QVector<SessionInput>* inputs)
{
    FourPs panel;
    // What the blank panel logged while it was built (its refusals of no data
    // at all) says nothing about the session, so only what follows is printed.
    QString lastLine;
    panel.messageSink = [&lastLine](const QString& line) {
        print(stdout, line);
        lastLine = line;
    };
    panel.warningSink = [](const QString& line) {
        print(stderr, QStringLiteral("ostra-batch: warning: ") + line);
    };
    panel.overwriteWarning = [](const QString& fileName) {
        print(stderr, QStringLiteral("Over Write: The file %1 is already there.").arg(fileName));
        return true;
    };

    QElapsedTimer clock;
    clock.start();
    SessionFile session;
    QString message;
    const bool loaded = preloaded ? PanelSession::checkFiles(*preloaded, sessionPath, message)
                                  : PanelSession::read(sessionPath, session, message);
    if (preloaded)
        session = *preloaded;
    if (!loaded) {
        print(stderr, QStringLiteral("ostra-batch: ") + message);
        if (summaryLine)
            *summaryLine = SeriesSummary::line(name, QStringLiteral("failed"), message);
        return 2;
    }
    PanelSession::apply(panel, session);
    PanelSession::logOpened(panel, sessionPath);
    PanelSession::checkOutputs(panel, session, sessionPath);
    if (inputs)
        *inputs += panel.sessionInputs();
    timing(options, QStringLiteral("load"), clock.nsecsElapsed() / 1e9);

    const bool stack = BatchStack::has(session);
    if (!options.stackKinds.isEmpty() && !stack) {
        const QString why = QStringLiteral("--kinds names stack kinds, but %1 has no stack").arg(sessionPath);
        print(stderr, QStringLiteral("ostra-batch: ") + why);
        if (summaryLine)
            *summaryLine = SeriesSummary::line(name, QStringLiteral("failed"), why);
        return 2;
    }
    // A session with a stack and no rows is the stack analysis alone.
    const bool panelRuns = !stack || BatchStack::hasRows(session);
    const bool ran = panelRuns && PanelSession::recalculate(panel, [&options](const QString& step, double s) {
                         timing(options, step, s);
                     });
    int status = 0;
    QString state = QStringLiteral("ok");
    QString why;
    if (!ran && panelRuns) {
        print(stderr, QStringLiteral("ostra-batch: the map calculation refused to run; "
                                     "no result file is written"));
        status = 1;
        state = QStringLiteral("refused");
        why = panel.lastMapRefusal();
    }

    const QString file =
        !output.isEmpty() ? QFileInfo(output).absoluteFilePath() : session.output.value_or(QString());
    if (ran && !file.isEmpty() && !options.noWrite) {
        PanelSession::setOutput(panel, file);
        clock.start();
        if (!PanelSession::writeResult(panel)) {
            // The panel's own line says which file and why.
            why = lastLine.isEmpty() ? QStringLiteral("could not write %1").arg(file) : lastLine;
            print(stderr, QStringLiteral("ostra-batch: ") + why);
            status = 1;
            state = QStringLiteral("failed");
        }
        timing(options, QStringLiteral("write"), clock.nsecsElapsed() / 1e9);
    }

    const bool onlyStackKinds = options.kinds.isEmpty() && !options.stackKinds.isEmpty();
    if (ran && options.exports() && !onlyStackKinds) {
        clock.start();
        const auto report = [&why](const QString& line) {
            why = line;
            print(stderr, QStringLiteral("ostra-batch: ") + line);
        };
        if (!BatchExport::run(panel, options, sessionPath, report)) {
            status = 1;
            state = QStringLiteral("failed");
        }
        timing(options, QStringLiteral("export"), clock.nsecsElapsed() / 1e9);
    }

    if (ran && !options.stats.isEmpty()) {
        QString reason = panel.writeRefusal(options.stats);
        if (reason.isEmpty()
            && !AtomicFile::save(options.stats, Methods::statisticsCsv(panel.regionStatistics()), reason))
            reason = QStringLiteral("could not write %1: %2").arg(options.stats, reason);
        if (!reason.isEmpty()) {
            print(stderr, QStringLiteral("ostra-batch: ") + reason);
            why = reason;
            status = 1;
            state = QStringLiteral("failed");
        }
    }

    QStringList stackSummary;
    if (stack) {
        clock.start();
        stackSummary = SeriesSummary::line(name, state, why);
        QString stackWhy;
        if (BatchStack::run(options, session, sessionPath, file, summaryLine ? &stackSummary : nullptr,
                            stackWhy)
            != 0) {
            status = std::max(status, 1);
            state = QStringLiteral("failed");
            why = stackWhy;
        }
        timing(options, QStringLiteral("stack"), clock.nsecsElapsed() / 1e9);
    }

    if (options.fields) {
        if (announce)
            print(stdout, QStringLiteral("# SESSION ") + sessionPath);
        for (const auto& field : PanelSession::fieldValues(panel))
            print(stdout, field.first + QLatin1Char('\t') + field.second);
    }
    if (summaryLine) {
        *summaryLine = SeriesSummary::line(name, state, why, panel);
        for (int k = SeriesSummary::stackColumn(0); k < stackSummary.size() && k < summaryLine->size(); ++k)
            (*summaryLine)[k] = stackSummary[k];
    }
    return status;
}

int run(const BatchOptions& options)
{
    if (!options.mergeSummaries.isEmpty())
        return BatchSeries::merge(options);
    if (options.planEnergies > 0)
        return BatchPlan::run(options);
    Parallel::setThreads(options.threads);
    if (!options.follow.isEmpty())
        return BatchFollow::run(options);
    if (!options.templateSession.isEmpty())
        return BatchSeries::runTemplate(options);
    return BatchSeries::runSessions(options);
}

}  // namespace BatchRun
