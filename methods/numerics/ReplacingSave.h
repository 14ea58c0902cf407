#pragma once

#include <QIODevice>

class QSaveFile;

namespace ReplacingSave {

// Opens a save file that is written beside its target and renamed over it.
// Where no new file can be made in the target's folder but the target is
// there and writable, it opens the target itself instead: the write is then
// not atomic, and inPlace says so for the caller to tell the user.
bool open(QSaveFile& file, QIODevice::OpenMode mode, bool& inPlace);

}  // namespace ReplacingSave
