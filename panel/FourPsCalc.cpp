/*
 * Reads the panel's widgets into a CalcInput, runs the map, target and LCF calculations, and puts
 * their results or refusals back on screen. calcBoth runs the sequence: it refreshes the automatic
 * histogram ranges first, then calls the three steps in an order that matters, because lcf takes
 * the targetA and targetValence that calcTarget leaves behind. The steps run under StepGuard, read
 * the widgets afresh and store their own list of refused fields, from which markRefusedFields
 * colours the edits. While a RecalcHold exists, calcBoth only notes the request, and the last hold
 * to end may run it.
 */
#include "FourPs.h"
#include "PanelUndo.h"

#include "PanelMasks.h"

#include "AEPoint.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "CalcChecks.h"
#include "CalcInput.h"
#include "DispMBase.h"
#include "Histgram.h"
#include "HistgramEdits.h"
#include "HistogramRanges.h"
#include "Lcf.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "NumberRule.h"
#include "StepGuard.h"
#include "TargetCalc.h"

#include <QPointer>

#include <limits>

namespace {

// Six significant digits are kept, so 0.12345678 is shown as 0.123457. The cursor goes to the
// start so that a narrow field shows the leading digits and not the tail.
void showNumber(QLineEdit* field, double v)
{
    field->setText(QString::number(v, 'g', 6));
    field->setCursorPosition(0);
}

void showText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setCursorPosition(0);
}

// Every number field is listed when its text is no finite number; the
// calculations pick out those they read.
void noteNumber(CalcFields& bad, const QString& text, CalcFieldKind kind, int index = kNoRow)
{
    if (!isFiniteNumber(text))
        bad.append(CalcField{kind, index, text});
}

// Looks the edit up by its object name, "dE", among the selector's children. Renaming that widget
// makes this return null, and the shift is then no longer checked or marked.
QLineEdit* dEField(const QWidget* selector)
{
    return selector ? selector->findChild<QLineEdit*>(QStringLiteral("dE")) : nullptr;
}

}  // namespace

CalcInput FourPs::readCalcInput() const
{
    CalcInput in;
    in.rows.reserve(energyPoints.size());
    for (const AEPoint* row : energyPoints) {
        EnergyRow r;
        r.use = row->UseCB->isChecked();
        r.vPoint = row->VPointCB->isChecked();
        r.lcf = row->LCFCB->isChecked();
        r.energy = row->Energy->text().toDouble();
        // Bounded by both the four slots of mut and the edits the row has, so a row with two edits
        // leaves mut[2] and mut[3] as EnergyRow initialised them.
        for (int k = 0; k < 4 && k < row->mutEdits.size(); ++k)
            r.mut[k] = row->mutEdits[k]->text().toDouble();
        r.mutT = row->MutT->text().toDouble();
        r.image = row;
        r.loaded = row->loaded;
        r.frame = row->frameSource().isSet();
        in.rows.append(r);
    }
    in.refs.reserve(refFiles.refs.size());
    for (const ARefFile* row : refFiles.refs) {
        RefRow r;
        r.use = row->UseCB->isChecked();
        r.spectrum = row->XafsFS;
        r.valence = row->Valence->text().toDouble();
        in.refs.append(r);
    }
    in.target = TargetFile;
    CalcOptions& o = in.options;
    o.nonEquiv = TypeNonEquiv->isChecked();
    o.exactForm = TypeTMKisExact->isChecked();
    o.leastSquareForm = TypeTMKisLS->isChecked();
    o.bgLinear = NonEquivBGLinear->isChecked();
    o.subPostForRef = SubPostEforRef->isChecked();
    o.subPostForTarget = SubPostEforTarget->isChecked();
    o.nonNegative = NonNegCB->isChecked();
    o.fitQuality =
        isQualityKind(selectedMapKind()) || isRecorded(MapKind::Residual) || isRecorded(MapKind::RFactor);
    // The SDs are computed if one is shown or recorded. The loop walks the enum by value, so the
    // SD kinds must stay contiguous from ValenceSD to Ratio4SD.
    o.fitSD = isSdKind(selectedMapKind());
    for (int k = int(MapKind::ValenceSD); k <= int(MapKind::Ratio4SD); ++k)
        o.fitSD = o.fitSD || isRecorded(MapKind(k));
    // Index 1 means Counts; every other index, including -1 for no selection, falls back to
    // Residual.
    o.errors = ErrorsFrom->currentIndex() == 1 ? ErrorSource::Counts : ErrorSource::Residual;
    bool gainIsNumber = false;
    o.gain = GainE->text().trimmed().toDouble(&gainIsNumber);
    if (!gainIsNumber)
        o.gain = qQNaN();

    CalcFields& bad = in.notNumbers;
    // The index is the row's position in its list; fieldWidget uses the same position to find the
    // edit again, so the two must agree for each kind.
    for (int k = 0; k < energyPoints.size(); ++k)
        noteNumber(bad, energyPoints[k]->Energy->text(), CalcFieldKind::RowEnergy, k);
    for (int k = 0; k < refFiles.refs.size(); ++k) {
        noteNumber(bad, refFiles.refs[k]->Valence->text(), CalcFieldKind::RefValence, k);
        if (const QLineEdit* dE = dEField(refFiles.refs[k]->XafsFS))
            noteNumber(bad, dE->text(), CalcFieldKind::RefDE, k);
    }
    if (const QLineEdit* dE = dEField(TargetFile))
        noteNumber(bad, dE->text(), CalcFieldKind::TargetDE);
    noteNumber(bad, EdgeE->text(), CalcFieldKind::Edge);
    noteNumber(bad, PreEEndDE->text(), CalcFieldKind::PreEdgeEnd);
    noteNumber(bad, PostEStartDE->text(), CalcFieldKind::PostEdgeStart);
    noteNumber(bad, HgAFrom->text(), CalcFieldKind::ValenceFrom);
    noteNumber(bad, HgATo->text(), CalcFieldKind::ValenceTo);
    noteNumber(bad, HgABoxes->text(), CalcFieldKind::ValenceBoxes);
    noteNumber(bad, HgTFrom->text(), CalcFieldKind::DMutFrom);
    noteNumber(bad, HgTTo->text(), CalcFieldKind::DMutTo);
    noteNumber(bad, HgTBoxes->text(), CalcFieldKind::DMutBoxes);
    return in;
}

