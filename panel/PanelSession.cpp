#include "PanelSession.h"

#include "MapKind.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include "AEPoint.h"
#include "AtomicFile.h"
#include "AFileSelect.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "BusyWork.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "EnergyList.h"
#include "FrameImage.h"
#include "Hdf5Layout.h"
#include "Hdf5Stack.h"
#include "NearestFrame.h"
#include "StackWindow.h"
#include "MapKind.h"
#include "MaskControls.h"
#include "HistogramRanges.h"
#include "OutputLock.h"
#include "PanelUndo.h"
#include "RefRow.h"
#include "RegularFile.h"
#include "ResultSet.h"

namespace {

template <typename T>
T* child(const FourPs& panel, const char* name)
{
    return panel.findChild<T*>(QLatin1String(name));
}

QLineEdit* dEField(AFileSelect* selector)
{
    return selector->findChild<QLineEdit*>(QStringLiteral("dE"));
}

// A number or name put into a field as a user would have typed it; the
// cursor at 0 keeps the start of a long text in view, as the panel does.
void type(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

// The same image read the same way: nothing of it to read again.
bool sameImage(const SessionFile::EnergyPoint& a, const SessionFile::EnergyPoint& b)
{
    return a.image.value_or(QString()) == b.image.value_or(QString()) && a.frame == b.frame
           && a.dataset == b.dataset && a.energyDataset == b.energyDataset && a.energies == b.energies
           && a.flat == b.flat && a.dark == b.dark && a.flatDataset == b.flatDataset
           && a.darkDataset == b.darkDataset;
}

bool insideRowOrSelector(const QWidget* w, const QWidget* panel)
{
    for (const QObject* p = w->parent(); p && p != panel; p = p->parent()) {
        if (qobject_cast<const ARefFile*>(p) || qobject_cast<const AFileSelect*>(p)
            || qobject_cast<const QFileDialog*>(p))
            return true;
    }
    return false;
}

}  // namespace

// The energy rows' widgets sit in the panel's own table, so they are told
// apart from the form's buttons by identity, not by where they sit.
QVector<QAbstractButton*> PanelSession::formButtons(const FourPs& panel)
{
    QVector<const QWidget*> rowButtons;
    for (const AEPoint* row : panel.energyPointRows())
        rowButtons << row->UseCB << row->VPointCB << row->LCFCB << row->ShowMapB;
    QVector<QAbstractButton*> buttons;
    for (QAbstractButton* b : panel.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
            continue;
        if (b->objectName().isEmpty() || rowButtons.contains(b) || insideRowOrSelector(b, &panel))
            continue;
        // Kept under keys of their own: the alignment with the binning, and
        // the mask's settings.
        if (b->objectName() == QLatin1String("AlignFrames") || b->objectName() == QLatin1String("RepairCB")
            || (panel.maskControls() && panel.maskControls()->isAncestorOf(b)))
            continue;
        buttons << b;
    }
    return buttons;
}

bool PanelSession::isSdButton(const QString& name)
{
    for (const MapKindInfo& k : kMapKinds)
        if (isSdKind(k.kind) && (name == QLatin1String(k.mapButton) || name == QLatin1String(k.recordBox)))
            return true;
    return false;
}

const QStringList& PanelSession::inputFields()
{
    static const QStringList names = {
        QStringLiteral("EdgeE"),   QStringLiteral("PreEEndDE"), QStringLiteral("PostEStartDE"),
        QStringLiteral("HgAFrom"), QStringLiteral("HgATo"),     QStringLiteral("HgABoxes"),
        QStringLiteral("HgTFrom"), QStringLiteral("HgTTo"),     QStringLiteral("HgTBoxes"),
    };
    return names;
}

// The files are those the rows' data were read from, not the names shown: a
// name that read nothing leaves the data of before in the row (and in every
// result), and a session naming it could not be opened again.
SessionFile PanelSession::capture(const FourPs& panel)
{
    SessionFile s;
    for (const ARefFile* row : panel.referenceRows()) {
        SessionFile::Reference r;
        r.file = row->XafsFS->spectrumFile();
        r.use = row->UseCB->isChecked();
        r.valence = row->Valence->text();
        if (QLineEdit* dE = dEField(row->XafsFS))
            r.dE = dE->text();
        s.references << r;
    }
    if (panel.spectrumSelectors().size() > FourPs::targetSelector) {
        AXafsFileSelect* target = panel.spectrumSelectors()[FourPs::targetSelector];
        s.target.file = target->spectrumFile();
        if (QLineEdit* dE = dEField(target))
            s.target.dE = dE->text();
    }
    QStringList disp;
    for (const AMutE* spectrum : panel.displayOnlySpectra())
        disp << QFileInfo(spectrum->path).absoluteFilePath();
    s.displayOnly = disp;
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    for (int k = 0; k < rows.size(); ++k) {
        const AEPoint* row = rows[k];
        SessionFile::EnergyPoint p;
        p.use = row->UseCB->isChecked();
        p.vpoint = row->VPointCB->isChecked();
        p.lcf = row->LCFCB->isChecked();
        p.energy = row->Energy->text();
        p.image = row->imageFile();
        const FrameSource& frame = row->frameSource();
        if (frame.isSet()) {
            p.frame = frame.frame;
            if (frame.hdf5) {
                storeDatasets(frame, p);
            } else {
                if (!frame.energies.isEmpty())
                    p.energies = frame.energies;
                if (!frame.flat.isEmpty() && frame.flat != panel.sessionFlat())
                    p.flat = frame.flat;
                if (!frame.dark.isEmpty() && frame.dark != panel.sessionDark())
                    p.dark = frame.dark;
            }
        }
        s.energyPoints << p;
        if (row->ShowMapB->isChecked() && !s.showMap)
            s.showMap = k + 1;
    }
    for (const QString& name : inputFields()) {
        if (const QLineEdit* edit = panel.findChild<QLineEdit*>(name))
            s.fields.insert(name, edit->text());
    }
    // The SD kinds only when on: a session that does not use them reads and
    // writes as before they existed.
    bool sdKinds = false;
    for (const QAbstractButton* b : formButtons(panel)) {
        const bool sd = isSdButton(b->objectName());
        sdKinds = sdKinds || (sd && b->isChecked());
        if (!sd || b->isChecked())
            s.checks.insert(b->objectName(), b->isChecked());
    }
    if (const QComboBox* errors = child<QComboBox>(panel, "ErrorsFrom")) {
        if (errors->currentIndex() == 1)
            s.errors = QStringLiteral("counts");
        else if (sdKinds)
            s.errors = QStringLiteral("residual");
    }
    if (const QLineEdit* gain = child<QLineEdit>(panel, "GainE")) {
        bool ok = false;
        const double g = gain->text().trimmed().toDouble(&ok);
        if (ok && g > 0.0 && g != 1.0)
            s.gain = g;
    }
    if (const AFileSelect* out = child<AFileSelect>(panel, "SaveFSelect"))
        s.output = out->fileNameText();
    if (!panel.sessionFlat().isEmpty())
        s.flat = panel.sessionFlat();
    if (!panel.sessionDark().isEmpty())
        s.dark = panel.sessionDark();
    if (panel.frameBinning() != 1)
        s.binning = panel.frameBinning();
    if (const QCheckBox* align = child<QCheckBox>(panel, "AlignFrames")) {
        if (align->isChecked())
            s.align = true;
    }
    // Only where it acts: a session without the key reads as without repair.
    if (const QCheckBox* repair = child<QCheckBox>(panel, "RepairCB")) {
        bool frames = false;
        for (const AEPoint* row : panel.energyPointRows())
            frames = frames || row->frameSource().isSet();
        if (repair->isChecked() && frames)
            s.repair = true;
    }
    if (const MaskControls* m = panel.maskControls()) {
        if (!panel.maskFile().isEmpty())
            s.mask = panel.maskFile();
        if (!panel.drawnRegions().isEmpty()) {
            s.regions = storedRegions(panel.drawnRegions());
        }
        if (m->thresholdBox->isChecked())
            s.maskThreshold =
                SessionFile::MaskThreshold{m->thresholdKind->currentText(), m->thresholdPercent->text()};
        if (!m->pixelSize->text().isEmpty())
            s.pixelSize = m->pixelSize->text();
    }
    if (panel.displayWindow())
        s.windows.insert(QStringLiteral("graphs"), panel.displayWindow()->isVisible());
    if (panel.resultMapWindow())
        s.windows.insert(QStringLiteral("resultMap"), panel.resultMapWindow()->isVisible());
    if (panel.dataMapWindow())
        s.windows.insert(QStringLiteral("dataMap"), panel.dataMapWindow()->isVisible());
    if (const StackWindow* w = StackWindow::existing(panel))
        s.windows.insert(QStringLiteral("stack"), w->isVisible());
    s.stack = panel.stackSettings;
    return s;
}

bool PanelSession::read(const QString& path, SessionFile& out, QString& message, bool forScan)
{
    // A session written beside its result, whose set a killed run left half
    // renamed: completed before it is read.
    if (path.endsWith(QLatin1String(".ostra"))) {
        const QString journal = ResultSet::journalFor(path.chopped(6));
        if (QFileInfo::exists(journal)) {
            OutputLock lock;
            QString reason;
            if (lock.lock(journal, reason) == OutputLock::Locked)
                ResultSet::complete(journal);
        }
    }
    SessionFile s;
    QString problem;
    if (!SessionFile::read(path, s, problem)) {
        message = tr("Can't read the session file [%1]: %2").arg(path, problem);
        return false;
    }
    if (forScan) {
        for (SessionFile::EnergyPoint& p : s.energyPoints) {
            p.image.reset();
            p.frame.reset();
        }
    }
    if (!checkFiles(s, path, message))
        return false;
    out = s;
    return true;
}

bool PanelSession::checkFiles(const SessionFile& s, const QString& path, QString& message)
{
    // An image that is there but cannot be read leaves its row empty, which
    // the row reports as it loads; the map then refuses, naming the row.
    QStringList images;
    for (const SessionFile::EnergyPoint& p : s.energyPoints) {
        if (p.image)
            images << *p.image;
    }
    for (const QString& file : s.inputFiles()) {
        const QFileInfo info(file);
        const RegularFile::Kind kind = RegularFile::kindOf(file);
        if (kind == RegularFile::Kind::Missing) {
            message = tr("The session file [%1] names a file that does not exist: %2")
                          .arg(path, QDir::toNativeSeparators(file));
            return false;
        }
        if (kind != RegularFile::Kind::Regular) {
            message = tr("The session file [%1] names %2, which is not a regular file (%3)")
                          .arg(path, QDir::toNativeSeparators(file), RegularFile::described(kind));
            return false;
        }
        if (!info.isReadable() && !images.contains(file)) {
            message = tr("The session file [%1] names a file that cannot be read: %2")
                          .arg(path, QDir::toNativeSeparators(file));
            return false;
        }
    }
    // A threshold that does not parse would mask nothing or everything while
    // the statistics claim to cover the sample.
    if (s.maskThreshold) {
        double percent = 0.0;
        if (!MaskControls::percentOf(s.maskThreshold->percent, percent)) {
            message =
                tr("The session file [%1] has a maskThreshold percent of \"%2\": it must be a number of at least 0")
                    .arg(path, s.maskThreshold->percent);
            return false;
        }
        if (MaskControls::kindNamed(s.maskThreshold->kind) < 0) {
            message = tr("The session file [%1] has a maskThreshold kind of \"%2\", which is no map kind")
                          .arg(path, s.maskThreshold->kind);
            return false;
        }
    }
    return true;
}

void PanelSession::apply(FourPs& panel, const SessionFile& s)
{
    applyAs(panel, s, false);
}

void PanelSession::restore(FourPs& panel, const SessionFile& s)
{
    applyAs(panel, s, true);
}

void PanelSession::applyAs(FourPs& panel, const SessionFile& s, bool restoring)
{
    const QVector<ARefFile*>& refs = panel.referenceRows();
    const QVector<AXafsFileSelect*>& selectors = panel.spectrumSelectors();
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    const auto rowEntry = [&s](int k) {
        return k < s.energyPoints.size() ? s.energyPoints[k] : SessionFile::EnergyPoint();
    };

    // What is set below starts no recalculation: the one that opening a
    // session ends with is its caller's. The rows are also out of use until
    // the switches, so nothing computed in between could show a result of a
    // half-loaded session.
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::Drop);
    // What the panel holds now: a restore reads again only what differs.
    const SessionFile held = restoring ? capture(panel) : SessionFile();
    if (!restoring)
        panel.openedInputs = s.namedInputs();
    panel.stackSettings = s.stack;
    struct RowChecks
    {
        bool use, vpoint, lcf;
    };
    QVector<RowChecks> rowChecks;
    for (int k = 0; k < rows.size(); ++k) {
        AEPoint* row = rows[k];
        const SessionFile::EnergyPoint p = rowEntry(k);
        rowChecks << RowChecks{p.use.value_or(row->UseCB->isChecked()),
                               p.vpoint.value_or(row->VPointCB->isChecked()),
                               p.lcf.value_or(row->LCFCB->isChecked())};
        row->UseCB->setChecked(false);
        row->VPointCB->setChecked(false);
        row->LCFCB->setChecked(false);
    }

