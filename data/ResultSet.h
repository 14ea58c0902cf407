#pragma once

#include <QString>
#include <QVector>

class AtomicFile;

// Puts several files in their places as one: a result, its histograms and
// the session that made them. A journal beside them names each file's
// temporary and final name before the first is renamed, so that a run
// killed among the renames leaves a set the next one completes instead of a
// mix of two runs. Every step happens under the lock of the folder
// (OutputLock).
namespace ResultSet {

// The journal of the set whose result is result.
QString journalFor(const QString& result);

// Renames the files, all finished under their temporary names, in the
// order given. false with failed and reason when a rename fails; the files
// renamed before it stay renamed.
bool publish(const QVector<AtomicFile*>& files, const QString& journal, QString& failed, QString& reason);

// Completes what a killed publish left: the files still under their
// temporary names take their places, and the journal goes. Nothing to do
// when there is no journal.
void complete(const QString& journal);

}  // namespace ResultSet
