/*
 * Fills a histogram's range from bound text fields and writes its counts as text beside a map
 * file. reset() hands the fields' numbers to the bins, fileText() formats those bins, and
 * writeFile() saves the text under the name that fileNameFor() builds.
 */
#include "Histgram.h"

#include "NumberText.h"
#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

Histgram::Histgram(HistgramFields* fields, QObject* parent)
    : QObject(parent)
    , boundFields(fields)
{
}

void Histgram::reset()
{
    // Assigning through the base reference replaces the bins alone; the QObject part cannot be
    // assigned.
    if (!boundFields) {
        static_cast<HistBins&>(*this) = HistBins();
        return;
    }
    // A field that does not parse as a number arrives here as 0.
    resetTo(boundFields->fromText().toDouble(), boundFields->toText().toDouble(),
            boundFields->boxesText().toDouble());
}

QString Histgram::fileNameFor(const QString& mapPath, const QString& tag)
{
    // Map "run.1.txt" with tag "val" gives "run.1_val.txt": only the last suffix is split off.
    const QFileInfo map(mapPath);
    QString dir = QFileInfo(map.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        dir = map.absolutePath();  // a directory that does not exist has no canonical form
    const QString name = map.completeBaseName() + QLatin1Char('_') + tag + QLatin1Char('.') + map.suffix();
    return QDir(dir).filePath(name);
}

QByteArray Histgram::fileText() const
{
    // Formatted straight into the buffer: with the largest bin counts the
    // files have a hundred thousand lines.
    const int n = boxes;
    constexpr int LineRoom = 3 * (NumberText::kMaxNumberLength + 1) + 1 + 12 + 1;
    QByteArray text(int(qMin<qint64>(qint64(n + 2) * LineRoom, 0x7fffffff - 64)), Qt::Uninitialized);
    char* o = text.data();
    // Rows -1 and n hold the counts outside the range. With from 0 and width 0.5, row -1 reads
    // -0.5, -0.25, 0 and the under count.
    for (int i = -1; i <= n; ++i) {
        const int count = (i < 0) ? under : (i == n ? over : counts.value(i));
        o += NumberText::numberG6(from + width * i, o);
        *o++ = ' ';
        o += NumberText::numberG6(from + width * (i + 0.5), o);
        *o++ = ' ';
        o += NumberText::numberG6(from + width * (i + 1), o);
        *o++ = ' ';
        *o++ = ' ';
        o += std::snprintf(o, 12, "%d", count);
        *o++ = '\n';
    }
    text.truncate(int(o - text.constData()));
    return text;
}

bool Histgram::writeFile(const QString& mapPath, const QString& tag) const
{
    if (mapPath.isEmpty())
        return false;  // no map file, so no place beside it
    QString reason;
    return AtomicFile::save(fileNameFor(mapPath, tag), fileText(), reason);
}
