#include "BatchSeries.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "BatchStack.h"
#include "CsvTable.h"
#include "EnergyList.h"
#include "FrameImage.h"
#include "Hdf5Stack.h"
#include "NearestFrame.h"
#include "PanelSession.h"
#include "Histgram.h"
#include "SeriesSummary.h"
#include "SessionFile.h"
#include "WriteGuard.h"

namespace BatchSeries {

namespace {

void complain(const QString& text)
{
    std::fputs(("ostra-batch: " + text + '\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// The summary is written once every run is done, so that its lines are in
// the order run; a summary that cannot be written counts as a failed write.
int finish(const BatchOptions& options, const QVector<QStringList>& lines, int status,
           const QVector<SessionInput>& inputs)
{
    if (options.summary.isEmpty())
        return status;
    QString error = WriteGuard::refusal(options.summary, inputs);
    if (!error.isEmpty() || !SeriesSummary::write(options.summary, lines, error)) {
        complain(error);
        return std::max(status, 1);
    }
    return status;
}

// Where a run puts its summary line: nowhere without --summary, since the
// line's region statistics order every pixel of every map kind, most of a
// short run's time.
QStringList* summaryLine(const BatchOptions& options, QStringList& line)
{
    return options.summary.isEmpty() ? nullptr : &line;
}

}  // namespace

QString memberRefusal(const SessionFile& member, const QString& sessionPath,
                      const QVector<SessionInput>& shared, bool noWrite)
{
    QVector<SessionInput> inputs = member.namedInputs() + shared;
    const QString result = member.output.value_or(QString());
    QStringList outputs;
    if (!noWrite) {
        outputs << sessionPath << result << Histgram::fileNameFor(result, QStringLiteral("HGAlpha"))
                << Histgram::fileNameFor(result, QStringLiteral("HGThick"))
                << result + QStringLiteral(".ostra");
    }
    for (const QString& out : outputs) {
        const QString why = WriteGuard::refusal(out, inputs);
        if (!why.isEmpty())
            return why;
    }
    // A member's session is made anew by every run; a file of that name
    // that no run made is the user's.
    SessionFile existing;
    QString problem;
    if (!noWrite && QFileInfo::exists(sessionPath)
        && !(SessionFile::read(sessionPath, existing, problem) && existing.program && existing.output
             && QFileInfo(*existing.output).absoluteFilePath() == QFileInfo(result).absoluteFilePath())) {
        return QStringLiteral(
                   "%1 is kept: it is not a member session this program wrote (move it away to run "
                   "this member)")
            .arg(sessionPath);
    }
    return QString();
}

bool readMembers(const QString& list, QVector<Member>& members, QString& error)
{
    QVector<QStringList> records;
    if (!CsvTable::read(list, records, error))
        return false;
    if (records.isEmpty()) {
        error = QStringLiteral("%1 has no header line").arg(list);
        return false;
    }
    const QStringList& head = records.first();
    int nameColumn = -1, stackColumn = -1, targetColumn = -1;
    QVector<int> rowColumns(SessionFile::energyPointRows, -1);
    for (int c = 0; c < head.size(); ++c) {
        const QString title = head[c].trimmed();
        int* slot = nullptr;
        if (title == QLatin1String("name"))
            slot = &nameColumn;
        else if (title == QLatin1String("stack"))
            slot = &stackColumn;
        else if (title == QLatin1String("target"))
            slot = &targetColumn;
        for (int r = 0; r < SessionFile::energyPointRows; ++r) {
            if (title == QStringLiteral("row%1").arg(r + 1))
                slot = &rowColumns[r];
        }
        if (!slot) {
            error = QStringLiteral("%1: unknown column \"%2\"; the columns are name, row1 ... row%3, "
                                   "stack and target")
                        .arg(list, title)
                        .arg(SessionFile::energyPointRows);
            return false;
        }
        if (*slot >= 0) {
            error = QStringLiteral("%1: column \"%2\" appears twice").arg(list, title);
            return false;
        }
        *slot = c;
    }
    if (nameColumn < 0) {
        error = QStringLiteral("%1: the header has no column \"name\"").arg(list);
        return false;
    }
    const QString base = QFileInfo(list).absolutePath();
    const auto path = [&base](const QStringList& record, int column) {
        const QString text = column >= 0 ? record[column].trimmed() : QString();
        return text.isEmpty() ? QString() : SessionFile::resolvedPath(text, base);
    };
    QVector<Member> out;
    for (int k = 1; k < records.size(); ++k) {
        const QStringList& record = records[k];
        Member m;
        m.line = k;
        m.name = record[nameColumn];
        for (int r = 0; r < SessionFile::energyPointRows; ++r)
            m.rows << path(record, rowColumns[r]);
        m.stack = path(record, stackColumn);
        m.target = path(record, targetColumn);
        out << m;
    }
    members = out;
    return true;
}

QString folderName(const QString& member)
{
    QString out;
    // Code points, so that a character outside the BMP is one '_', not two.
    for (const uint c : member.toUcs4()) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '_' || c == '.';
        out += kept ? QChar(char16_t(c)) : QLatin1Char('_');
    }
    if (std::all_of(out.begin(), out.end(), [](QChar c) { return c == QLatin1Char('.'); }))
        out = QString(std::max(1, int(out.size())), QLatin1Char('_'));
    return out;
}

int runSessions(const BatchOptions& options)
{
    const bool several = options.sessions.size() > 1;
    if (!options.out.isEmpty() && !options.noWrite && !QDir().mkpath(options.out)) {
        complain(QStringLiteral("cannot make the folder %1").arg(options.out));
        return 1;
    }
    QVector<QStringList> lines;
    QVector<SessionInput> inputs;
    QSet<QString> outputs;
    int status = 0;
    for (const QString& session : options.sessions) {
        const QString name = QFileInfo(session).completeBaseName();
        QString output = options.write;
        if (!options.out.isEmpty()) {
            output = QDir(options.out).absoluteFilePath(name + QStringLiteral(".dat"));
            // Two sessions of one name from different folders: the second
            // would replace the first's result.
            if (outputs.contains(output)) {
                const QString why = QStringLiteral("%1 is the result of an earlier session").arg(output);
                complain(why);
                lines << SeriesSummary::line(name, QStringLiteral("failed"), why);
                status = std::max(status, 1);
                continue;
            }
            outputs.insert(output);
        }
        QStringList line;
        status = std::max(status, BatchRun::runSession(options, session, output, name, several,
                                                       summaryLine(options, line), nullptr, &inputs));
        lines << line;
    }
    return finish(options, lines, status, inputs);
}

namespace {

// A member's stack fills the rows as choosing it for the rows in the window
// does, by the nearest-frame rule: with energies, every used row with an
// energy takes its frame and that frame's energy; without, row k takes
// frame k.
bool fillFromStack(SessionFile& s, const QString& stack, QString& error)
{
    FrameSource base;
    base.file = stack;
    base.hdf5 = DetectorFile::kindOf(stack) == DetectorFile::Kind::Hdf5;
    if (!base.hdf5) {
        base.flat = s.flat.value_or(QString());
        base.dark = s.dark.value_or(QString());
    }
    StackContents contents;
    if (!FrameImage::contents(base, contents, error)) {
        error = QStringLiteral("the stack %1 was not read: %2").arg(stack, error);
        return false;
    }
    base = contents.source;
    const auto take = [&](int row, int frame, const QString& energy) {
        SessionFile::EnergyPoint p = s.energyPoints.at(row);
        p.image = stack;
        p.frame = frame;
        if (!energy.isEmpty())
            p.energy = energy;
        if (base.hdf5)
            PanelSession::storeDatasets(base, p);
        s.energyPoints.replace(row, p);
    };
    if (!contents.truncation.isEmpty())
        complain(QStringLiteral("%1 ends early: %2").arg(stack, contents.truncation));
    std::vector<NearestFrame::Row> rows;
    bool anyEnergy = false;
    for (int r = 0; r < SessionFile::energyPointRows; ++r) {
        const SessionFile::EnergyPoint p =
            r < s.energyPoints.size() ? s.energyPoints[r] : SessionFile::EnergyPoint();
        NearestFrame::Row row;
        row.used = p.use.value_or(false);
        row.energy = p.energy.value_or(QString()).trimmed().toDouble();
        anyEnergy = anyEnergy || (row.used && row.energy > 0);
        rows.push_back(row);
    }
    if (!contents.energies.empty() && !anyEnergy
        && std::none_of(rows.begin(), rows.end(), [](const NearestFrame::Row& r) { return r.used; })) {
        error = QStringLiteral("no used row has an energy to take a frame of %1 for").arg(stack);
        return false;
    }
    const NearestFrame::Plan plan = NearestFrame::plan(rows, contents.energies, contents.frames);
    // A row whose frame lies too far takes none: it names no image of the
    // template's either, so that a run that needs it is refused rather
    // than computed with another member's image.
    for (const auto& [r, m] : plan.refused) {
        complain(NearestFrame::refusal(r + 1, stack, m));
        if (r < s.energyPoints.size()) {
            SessionFile::EnergyPoint p = s.energyPoints.at(r);
            p.image.reset();
            p.frame.reset();
            s.energyPoints.replace(r, p);
        }
    }
    for (const NearestFrame::Take& t : plan.taken) {
        if (s.energyPoints.size() <= t.row)
            s.energyPoints.resize(t.row + 1);
        take(t.row, t.frame,
             std::isfinite(t.match.energy) ? QString::number(t.match.energy, 'g', 6) : QString());
    }
    return true;
}

}  // namespace

int runTemplate(const BatchOptions& options)
{
    SessionFile base;
    QString error;
    if (!SessionFile::read(options.templateSession, base, error)) {
        complain(options.templateSession + QStringLiteral(": ") + error);
        return 2;
    }
    QVector<Member> members;
    if (!readMembers(options.members, members, error)) {
        complain(error);
        return 2;
    }
    if (options.member > members.size()) {
        complain(QStringLiteral("there is no member %1: %2 has %3 data lines")
                     .arg(options.member)
                     .arg(options.members)
                     .arg(members.size()));
        return 2;
    }
    const QString outDir = !options.out.isEmpty() ? QFileInfo(options.out).absoluteFilePath()
                                                  : QFileInfo(options.members).absolutePath();

    // Folders are given over the whole list, whichever members run, so that
    // separate runs of single members agree on them.
    QStringList folders;
    for (const Member& m : members)
        folders << folderName(m.name);

    QVector<QStringList> lines;
    QVector<SessionInput> inputs{{options.templateSession, QStringLiteral("template")},
                                 {options.members, QStringLiteral("members list")}};
    int status = 0;
    for (const Member& m : members) {
        if (options.member > 0 && m.line != options.member)
            continue;
        const auto refuse = [&](const QString& state, const QString& why) {
            complain(QStringLiteral("member %1 (%2): %3").arg(m.line).arg(m.name, why));
            lines << SeriesSummary::line(m.name, state, why);
            status = std::max(status, 1);
        };
        const QString folder = folders[m.line - 1];
        const int first = int(folders.indexOf(folder)) + 1;
        if (first != m.line) {
            refuse(QStringLiteral("refused"),
                   QStringLiteral("its folder %1 is that of member %2").arg(folder).arg(first));
            continue;
        }
        const QDir dir(QDir(outDir).absoluteFilePath(folder));
        if (!options.noWrite && !QDir().mkpath(dir.path())) {
            refuse(QStringLiteral("failed"), QStringLiteral("cannot make the folder %1").arg(dir.path()));
            continue;
        }

        SessionFile s = base;
        for (int r = 0; r < m.rows.size(); ++r) {
            if (m.rows[r].isEmpty())
                continue;
            if (s.energyPoints.size() <= r)
                s.energyPoints.resize(r + 1);
            s.energyPoints[r].image = m.rows[r];
            s.energyPoints[r].frame.reset();
        }
        // A template with a stack analysis analyses the member's stack, and
        // fills its rows from it only when it has rows.
        if (!m.stack.isEmpty() && s.stack)
            s.stack->file = m.stack;
        if (!m.stack.isEmpty() && (!s.stack || BatchStack::hasRows(s)) && !fillFromStack(s, m.stack, error)) {
            refuse(QStringLiteral("failed"), error);
            continue;
        }
        if (!m.target.isEmpty())
            s.target.file = m.target;
        s.output = dir.absoluteFilePath(folder + QStringLiteral(".dat"));
        s.program = QStringLiteral("ostra-batch " OSTRA_VERSION);
        const QString sessionPath = dir.absoluteFilePath(folder + QStringLiteral(".ostra"));
        const QString why = memberRefusal(s, sessionPath, inputs.mid(0, 2), options.noWrite);
        if (!why.isEmpty()) {
            refuse(QStringLiteral("refused"), why);
            continue;
        }
        if (!options.noWrite && !s.write(sessionPath, error)) {
            refuse(QStringLiteral("failed"), QStringLiteral("cannot write %1: %2").arg(sessionPath, error));
            continue;
        }
        // The member runs from its written session, so that running that
        // session alone gives the same result.
        QStringList line;
        status = std::max(status, BatchRun::runSession(options, sessionPath, QString(), m.name, true,
                                                       summaryLine(options, line),
                                                       options.noWrite ? &s : nullptr, &inputs));
        lines << line;
    }
    return finish(options, lines, status, inputs);
}

int merge(const BatchOptions& options)
{
    QString error;
    const int status = SeriesSummary::merge(options.mergeSummaries, options.sessions, error);
    if (status != 0)
        complain(error);
    return status;
}

}  // namespace BatchSeries
