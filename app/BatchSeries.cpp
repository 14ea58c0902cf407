/*
 * Makes runs for the members of a CSV list from a single template session. planMembers reads the
 * template, then the list through readMembers, gives members their folders by folderName, and puts
 * each member's images, stack, target and output into a copy of the template. Where a stack
 * supplies the rows, fillFromStack matches its frames to the rows' energies, and memberRefusal has
 * the last word before the session goes into the plan. A member that cannot be made stays in the
 * plan as a run with its reason, so planning goes on with the next.
 */
#include "BatchSeries.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "BatchOptions.h"
#include "BatchStack.h"
#include "CsvTable.h"
#include "EnergyList.h"
#include "FrameImage.h"
#include "Hdf5Stack.h"
#include "NearestFrame.h"
#include "PanelSession.h"
#include "Histgram.h"
#include "RunPlan.h"
#include "SessionFile.h"
#include "WriteGuard.h"

namespace BatchSeries {

QString memberRefusal(const SessionFile& member, const QString& sessionPath,
                      const QVector<SessionInput>& shared, bool noWrite)
{
    QVector<SessionInput> inputs = member.namedInputs() + shared;
    const QString result = member.output.value_or(QString());
    QStringList outputs;
    // With noWrite there are no outputs to check and no session file to look for, so the answer is
    // always empty.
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
    // A file counts as made here when it reads as a session, names a program and has the same
    // output path as this member. That lets a list be run again over its own folder, while a
    // session of that name with another output is kept.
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
        // slot points at the index this title fills, so the tests for an unknown and a repeated
        // column are written once. The title row3 leads to rowColumns[2].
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
        // The indices start at -1, so 0 or more means an earlier column had this title.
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
    // An absent column and a blank field both give an empty path, which planMembers takes as
    // keeping the template's input.
    const auto path = [&base](const QStringList& record, int column) {
        const QString text = column >= 0 ? record[column].trimmed() : QString();
        return text.isEmpty() ? QString() : SessionFile::resolvedPath(text, base);
    };
    QVector<Member> out;
    // Record 0 is the header, so k is also the 1-based data line that --member counts.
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
    // Handed over only when the whole list was good; on an error the caller's members are
    // untouched.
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
        // The cast to char16_t loses nothing, as the kept characters are ASCII. Fe 2/3 becomes
        // Fe_2_3.
        out += kept ? QChar(char16_t(c)) : QLatin1Char('_');
    }
    // all_of is true for an empty string as well, so an empty name becomes one underscore; two
    // dots become two.
    if (std::all_of(out.begin(), out.end(), [](QChar c) { return c == QLatin1Char('.'); }))
        out = QString(std::max(1, int(out.size())), QLatin1Char('_'));
    return out;
}

namespace {

// A member's stack fills the rows as choosing it for the rows in the window
// does, by the nearest-frame rule: with energies, every used row with an
// energy takes its frame and that frame's energy; without, row k takes
// frame k.
bool fillFromStack(SessionFile& s, const QString& stack, QStringList& notes, QString& error)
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
    // The row must exist already, as at does not grow the list. An empty energy keeps the text the
    // row has.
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
        notes << QStringLiteral("%1 ends early: %2").arg(stack, contents.truncation);
    std::vector<NearestFrame::Row> rows;
    bool anyEnergy = false;
    // Goes over all the rows a session can have, with defaults where its list is shorter, so that
    // an index in rows is also the row's index in the session.
    for (int r = 0; r < SessionFile::energyPointRows; ++r) {
        const SessionFile::EnergyPoint p =
            r < s.energyPoints.size() ? s.energyPoints[r] : SessionFile::EnergyPoint();
        NearestFrame::Row row;
        row.used = p.use.value_or(false);
        // A blank or unreadable energy turns into 0, which counts as none in the test below.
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
        notes << NearestFrame::refusal(r + 1, stack, m);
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
        // Six significant digits: a match at 7112.456 sets the row to 7112.46. A match without a
        // finite energy leaves the row's text alone.
        take(t.row, t.frame,
             std::isfinite(t.match.energy) ? QString::number(t.match.energy, 'g', 6) : QString());
    }
    return true;
}

}  // namespace

