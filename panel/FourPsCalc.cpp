#include "FourPs.h"

#include "AEPoint.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "CalcInput.h"
#include "Histgram.h"
#include "HistgramEdits.h"
#include "HistogramRanges.h"
#include "Lcf.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "StepGuard.h"
#include "TargetCalc.h"

namespace {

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

} // namespace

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
        for (int k = 0; k < 4 && k < row->mutEdits.size(); ++k)
            r.mut[k] = row->mutEdits[k]->text().toDouble();
        r.mutT = row->MutT->text().toDouble();
        r.image = row;
        r.loaded = row->loaded;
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
    return in;
}

MapHistogramRanges FourPs::readHistogramRanges() const
{
    MapHistogramRanges ranges;
    ranges.valence = HistRange::fromTexts(valenceFields->fromText(), valenceFields->toText(),
                                          valenceFields->boxesText());
    ranges.thickness = HistRange::fromTexts(thicknessFields->fromText(), thicknessFields->toText(),
                                            thicknessFields->boxesText());
    return ranges;
}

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

void FourPs::calcBoth()
{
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

void FourPs::calcMap()
{
    MapRun run;
    const bool ran = guarded(QStringLiteral("calcMap"), [&] {
        run = Methods::calcMap(readCalcInput(), readHistogramRanges(), mapResult);
    });
    ++mapRuns;  // a refused run may have cleared the result too
    if (!ran) {
        // What a run that stopped half-way left is no map.
        const MapResult::Store store = mapResult.store;
        mapResult = MapResult();
        mapResult.store = store;
        displays->update();
        return;
    }
    for (const QString& message : run.log)
        showMessage(message);
    if (!run.ok)
        return;
    static_cast<HistBins&>(*valenceHist) = mapResult.valence;
    static_cast<HistBins&>(*thicknessHist) = mapResult.thickness;
    for (int k = 0; k < ratioHists.size() && k < mapResult.ratio.size(); ++k)
        static_cast<HistBins&>(*ratioHists[k]) = mapResult.ratio[k];
    for (int k = 0; k < dMutHists.size() && k < mapResult.dMut.size(); ++k)
        static_cast<HistBins&>(*dMutHists[k]) = mapResult.dMut[k];
    // The map windows follow their own triggers (Show Map, map choice).
    displays->update();
}

void FourPs::calcTarget()
{
    TargetResult r;
    if (!guarded(QStringLiteral("calcTarget"), [&] { r = Methods::calcTarget(readCalcInput()); }))
        return;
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
    if (!r.ok)
        return;
    CalcRes->setText(r.text);
    targetA = r.a;
    targetValence = r.valence;
}

void FourPs::lcf()
{
    LcfResult r;
    if (!guarded(QStringLiteral("lcf"),
                 [&] { r = Methods::lcf(readCalcInput(), targetA, targetValence, lcfVs4psColour); }))
        return;
    for (const QString& message : r.log)
        showMessage(message);
    if (!r.ok)
        return;
    LCFRes->setText(r.text);
    lcfVs4psPoints.append(r.point);
    delete lcfFitCurve;
    lcfFitCurve = new AMutE(Methods::lcfCurveSpectrum(r.curve, readCalcInput().target));
    displays->update();
}
