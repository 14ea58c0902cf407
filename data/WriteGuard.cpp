/*
 * Compares a file about to be written with the session's inputs and words the refusal when they
 * are the same file. refusal asks inputAt, which tries sameFile on each input in order and stops
 * at the first match.
 */
#include "WriteGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool WriteGuard::sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // Two missing files both have an empty canonical path and would otherwise compare as equal.
    if (ca.isEmpty())
        return false;
    if (ca == QFileInfo(b).canonicalFilePath())
        return true;
    struct stat sa
    {
    }, sb{};
    // Hard links have different canonical paths, so device and inode decide; both must match, as
    // inode numbers repeat across devices.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
           && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

int WriteGuard::inputAt(const QString& target, const QVector<SessionInput>& inputs)
{
    for (int k = 0; k < inputs.size(); ++k) {
        if (sameFile(target, inputs[k].path))
            return k;
    }
    return -1;
}

QString WriteGuard::refusal(const QString& target, const QVector<SessionInput>& inputs)
{
    const int k = inputAt(target, inputs);
    if (k < 0)
        return QString();
    return tr("Nothing is written: %1 is an input of this session (%2)")
        .arg(QDir::toNativeSeparators(target), inputs[k].role);
}