// The way back from a CalcField to its edit. Refused fields outlive the run that listed them, so
// an index may lie past the end of a list that has shrunk since; null then tells the caller to
// skip it.
QLineEdit* FourPs::fieldWidget(const CalcField& f) const
{
    switch (f.kind) {
    case CalcFieldKind::RowEnergy:
        return f.index >= 0 && f.index < energyPoints.size() ? energyPoints[f.index]->Energy : nullptr;
    case CalcFieldKind::RefValence:
        return f.index >= 0 && f.index < refFiles.refs.size() ? refFiles.refs[f.index]->Valence : nullptr;
    case CalcFieldKind::RefDE:
        return f.index >= 0 && f.index < refFiles.refs.size() ? dEField(refFiles.refs[f.index]->XafsFS)
                                                              : nullptr;
    case CalcFieldKind::TargetDE:
        return dEField(TargetFile);
    case CalcFieldKind::Edge:
        return EdgeE;
    case CalcFieldKind::PreEdgeEnd:
        return PreEEndDE;
    case CalcFieldKind::PostEdgeStart:
        return PostEStartDE;
    case CalcFieldKind::ValenceFrom:
        return HgAFrom;
    case CalcFieldKind::ValenceTo:
        return HgATo;
    case CalcFieldKind::ValenceBoxes:
        return HgABoxes;
    case CalcFieldKind::DMutFrom:
        return HgTFrom;
    case CalcFieldKind::DMutTo:
        return HgTTo;
    case CalcFieldKind::DMutBoxes:
        return HgTBoxes;
    }
    return nullptr;
}

// Marks the union of the three refusal lists. Each step replaces only its own list, so a field
// refused by both the map and the target stays marked until neither lists it. Where lists share a
// field, the first one in map, target, LCF order supplies the tooltip.
void FourPs::markRefusedFields()
{
    QVector<QLineEdit*> marked;
    for (const CalcFields* fields : {&mapRefusedFields, &targetRefusedFields, &lcfRefusedFields}) {
        for (const CalcField& f : *fields) {
            QLineEdit* edit = fieldWidget(f);
            if (!edit || marked.contains(edit))
                continue;
            marked.append(edit);
            // The number fields carry no style of their own, so clearing the
            // mark gives them back exactly as they were.
            edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgb(255, 170, 170); }"));
            edit->setToolTip(f.refusal());
        }
    }
    // Clears only edits marked last time and not now. The QPointer turns null when a row's edit is
    // destroyed, so a deleted row is skipped here.
    for (const QPointer<QLineEdit>& edit : qAsConst(markedFields)) {
        if (edit && !marked.contains(edit.data())) {
            edit->setStyleSheet(QString());
            edit->setToolTip(QString());
        }
    }
    markedFields.clear();
    for (QLineEdit* edit : qAsConst(marked))
        markedFields.append(edit);
}

