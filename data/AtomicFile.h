#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// The one way this program writes a file. The bytes go to a new file in the
// target's folder; commit() flushes and syncs it, renames it over the target
// and syncs the folder, so the target is at every moment either the old file
// or the whole new one, also after a crash or a full disk. Every failure
// keeps the system's own reason ("No space left on device").
//
// Where the folder takes no new files but the target is there and
// writable, a writer that allows it writes the target in place instead; the
// write is then not atomic and inPlace() says so, for the caller to tell
// the user.
class AtomicFile : public QIODevice
{
    Q_OBJECT

public:
    explicit AtomicFile(const QString& target, QObject* parent = nullptr);
    // An open write that was not committed is cancelled: the target stays.
    ~AtomicFile() override;

    void setInPlaceFallback(bool allowed) { inPlaceAllowed = allowed; }
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }

    // The bytes on disk under their temporary name, synced; nothing replaced
    // yet. A set of files is made safe this way before any of them replaces
    // its old one.
    bool finish();
    // The new file in the target's place (finish() first when not done).
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    // The file written: a link's target, so that writing through a link
    // replaces what it points at and keeps the link.
    QString target() const { return finalPath; }
    // Where the bytes are until commit(); empty when written in place.
    QString temporaryPath() const { return tempPath; }
    bool inPlace() const { return direct; }
    // SHA-1 of every byte written, as hex, for a file set to be hashed
    // before it is written: it tells files apart, it does not guard against
    // forgery, and is four times as fast as SHA-256. Hashing costs time on
    // files of hundreds of megabytes, so only the files that need it do.
    void setHashed(bool on) { hashed = on; }
    QByteArray sha1() const;
    // The same sum of a file as it is now, read whole; empty when it cannot
    // be read.
    static QByteArray sha1Of(const QString& path);
    // Starts the disk writing the bytes from..to (without waiting for it),
    // so that the sync in finish() waits only for the last of a large file.
    void startWriteBack(qint64 from, qint64 to);
    // Why the last step failed, in the system's words; empty when none did.
    QString reason() const { return why; }

    // Removes the temporary files that writes of target left when they
    // were killed. Only for a caller that holds the lock every writer of
    // target holds, since a live write's file looks the same.
    static void removeLeftovers(const QString& target);

    // One file at once; false with reason set.
    static bool save(const QString& path, const QByteArray& bytes, QString& reason);

    // The steps a fault may be injected into, for tests of what a failing
    // disk leaves behind.
    enum class Step { Create, Write, Sync, Rename, Lock };
    // Returns the errno to fail with, 0 for none. Empty: no faults.
    using Fault = std::function<int(Step step, const QString& target)>;
    static void setFault(Fault fault);
    // The errno the fault gives for a step, 0 for none.
    static int injectedFault(Step step, const QString& target);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int error);
    bool flushBuffer();
    bool writeOut(const char* data, qint64 size);
    void closeFd();

    QString finalPath;
    QString tempPath;
    QString why;
    QByteArray buffer;
    class Digest;
    std::unique_ptr<Digest> hash;
    int fd = -1;
    bool inPlaceAllowed = false;
    bool hashed = false;
    bool direct = false;
    bool finished = false;
    bool failed = false;
};
