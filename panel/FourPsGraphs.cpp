/*
 * Feeds the panel's graphs from its current state. A repaint enters through draw, which finds the
 * drawer for the graph's id and hands it a snapshot built on the spot from the input fields,
 * spectra and results. A press in the legend or a cleared point list changes that state and then
 * asks displays for an update, so the next paint shows it. Colours, line widths and legend presses
 * of the spectra all go by their position in allMutSpectra.
 */
#include "FourPs.h"

#include "PanelMasks.h"

#include "AEPoint.h"
#include "AMutE.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "CalcInput.h"
#include "DispABase.h"
#include "HistogramDrawer.h"
#include "Histgram.h"
#include "HistogramRanges.h"
#include "LcfVsMpsDrawer.h"
#include "MouseC.h"
#include "MutsDrawer.h"
#include "Readout.h"
#include "ScatterDrawer.h"

#include <QStylePainter>

#include <limits>

namespace {

// Wraps the index at both ends, so a negative one works too: with 10 colours, 12 gives 2 and -1
// gives 9. The list must not be empty, as its size is the divisor.
const QColor& curveColour(const CColors& colours, int i)
{
    return colours.colors[((i % colours.colors.size()) + colours.colors.size()) % colours.colors.size()];
}

}  // namespace

// The rows must already be in energyPoints, since only those present now are connected. Without
// displays the graphs are skipped, but the map titles are still set.
void FourPs::wireGraphs()
{
    // The axis titles name what each graph shows, whatever it holds.
    const struct
    {
        Displays::DispId id;
        QString x, y;
    } titles[] = {{Displays::Muts, tr("Eng.[eV]"), tr("mut")},
                  {Displays::LcfVsMps, tr("LCF"), tr("MPs")},
                  {Displays::HistA, tr("Valence"), tr("Num.")},
                  {Displays::HistDMut, tr("Thick."), tr("Num.")},
                  {Displays::DMutVsA, tr("Valence"), tr("Thick.")}};
    for (const auto& t : titles)
        if (DispABase* graph = displays ? displays->disp(t.id) : nullptr)
            graph->setXYTitle(t.x, t.y);
    // The histograms' y read-out shows counts, which must not be cut.
    for (Displays::DispId id : {Displays::HistA, Displays::HistDMut})
        if (DispABase* hist = displays ? displays->disp(id) : nullptr)
            hist->fitYReadout(Readout::count());
    // The data map's title names the energy of the image it shows.
    for (AEPoint* row : energyPoints)
        connect(row->Energy, &QLineEdit::textChanged, this, &FourPs::showMapTitles);
    // textChanged reports later edits only, so the first titles are set by hand.
    showMapTitles();
    DispABase* muts = displays ? displays->disp(Displays::Muts) : nullptr;
    if (!muts)
        return;
    // With muts as the context object the connection ends when the graph is destroyed, so the
    // lambda can't reach a dead pointer.
    connect(FullRangeCB, &QCheckBox::toggled, muts, [muts](bool) {
        muts->clearScale();
        muts->area()->update();
    });
}

// The panel's own selectors come first, then the spectra only shown. mutsSnapshot stores the
// position in this list and mPressedInAllMut looks it up again, so the order must be the same for
// both.
QVector<AMutE*> FourPs::allMutSpectra() const
{
    QVector<AMutE*> all;
    all.reserve(spectrumSelects.size() + dispSpectra.size());
    for (AXafsFileSelect* s : spectrumSelects)
        all.append(s);
    for (AMutE* s : dispSpectra)
        all.append(s);
    return all;
}

// Takes the first two ticked references in row order: with the second and fourth ticked, v1 is the
// second's valence and v2 the fourth's. A value not found stays 0, and text that is no number also
// gives 0.
void FourPs::usedValences(double& v1, double& v2) const
{
    v1 = v2 = 0.0;
    int found = 0;
    for (const ARefFile* row : refFiles.refs) {
        if (!row->UseCB->isChecked())
            continue;
        (found == 0 ? v1 : v2) = row->Valence->text().toDouble();
        if (++found == 2)
            break;
    }
}

int FourPs::fittedRefCount() const
{
    int n = 0;
    for (const ARefFile* row : refFiles.refs)
        if (row->UseCB->isChecked() && row->XafsFS->valid)
            ++n;
    return n;
}

