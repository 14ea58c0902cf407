#include "FourPs.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include "AFileSelect.h"
#include "BusyWork.h"
#include "CalcInput.h"
#include "Histgram.h"
#include "RefChoice.h"
#include "ResultMapFile.h"

void FourPs::calcAndWrite()
{
    // A refused calculation leaves no result, and write says so.
    calcMap();
    write();
}

void FourPs::warnOverwrite(const QString& fileName)
{
    if (overwriteWarning) {
        overwriteWarning(fileName);
        return;
    }
    // Not translated: the box names the file the way the file system does.
    QMessageBox::warning(this, QStringLiteral("Over Write"),
                         QStringLiteral("The file %1 is already there.").arg(fileName));
}

bool FourPs::write()
{
    const QString path = SaveFSelect->fileNameText();
    if (!mapRefusal.isEmpty()) {
        showMessage(tr("Nothing is written: the map calculation refused: %1").arg(mapRefusal));
        return false;
    }
    const QFileInfo existing(path);
    if (!path.isEmpty() && existing.exists() && !existing.isDir())
        warnOverwrite(existing.fileName());

    ResultMapFile::Columns columns;
    const CalcInput in = readCalcInput();
    const RefChoice refs = RefChoice::of(in.refs);
    if (refs.fitted.size() >= 2) {
        columns.withValence = true;
        columns.valence1 = in.refs[refs.first].valence;
        columns.valence2 = in.refs[refs.second].valence;
    }
    for (int kind = 0; kind < kMapKindCount; ++kind) {
        if (isRecorded(kind)) {
            columns.recorded.append(kind);
            columns.recordedNames.append(mapKindName(kind));
        }
    }

    // Written beside the old file and renamed over it only when complete, so
    // a write that fails part-way (disk full, lost share) keeps the old file.
    // Unbuffered: a buffered QSaveFile flushes its last piece when it commits
    // and takes a short write there for success.
    bool written = false;
    const bool ran = guarded(QStringLiteral("write"), [&] {
        BusyWork::run(BusyWork::writing(QFileInfo(path).fileName()), [&] {
            QSaveFile file(path);
            written = file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)
                && ResultMapFile::write(file, mapResult, columns) && file.commit();
            if (!written)
                file.cancelWriting();
        });
    });
    if (!ran)
        return false;  // the old file is kept; the log says why
    if (!written) {
        showMessage(tr("Can't open the file [%1]").arg(path));
        return false;
    }

    valenceHist->writeFile(path, QStringLiteral("HGAlpha"));
    thicknessHist->writeFile(path, QStringLiteral("HGThick"));
    return true;
}