MapHistogramRanges FourPs::readHistogramRanges() const
{
    MapHistogramRanges ranges;
    ranges.valence =
        HistRange::fromTexts(valenceFields->fromText(), valenceFields->toText(), valenceFields->boxesText());
    ranges.thickness = HistRange::fromTexts(thicknessFields->fromText(), thicknessFields->toText(),
                                            thicknessFields->boxesText());
    return ranges;
}

// Writes only the ranges left on automatic; limits the user typed stay. It must run before
// calcMap, which reads the ranges from the fields.
void FourPs::setHistogramRanges()
{
    const HistogramRanges h = Methods::setHistogramRanges(readCalcInput().refs);
    if (valenceFields->isAuto()) {
        showNumber(HgAFrom, h.aFrom);
        showNumber(HgATo, h.aTo);
    }
    if (thicknessFields->isAuto()) {
        showNumber(HgTFrom, h.tFrom);
        showNumber(HgTTo, h.tTo);
    }
}

FourPs::RecalcHold::RecalcHold(FourPs& heldPanel, AtEnd end)
    : panel(heldPanel)
    , atEnd(end)
{
    // Holds nest by counting: with two alive the count is 2, and the first to end brings it to 1
    // and runs nothing.
    ++panel.recalcHolds;
}

FourPs::RecalcHold::~RecalcHold()
{
    if (--panel.recalcHolds > 0)
        return;
    // The request is cleared before calcBoth runs, so it can't be served twice. Only the atEnd of
    // the last hold to end counts; if that isn't RunOnce, the pending request is dropped.
    const bool wanted = panel.recalcWanted;
    panel.recalcWanted = false;
    if (wanted && atEnd == AtEnd::RunOnce)
        panel.calcBoth();
}

void FourPs::calcBoth()
{
    // Every input that changes a result comes through here.
    if (undo)
        undo->inputsMayHaveChanged();
    // Requests collapse into one flag: ten calls during a hold lead to at most one run when it
    // ends.
    if (recalcHolds > 0) {
        recalcWanted = true;
        return;
    }
    // Each step checks for itself; a refusal of one does not stop the next.
    setHistogramRanges();
    calcMap();
    calcTarget();
    lcf();
}

bool FourPs::guarded(const QString& step, const std::function<void()>& work)
{
    return StepGuard::run(step, work, [this](const QString& message) { showMessage(message); });
}

// Calculates straight into mapResult, then either publishes it to the masks, windows and
// histograms or empties all of them. Returns true only when the step ran through and reported ok.
bool FourPs::calcMap()
{
    // Taken before the run, because the run overwrites mapResult in place.
    const int oldWidth = mapResult.width;
    const int oldHeight = mapResult.height;
    const RowOrder oldRows = mapResult.rows;
    // Whatever the run leaves, the windows show it now, not at the next paint
    // something else asks for; a map of another size or orientation is shown
    // whole.
    const auto showNow = [&] {
        if (mapResult.width != oldWidth || mapResult.height != oldHeight || mapResult.rows != oldRows)
            resultMap->clearScale();
        updateMaps(true);
    };
    MapRun run;
    QString failure;
    // Calls StepGuard directly, not through guarded, because the message is also needed for
    // mapRefusal.
    const bool ran = StepGuard::run(
        QStringLiteral("calcMap"),
        [&] { run = Methods::calcMap(readCalcInput(), readHistogramRanges(), mapResult); },
        [&](const QString& message) {
            failure = message;
            showMessage(message);
        });
    // mapResultWith compares this count with the one stored beside qualityMap, so a rerun makes
    // that cached map stale.
    ++mapRuns;  // a refused run may have cleared the result too
    for (const QString& message : run.log)
        showMessage(message);
    mapRefusedFields = run.fields;
    markRefusedFields();
    if (!ran || !run.ok) {
        // A map of other inputs, or what a run that stopped half-way left,
        // must not stay on screen or be written.
        mapRefusal = !ran ? failure : run.log.isEmpty() ? QString() : run.log.last();
        // The store setting is carried over the reset; a fresh MapResult would otherwise bring
        // back its default.
        const MapResult::Store store = mapResult.store;
        mapResult = MapResult();
        mapResult.store = store;
        masks->forgetApplied();
        // The cast assigns only the HistBins base, so the bins are emptied while the widget around
        // them is left alone.
        for (Histgram* h : {valenceHist, thicknessHist})
            static_cast<HistBins&>(*h) = HistBins();
        for (Histgram* h : ratioHists + dMutHists)
            static_cast<HistBins&>(*h) = HistBins();
        showNow();
        displays->update();
        return false;
    }
    mapRefusal.clear();
    // Masks go first: the spread warning below reads masks->applied(), and the windows should be
    // redrawn with the new masks.
    masks->apply();
    for (const QString& warning : run.warnings)
        showWarning(warning);
    const QString spread = Methods::valenceSpreadWarning(mapResult, masks->applied(), fittedValences());
    if (!spread.isEmpty())
        showWarning(spread);
    showNow();
    static_cast<HistBins&>(*valenceHist) = mapResult.valence;
    static_cast<HistBins&>(*thicknessHist) = mapResult.thickness;
    for (int k = 0; k < ratioHists.size() && k < mapResult.ratio.size(); ++k)
        static_cast<HistBins&>(*ratioHists[k]) = mapResult.ratio[k];
    for (int k = 0; k < dMutHists.size() && k < mapResult.dMut.size(); ++k)
        static_cast<HistBins&>(*dMutHists[k]) = mapResult.dMut[k];
    displays->update();
    return true;
}