void FourPs::draw(Displays::DispId id, DispABase* dab, QStylePainter* p)
{
    if (!dab || !p)
        return;
    // The reference and target frames are drawn by their spectrum selectors,
    // and nothing computes the guide lines an "M2/M3" graph would need.
    using Drawer = void (*)(FourPs&, DispABase*, QStylePainter*);
    // Lambdas without captures convert to plain function pointers, so the table can be static and
    // take the panel as an argument. An id with no entry here paints nothing.
    static const std::pair<Displays::DispId, Drawer> drawers[] = {
        {Displays::Muts,
         [](FourPs& f, DispABase* d, QStylePainter* q) { MutsDrawer::draw(f.mutsSnapshot(), d, q); }},
        {Displays::LcfVsMps,
         [](FourPs& f, DispABase* d, QStylePainter* q) { LcfVsMpsDrawer::draw(f.lcfVsMpsSnapshot(), d, q); }},
        {Displays::HistA,
         [](FourPs& f, DispABase* d, QStylePainter* q) {
             HistogramDrawer::draw(f.histogramSnapshot(Displays::HistA), d, q);
         }},
        {Displays::HistDMut,
         [](FourPs& f, DispABase* d, QStylePainter* q) {
             HistogramDrawer::draw(f.histogramSnapshot(Displays::HistDMut), d, q);
         }},
        {Displays::DMutVsA,
         [](FourPs& f, DispABase* d, QStylePainter* q) {
             // This drawer is an object made at the first paint and kept for the later ones, while
             // the others are called without an instance.
             if (!f.scatterDrawer)
                 f.scatterDrawer = std::make_shared<ScatterDrawer>();
             f.scatterDrawer->draw(f.scatterSnapshot(), d, q);
         }},
    };
    for (const auto& entry : drawers)
        if (entry.first == id)
            entry.second(*this, dab, p);
}

MutsSnapshot FourPs::mutsSnapshot() const
{
    MutsSnapshot s;
    const QVector<AMutE*> spectra = allMutSpectra();
    const MutMode mode = allMutNormMode();
    const auto points = [mode](const AMutE& m) {
        QVector<QPointF> out;
        out.reserve(m.points.size());
        // The shift dE is taken off the stored energy: a point at 7112 eV with a dE of 2 is
        // plotted at 7110.
        for (int i = 0; i < m.points.size(); ++i)
            out.append(QPointF(m.points[i].energy - m.dE, m.valueAtIndex(mode, i)));
        return out;
    };
    for (int i = 0; i < spectra.size(); ++i) {
        const AMutE* m = spectra[i];
        if (!m)
            continue;
        MutsSnapshot::Curve c;
        c.points = points(*m);
        c.colour = curveColour(colours, i);
        // The panel's own spectra stand out from those only shown.
        c.width = i < spectrumSelects.size() ? 2 : 1;
        c.name = m->fileName;
        c.valid = m->valid;
        c.shown = m->shown;
        // A null spectrum is skipped but still counted in i, so a curve's place in s.curves can
        // differ from its place in allMutSpectra. source keeps the latter for the legend press.
        c.source = i;
        s.curves.append(c);
    }
    s.edge = EdgeE->text().toDouble();
    // Both limits are typed as offsets from the edge: an edge of 7112 with -30 in PreEEndDE ends
    // the pre-edge at 7082.
    s.preEdgeEnd = s.edge + PreEEndDE->text().toDouble();
    s.postEdgeStart = s.edge + PostEStartDE->text().toDouble();
    s.fullRange = FullRangeCB->isChecked();
    for (const AEPoint* row : energyPoints)
        s.rows.append({row->Energy->text().toDouble(), row->LCFCB->isChecked(), row->UseCB->isChecked()});
    if (lcfFitCurve) {
        s.hasFit = true;
        s.fit = points(*lcfFitCurve);
        s.fitName = tr("LCF fit");
        // One target value per fit point, read at the same energy; without a valid target the list
        // stays empty.
        if (TargetFile && TargetFile->valid)
            for (const QPointF& q : s.fit)
                s.targetAtFit.append(TargetFile->valueAt(mode, q.x()));
    }
    s.regionFit = masks->regionPoints();
    QVector<double> target;
    for (const RegionSpectrumPoint& r : masks->shownSpectrum()) {
        s.region.append({r.energy, r.mean, r.sd});
        // NaN fills the place of a missing target value, so target keeps one entry for each point
        // of s.region.
        target.append(TargetFile && TargetFile->valid ? TargetFile->valueAt(mode, r.energy)
                                                      : std::numeric_limits<double>::quiet_NaN());
    }
    if (!s.region.isEmpty()) {
        MutsDrawer::fitOnto(s.region, target);
        s.regionName = tr("Region (%1 px)").arg(masks->shownSpectrumPixels());
    }
    return s;
}