    // How frames are read, before any is: every frame is read once as the
    // session says.
    panel.setFieldFiles(s.flat.value_or(QString()), s.dark.value_or(QString()));
    QCheckBox* align = child<QCheckBox>(panel, "AlignFrames");
    // A session taken from a panel leaves these out at their defaults.
    const std::optional<int> binningWanted =
        restoring ? std::optional<int>(s.binning.value_or(1)) : s.binning;
    const std::optional<bool> alignWanted =
        restoring ? std::optional<bool>(s.align.value_or(false)) : s.align;
    if (QComboBox* binning = child<QComboBox>(panel, "Binning"); binning && binningWanted) {
        const QSignalBlocker quiet(binning);
        panel.setFrameBinning(*binningWanted);
    }
    if (align && alignWanted) {
        const QSignalBlocker quiet(align);
        align->setChecked(*alignWanted);
    }
    if (QCheckBox* repair = child<QCheckBox>(panel, "RepairCB")) {
        const QSignalBlocker quiet(repair);
        repair->setChecked(s.repair.value_or(false));
    }
    if (QComboBox* errors = child<QComboBox>(panel, "ErrorsFrom"))
        errors->setCurrentIndex(s.errors.value_or(QString()) == QLatin1String("counts") ? 1 : 0);
    if (QLineEdit* gain = child<QLineEdit>(panel, "GainE"))
        gain->setText(QString::number(s.gain.value_or(1.0), 'g', 15));

