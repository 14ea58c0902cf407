#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct BatchOptions;
class SessionFile;
struct SessionInput;
struct RunPlan;

// One template session over the members of a list: the members, their
// folders and the sessions made for them.
namespace BatchSeries {

// One data line of a members list. Empty fields keep the template's input.
struct Member
{
    int line = 0;  // 1-based data line, as --member counts
    QString name;
    QStringList rows;  // the image of each energy-point row, absolute or empty
    QString stack;
    QString target;
};

// The list's columns are `name`, then any of row1..row8, stack and target;
// paths are taken against the list's folder.
bool readMembers(const QString& list, QVector<Member>& members, QString& error);

// The member's folder under the output folder: every character other than
// ASCII letters, digits, '-', '_' and '.' becomes '_', and a name that would
// be the folder itself or its parent ("", ".", "..") becomes underscores,
// so no member is written outside that folder.
QString folderName(const QString& member);

// Why a member may not be written: unless noWrite, one of its outputs (its
// session and its result set) would replace one of its inputs or those
// shared by every member, or a file of its session's name is there that is
// not a member session this program wrote. Empty when it may.
QString memberRefusal(const SessionFile& member, const QString& sessionPath,
                      const QVector<SessionInput>& shared, bool noWrite);

// The runs of a template over its members, added to plan: one run per
// member asked for, in the list's order, each with the session made for it
// or the reason it is refused. Exit status: 0 planned; 2 the template or the
// list cannot be read, or --member names a line that is not there (the
// message in error).
int planMembers(const BatchOptions& options, RunPlan& plan, QString& error);

}  // namespace BatchSeries
