#include "FourPs.h"

#include <QFileInfo>
#include <QCheckBox>
#include <QMessageBox>
#include <QSaveFile>

#include "AFileSelect.h"
#include "BusyWork.h"
#include "CalcInput.h"
#include "Histgram.h"
#include "PanelSession.h"
#include "MaskControls.h"
#include "RefChoice.h"
#include "ReplacingSave.h"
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

bool FourPs::fourPointsValences(double& v1, double& v2) const
{
    const CalcInput in = readCalcInput();
    const RefChoice refs = RefChoice::of(in.refs);
    if (refs.fitted.size() < 2)
        return false;
    v1 = in.refs[refs.first].valence;
    v2 = in.refs[refs.second].valence;
    return true;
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
    columns.withValence = fourPointsValences(columns.valence1, columns.valence2);
    if (maskFrame && maskFrame->writeNanBox->isChecked() && shownMask.fits(mapResult.width, mapResult.height))
        columns.nanPixels = shownMask.keep;
    for (int kind = 0; kind < kMapKindCount; ++kind) {
        if (isRecorded(MapKind(kind))) {
            columns.recorded.append(kind);
            columns.recordedNames.append(mapKindName(MapKind(kind)));
        }
    }

    // Written beside the old file and renamed over it only when complete, so
    // a write that fails part-way (disk full, lost share) keeps the old file.
    // Unbuffered: a buffered QSaveFile flushes its last piece when it commits
    // and takes a short write there for success.
    bool written = false;
    bool inPlace = false;
    const bool ran = guarded(QStringLiteral("write"), [&] {
        BusyWork::run(BusyWork::writing(QFileInfo(path).fileName()), [&] {
            QSaveFile file(path);
            written = ReplacingSave::open(file, QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered,
                                          inPlace)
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
    const auto sayInPlace = [this](const QString& file) {
        showMessage(tr("No new file can be made beside [%1]: it was overwritten in place, "
                       "so a failed write would have left it incomplete.")
                        .arg(file));
    };
    if (inPlace)
        sayInPlace(path);

    for (const auto& hist : {qMakePair(valenceHist, QStringLiteral("HGAlpha")),
                             qMakePair(thicknessHist, QStringLiteral("HGThick"))}) {
        if (hist.first->writeFile(path, hist.second, &inPlace) && inPlace)
            sayInPlace(Histgram::fileNameFor(path, hist.second));
    }
    writeProvenance(path);
    return true;
}

void FourPs::writeProvenance(const QString& resultPath)
{
    // Named after the whole result name (run1.dat: run1.dat.ostra), which no
    // session of the user's is likely to have; one that has it all the same
    // is kept. A session written here names its result and its program.
    const QString path = resultPath + QStringLiteral(".ostra");
    SessionFile existing;
    QString problem;
    if (QFileInfo::exists(path)
        && !(SessionFile::read(path, existing, problem) && existing.program
             && existing.output && QFileInfo(*existing.output) == QFileInfo(resultPath))) {
        showMessage(tr("The session of this result is not written: [%1] is not one this program wrote for it.")
                        .arg(path));
        return;
    }
    SessionFile session = PanelSession::capture(*this);
    session.output = QFileInfo(resultPath).absoluteFilePath();
    session.program = QStringLiteral("ostra " OSTRA_VERSION);
    if (!session.write(path, problem))
        showMessage(tr("Can't save the session [%1]: %2").arg(path, problem));
}
