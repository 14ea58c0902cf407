#include "OutputLock.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

int openForLock(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Waits for a write lock on the whole file. Open-file-description locks
// where the system has them: a classic record lock belongs to the process,
// so two threads would not exclude each other, and closing any other
// descriptor of the file (an in-place write of it) would drop it.
int waitForLock(int fd)
{
    struct flock l
    {
    };
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
#ifdef F_OFD_SETLKW
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &l) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            return errno;
        break;  // an old kernel: the classic lock below
    }
#endif
    for (;;) {
        if (::fcntl(fd, F_SETLKW, &l) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

}  // namespace

OutputLock::~OutputLock()
{
    unlock();
}

QString OutputLock::fileFor(const QString& output)
{
    return QDir(QFileInfo(output).absolutePath()).filePath(QStringLiteral(".ostra-lock"));
}

OutputLock::Outcome OutputLock::lock(const QString& output, QString& reason)
{
    unlock();
    int handle = openForLock(fileFor(output));
    if (handle < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const int folderError = errno;
        handle =
            ::open(QFile::encodeName(QFileInfo(output).absoluteFilePath()).constData(), O_RDWR | O_CLOEXEC);
        if (handle < 0) {
            reason = QString::fromLocal8Bit(std::strerror(folderError));
            return Unwritable;
        }
    }
    if (handle < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return errno == ENOENT || errno == ENOTDIR || errno == EISDIR ? Unwritable : Failed;
    }
    int error = 0;
    if (const int injected = AtomicFile::injectedFault(AtomicFile::Step::Lock, output))
        error = injected;
    else
        error = waitForLock(handle);
    if (error != 0) {
        ::close(handle);
        reason = QString::fromLocal8Bit(std::strerror(error));
        return Failed;
    }
    fd = handle;
    return Locked;
}

void OutputLock::unlock()
{
    if (fd >= 0)
        ::close(fd);  // releases the lock
    fd = -1;
}
