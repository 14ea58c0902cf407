#pragma once

#include <QCoreApplication>
#include <QString>

// Inputs are read from regular files only: a FIFO would block the open until
// some writer comes, a device such as /dev/zero never ends, and a folder has
// no bytes. The test looks at the file's type before anything opens it;
// links count as what they point to.
class RegularFile
{
    Q_DECLARE_TR_FUNCTIONS(RegularFile)
public:
    enum class Kind { Regular, Missing, Folder, Pipe, Device, Socket, Other };

    static Kind kindOf(const QString& path);
    static bool is(const QString& path) { return kindOf(path) == Kind::Regular; }
    // What the path is, for a message: "a folder", "a device", ...
    static QString described(Kind kind);
    // Empty for a regular file; else "PATH does not exist" or "PATH is not a
    // regular file (a pipe)".
    static QString problem(const QString& path);
    // Empty unless the path names something that is there but is not a
    // regular file: for readers whose own message for a missing file stays.
    static QString special(const QString& path);
    // The same as problem() without the path, for a message that names the
    // file already:
    // "it does not exist", "it is not a regular file (a pipe)".
    static QString reason(const QString& path);
};