// Besides filling the result fields, sets targetA and targetValence for the lcf call that follows;
// on refusal both become NaN and the shown texts are cleared.
bool FourPs::calcTarget()
{
    // A step that stopped half-way leaves r refused, with the guard's line
    // in the log.
    TargetResult r;
    guarded(QStringLiteral("calcTarget"), [&] { r = Methods::calcTarget(readCalcInput()); });
    targetResult = r;
    if (r.ok && r.nonEquiv) {
        showText(TargetDMut, r.dMutText);
        for (const TargetResult::RefDisplay& shown : r.refDisplays) {
            if (shown.row < 0 || shown.row >= refFiles.refs.size())
                continue;
            showText(refFiles.refs[shown.row]->RatioDisp, shown.ratioText);
            showText(refFiles.refs[shown.row]->AmountDisp, shown.amountText);
        }
    }
    for (const QString& message : r.log)
        showMessage(message);
    for (const QString& warning : r.warnings)
        showWarning(warning);
    targetRefusedFields = r.fields;
    markRefusedFields();
    if (!r.ok) {
        CalcRes->clear();
        TargetDMut->clear();
        for (ARefFile* row : refFiles.refs) {
            row->RatioDisp->clear();
            row->AmountDisp->clear();
        }
        // The next fit's point in "LCF vs MPS" has no four-points partner.
        targetA = std::numeric_limits<double>::quiet_NaN();
        targetValence = std::numeric_limits<double>::quiet_NaN();
        return false;
    }
    CalcRes->setText(r.text);
    targetA = r.a;
    targetValence = r.valence;
    return true;
}

// Fits with the targetA and targetValence of the latest calcTarget, so that has to run first. A
// refusal removes the old fit curve but leaves the points collected so far.
bool FourPs::lcf()
{
    LcfResult r;
    guarded(QStringLiteral("lcf"),
            [&] { r = Methods::lcf(readCalcInput(), targetA, targetValence, lcfVs4psColour); });
    lcfResult = r;
    for (const QString& message : r.log)
        showMessage(message);
    lcfRefusedFields = r.fields;
    markRefusedFields();
    if (!r.ok) {
        LCFRes->clear();
        // Redraws only when there was a curve to remove. The pointer is nulled because the next
        // successful fit deletes it again, which does nothing on null.
        if (lcfFitCurve) {
            delete lcfFitCurve;
            lcfFitCurve = nullptr;
            displays->update();
        }
        return false;
    }
    LCFRes->setText(r.text);
    // Points accumulate, one for each successful fit: three successful recalculations add three
    // points, even with unchanged inputs.
    lcfVs4psPoints.append(r.point);
    delete lcfFitCurve;
    lcfFitCurve = new AMutE(Methods::lcfCurveSpectrum(r.curve, readCalcInput().target));
    displays->update();
    return true;
}
