#pragma once

#include <QString>

// A POSIX record lock (fcntl) on a lock file beside an output, held while
// a run writes files that other runs may write at the same time: a result
// set in a shared folder, a shared summary. Runs queue on it; it holds
// between threads as between processes, and over NFS with a lock daemon.
// Where no lock can be had, the caller writes nothing rather than unlocked.
class OutputLock
{
public:
    OutputLock() = default;
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;
    ~OutputLock();

    // The lock file of the folder an output is written into.
    static QString fileFor(const QString& output);

    enum Outcome {
        Locked,
        // Neither a lock file nor the output can be opened for writing:
        // nothing can be written there, which the write itself reports.
        Unwritable,
        // No lock can be had (ENOLCK, a file system without locks): write
        // nothing rather than unlocked.
        Failed,
    };
    // Waits for the lock of output's folder. Where the folder takes no new
    // files, an existing writable output is locked itself. reason: the
    // system's words when not Locked.
    Outcome lock(const QString& output, QString& reason);
    void unlock();
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};