    // (1) The energy shifts, so that every spectrum is read with its own.
    for (int k = 0; k < selectors.size(); ++k) {
        const std::optional<QString> dE =
            k < refs.size() ? (k < s.references.size() ? s.references[k].dE : std::nullopt) : s.target.dE;
        if (!dE)
            continue;
        type(dEField(selectors[k]), *dE);
        selectors[k]->setNewDE();
    }

    // (2) The references; each moves the edge to the one found in its file.
    for (int k = 0; k < refs.size() && k < s.references.size(); ++k) {
        const std::optional<QString>& file = s.references[k].file;
        if (restoring && k < held.references.size() && held.references[k].file == file)
            continue;
        if (file && !file->isEmpty())
            static_cast<AFileSelect*>(refs[k]->XafsFS)->newFile(*file);
        else if (restoring)
            refs[k]->XafsFS->dropSpectrum();  // its mu cells empty with the energies (7)
    }

    // (3) What the user typed wins over what the files reported.
    for (const QString& name : inputFields()) {
        if (s.fields.contains(name))
            type(panel.findChild<QLineEdit*>(name), s.fields.value(name));
    }
    for (int k = 0; k < refs.size() && k < s.references.size(); ++k) {
        if (s.references[k].valence)
            type(refs[k]->Valence, *s.references[k].valence);
    }
    panel.setEdge();

