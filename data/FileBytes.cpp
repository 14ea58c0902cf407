#include "FileBytes.h"

#include <climits>

#include "RegularFile.h"

namespace {

// A file whose size says nothing (as those of /proc) is read this far at
// most.
constexpr qint64 MaxSequentialRead = qint64(256) << 20;

}  // namespace

bool FileBytes::open(const QString& path)
{
    // Never opened unless regular: opening a FIFO waits for a writer.
    if (!RegularFile::is(path))
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (!file.isSequential() && size > 0) {
        if (uchar* mapped = file.map(0, size)) {
            bytes = reinterpret_cast<const char*>(mapped);
            length = size;
            return true;
        }
        if (size <= INT_MAX - 64)
            buffer = file.readAll();
    } else {
        while (buffer.size() < MaxSequentialRead) {
            const QByteArray piece = file.read(1 << 20);
            if (piece.isEmpty())
                break;
            buffer += piece;
        }
    }
    bytes = buffer.constData();
    length = buffer.size();
    return true;
}
