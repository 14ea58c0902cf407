#include "Histgram.h"

#include "NumberText.h"
#include "ReplacingSave.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

Histgram::Histgram(HistgramFields* fields, QObject* parent)
    : QObject(parent), boundFields(fields)
{
}

void Histgram::reset()
{
    if (!boundFields) {
        static_cast<HistBins&>(*this) = HistBins();
        return;
    }
    resetTo(boundFields->fromText().toDouble(), boundFields->toText().toDouble(),
            boundFields->boxesText().toDouble());
}

QString Histgram::fileNameFor(const QString& mapPath, const QString& tag)
{
    const QFileInfo map(mapPath);
    QString dir = QFileInfo(map.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        dir = map.absolutePath();  // a directory that does not exist has no canonical form
    const QString name = map.completeBaseName() + QLatin1Char('_') + tag + QLatin1Char('.') + map.suffix();
    return QDir(dir).filePath(name);
}

bool Histgram::writeFile(const QString& mapPath, const QString& tag, bool* inPlace) const
{
    if (mapPath.isEmpty())
        return false;  // no map file, so no place beside it

    // Formatted straight into the buffer: with the largest bin counts the
    // files have a hundred thousand lines.
    const int n = boxes;
    constexpr int LineRoom = 3 * (NumberText::kMaxNumberLength + 1) + 1 + 12 + 1;
    QByteArray text(int(qMin<qint64>(qint64(n + 2) * LineRoom, 0x7fffffff - 64)), Qt::Uninitialized);
    char* o = text.data();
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

    // Written beside the old file and renamed over it, so a failed write
    // leaves the previous histogram intact. Unbuffered: a buffered QSaveFile
    // sends its last piece only at commit, where a short write still passes.
    QSaveFile file(fileNameFor(mapPath, tag));
    bool direct = false;
    if (!ReplacingSave::open(file, QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered, direct))
        return false;
    if (inPlace)
        *inPlace = direct;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