    // (4) The target and (5) the display-only spectra, fitted with that edge.
    if (selectors.size() > FourPs::targetSelector && !(restoring && held.target.file == s.target.file)) {
        AXafsFileSelect* target = selectors[FourPs::targetSelector];
        if (s.target.file && !s.target.file->isEmpty())
            static_cast<AFileSelect*>(target)->newFile(*s.target.file);
        else if (restoring)
            target->dropSpectrum();
    }
    if (s.displayOnly && !(restoring && held.displayOnly == s.displayOnly)) {
        if (QComboBox* list = child<QComboBox>(panel, "SelectedFs")) {
            for (int n = list->count(); n > 0 && list->count() > 0; --n) {
                list->setCurrentIndex(0);
                panel.removeAFile();
            }
        }
        if (!s.displayOnly->isEmpty()) {
            if (AFileSelect* disp = child<AFileSelect>(panel, "DispFSelect"))
                disp->newFiles(*s.displayOnly);
        }
    }

    // (6) The images; an ENERGY line in one of them writes the row's energy.
    // A restore keeps the rows that hold their image as the session names it,
    // read the same way, and empties those it names none for.
    const bool framesReadAlike = held.flat == s.flat && held.dark == s.dark && held.binning == s.binning
                                 && held.align == s.align && held.repair == s.repair;
    QVector<int> toRead;
    for (int k = 0; k < rows.size(); ++k) {
        const SessionFile::EnergyPoint p = rowEntry(k);
        if (restoring && framesReadAlike && k < held.energyPoints.size()
            && sameImage(held.energyPoints[k], p))
            continue;
        if (p.image && !p.image->isEmpty())
            toRead << k;
        else if (restoring && !rows[k]->imageFile().isEmpty())
            rows[k]->fileSelector()->clearFileName();
    }
    const BusyWork::Steps steps(toRead.size());  // one progress bar for them all
    QMap<int, FrameSource> frames;
    QStringList logged;
    for (int k : qAsConst(toRead)) {
        const SessionFile::EnergyPoint p = rowEntry(k);
        const DetectorFile::Kind kind = DetectorFile::kindOf(*p.image);
        if (kind == DetectorFile::Kind::None)
            rows[k]->FileSelect->newFile(*p.image);
        else {
            FrameSource source;
            QStringList notes;
            QString refusal;
            const bool taken = frameSource(s, k, kind == DetectorFile::Kind::Hdf5, source, notes, refusal);
            // Rows of one stack say the same: once is enough.
            for (const QString& note : qAsConst(notes))
                if (!logged.contains(note)) {
                    panel.showMessage(note);
                    logged << note;
                }
            if (taken)
                frames.insert(k, source);
            else
                panel.showMessage(refusal);
        }
    }
    // The frames are read once the switches are set (8): the rows in use and
    // the V point decide the alignment.

