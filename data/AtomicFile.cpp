/*
 * Writes a file by way of a uniquely named sibling that is then renamed over the target. open()
 * creates the sibling or, where allowed, opens the target itself; writeData() gathers small blocks
 * in a buffer, finish() flushes, syncs and closes, and commit() renames. These steps share one
 * descriptor, the temporary path and the flags failed, finished and direct; once failed is set,
 * writing and finishing are refused until the next open(). cancel() is the common way out, for a
 * failed commit() as for the destructor.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AtomicFile::Fault& fault()
{
    static AtomicFile::Fault f;
    return f;
}

int injected(AtomicFile::Step step, const QString& target)
{
    return AtomicFile::injectedFault(step, target);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Large enough that a result map of millions of lines goes out in few
// calls, small enough that a failing disk is noticed early.
constexpr int kBufferBytes = 1 << 20;

}  // namespace

// SHA-1 through libcrypto, which uses the processor's SHA instructions.
class AtomicFile::Digest
{
public:
    Digest()
        : context(EVP_MD_CTX_new())
    {
        if (!context)
            throw std::bad_alloc();
        reset();
    }
    ~Digest() { EVP_MD_CTX_free(context); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void reset()
    {
        EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
        done = false;
    }
    void add(const char* data, qint64 size) { EVP_DigestUpdate(context, data, size_t(size)); }
    // The sum of what was added; asked again, the same.
    QByteArray hex()
    {
        // libcrypto allows one final call per init, so the sum is kept for later calls. Nothing
        // may be added after it until reset().
        if (!done) {
            unsigned int length = 0;
            EVP_DigestFinal_ex(context, sum, &length);
            done = true;
        }
        return QByteArray(reinterpret_cast<const char*>(sum), 20).toHex();
    }

private:
    EVP_MD_CTX* context;
    unsigned char sum[EVP_MAX_MD_SIZE] = {};
    bool done = false;
};

QByteArray AtomicFile::sha1Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    Digest digest;
    std::vector<char> block(size_t(1) << 20);
    for (;;) {
        const qint64 n = file.read(block.data(), qint64(block.size()));
        // A read error gives an empty array, not the sum of the part read. An empty file still
        // gives a sum, that of no bytes.
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        digest.add(block.data(), n);
    }
    return digest.hex();
}

AtomicFile::AtomicFile(const QString& target, QObject* parent)
    : QIODevice(parent)
    , hash(std::make_unique<Digest>())
{
    const QFileInfo info(target);
    finalPath = info.absoluteFilePath();
    // A dangling link is followed too if the folder it points into exists, so the write creates
    // the missing file. Otherwise finalPath stays the link's own path.
    if (info.isSymLink()) {
        const QFileInfo pointed(info.symLinkTarget());
        if (pointed.exists() || pointed.dir().exists())
            finalPath = pointed.absoluteFilePath();
    }
}

AtomicFile::~AtomicFile()
{
    cancel();
}

void AtomicFile::setFault(Fault f)
{
    fault() = std::move(f);
}

int AtomicFile::injectedFault(Step step, const QString& target)
{
    const Fault& f = fault();
    return f ? f(step, target) : 0;
}

// Takes the error as an argument because later calls may change errno, and returns false so that
// callers can return it directly. cancel() leaves the reason alone, so it can be read after the
// cleanup.
bool AtomicFile::fail(int error)
{
    failed = true;
    why = QString::fromLocal8Bit(std::strerror(error));
    setErrorString(why);
    return false;
}

bool AtomicFile::open(OpenMode mode)
{
    // ReadWrite contains the ReadOnly bit and is refused with it. Append is refused because the
    // new file starts empty.
    if (isOpen() || !(mode & WriteOnly) || (mode & ReadOnly) || (mode & Append))
        return fail(EINVAL);
    why.clear();
    failed = finished = direct = false;
    hash->reset();
    buffer.clear();

    struct stat old
    {
    };
    const bool exists = ::stat(native(finalPath).constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    const QFileInfo info(finalPath);
    const QString dir = info.absolutePath();
    int error = 0;
    // O_EXCL makes a name already taken fail with EEXIST, and only that error is worth another
    // random name. For map.csv and the number 0x2a the name is .map.csv.0000002a.part;
    // removeLeftovers() relies on this shape.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath =
            QDir(dir).filePath(QStringLiteral(".%1.%2.part")
                                   .arg(info.fileName())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        error = injected(Step::Create, finalPath);
        if (error == 0) {
            fd = ::open(native(tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            error = fd < 0 ? errno : 0;
        }
        if (error != EEXIST)
            break;
    }
    if (fd < 0) {
        tempPath.clear();
        // A folder without write permission whose file is writable: the
        // only way to write it is in place.
        const bool folderRefused = error == EACCES || error == EPERM;
        if (!(inPlaceAllowed && folderRefused && exists && S_ISREG(old.st_mode)
              && ::access(native(finalPath).constData(), W_OK) == 0))
            return fail(error);
        // Opened without O_TRUNC: the old bytes stay until overwritten, and finish() cuts off what
        // remains of them.
        fd = ::open(native(finalPath).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        direct = true;
    } else if (exists && S_ISREG(old.st_mode)) {
        // The new file keeps the old one's permissions, as an edit would.
        ::fchmod(fd, old.st_mode & 07777);
    }
    QIODevice::open(mode | Unbuffered);
    return true;
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

// Returns the full size or -1, never a partial count. A large block first flushes the buffer,
// since the bytes waiting there come earlier in the file.
qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (failed || fd < 0 || finished)
        return -1;
    // sha1() covers the whole file only when setHashed(true) came before the first byte.
    if (hashed)
        hash->add(data, size);
    // A large block goes out as it is: through the buffer it would be
    // copied once more for nothing.
    if (size >= kBufferBytes)
        return flushBuffer() && writeOut(data, size) ? size : -1;
    qint64 done = 0;
    while (done < size) {
        // room is measured before the flush, so the turn that flushes copies nothing. With 1048000
        // bytes waiting and 1000 new ones, the first turn takes 576, the second flushes and takes
        // 0, and the third takes the other 424.
        const qint64 room = kBufferBytes - buffer.size();
        if (room <= 0 && !flushBuffer())
            return -1;
        const qint64 part = std::min(size - done, std::max<qint64>(room, 0));
        buffer.append(data + done, int(part));
        done += part;
    }
    if (buffer.size() >= kBufferBytes && !flushBuffer())
        return -1;
    return size;
}

bool AtomicFile::flushBuffer()
{
    if (!writeOut(buffer.constData(), buffer.size()))
        return false;
    buffer.clear();
    return true;
}

bool AtomicFile::writeOut(const char* p, qint64 left)
{
    // One write() may take only part of the bytes, so the loop advances by what was taken; after
    // EINTR nothing was, and the same call is repeated.
    while (left > 0) {
        const int error = injected(Step::Write, finalPath);
        if (error != 0)
            return fail(error);
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // No errno comes with a zero count, and retrying might never end, so it counts as a full
        // disk.
        if (n == 0)
            return fail(ENOSPC);
        p += n;
        left -= n;
    }
    return true;
}

void AtomicFile::closeFd()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool AtomicFile::finish()
{
    // Lets commit() follow a finish() the caller already made, when the descriptor is closed.
    if (finished)
        return !failed;
    if (failed || fd < 0)
        return false;
    if (!flushBuffer())
        return false;
    // Writing began at offset 0, so the position is the new length. 100 bytes written over an old
    // file of 300 leave it 100 long.
    if (direct) {
        const off_t length = ::lseek(fd, 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(fd, length) != 0)
            return fail(errno);
    }
    int error = injected(Step::Sync, finalPath);
    // fsync() gives EINVAL for a file that does not support syncing; that is no failed write.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0)
        return fail(error);
    // A file system over the network may report the failed write only now.
    const int closed = ::close(fd);
    // Cleared before the result is looked at, so that cancel() cannot close the same number again
    // after it may have gone to another file.
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(errno);
    finished = true;
    return true;
}

bool AtomicFile::commit()
{
    if (!finish()) {
        cancel();
        return false;
    }
    if (!direct) {
        int error = injected(Step::Rename, finalPath);
        if (error == 0 && ::rename(native(tempPath).constData(), native(finalPath).constData()) != 0)
            error = errno;
        if (error != 0) {
            fail(error);
            cancel();
            return false;
        }
        // The temporary name no longer exists; with the path cleared, a later cancel() has nothing
        // to unlink.
        tempPath.clear();
        // The rename itself reaches the disk only with its folder; where the
        // file system cannot sync a folder the rename stands all the same.
        const int dir = ::open(native(QFileInfo(finalPath).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    QIODevice::close();
    return true;
}

// May be called repeatedly and after finish(), whose temporary file it still removes. For an
// in-place write there is none, and bytes already in the target stay there.
void AtomicFile::cancel()
{
    closeFd();
    if (!tempPath.isEmpty())
        ::unlink(native(tempPath).constData());
    tempPath.clear();
    buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::removeLeftovers(const QString& target)
{
    // An object that is never opened resolves a link just as the writers do, so the same folder
    // and name are searched.
    const QFileInfo info(AtomicFile(target).target());
    QDir dir = info.absoluteDir();
    // The names open() gives: ".NAME." eight hex digits ".part".
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        // The 5 is the length of ".part". The pattern also matches files of other targets: for
        // target a, .a.b.12345678.part leaves the middle b.12345678, which is not eight hex
        // digits, and is kept.
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - 5);
        bool hex = false;
        middle.toUInt(&hex, 16);
        if (hex && middle.size() == 8)
            dir.remove(name);
    }
}

QByteArray AtomicFile::sha1() const
{
    return hash->hex();
}

bool AtomicFile::save(const QString& path, const QByteArray& bytes, QString& reason)
{
    AtomicFile file(path);
    // The chain stops at the first failure; if commit() was not reached, the destructor drops the
    // temporary file.
    const bool ok = file.open(WriteOnly) && file.QIODevice::write(bytes) == bytes.size() && file.commit();
    reason = file.reason();
    return ok;
}

void AtomicFile::startWriteBack(qint64 from, qint64 to)
{
    // The system can only start on bytes it has been given, hence the flush; if that fails, the
    // error is kept and finish() refuses.
    if (failed || fd < 0 || finished || to <= from || !flushBuffer())
        return;
#ifdef Q_OS_LINUX
    ::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#endif
}