int planMembers(const BatchOptions& options, RunPlan& plan, QString& error)
{
    SessionFile base;
    if (!SessionFile::read(options.templateSession, base, error)) {
        error = options.templateSession + QStringLiteral(": ") + error;
        return 2;
    }
    QVector<Member> members;
    if (!readMembers(options.members, members, error))
        return 2;
    // A member of 0 passes and means the whole list, as the loop below filters only above 0.
    if (options.member > members.size()) {
        error = QStringLiteral("there is no member %1: %2 has %3 data lines")
                    .arg(options.member)
                    .arg(options.members)
                    .arg(members.size());
        return 2;
    }
    const QString outDir = !options.out.isEmpty() ? QFileInfo(options.out).absoluteFilePath()
                                                  : QFileInfo(options.members).absolutePath();

    // Folders are given over the whole list, whichever members run, so that
    // separate runs of single members agree on them.
    QStringList folders;
    for (const Member& m : members)
        folders << folderName(m.name);

    plan.announce = true;
    plan.shared = {{options.templateSession, QStringLiteral("template")},
                   {options.members, QStringLiteral("members list")}};
    for (const Member& m : members) {
        if (options.member > 0 && m.line != options.member)
            continue;
        RunPlan::Run run;
        run.name = m.name;
        run.label = QStringLiteral("member %1 (%2)").arg(m.line).arg(m.name);
        // Changes the local run, so it is of use only before run is copied into the plan; after
        // that a refusal must be set on planned.
        const auto refuse = [&run](const QString& state, const QString& why) {
            run.refusedState = state;
            run.refusal = why;
        };
        const QString folder = folders[m.line - 1];
        // Two names can give one folder, such as "a b" and "a_b". The first keeps it and later
        // ones are refused, even when --member picks only the later one.
        const int first = int(folders.indexOf(folder)) + 1;
        if (first != m.line) {
            refuse(QStringLiteral("refused"),
                   QStringLiteral("its folder %1 is that of member %2").arg(folder).arg(first));
            plan.runs << run;
            continue;
        }
        const QDir dir(QDir(outDir).absoluteFilePath(folder));
        run.folder = dir.path();
        run.session = dir.absoluteFilePath(folder + QStringLiteral(".ostra"));
        plan.runs << run;
        // Refers into plan.runs, which must not grow again in this iteration, or the reference
        // could dangle.
        RunPlan::Run& planned = plan.runs.last();

        SessionFile s = base;
        for (int r = 0; r < m.rows.size(); ++r) {
            if (m.rows[r].isEmpty())
                continue;
            if (s.energyPoints.size() <= r)
                s.energyPoints.resize(r + 1);
            s.energyPoints[r].image = m.rows[r];
            // The template's frame number belongs to the image just replaced, so it must go too.
            s.energyPoints[r].frame.reset();
        }
        // A template with a stack analysis analyses the member's stack, and
        // fills its rows from it only when it has rows.
        if (!m.stack.isEmpty() && s.stack)
            s.stack->file = m.stack;
        // Comes after the row columns, so where a list gives both, the stack's frames replace the
        // images of the rows they fill.
        if (!m.stack.isEmpty() && (!s.stack || BatchStack::hasRows(s))
            && !fillFromStack(s, m.stack, planned.notes, error)) {
            planned.refusedState = QStringLiteral("failed");
            planned.refusal = error;
            continue;
        }
        if (!m.target.isEmpty())
            s.target.file = m.target;
        // Must be set before memberRefusal, which derives the result files from it and compares it
        // with the session already on disk.
        s.output = dir.absoluteFilePath(folder + QStringLiteral(".dat"));
        s.program = QStringLiteral("ostra-batch " OSTRA_VERSION);
        const QString why = memberRefusal(s, planned.session, plan.shared, options.noWrite);
        if (!why.isEmpty()) {
            planned.refusedState = QStringLiteral("refused");
            planned.refusal = why;
            continue;
        }
        // Set last, so a refused run carries no session.
        planned.member = s;
    }
    // Refused members do not count here; execute reports them and raises the status.
    return 0;
}

}  // namespace BatchSeries
