#include "FrameSource.h"

#include <QFile>

#include "RegularFile.h"

namespace DetectorFile {

Kind kindOf(const QString& path)
{
    QFile file(path);
    if (!RegularFile::is(path) || !file.open(QIODevice::ReadOnly))
        return Kind::None;
    const QByteArray head = file.read(4);
    if (head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
        || head == QByteArray("MM\0+", 4))
        return Kind::Tiff;
    // The HDF5 superblock sits at 0 or at a power of two from 512 on, after a
    // user block; a few places cover what writers make.
    static const QByteArray signature("\x89HDF\r\n\x1a\n", 8);
    for (qint64 at : {qint64(0), qint64(512), qint64(1024), qint64(2048), qint64(4096)}) {
        if (!file.seek(at))
            break;
        if (file.read(8) == signature)
            return Kind::Hdf5;
    }
    return Kind::None;
}

}  // namespace DetectorFile
