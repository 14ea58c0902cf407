#include "FourPs.h"

#include "PanelMasks.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "AFileSelect.h"
#include "AtomicFile.h"
#include "BusyWork.h"
#include "CalcInput.h"
#include "Histgram.h"
#include "MaskControls.h"
#include "OutputLock.h"
#include "Progress.h"
#include "PanelSession.h"
#include "RefChoice.h"
#include "ResultMapFile.h"
#include "ResultSet.h"

void FourPs::calcAndWrite()
{
    // A refused calculation leaves no result, and write says so.
    calcMap();
    write();
}

bool FourPs::warnOverwrite(const QString& fileName)
{
    if (overwriteWarning)
        return overwriteWarning(fileName);
    // Title and text not translated: the box names the file the way the
    // file system does. Cancel is what Escape and Enter give, so that only
    // a deliberate choice replaces a file.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Over Write"),
                    QStringLiteral("The file %1 is already there.").arg(fileName), QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("overwriteBox"));
    QPushButton* overwrite = box.addButton(tr("Overwrite"), QMessageBox::AcceptRole);
    overwrite->setObjectName(QStringLiteral("overwriteButton"));
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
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

QVector<SessionInput> FourPs::sessionInputs() const
{
    QVector<SessionInput> inputs = PanelSession::capture(*this).namedInputs();
    // What the session named, also where a file read nothing: it is there
    // all the same, and may be what the user measured.
    inputs += openedInputs;
    if (!openedSession.isEmpty())
        inputs.append({openedSession, tr("Session")});
    return inputs;
}

QString FourPs::writeRefusal(const QString& target)
{
    const QString why = WriteGuard::refusal(target, sessionInputs());
    if (!why.isEmpty())
        showMessage(why);
    return why;
}