    // (7) The energies as typed, which fill each row's mu cells.
    for (int k = 0; k < rows.size(); ++k) {
        const std::optional<QString> energy = rowEntry(k).energy;
        if (!energy)
            continue;
        type(rows[k]->Energy, *energy);
        rows[k]->inNewEnergy();
    }

    // (8) The switches.
    for (int k = 0; k < refs.size() && k < s.references.size(); ++k) {
        if (s.references[k].use)
            refs[k]->setUse(*s.references[k].use);
    }
    for (int k = 0; k < rows.size(); ++k) {
        rows[k]->UseCB->setChecked(rowChecks[k].use);
        rows[k]->VPointCB->setChecked(rowChecks[k].vpoint);
        rows[k]->LCFCB->setChecked(rowChecks[k].lcf);
    }
    // A checked button of an exclusive group cannot be unchecked, only
    // replaced: clear first, then set.
    const QVector<QAbstractButton*> buttons = formButtons(panel);
    // A session keeps an SD button only when it is on: on a restore, one it
    // leaves out is off.
    for (bool state : {false, true}) {
        for (QAbstractButton* b : buttons) {
            const auto it = s.checks.constFind(b->objectName());
            const bool stored = it != s.checks.constEnd();
            if ((stored && it.value() == state)
                || (!stored && !state && restoring && isSdButton(b->objectName())))
                b->setChecked(state);
        }
    }
    if (s.showMap && *s.showMap >= 1 && *s.showMap <= rows.size())
        rows[*s.showMap - 1]->ShowMapB->setChecked(true);
    // The recalculations above write automatic histogram ranges while "Auto"
    // was still as before; ranges typed for a histogram without "Auto" come last.
    for (const QString& name : inputFields()) {
        if (name.startsWith(QLatin1String("Hg")) && s.fields.contains(name))
            type(panel.findChild<QLineEdit*>(name), s.fields.value(name));
    }
    if (s.output)
        setOutput(panel, *s.output);
    if (!frames.isEmpty())
        panel.readFrameRows(frames);
    // Read by the final recalculation, which the switches must not start
    // early.
    if (MaskControls* m = panel.maskControls()) {
        const QSignalBlocker quiet(m->thresholdBox), quietKind(m->thresholdKind);
        if (s.maskThreshold) {
            m->thresholdBox->setChecked(true);
            const int kind = MaskControls::kindNamed(s.maskThreshold->kind);
            if (kind >= 0)
                m->thresholdKind->setCurrentIndex(kind);
            m->thresholdPercent->setText(s.maskThreshold->percent);
        } else if (restoring)
            m->thresholdBox->setChecked(false);
        if (s.pixelSize)
            m->pixelSize->setText(*s.pixelSize);
        else if (restoring)
            m->pixelSize->clear();
    }
    if (s.mask)
        panel.setMaskFile(*s.mask);
    else if (s.regions) {
        panel.setRegions(maskRegions(*s.regions));
    } else if (restoring) {
        panel.setRegions({});
    }

