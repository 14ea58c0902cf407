#include "ReplacingSave.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ReplacingSave {

bool open(QSaveFile& file, QIODevice::OpenMode mode, bool& inPlace)
{
    inPlace = false;
    file.setDirectWriteFallback(false);
    if (file.open(mode))
        return true;
    const QFileInfo target(file.fileName());
    if (!target.isFile() || !target.isWritable())
        return false;
    // Only now: with the fallback on from the start nobody would know the
    // write was made in place.
    file.setDirectWriteFallback(true);
    if (!file.open(mode))
        return false;
    inPlace = true;
    return true;
}

}  // namespace ReplacingSave
