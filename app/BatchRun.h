#pragma once

#include <QString>
#include <QStringList>

struct BatchOptions;
class SessionFile;
struct SessionInput;

// Batch runs: panels that are never shown, loaded from sessions,
// recalculated and written as the program would on "Write". Need the
// application object; return exit statuses.
namespace BatchRun {

// What a command line asks for: sessions, a template, or a merge.
int run(const BatchOptions& options);

// One session, exactly as a run of its own. output: the result map file,
// empty for the session's own; name: its name in the summary; announce:
// --fields lines follow a "# SESSION PATH" line. summaryLine, when given,
// receives the session's summary line.
// preloaded, when given, is the session to run instead of the file's
// (which then need not be there); inputs, when given, receives every file
// the run read, for the checks of the outputs written after it.
int runSession(const BatchOptions& options, const QString& session, const QString& output,
               const QString& name, bool announce, QStringList* summaryLine,
               const SessionFile* preloaded = nullptr, QVector<SessionInput>* inputs = nullptr);

}  // namespace BatchRun