    // The intermediate fits above are not the user's: the comparison graph
    // starts with the one of the final recalculation. A restore is one step
    // of the user's own work, whose fits stay.
    if (!restoring)
        panel.clearLCFvs4PS(nullptr);
}

QVector<SessionFile::Region> PanelSession::storedRegions(const QVector<MaskRegion>& regions)
{
    QVector<SessionFile::Region> stored;
    for (const MaskRegion& r : regions) {
        SessionFile::Region out;
        out.kind = r.shape == MaskRegion::Shape::Ellipse   ? QStringLiteral("ellipse")
                   : r.shape == MaskRegion::Shape::Polygon ? QStringLiteral("polygon")
                                                           : QStringLiteral("rectangle");
        out.corners = r.points;
        out.subtract = r.subtract;
        stored << out;
    }
    return stored;
}

QVector<MaskRegion> PanelSession::maskRegions(const QVector<SessionFile::Region>& stored)
{
    QVector<MaskRegion> regions;
    for (const SessionFile::Region& r : stored) {
        MaskRegion in;
        in.shape = r.kind == QLatin1String("ellipse")   ? MaskRegion::Shape::Ellipse
                   : r.kind == QLatin1String("polygon") ? MaskRegion::Shape::Polygon
                                                        : MaskRegion::Shape::Rectangle;
        in.points = r.corners;
        in.subtract = r.subtract;
        regions << in;
    }
    return regions;
}

void PanelSession::storeDatasets(const FrameSource& frame, SessionFile::EnergyPoint& p)
{
    p.dataset = frame.dataset;
    p.energyDataset = frame.energyDataset;
    const bool exchange = frame.dataset == Hdf5Stack::defaultData();
    if (!frame.flatDataset.isEmpty() && !(exchange && frame.flatDataset == Hdf5Stack::defaultWhite()))
        p.flatDataset = frame.flatDataset;
    if (!frame.darkDataset.isEmpty() && !(exchange && frame.darkDataset == Hdf5Stack::defaultDark()))
        p.darkDataset = frame.darkDataset;
}

