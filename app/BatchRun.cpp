/*
 * Carries out a batch: run builds a plan from the command line's options, execute works through
 * it, and runSession loads, calculates and writes one session on a panel of its own. Merging
 * summaries and planning energies branch off at the start of execute, and a followed scan gets no
 * plan here. A failed run leaves a message on stderr, a status and, if wanted, a summary line, and
 * the next run still starts. The files read along the way collect in one list, against which the
 * summary's path is checked at the end.
 */
#include "BatchRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "AtomicFile.h"
#include "BatchExport.h"
#include "BatchFollow.h"
#include "BatchOptions.h"
#include "BatchPlan.h"
#include "BatchStack.h"
#include "FourPs.h"
#include "PanelSession.h"
#include "Parallel.h"
#include "RegionStats.h"
#include "RunPlan.h"
#include "SeriesSummary.h"
#include "WriteGuard.h"

namespace {

void print(std::FILE* to, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

void complain(const QString& text)
{
    print(stderr, QStringLiteral("ostra-batch: ") + text);
}

void timing(const RunPlan& plan, const QString& step, double seconds)
{
    if (plan.timing)
        print(stderr, QStringLiteral("timing: %1 %2 s").arg(step).arg(seconds, 0, 'f', 6));
}

}  // namespace

namespace BatchRun {

int runSession(const RunPlan& plan, const RunPlan::Run& run, QStringList* summaryLine,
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

    const QString& sessionPath = run.session;
    const QString& name = run.name;
    // A member runs as it was made when nothing is written, its session
    // being nowhere but here.
    const SessionFile* preloaded = run.member && plan.noWrite ? &*run.member : nullptr;
    QElapsedTimer clock;
    clock.start();
    SessionFile session;
    QString message;
    // A preloaded member only has its files checked, since its session was not written to disk;
    // the copy below then puts it where the rest of the function expects it.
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
#ifdef __GLIBC__
    // What reading left free (a frame's samples before their absorbance,
    // a text image's coordinates) goes back to the system here, so that the
    // map's planes do not come on top of it.
    malloc_trim(0);
#endif
    // Added before anything below can refuse, so a run that loads but fails later still protects
    // its inputs from the summary. One that does not load has returned already and adds none.
    if (inputs)
        *inputs += panel.sessionInputs();
    timing(plan, QStringLiteral("load"), clock.nsecsElapsed() / 1e9);

    const bool stack = BatchStack::has(session);
    if (!plan.exports.stackKinds.isEmpty() && !stack) {
        const QString why = QStringLiteral("--kinds names stack kinds, but %1 has no stack").arg(sessionPath);
        print(stderr, QStringLiteral("ostra-batch: ") + why);
        if (summaryLine)
            *summaryLine = SeriesSummary::line(name, QStringLiteral("failed"), why);
        return 2;
    }
    // A session with a stack and no rows is the stack analysis alone.
    const bool panelRuns = !stack || BatchStack::hasRows(session);
    // ran stays false both when the map calculation refuses and when it was not asked for; the
    // test of panelRuns below tells them apart, so a stack without rows is no failure.
    const bool ran = panelRuns && PanelSession::recalculate(panel, [&plan](const QString& step, double s) {
                         timing(plan, step, s);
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

    // The run's own output wins over the session's. With neither, file is empty: no result is
    // written, and that is not an error.
    const QString file =
        !run.output.isEmpty() ? QFileInfo(run.output).absoluteFilePath() : session.output.value_or(QString());
    if (ran && !file.isEmpty() && !plan.noWrite) {
        PanelSession::setOutput(panel, file);
        clock.start();
        if (!PanelSession::writeResult(panel)) {
            // The panel's own line says which file and why.
            why = lastLine.isEmpty() ? QStringLiteral("could not write %1").arg(file) : lastLine;
            print(stderr, QStringLiteral("ostra-batch: ") + why);
            status = 1;
            state = QStringLiteral("failed");
        }
        timing(plan, QStringLiteral("write"), clock.nsecsElapsed() / 1e9);
    }

    // noWrite is not asked here, and a failed write above does not stop the exports; its status 1
    // stays.
    if (ran && plan.exports.ofMap()) {
        clock.start();
        const auto report = [&why](const QString& line) {
            why = line;
            print(stderr, QStringLiteral("ostra-batch: ") + line);
        };
        if (!BatchExport::run(panel, plan.exports, sessionPath, report)) {
            status = 1;
            state = QStringLiteral("failed");
        }
        timing(plan, QStringLiteral("export"), clock.nsecsElapsed() / 1e9);
    }

    if (ran && !run.stats.isEmpty()) {
        // writeRefusal is asked first, and a refusal keeps save from being called. When save
        // itself fails, its reason is wrapped together with the file's name.
        QString reason = panel.writeRefusal(run.stats);
        if (reason.isEmpty()
            && !AtomicFile::save(run.stats, Methods::statisticsCsv(panel.regionStatistics()), reason))
            reason = QStringLiteral("could not write %1: %2").arg(run.stats, reason);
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
        // Made without the panel, only to give BatchStack::run a line with the summary's columns;
        // the stack's cells are copied out of it further down.
        stackSummary = SeriesSummary::line(name, state, why);
        QString stackWhy;
        if (BatchStack::run(plan, run, session, file, summaryLine ? &stackSummary : nullptr, stackWhy) != 0) {
            // The stack runs even after the map was refused, so max keeps the status from going
            // down, and the stack's reason replaces the map's.
            status = std::max(status, 1);
            state = QStringLiteral("failed");
            why = stackWhy;
        }
        timing(plan, QStringLiteral("stack"), clock.nsecsElapsed() / 1e9);
    }

    if (plan.fields) {
        if (plan.announce)
            print(stdout, QStringLiteral("# SESSION ") + sessionPath);
        for (const auto& field : PanelSession::fieldValues(panel))
            print(stdout, field.first + QLatin1Char('\t') + field.second);
    }
    if (summaryLine) {
        *summaryLine = SeriesSummary::line(name, state, why, panel);
        // The line above is made last, so state and why already include the stack's outcome; only
        // cells from the first stack column on are taken over. Without a stack stackSummary is
        // empty and the loop does nothing.
        for (int k = SeriesSummary::stackColumn(0); k < stackSummary.size() && k < summaryLine->size(); ++k)
            (*summaryLine)[k] = stackSummary[k];
    }
    return status;
}

int execute(const RunPlan& plan)
{
    if (plan.kind == RunPlan::Kind::Merge) {
        QString error;
        const int status = SeriesSummary::merge(plan.summary, plan.summaryParts, error);
        if (status != 0)
            complain(error);
        return status;
    }
    if (plan.kind == RunPlan::Kind::PlanEnergies)
        return BatchPlan::run(plan);
    Parallel::setThreads(plan.threads);
    if (!plan.folder.isEmpty() && !plan.noWrite && !QDir().mkpath(plan.folder)) {
        complain(QStringLiteral("cannot make the folder %1").arg(plan.folder));
        return 1;
    }
    QVector<QStringList> lines;
    // Starts with the inputs the runs share, so that the summary is checked against those as well.
    QVector<SessionInput> inputs = plan.shared;
    int status = 0;
    for (const RunPlan::Run& run : plan.runs) {
        // Gives a run that does not start its place in the summary and raises the status to at
        // least 1, without lowering a 2 from an earlier run.
        const auto refuse = [&](const QString& state, const QString& why) {
            complain(run.label.isEmpty() ? why : run.label + QStringLiteral(": ") + why);
            lines << SeriesSummary::line(run.name, state, why);
            status = std::max(status, 1);
        };
        if (!run.folder.isEmpty() && !plan.noWrite && !QDir().mkpath(run.folder)) {
            refuse(QStringLiteral("failed"), QStringLiteral("cannot make the folder %1").arg(run.folder));
            continue;
        }
        // Notes come before the refusal test, so what was noticed while planning is printed for a
        // refused run as well.
        for (const QString& note : run.notes)
            complain(note);
        if (!run.refusal.isEmpty()) {
            refuse(run.refusedState, run.refusal);
            continue;
        }
        QString error;
        // The member's session must be on disk before runSession, which reads it back from
        // run.session unless noWrite is set.
        if (run.member && !plan.noWrite && !run.member->write(run.session, error)) {
            refuse(QStringLiteral("failed"), QStringLiteral("cannot write %1: %2").arg(run.session, error));
            continue;
        }
        // Without a summary no line is made: its region statistics order
        // every pixel of every map kind, most of a short run's time.
        QStringList line;
        // The highest status wins: runs ending 0, 2 and 1 give 2. Without a summary an empty line
        // is appended, which nothing reads because of the return below.
        status = std::max(status, runSession(plan, run, plan.summary.isEmpty() ? nullptr : &line, &inputs));
        lines << line;
    }
    // The summary is written once every run is done, so that its lines are
    // in the order run; a summary that cannot be written counts as a failed
    // write.
    if (plan.summary.isEmpty())
        return status;
    // A refusal short-circuits the write, so error holds either the guard's reason or the
    // writer's.
    QString error = WriteGuard::refusal(plan.summary, inputs);
    if (!error.isEmpty() || !SeriesSummary::write(plan.summary, lines, error)) {
        complain(error);
        return std::max(status, 1);
    }
    return status;
}

int run(const BatchOptions& options)
{
    if (!options.follow.isEmpty()) {
        // A followed scan repeats one run as frames land: its own loop.
        Parallel::setThreads(options.threads);
        return BatchFollow::run(options);
    }
    RunPlan plan;
    QString error;
    if (const int status = RunPlan::build(options, plan, error); status != 0) {
        complain(error);
        return status;
    }
    return execute(plan);
}

}  // namespace BatchRun
