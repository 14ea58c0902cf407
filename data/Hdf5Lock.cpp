/*
 * Holds the one mutex that guards HDF5 calls and a set of files, keyed by absolute path, that
 * readers open with the library's file locking off.
 */
#include "Hdf5Lock.h"

#include <QFileInfo>
#include <QSet>
#include <QString>

std::mutex& hdf5Lock()
{
    static std::mutex lock;
    return lock;
}

namespace {

QSet<QString>& unlockedFiles()
{
    static QSet<QString> files;
    return files;
}

QString key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

void setHdf5Unlocked(const QString& path)
{
    unlockedFiles().insert(key(path));
}

bool hdf5Unlocked(const QString& path)
{
    return unlockedFiles().contains(key(path));
}