bool PanelSession::frameSource(const SessionFile& s, int k, bool hdf5, FrameSource& source,
                               QStringList& notes, QString& refusal)
{
    const SessionFile::EnergyPoint p =
        k < s.energyPoints.size() ? s.energyPoints[k] : SessionFile::EnergyPoint();
    source = FrameSource();
    source.file = p.image.value_or(QString());
    source.hdf5 = hdf5;
    QString error;
    const auto refuse = [&] {
        refusal = tr("Row %1: the image [%2] was not read: %3").arg(k + 1).arg(source.file, error);
        return false;
    };
    if (hdf5) {
        // What the row leaves out comes from the file's layout.
        source.dataset = p.dataset.value_or(QString());
        source.energyDataset = p.energyDataset.value_or(QString());
        source.flatDataset = p.flatDataset.value_or(QString());
        source.darkDataset = p.darkDataset.value_or(QString());
        Hdf5Datasets sets;
        QString note;
        if (!Hdf5Layout::resolve(
                source.file, {source.dataset, source.flatDataset, source.darkDataset, source.energyDataset},
                sets, note, error))
            return refuse();
        source.dataset = sets.frames;
        source.flatDataset = sets.flat;
        source.darkDataset = sets.dark;
        source.energyDataset = sets.energy;
        if (!note.isEmpty())
            notes << note;
    } else {
        source.energies = p.energies.value_or(QString());
        source.flat = p.flat.value_or(s.flat.value_or(QString()));
        source.dark = p.dark.value_or(s.dark.value_or(QString()));
    }
    if (p.frame) {
        source.frame = *p.frame;
        return true;
    }
    // No frame named: the only frame of a file of one, else the frame
    // nearest the row's energy, else (no energy, or a stack without
    // energies) the row's place. Energies that cannot be read refuse the row
    // rather than fall back to its place.
    source.frame = k;
    StackContents stack;
    if (!FrameImage::contents(source, stack, error))
        return refuse();
    for (const QString& note : qAsConst(stack.notes))
        if (!notes.contains(note))
            notes << note;
    if (stack.frames == 1) {
        source.frame = 0;
        return true;
    }
    const double e = p.energy.value_or(QString()).toDouble();
    if (e <= 0 || stack.energies.empty())
        return true;
    const NearestFrame::Match m = NearestFrame::find(e, stack.energies);
    if (m.frame < 0)
        return true;
    if (!m.within) {
        refusal = NearestFrame::refusal(k + 1, source.file, m);
        return false;
    }
    source.frame = m.frame;
    return true;
}

void PanelSession::setOutput(FourPs& panel, const QString& path)
{
    AFileSelect* out = child<AFileSelect>(panel, "SaveFSelect");
    if (!out)
        return;
    if (!path.isEmpty())
        out->newFile(path);
    // The field is editable: a name typed with a suffix of its own keeps it.
    type(out->findChild<QLineEdit*>(QStringLiteral("FileName")), path);
}

bool PanelSession::open(FourPs& panel, const QString& path)
{
    SessionFile s;
    QString message;
    if (!read(path, s, message)) {
        panel.showMessage(message);
        return false;
    }
    load(panel, s, path);
    return true;
}

void PanelSession::load(FourPs& panel, const SessionFile& session, const QString& path)
{
    apply(panel, session);
    logOpened(panel, path);
    checkOutputs(panel, session, path);
    panel.calcBoth();
    // Opening is no step to take back: the history starts at the session.
    if (PanelUndo* undo = panel.undoHistory())
        undo->reset();
}

void PanelSession::logOpened(FourPs& panel, const QString& path)
{
    panel.openedSession = QFileInfo(path).absoluteFilePath();
    panel.showMessage(tr("Opened the session [%1]").arg(path));
}

bool PanelSession::checkOutputs(FourPs& panel, const SessionFile& session, const QString& path)
{
    if (!session.program || !session.output || session.outputSums.isEmpty())
        return true;
    const QDir dir = QFileInfo(*session.output).absoluteDir();
    for (auto it = session.outputSums.begin(); it != session.outputSums.end(); ++it) {
        const QString file = dir.filePath(it.key());
        const QByteArray sum = AtomicFile::sha1Of(file);
        if (sum.isEmpty() || sum != it.value().toLatin1()) {
            const QString line = tr(
                "The result files beside the session [%1] are not those it was written with: [%2] is not the file written with it.");
            panel.showMessage(line.arg(path, file));
            return false;
        }
    }
    return true;
}

