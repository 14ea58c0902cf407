#include "FileBytes.h"

#include <climits>

namespace {

// A device without a size (a pipe, a character device) is read this far at
// most, so that an endless one cannot hang a reader.
constexpr qint64 MaxSequentialRead = qint64(256) << 20;

}  // namespace

bool FileBytes::open(const QString& path)
{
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
