/*
 * Runs one session's analysis on a scan that is still growing, and reads and checks the command
 * line options for it. run loads the session without its images, applies it to a panel and hands
 * the panel to a PanelFollow; from then on signals drive the work inside the Qt event loop. A
 * changed map rewrites the outputs, a taken frame checks the frame limit or restarts the idle
 * timer, and a stopped source ends the loop. The exit status comes from the last attempt to write,
 * not from the event loop.
 */
#include "BatchFollow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <cstdio>

#include "AtomicFile.h"
#include "BatchExport.h"
#include "BatchOptions.h"
#include "FourPs.h"
#include "Histgram.h"
#include "PanelFollow.h"
#include "PanelSession.h"
#include "RegionStats.h"
#include "RunPlan.h"

namespace {

// Flushed line by line, because stdout into a pipe or file is buffered and a reader of a long run
// would otherwise see the lines late.
void print(std::FILE* to, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// What the run writes is never a frame of the scan, even in its folder.
bool isOwnOutput(const BatchOptions& options, const QString& result, const QString& base, const QString& file)
{
    // Without this test an exported .tif in the followed folder could be taken for the next frame,
    // change the map and cause another export.
    const QFileInfo info(file);
    if (!result.isEmpty()
        && (file == result || file == Histgram::fileNameFor(result, QStringLiteral("HGAlpha"))
            || file == Histgram::fileNameFor(result, QStringLiteral("HGThick"))))
        return true;
    for (const QString& dir : {options.exportTiff, options.exportPng, options.exportCsv}) {
        // absolutePath is the file's own folder, so only files directly in the export folder
        // match, and only those named BASE_...; other frames there still count.
        if (!dir.isEmpty() && QFileInfo(dir).absoluteFilePath() == info.absolutePath()
            && info.fileName().startsWith(base + QLatin1Char('_')))
            return true;
    }
    for (const QString& named : {options.stats, options.summary}) {
        if (!named.isEmpty() && QFileInfo(named).absoluteFilePath() == file)
            return true;
    }
    return false;
}

}  // namespace

namespace BatchFollow {

// For an option that is not one of these it returns 0 before touching k, o or error, so the caller
// can go on to its own handling.
int parseOption(const QStringList& arguments, int& k, BatchOptions& o, QString& error)
{
    const QString& a = arguments[k];
    const QString name = a.section(QLatin1Char('='), 0, 0);
    if (name != QLatin1String("--follow") && name != QLatin1String("--until")
        && name != QLatin1String("--idle") && name != QLatin1String("--settle")
        && name != QLatin1String("--follow-energies"))
        return 0;
    // Stays empty when the option is the last argument; the checks below then refuse it, since an
    // empty text is no number either.
    QString value;
    // Everything after the first "=" is the value, so "--follow=/data/a=b" gives "/data/a=b".
    if (a.contains(QLatin1Char('=')))
        value = a.section(QLatin1Char('='), 1);
    else if (k + 1 < arguments.size())
        value = arguments[++k];
    if (name == QLatin1String("--follow")) {
        if (value.isEmpty()) {
            error = QStringLiteral("--follow needs a folder or an HDF5 file");
            return -1;
        }
        o.follow = value;
        return 1;
    }
    if (name == QLatin1String("--follow-energies")) {
        if (value.isEmpty()) {
            error = QStringLiteral("--follow-energies needs the energy list file");
            return -1;
        }
        // Made absolute here, so a later change of the working folder cannot move the list.
        o.followEnergies = QFileInfo(value).absoluteFilePath();
        return 1;
    }
    bool number = false;
    if (name == QLatin1String("--until")) {
        o.followUntil = value.toInt(&number);
        if (!number || o.followUntil < 1) {
            error =
                QStringLiteral("--until needs a whole number of frames of at least 1, not \"%1\"").arg(value);
            return -1;
        }
        return 1;
    }
    const double v = value.toDouble(&number);
    if (!number || !std::isfinite(v) || v < 0 || (name == QLatin1String("--idle") && v == 0)
        || (name == QLatin1String("--settle") && v > PanelFollow::MaxSettleSeconds)) {
        error = name == QLatin1String("--idle")
                    ? QStringLiteral("--idle needs a positive number of seconds, not \"%1\"").arg(value)
                    : QStringLiteral("--settle needs a number of seconds from 0 to %1, not \"%2\"")
                          .arg(PanelFollow::MaxSettleSeconds)
                          .arg(value);
        return -1;
    }
    (name == QLatin1String("--idle") ? o.followIdle : o.followSettle) = v;
    // followSettle starts at 0.5, so its value cannot tell check whether the option was given.
    if (name == QLatin1String("--settle"))
        o.followSettleGiven = true;
    return 1;
}

// Works on the fully read options, so the order on the command line does not matter. sessions is
// the count of positional arguments, as o.sessions is not filled yet.
bool check(const BatchOptions& o, int sessions, QString& error)
{
    if (o.follow.isEmpty()) {
        if (o.followUntil > 0 || o.followIdle > 0 || o.followSettleGiven || !o.followEnergies.isEmpty()) {
            error = QStringLiteral("--until, --idle, --settle and --follow-energies belong to --follow");
            return false;
        }
        return true;
    }
    if (o.followUntil > 0 && o.followIdle > 0) {
        error = QStringLiteral("--until and --idle exclude each other");
        return false;
    }
    if (sessions != 1 || !o.templateSession.isEmpty() || !o.out.isEmpty() || !o.summary.isEmpty()
        || o.planEnergies > 0 || !o.mergeSummaries.isEmpty() || !o.stackResults.isEmpty()) {
        error = QStringLiteral("--follow takes one session, without --out, --summary, a template or a plan");
        return false;
    }
    return true;
}

// Returns 2 when the session or the source cannot be opened, 1 when no map was made or the last
// write had a problem, and 0 otherwise.
int run(const BatchOptions& options)
{
    const QString sessionPath = options.sessions.value(0);
    FourPs panel;
    panel.messageSink = [](const QString&) {};
    panel.warningSink = [](const QString& line) {
        print(stderr, QStringLiteral("ostra-batch: warning: ") + line);
    };
    bool toldOverwrite = false;
    panel.overwriteWarning = [&toldOverwrite](const QString& fileName) {
        // Once: every later write replaces the run's own file.
        if (!toldOverwrite)
            print(stderr, QStringLiteral("Over Write: The file %1 is already there.").arg(fileName));
        toldOverwrite = true;
        return true;
    };
    SessionFile session;
    QString message;
    // The rows' images are the scan's to give: those it names need not be
    // there yet.
    bool loaded = SessionFile::read(sessionPath, session, message);
    // A row's own flat and dark fields would go with its image.
    QVector<FrameSource> rowFields;
    if (loaded) {
        // One entry per energy row, in row order. A row's own field wins over the session's, and
        // with neither the path is empty. This is collected before the row's image is dropped and
        // goes to the follower in rowFields.
        for (SessionFile::EnergyPoint& p : session.energyPoints) {
            FrameSource fields;
            fields.flat = p.flat.value_or(session.flat.value_or(QString()));
            fields.dark = p.dark.value_or(session.dark.value_or(QString()));
            rowFields << fields;
            p.image.reset();
            p.frame.reset();
        }
        loaded = PanelSession::checkFiles(session, sessionPath, message);
    }
    if (!loaded) {
        print(stderr, QStringLiteral("ostra-batch: ") + message);
        return 2;
    }
    PanelSession::apply(panel, session);
    // --no-write wins, then --write, then the session's own output. An empty result makes writeAll
    // skip the map file.
    const QString result = options.noWrite            ? QString()
                           : !options.write.isEmpty() ? QFileInfo(options.write).absoluteFilePath()
                                                      : session.output.value_or(QString());
    if (!result.isEmpty())
        PanelSession::setOutput(panel, result);
    const QString base = QFileInfo(sessionPath).completeBaseName();

    // Declared after panel, so it is destroyed first and its reference stays valid.
    PanelFollow follow(panel);
    QObject::connect(&follow, &PanelFollow::line, [](const QString& text) { print(stdout, text); });
    int status = 1;  // until a map is made
    bool wroteOnce = false;
    QTimer idle;
    idle.setSingleShot(true);
    const auto writeAll = [&] {
        // A refused map leaves the files of the last good one on disk and only marks the status.
        if (!panel.lastMapRefusal().isEmpty()) {
            status = 1;
            return;
        }
        // Starts afresh at each map: a write that fails after frame 5 and works after frame 6 ends
        // in 0. A failure below sets 1 again but does not keep the later outputs from being tried.
        status = 0;
        if (!result.isEmpty() && !PanelSession::writeResult(panel)) {
            print(stderr, QStringLiteral("ostra-batch: could not write %1").arg(result));
            status = 1;
        }
        const auto report = [&status](const QString& line) {
            print(stderr, QStringLiteral("ostra-batch: ") + line);
            status = 1;
        };
        if (options.exports() && !BatchExport::run(panel, RunPlan::Exports::of(options), sessionPath, report))
            status = 1;
        if (!options.stats.isEmpty()) {
            // reason carries a refusal or a failed save; the save is tried only when nothing
            // speaks against the path.
            QString reason = panel.writeRefusal(options.stats);
            if (reason.isEmpty()
                && !AtomicFile::save(options.stats, Methods::statisticsCsv(panel.regionStatistics()), reason))
                reason = QStringLiteral("could not write %1: %2").arg(options.stats, reason);
            if (!reason.isEmpty())
                report(reason);
        }
        wroteOnce = true;
    };
    // Connected before start, so that frames taken during start are written and counted too.
    QObject::connect(&follow, &PanelFollow::rowsChanged, [&](int) { writeAll(); });
    // Starting a running timer restarts it, so the idle time counts from the latest frame: --idle
    // 2.5 ends 2500 ms after it.
    QObject::connect(&follow, &PanelFollow::taken, [&](int taken) {
        if (options.followUntil > 0 && taken >= options.followUntil)
            QCoreApplication::exit(0);
        else if (options.followIdle > 0)
            idle.start(int(std::llround(options.followIdle * 1000.0)));
    });
    QObject::connect(&follow, &PanelFollow::stopped, [](const QString&) { QCoreApplication::exit(0); });
    QObject::connect(&idle, &QTimer::timeout, [] { QCoreApplication::exit(0); });

    PanelFollow::Settings settings;
    settings.source = options.follow;
    settings.settleSeconds = options.followSettle;
    settings.rowFields = rowFields;
    settings.energyList = options.followEnergies;
    settings.ownOutput = [&options, result, base](const QString& file) {
        return isOwnOutput(options, result, base, file);
    };
    if (!follow.start(settings, message)) {
        print(stderr, QStringLiteral("ostra-batch: ") + message);
        return 2;
    }
    // exit does nothing while no event loop runs, so a limit reached during start has to be tested
    // here or exec would wait on.
    const bool done = options.followUntil > 0 && follow.framesTaken() >= options.followUntil;
    if (follow.isFollowing() && !done) {
        // Covers a source that has given no frame yet; a frame taken during start has already set
        // the timer going.
        if (options.followIdle > 0 && !idle.isActive())
            idle.start(int(std::llround(options.followIdle * 1000.0)));
        QCoreApplication::exec();
    }
    follow.stop();
    if (!wroteOnce) {
        print(stderr, QStringLiteral("ostra-batch: the map calculation refused to run; "
                                     "no result file is written"));
        return 1;
    }
    // An earlier map was written, so its files stand, but they lack the last frames.
    if (status != 0 && !panel.lastMapRefusal().isEmpty())
        print(stderr, QStringLiteral("ostra-batch: the map calculation refused to run on the last frames"));
    return status;
}

}  // namespace BatchFollow