bool PanelSession::save(FourPs& panel, const QString& path)
{
    QString problem;
    // Saving over the session itself is what saving is for; over any other
    // input it is not.
    QVector<SessionInput> inputs;
    for (const SessionInput& in : panel.sessionInputs()) {
        if (in.path != panel.openedSession)
            inputs << in;
    }
    const QString why = WriteGuard::refusal(path, inputs);
    if (!why.isEmpty()) {
        panel.showMessage(why);
        return false;
    }
    const SessionFile session = capture(panel);
    // Opening would refuse it, and the work would be lost with the window.
    double percent = 0.0;
    if (session.maskThreshold && !MaskControls::percentOf(session.maskThreshold->percent, percent)) {
        panel.showMessage(
            tr("Can't save the session [%1]: the mask threshold \"%2\" is not a number of at least 0. Correct it or untick the threshold.")
                .arg(path, session.maskThreshold->percent));
        return false;
    }
    if (!session.write(path, problem)) {
        panel.showMessage(tr("Can't save the session [%1]: %2").arg(path, problem));
        return false;
    }
    panel.openedSession = QFileInfo(path).absoluteFilePath();
    panel.showMessage(tr("Saved the session [%1]").arg(path));
    return true;
}

void PanelSession::showWindows(FourPs& panel, const SessionFile& s)
{
    const bool unsaid = s.windows.isEmpty();
    const auto show = [&](QWidget* window, const char* key, bool byDefault) {
        if (window && s.windows.value(QLatin1String(key), unsaid && byDefault))
            window->show();
    };
    show(panel.displayWindow(), "graphs", true);
    show(panel.resultMapWindow(), "resultMap", true);
    show(panel.dataMapWindow(), "dataMap", false);
    // The stack window is made only for a session that had it open; a map
    // it showed is made again, since the session keeps no results.
    if (s.windows.value(QStringLiteral("stack"), false) && s.stack && s.stack->file) {
        StackWindow* window = StackWindow::of(panel);
        window->show();
        if (s.stack->kind && window->hasStack())
            window->analyse();
    }
}

bool PanelSession::recalculate(FourPs& panel, const StepTimer& timer)
{
    QElapsedTimer clock;
    const auto step = [&](const QString& name, const std::function<void()>& run) {
        clock.start();
        run();
        if (timer)
            timer(name, clock.nsecsElapsed() / 1e9);
    };
    step(QStringLiteral("setHistogramRanges"), [&] { panel.setHistogramRanges(); });
    bool ran = false;
    step(QStringLiteral("calcMap"), [&] { ran = panel.calcMap(); });
    step(QStringLiteral("calcTarget"), [&] { panel.calcTarget(); });
    step(QStringLiteral("lcf"), [&] { panel.lcf(); });
    return ran;
}

bool PanelSession::writeResult(FourPs& panel)
{
    return panel.write();
}

QVector<QPair<QString, QString>> PanelSession::fieldValues(const FourPs& panel)
{
    QVector<QPair<QString, QString>> values;
    const auto add = [&values](const QString& name, const QLineEdit* edit) {
        values.append({name, edit ? edit->text() : QString()});
    };
    for (const char* name : {"EdgeE", "PreEEndDE", "PostEStartDE", "CalcRes", "LCFRes", "TargetDMut"})
        add(QLatin1String(name), child<QLineEdit>(panel, name));
    const QVector<ARefFile*>& refs = panel.referenceRows();
    for (int k = 0; k < refs.size(); ++k)
        add(QStringLiteral("Ref%1.RatioDisp").arg(k + 1), refs[k]->RatioDisp);
    for (int k = 0; k < refs.size(); ++k)
        add(QStringLiteral("Ref%1.AmountDisp").arg(k + 1), refs[k]->AmountDisp);
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    for (int k = 0; k < rows.size(); ++k)
        add(QStringLiteral("Row%1.Energy").arg(k + 1), rows[k]->Energy);
    for (int k = 0; k < rows.size(); ++k) {
        for (int m = 0; m < rows[k]->mutEdits.size(); ++m)
            add(QStringLiteral("Row%1.Mut%2").arg(k + 1).arg(m + 1), rows[k]->mutEdits[m]);
        add(QStringLiteral("Row%1.MutT").arg(k + 1), rows[k]->MutT);
    }
    for (const char* name : {"HgAFrom", "HgATo", "HgTFrom", "HgTTo"})
        add(QLatin1String(name), child<QLineEdit>(panel, name));
    return values;
}
