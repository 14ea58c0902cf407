/*
 * Renames a set of finished files with a journal as the record of intent, and finishes that record
 * after an interruption. publish() saves the journal, commits the files in order and removes the
 * journal; complete() reads the same journal and repeats the renames still open. The two share its
 * format: a JSON array of [temporary name, final name] pairs.
 */
#include "ResultSet.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A rename lives in the folder, not in the file, so it outlasts a power cut for certain once the
// folder itself is flushed. A folder that cannot be opened is passed over.
void syncFolder(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

namespace ResultSet {

QString journalFor(const QString& result)
{
    // For /data/map.txt this gives /data/.map.txt.set, in the same folder as the result.
    const QFileInfo info(result);
    return QDir(info.absolutePath()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".set"));
}

bool publish(const QVector<AtomicFile*>& files, const QString& journal, QString& failed, QString& reason)
{
    // Only names within the folder: the journal is read where it lies.
    QJsonArray pairs;
    for (const AtomicFile* f : files) {
        if (!f->temporaryPath().isEmpty())
            pairs.append(
                QJsonArray{QFileInfo(f->temporaryPath()).fileName(), QFileInfo(f->target()).fileName()});
    }
    const bool journalled = !pairs.isEmpty();
    // The journal has to be in place before the first commit(); if it cannot be saved, no file has
    // been renamed yet.
    if (journalled
        && !AtomicFile::save(journal, QJsonDocument(pairs).toJson(QJsonDocument::Compact), reason)) {
        failed = journal;
        return false;
    }
    for (AtomicFile* f : files) {
        if (!f->commit()) {
            failed = f->target();
            reason = f->reason();
            // With the journal gone, a later complete() does not rename the rest of a set that was
            // reported as failed.
            QFile::remove(journal);
            return false;
        }
    }
    if (journalled) {
        QFile::remove(journal);
        syncFolder(QFileInfo(journal).absolutePath());
    }
    return true;
}

void complete(const QString& journal)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.read(64 * 1024);
    file.close();
    const QDir dir = QFileInfo(journal).absoluteDir();
    for (const QJsonValue& pair : QJsonDocument::fromJson(text).array()) {
        // An entry that is absent or not a string becomes an empty text here, which the test below
        // skips.
        const QString temp = pair.toArray().at(0).toString();
        const QString final = pair.toArray().at(1).toString();
        // Names only, never a path elsewhere: a journal is not trusted to
        // move files out of its folder.
        if (temp.isEmpty() || final.isEmpty() || temp.contains(QLatin1Char('/'))
            || final.contains(QLatin1Char('/')))
            continue;
        // A temporary name that is gone was renamed before the interruption. rename() replaces a
        // file already under the final name.
        if (QFileInfo::exists(dir.filePath(temp)))
            ::rename(QFile::encodeName(dir.filePath(temp)).constData(),
                     QFile::encodeName(dir.filePath(final)).constData());
    }
    // The renames are flushed before the journal goes; in the other order a crash could lose the
    // journal while a rename is not yet on disk.
    syncFolder(dir.absolutePath());
    QFile::remove(journal);
    syncFolder(dir.absolutePath());
}

}  // namespace ResultSet