// The result, its two histograms and the session that made them are one
// set. All four are written in full under temporary names before any
// replaces its old file; then, through a journal that the next writer or
// reader completes should this run be killed among the renames, the
// histograms, the result and last the session take their places. The
// session carries the checksums of the other three, so a set that another
// program changed is told apart when the session is opened. Runs writing
// into one folder queue on its lock.
bool FourPs::write()
{
    const QString path = SaveFSelect->fileNameText();
    if (!mapRefusal.isEmpty()) {
        showMessage(tr("Nothing is written: the map calculation refused: %1").arg(mapRefusal));
        return false;
    }
    if (path.isEmpty()) {
        showMessage(tr("Can't open the file [%1]").arg(path));
        return false;
    }
    const QString alphaPath = Histgram::fileNameFor(path, QStringLiteral("HGAlpha"));
    const QString thickPath = Histgram::fileNameFor(path, QStringLiteral("HGThick"));
    // Named after the whole result name (run1.dat: run1.dat.ostra), which no
    // session of the user's is likely to have; one that has it all the same
    // is kept.
    const QString sessionPath = path + QStringLiteral(".ostra");

    const QVector<SessionInput> inputs = sessionInputs();
    for (const QString& target : {path, alphaPath, thickPath}) {
        const QString why = WriteGuard::refusal(target, inputs);
        if (!why.isEmpty()) {
            showMessage(why);
            return false;
        }
    }
    SessionFile existing;
    QString problem;
    const bool ownSession = !QFileInfo::exists(sessionPath)
                            || (SessionFile::read(sessionPath, existing, problem) && existing.program
                                && existing.output && QFileInfo(*existing.output) == QFileInfo(path));
    if (ownSession) {
        // The session this run started from may be replaced by its own
        // successor, which names the same inputs.
        QVector<SessionInput> others;
        for (const SessionInput& in : inputs) {
            if (in.path != openedSession)
                others << in;
        }
        const QString why = WriteGuard::refusal(sessionPath, others);
        if (!why.isEmpty()) {
            showMessage(why);
            return false;
        }
    }

    const QFileInfo old(path);
    if (old.exists() && !old.isDir() && !warnOverwrite(old.fileName())) {
        showMessage(tr("Nothing is written: the file [%1] is kept as it is.").arg(path));
        return false;
    }

    OutputLock lock;
    QString reason;
    const OutputLock::Outcome locked = lock.lock(path, reason);
    if (locked == OutputLock::Failed) {
        showMessage(
            tr("Nothing is written: no lock can be had beside [%1] (%2), and other runs may write there.")
                .arg(path, reason));
        return false;
    }
    if (locked == OutputLock::Locked) {
        // What a killed run left: its set completed, then its unfinished files gone.
        ResultSet::complete(ResultSet::journalFor(path));
        for (const QString& f : {path, alphaPath, thickPath, sessionPath, ResultSet::journalFor(path)})
            AtomicFile::removeLeftovers(f);
    }

    ResultMapFile::Columns columns;
    columns.withValence = fourPointsValences(columns.valence1, columns.valence2);
    if (maskControls() && maskControls()->writeNanBox->isChecked()
        && masks->applied().fits(mapResult.width, mapResult.height))
        columns.nanPixels = masks->applied().keep;
    for (int kind = 0; kind < kMapKindCount; ++kind) {
        if (isRecorded(MapKind(kind))) {
            columns.recorded.append(kind);
            columns.recordedNames.append(mapKindName(MapKind(kind)));
        }
    }
    SessionFile session;
    if (ownSession) {
        session = PanelSession::capture(*this);
        session.output = QFileInfo(path).absoluteFilePath();
        session.program = QStringLiteral("ostra " OSTRA_VERSION);
    }

    AtomicFile result(path), alpha(alphaPath), thick(thickPath), provenance(sessionPath);
    QVector<AtomicFile*> set{&result, &alpha, &thick};
    if (ownSession) {
        // The session beside them carries their sums.
        for (AtomicFile* f : set)
            f->setHashed(true);
        set << &provenance;
    }
    AtomicFile* failed = nullptr;
    Progress progress;
    const bool ran = guarded(QStringLiteral("write"), [&] {
        BusyWork::run(
            BusyWork::writing(QFileInfo(path).fileName()),
            [&] {
                // Every file opened first: a set that cannot be written whole is
                // not begun.
                for (AtomicFile* f : set) {
                    f->setInPlaceFallback(true);
                    if (!f->open(QIODevice::WriteOnly | QIODevice::Text)) {
                        failed = f;
                        return;
                    }
                }
                if (!(ResultMapFile::write(result, mapResult, columns, &progress) && result.finish())) {
                    failed = &result;
                    return;
                }
                const auto put = [&failed](AtomicFile& f, const QByteArray& bytes) {
                    if (!(f.write(bytes) == bytes.size() && f.finish()))
                        failed = &f;
                    return !failed;
                };
                if (!put(alpha, valenceHist->fileText()) || !put(thick, thicknessHist->fileText()))
                    return;
                if (ownSession) {
                    for (AtomicFile* f : {&result, &alpha, &thick})
                        session.outputSums.insert(QFileInfo(f->target()).fileName(),
                                                  QString::fromLatin1(f->sha1()));
                    put(provenance, session.toJson(QFileInfo(sessionPath).absolutePath()));
                }
            },
            &progress);
    });
    if (!ran)
        return false;  // the old files are kept; the log says why
    if (progress.cancelled()) {
        // The files of before stay: nothing was renamed over them yet.
        showMessage(tr("Cancelled: nothing is written, and [%1] is kept as it was.").arg(path));
        return false;
    }
    if (failed) {
        showMessage(tr("Can't write the file [%1]: %2").arg(failed->target(), failed->reason()));
        return false;
    }
    QVector<AtomicFile*> order{&alpha, &thick, &result};
    if (ownSession)
        order << &provenance;
    QString failedPath;
    if (!ResultSet::publish(order, ResultSet::journalFor(path), failedPath, reason)) {
        showMessage(tr("Can't write the file [%1]: %2").arg(failedPath, reason));
        return false;
    }
    for (AtomicFile* f : set) {
        if (f->inPlace())
            showMessage(tr("No new file can be made beside [%1]: it was overwritten in place, "
                           "so a failed write would have left it incomplete.")
                            .arg(f->target()));
    }
    if (!ownSession)
        showMessage(
            tr("The session of this result is not written: [%1] is not one this program wrote for it.")
                .arg(sessionPath));
    return true;
}
