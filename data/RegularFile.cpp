/*
 * Asks the system what a path leads to, before any open, and turns the answer into translated
 * phrases for messages. The wording functions all start from kindOf(), each call looking at the
 * path afresh, and an empty string from them means there is nothing to object to. They differ in
 * whether a missing file is an objection and whether the path is part of the text.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <sys/stat.h>
#endif

RegularFile::Kind RegularFile::kindOf(const QString& path)
{
    if (path.isEmpty())
        return Kind::Missing;
#ifdef Q_OS_UNIX
    struct stat st;
    // stat() follows links, so a link whose target is gone gives ENOENT and counts as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // What cannot be looked at (a folder on the way without search
        // permission) is left to the open, which says why it fails.
        return (errno == ENOENT || errno == ENOTDIR) ? Kind::Missing : Kind::Regular;
    }
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (S_ISFIFO(st.st_mode))
        return Kind::Pipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Kind::Device;
    if (S_ISSOCK(st.st_mode))
        return Kind::Socket;
    return Kind::Other;
#else
    // QFileInfo does not tell pipes, devices and sockets apart here, so whatever is neither file
    // nor folder becomes Other.
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::Folder;
    return info.isFile() ? Kind::Regular : Kind::Other;
#endif
}

QString RegularFile::described(Kind kind)
{
    switch (kind) {
    case Kind::Folder:
        return tr("a folder");
    case Kind::Pipe:
        return tr("a pipe");
    case Kind::Device:
        return tr("a device");
    case Kind::Socket:
        return tr("a socket");
    case Kind::Other:
        return tr("a special file");
    case Kind::Regular:
        return tr("a regular file");
    case Kind::Missing:
        break;
    }
    return tr("nothing");
}

QString RegularFile::problem(const QString& path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::Regular)
        return QString();
    if (kind == Kind::Missing)
        return tr("%1 does not exist").arg(path);
    // Both values go into one arg() call: with two calls in a row, a "%2" inside the path itself
    // would be replaced by the kind.
    return tr("%1 is not a regular file (%2)").arg(path, described(kind));
}

QString RegularFile::special(const QString& path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::Regular || kind == Kind::Missing)
        return QString();
    return tr("%1 is not a regular file (%2)").arg(path, described(kind));
}

QString RegularFile::reason(const QString& path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::Regular)
        return QString();
    if (kind == Kind::Missing)
        return tr("it does not exist");
    return tr("it is not a regular file (%1)").arg(described(kind));
}