void FourPs::mPressedInAllMut(MouseC* m)
{
    DispABase* muts = displays ? displays->disp(Displays::Muts) : nullptr;
    if (!m || !muts)
        return;
    // Taken afresh, so the legend is searched with the curves as they stand now. k counts s.curves
    // and must go through source to reach the spectrum.
    const MutsSnapshot s = mutsSnapshot();
    const int k = MutsDrawer::legendCurveAt(muts->coord(), s, m->curPos);
    if (k >= 0) {
        AMutE* spectrum = allMutSpectra().value(s.curves[k].source);
        if (spectrum)
            spectrum->shown = !spectrum->shown;
    }
    displays->update();
}

LcfVsMpsSnapshot FourPs::lcfVsMpsSnapshot() const
{
    LcfVsMpsSnapshot s;
    for (const LcfVs4psPoint& r : lcfVs4psPoints)
        s.points.append({r.lcfValence, r.fourPsValence, curveColour(colours, r.colour)});
    usedValences(s.v1, s.v2);
    return s;
}

// Steps the colour index and returns to 0 after the last colour. Points already listed carry their
// own index, so they keep their colours and no repaint is asked for.
void FourPs::newColorLCFvs4PS(MouseC*)
{
    ++lcfVs4psColour;
    if (lcfVs4psColour >= colours.colors.size())
        lcfVs4psColour = 0;
}

void FourPs::clearLCFvs4PS(MouseC*)
{
    lcfVs4psPoints.clear();
    lcfVs4psColour = 0;
    displays->update();
}

// result and keep point into mapResult and the applied mask instead of copying them, so the
// snapshot must be used before either changes.
ScatterSnapshot FourPs::scatterSnapshot() const
{
    ScatterSnapshot s;
    s.result = &mapResult;
    s.run = mapRuns;
    // A mask that does not fit the map's width and height is left out, as its cells would not
    // match the map's pixels.
    if (masks->applied().fits(mapResult.width, mapResult.height)) {
        s.keep = masks->applied().keep.constData();
        s.kept = masks->applied().keep.size();
    }
    s.xFrom = HgAFrom->text().toDouble();
    s.yFrom = HgTFrom->text().toDouble();
    s.xTo = HgATo->text().toDouble();
    s.yTo = HgTTo->text().toDouble();
    usedValences(s.v1, s.v2);
    s.twoRefs = fittedRefCount() >= 2;
    return s;
}

HistogramSnapshot FourPs::histogramSnapshot(Displays::DispId id) const
{
    HistogramSnapshot s;
    const bool valence = id == Displays::HistA;
    const Histgram* main = valence ? valenceHist : thicknessHist;
    const QVector<Histgram*>& perRef = valence ? ratioHists : dMutHists;
    if (!main)
        return s;
    s.main = *main;
    const QAbstractButton* mainButton = valence ? HgValence : HgAmount;
    s.mainShown = mainButton->isChecked();
    s.mainName = mainButton->text();
    s.from = (valence ? HgAFrom : HgTFrom)->text().toDouble();
    s.to = (valence ? HgATo : HgTTo)->text().toDouble();
    const QAbstractButton* const ratioButtons[] = {HgRatio1, HgRatio2, HgRatio3, HgRatio4};
    const QAbstractButton* const dMutButtons[] = {HgdMut1, HgdMut2, HgdMut3, HgdMut4};
    // Bounded by both counts, so that perRef is not read past its end when more references are
    // fitted than it has histograms.
    const int n = std::min(fittedRefCount(), int(perRef.size()));
    const CalcInput in = readCalcInput();
    for (int k = 0; k < n; ++k) {
        if (!perRef[k] || !(valence ? ratioSeriesShown(k) : dMutSeriesShown(k)))
            continue;
        HistogramSnapshot::Series r;
        r.bins = *perRef[k];
        r.k = k;
        r.colour = curveColour(colours, k + 1);
        // k counts fitted references, but the buttons go by table row: row 2 takes its name from
        // HgRatio3 or HgdMut3. A row outside 0 to 3 has no button and gets no name.
        const int row = Methods::fittedRefRow(in.refs, k);
        if (row >= 0 && row < 4)
            r.name = (valence ? ratioButtons : dMutButtons)[row]->text();
        s.refs.append(r);
    }
    return s;
}
