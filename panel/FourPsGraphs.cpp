#include "FourPs.h"

#include "PanelMasks.h"

#include "AEPoint.h"
#include "AMutE.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DrawText.h"
#include "FrameLabels.h"
#include "GraphPaint.h"
#include "LegendPlace.h"
#include "Histgram.h"
#include "MouseC.h"
#include "Parallel.h"
#include "Readout.h"
#include "CalcInput.h"
#include "HistogramRanges.h"

#include <QFont>
#include <QPen>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Fits the frame, names the axes and whitens the whole area: the start of
// every analysis graph.
ChCoord& beginGraph(DispABase* dab, QStylePainter* p, const QString& xTitle, const QString& yTitle)
{
    ChCoord& c = dab->coord();
    c.fitFrame();
    dab->setXYTitle(xTitle, yTitle);
    const int w = ChCoord::toPixel(std::fabs(c.areaX1 - c.areaX0));
    const int h = ChCoord::toPixel(std::fabs(c.areaY1 - c.areaY0));
    p->fillRect(0, 0, w, h, Qt::white);
    return c;
}

int areaWidth(const ChCoord& c)
{
    return ChCoord::toPixel(std::fabs(c.areaX1 - c.areaX0));
}

int areaHeight(const ChCoord& c)
{
    return ChCoord::toPixel(std::fabs(c.areaY1 - c.areaY0));
}

QPen pen(const QColor& colour, int width = 1)
{
    QPen p(colour);
    p.setWidth(width);
    return p;
}

const QColor& curveColour(const CColors& colours, int i)
{
    return colours.colors[((i % colours.colors.size()) + colours.colors.size()) % colours.colors.size()];
}

// The screen point of a real one, when it is a usable pixel position.
bool screenPoint(const ChCoord& c, double rx, double ry, int& px, int& py)
{
    const double sx = c.toScreenX(rx);
    const double sy = c.toScreenY(ry);
    if (!ChCoord::isPixel(sx) || !ChCoord::isPixel(sy))
        return false;
    px = int(sx);
    py = int(sy);
    return true;
}

const QColor lcfCurveColour(255, 200, 255);

// Legend geometry shared by the drawer and the press handler.
struct Legend
{
    int l, b, g, m;
    explicit Legend(const ChCoord& c)
    {
        l = c.lineHeight();
        b = ChCoord::toPixel(l * c.textBoxRatio);
        g = ChCoord::toPixel(l * (1 - c.textBoxRatio));
        m = ChCoord::toPixel((c.areaX1 - c.areaX0) * c.leftMargin);
        // File names of a dozen characters at a legible size, in small frames too.
        width = std::max(2 * m, 7 * l);
    }
    int width;
};

// One line of a legend: a swatch of the series' colour and its name.
struct LegendEntry
{
    QColor colour;
    QString text;
    enum Swatch { Bar, Line } swatch;
};

// Legends drawn inside the frame at its top right, on white so that they
// stay readable over bars and curves; the names are black, since light
// series colours do not read as text.
void drawLegend(QPainter* p, const ChCoord& c, const QVector<LegendEntry>& entries)
{
    if (entries.isEmpty())
        return;
    const Legend lg(c);
    const int width = std::min(lg.width, std::abs(ChCoord::toPixel(c.frameX1 - c.frameX0)) - 2);
    const int swatch = lg.b;
    QRectF box(ChCoord::toPixel(c.frameX1) - width - 1, ChCoord::toPixel(c.frameY1) + lg.g, width, lg.b);
    DrawText text;
    const QFont font;
    for (const LegendEntry& e : entries) {
        p->fillRect(box, Qt::white);
        const QRectF mark(box.left() + 2, box.top() + 2, swatch - 4, box.height() - 4);
        if (e.swatch == LegendEntry::Bar) {
            p->fillRect(mark, e.colour);
        } else {
            p->setPen(pen(e.colour, 3));
            p->drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
        }
        p->setPen(pen(Qt::black));
        text.drawIn(p, box.adjusted(swatch + 1, 0, 0, 0), font, Qt::AlignLeft | Qt::AlignVCenter, 1, e.text,
                    0);
        box.translate(0, lg.l);
    }
}

// The "Muts" legend: one line per valid spectrum (and the fit curve), at
// the corner of the frame where it hides the fewest points of the curves
// shown. The drawer and the press handler both ask here, so that a click
// lands on the entry drawn.
QRectF mutsLegendBox(const ChCoord& c, const QVector<AMutE*>& spectra, MutMode mode, bool fitShown)
{
    const Legend lg(c);
    int entries = fitShown ? 1 : 0;
    QVector<QPointF> points;
    for (const AMutE* s : spectra) {
        if (!s || !s->valid)
            continue;
        ++entries;
        if (!s->shown)
            continue;
        for (int i = 0; i < s->points.size(); ++i) {
            const QPointF q(c.toScreenX(s->points[i].energy - s->dE), c.toScreenY(s->valueAtIndex(mode, i)));
            if (std::isfinite(q.x()) && std::isfinite(q.y()))
                points.append(q);
        }
    }
    const QRectF plot = QRectF(QPointF(ChCoord::toPixel(c.frameX0), ChCoord::toPixel(c.frameY1)),
                               QPointF(ChCoord::toPixel(c.frameX1), ChCoord::toPixel(c.frameY0)))
                            .normalized();
    const QSizeF size(lg.width, (entries - 1) * lg.l + lg.b);
    const QPointF inset(0.1 * lg.m, lg.g);
    return LegendPlace::box(plot, size, LegendPlace::choose(plot, size, inset, points), inset);
}

}  // namespace

void FourPs::wireGraphs()
{
    // The histograms' y read-out shows counts, which must not be cut.
    for (Displays::DispId id : {Displays::HistA, Displays::HistDMut})
        if (DispABase* hist = displays ? displays->disp(id) : nullptr)
            hist->fitYReadout(Readout::count());
    DispABase* muts = displays ? displays->disp(Displays::Muts) : nullptr;
    if (!muts)
        return;
    connect(FullRangeCB, &QCheckBox::toggled, muts, [muts](bool) {
        muts->clearScale();
        muts->area()->update();
    });
}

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
    switch (id) {
    case Displays::Muts:
        drawAllMuts(dab, p);
        break;
    case Displays::LcfVsMps:
        drawLCFvs4PS(dab, p);
        break;
    case Displays::HistA:
    case Displays::HistDMut:
        drawHistogram(id, dab, p);
        break;
    case Displays::DMutVsA:
        drawDMutVsA(dab, p);
        break;
    case Displays::M2M3:
        drawM2M3(dab, p);
        break;
    default:
        // The reference and target frames are drawn by their spectrum selectors.
        break;
    }
}

void FourPs::drawAllMuts(DispABase* dab, QStylePainter* p)
{
    ChCoord& c = beginGraph(dab, p, tr("Eng.[eV]"), tr("mut"));
    const QVector<AMutE*> spectra = allMutSpectra();
    const MutMode mode = allMutNormMode();

    bool anyPoint = false;
    for (const AMutE* s : spectra)
        anyPoint = anyPoint || (s && !s->points.isEmpty());
    if (!anyPoint) {
        c.drawTitles = false;
        return;
    }

    const double e0 = EdgeE->text().toDouble();
    double eLow = e0 + PreEEndDE->text().toDouble();
    double eHigh = e0 + PostEStartDE->text().toDouble();
    if (FullRangeCB->isChecked()) {
        // The whole energy range of the spectra on show.
        double lo = 1e300, hi = -1e300;
        for (const AMutE* s : spectra) {
            if (!s || !s->valid || !s->shown)
                continue;
            for (const MutPoint& pt : s->points) {
                const double e = pt.energy - s->dE;
                if (e < lo)
                    lo = e;
                if (e > hi)
                    hi = e;
            }
        }
        if (lo <= hi) {
            eLow = lo;
            eHigh = hi;
        }
    }

    // Values that are not finite (a zero edge jump in a normalised mode) would
    // make the whole range infinite; they are left out of it.
    auto valueRange = [&](double from, double to, double& ymin, double& ymax) {
        for (const AMutE* s : spectra) {
            if (!s)
                continue;
            for (int i = 0; i < s->points.size(); ++i) {
                const double e = s->points[i].energy - s->dE;
                if (e < from || e > to)
                    continue;
                const double v = s->valueAtIndex(mode, i);
                if (!std::isfinite(v))
                    continue;
                ymin = std::min(ymin, v);
                ymax = std::max(ymax, v);
            }
        }
    };
    double ymin = 1e300, ymax = -1e300;
    valueRange(eLow, eHigh, ymin, ymax);
    // No point between the pre-edge end and the post-edge start (an edge far
    // from these spectra): the vertical range of all their points instead.
    if (ymin > ymax)
        valueRange(-HUGE_VAL, HUGE_VAL, ymin, ymax);
    double dy = 0.05 * (ymax - ymin);
    if (ymin > ymax) {
        ymin = ymax = 0.0;
        dy = 0.5;
    } else if (dy == 0.0) {
        // A flat curve still gets a height to be drawn in.
        dy = ymin != 0.0 ? 0.05 * std::fabs(ymin) : 0.5;
    }
    dab->setScale(eLow, ymin - dy, eHigh, ymax + dy);

    p->setPen(pen(QColor(200, 200, 200)));
    for (double y : {0.0, 0.5, 1.0})
        GraphPaint::hLine(p, c, y);
    p->setPen(pen(QColor(80, 255, 80)));
    for (double x : {e0, e0 + PreEEndDE->text().toDouble(), e0 + PostEStartDE->text().toDouble()})
        GraphPaint::vLine(p, c, x);
    for (const AEPoint* row : energyPoints) {
        p->setPen(pen(row->LCFCB->isChecked() ? QColor(255, 0, 0) : QColor(0, 0, 255),
                      row->UseCB->isChecked() ? 3 : 1));
        GraphPaint::vLine(p, c, row->Energy->text().toDouble());
    }

    for (int i = 0; i < spectra.size(); ++i) {
        const AMutE* s = spectra[i];
        if (!s || !s->valid || !s->shown || s->points.size() < 2)
            continue;
        p->setPen(pen(curveColour(colours, i), i < spectrumSelects.size() ? 2 : 1));
        double ePrev = s->points[0].energy - s->dE;
        double vPrev = s->valueAtIndex(mode, 0);
        for (int j = 1; j < s->points.size(); ++j) {
            const double e = s->points[j].energy - s->dE;
            const double v = s->valueAtIndex(mode, j);
            GraphPaint::realLine(p, c, ePrev, vPrev, e, v);
            ePrev = e;
            vPrev = v;
        }
    }
    if (lcfFitCurve) {
        // In the spectra's normalisation, so that it lies on the target.
        p->setPen(pen(lcfCurveColour, 3));
        const QVector<MutPoint>& pts = lcfFitCurve->points;
        for (int j = 1; j < pts.size(); ++j)
            GraphPaint::realLine(p, c, pts[j - 1].energy - lcfFitCurve->dE,
                                 lcfFitCurve->valueAtIndex(mode, j - 1), pts[j].energy - lcfFitCurve->dE,
                                 lcfFitCurve->valueAtIndex(mode, j));
    }
    if (lcfFitCurve && TargetFile && TargetFile->valid) {
        // The residual, target less fit, about a line under the curves, so
        // that structure the fit misses shows at a glance.
        const double base = ymin - 0.5 * dy;
        p->setPen(pen(QColor(200, 200, 200)));
        GraphPaint::hLine(p, c, base);
        p->setPen(pen(lcfCurveColour.darker(150), 1));
        const QVector<MutPoint>& pts = lcfFitCurve->points;
        const auto residual = [&](int j) {
            const double e = pts[j].energy - lcfFitCurve->dE;
            return base + TargetFile->valueAt(mode, e) - lcfFitCurve->valueAtIndex(mode, j);
        };
        for (int j = 1; j < pts.size(); ++j)
            GraphPaint::realLine(p, c, pts[j - 1].energy - lcfFitCurve->dE, residual(j - 1),
                                 pts[j].energy - lcfFitCurve->dE, residual(j));
    }

    // The region's mean absorbance at the rows, as its fit took it.
    p->setPen(pen(QColor(0, 120, 200), 1));
    p->setBrush(QColor(0, 120, 200));
    for (const QPointF& q : masks->regionPoints()) {
        const double sx = c.toScreenX(q.x()), sy = c.toScreenY(q.y());
        if (std::isfinite(sx) && std::isfinite(sy) && std::fabs(sx) < 1e6 && std::fabs(sy) < 1e6)
            p->drawRect(QRectF(sx - 3, sy - 3, 6, 6));
    }
    p->setBrush(Qt::NoBrush);

    dab->area()->drawFrame(p, true);

    const Legend lg(c);
    const bool fitShown = lcfFitCurve && lcfFitCurve->points.size() > 1;
    QRectF box = mutsLegendBox(c, spectra, mode, fitShown);
    box.setHeight(lg.b);
    DrawText text;
    const QFont font;
    // Each entry a swatch of its curve's colour beside black text on white:
    // a pale curve colour (the target's yellow) does not read as text.
    const auto entry = [&](const QColor& colour, const QString& name, const QColor& ground) {
        p->fillRect(box, ground);
        const int swatch = lg.b;
        p->setPen(pen(colour, 3));
        const double y = box.center().y();
        p->drawLine(QPointF(box.left() + 2, y), QPointF(box.left() + swatch - 2, y));
        p->setPen(pen(Qt::black));
        text.drawIn(p, box.adjusted(swatch + 1, 0, 0, 0), font, Qt::AlignLeft | Qt::AlignVCenter, 1, name, 0);
        box.translate(0, lg.l);
    };
    for (int i = 0; i < spectra.size(); ++i) {
        const AMutE* s = spectra[i];
        if (!s || !s->valid)
            continue;
        // A hidden spectrum keeps its entry, greyed, so that a click shows it again.
        entry(curveColour(colours, i), s->fileName, s->shown ? QColor(Qt::white) : QColor(220, 220, 220));
    }
    // The fit curve has no file name; its entry follows those of the
    // spectra, whose places the press handler counts.
    if (fitShown)
        entry(lcfCurveColour, tr("LCF fit"), Qt::white);
}

void FourPs::mPressedInAllMut(MouseC* m)
{
    DispABase* muts = displays ? displays->disp(Displays::Muts) : nullptr;
    if (!m || !muts)
        return;
    const ChCoord& c = muts->coord();
    const Legend lg(c);
    const QVector<AMutE*> spectra = allMutSpectra();
    const QRectF box =
        mutsLegendBox(c, spectra, allMutNormMode(), lcfFitCurve && lcfFitCurve->points.size() > 1);
    const QPointF at = m->curPos;
    if (box.left() < at.x() && at.x() < box.right()) {
        int k = 0;
        for (AMutE* s : spectra) {
            if (!s || !s->valid)
                continue;
            const double top = box.top() + k * lg.l;
            if (top < at.y() && at.y() < top + lg.b) {
                s->shown = !s->shown;
                break;
            }
            ++k;
        }
    }
    displays->update();
}

void FourPs::drawLCFvs4PS(DispABase* dab, QStylePainter* p)
{
    ChCoord& c = beginGraph(dab, p, tr("LCF"), tr("MPs"));
    if (lcfVs4psPoints.isEmpty()) {
        c.drawTitles = false;
        return;
    }
    double v1, v2;
    usedValences(v1, v2);
    // Increasing whichever reference has the higher valence: with Ref 1's
    // the higher, the first design ran both axes backwards.
    const double lo = std::min(v1, v2), hi = std::max(v1, v2);
    dab->setScale(lo - 0.2, lo - 0.2, hi + 0.2, hi + 0.2);

    p->setPen(pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, lo, 0.1, hi + 0.05, false);
    GraphPaint::gridLines(p, c, GraphPaint::Y, lo, 0.1, hi + 0.05, false);
    p->setPen(pen(QColor(0, 200, 0)));
    GraphPaint::realLine(p, c, lo, lo, hi, hi);

    p->setBrush(Qt::NoBrush);
    const QRect seen(-4, -4, areaWidth(c) + 8, areaHeight(c) + 8);
    int px = 0, py = 0;
    for (const LcfVs4psPoint& r : lcfVs4psPoints) {
        if (!screenPoint(c, r.lcfValence, r.fourPsValence, px, py) || !seen.contains(px, py))
            continue;
        p->setPen(pen(curveColour(colours, r.colour)));
        GraphPaint::dot(p, px, py);
        p->drawEllipse(px - 2, py - 2, 3, 3);
    }
    const LcfVs4psPoint& last = lcfVs4psPoints.last();
    if (screenPoint(c, last.lcfValence, last.fourPsValence, px, py) && seen.contains(px, py)) {
        p->setPen(pen(QColor(255, 0, 0)));
        p->drawEllipse(px - 2, py - 2, 3, 3);
    }

    dab->area()->drawFrame(p, true);
}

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

void FourPs::drawDMutVsA(DispABase* dab, QStylePainter* p)
{
    ChCoord& c = beginGraph(dab, p, tr("Valence"), tr("Thick."));
    const MapResult& result = mapResult;
    const qint64 n = result.count();
    if (n == 0) {
        c.drawTitles = false;
        return;
    }
    dab->setScale(HgAFrom->text().toDouble(), HgTFrom->text().toDouble(), HgATo->text().toDouble(),
                  HgTTo->text().toDouble());
    double v1, v2;
    usedValences(v1, v2);

    p->setPen(pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, v1, 0.1, v2 + 0.05, false);
    for (int k = 0; k <= 10; ++k)
        GraphPaint::hLine(p, c, k * 0.1);

    const bool twoRefs = fittedRefCount() >= 2;
    const int w = areaWidth(c);
    const int h = areaHeight(c);
    // The conversion of ChCoord, term for term, with its factors taken out of
    // the loop over millions of pixels.
    const double kx = (c.frameX1 - c.frameX0) / (c.realX1 - c.realX0);
    const double ky = (c.frameY1 - c.frameY0) / (c.realY1 - c.realY0);
    const double rx0 = c.realX0, ry0 = c.realY0, fx0 = c.frameX0, fy0 = c.frameY0;
    // A dot whose pixels all lie outside the area is not seen; leaving it out
    // also keeps far-off and undefined positions away from the painter.
    const qint64 maskSize =
        masks->applied().fits(result.width, result.height) ? masks->applied().keep.size() : 0;
    const char* keep = masks->applied().keep.constData();
    auto position = [&](qint64 i, int& px, int& py) {
        if (i < maskSize && !keep[i])
            return false;
        const double a = result.a(i);
        const double v = twoRefs ? a * v1 + (1 - a) * v2 : 0.0;
        const double sx = kx * (v - rx0) + fx0;
        const double sy = ky * (result.t(i) - ry0) + fy0;
        if (!(sx > -1.0 && sx < w + 1.0 && sy > -1.0 && sy < h + 1.0))
            return false;
        px = int(sx);
        py = int(sy);
        return true;
    };
    int px = 0, py = 0;
    // Beyond a few thousand dots one image of the area is cheaper than one
    // ellipse each, and sets the same pixels.
    // The dots of millions of pixels change only with the result and the
    // view: the picture of the last paint is kept for the repaints between.
    const ScatterKey key{mapRuns, w, h, kx, ky, rx0, ry0, fx0, fy0, v1, v2, twoRefs};
    if (n > 2000 && scatterKey == key && !scatterImage.isNull()) {
        p->drawImage(0, 0, scatterImage);
    } else if (n > 2000) {
        // Reading millions of results is the cost: shared among threads, each
        // with a mask of its own, joined when all are done.
        const int threads =
            int(qBound(qint64(1), qint64(n / 200000), qint64(qBound(1, Parallel::available(), 8))));
        std::vector<GraphPaint::DotRaster> rasters(size_t(threads), GraphPaint::DotRaster(w, h));
        Parallel::inBands(threads, [&](int t) {
            int x = 0, y = 0;
            GraphPaint::DotRaster& raster = rasters[size_t(t)];
            for (qint64 i = n * t / threads; i < n * (t + 1) / threads; ++i)
                if (position(i, x, y))
                    raster.dot(x, y);
        });
        for (int t = 1; t < threads; ++t)
            rasters[0].add(rasters[size_t(t)]);
        scatterImage = rasters[0].image(qRgb(0, 0, 0));
        scatterKey = key;
        p->drawImage(0, 0, scatterImage);
    } else {
        p->setPen(pen(Qt::black));
        p->setBrush(Qt::NoBrush);
        for (qint64 i = 0; i < n; ++i)
            if (position(i, px, py))
                GraphPaint::dot(p, px, py);
    }

    dab->area()->drawFrame(p, true);
}

void FourPs::drawHistogram(Displays::DispId id, DispABase* dab, QStylePainter* p)
{
    const bool valence = id == Displays::HistA;
    ChCoord& c = beginGraph(dab, p, valence ? tr("Valence") : tr("Thick."), tr("Num."));
    const Histgram* main = valence ? valenceHist : thicknessHist;
    const QVector<Histgram*>& perRef = valence ? ratioHists : dMutHists;
    if (!main || main->boxes <= 0 || main->counts.isEmpty()) {
        c.drawTitles = false;
        return;
    }
    const bool mainShown = (valence ? HgValence : HgAmount)->isChecked();
    const int n = std::min(fittedRefCount(), int(perRef.size()));
    auto refShown = [&](int k) { return perRef[k] && (valence ? ratioSeriesShown(k) : dMutSeriesShown(k)); };

    double ymax = -1e300, ymin = 1e300;
    // The shown series side by side: the ratio histograms span 0 .. 1 while
    // the valence one spans its fields, and each shows its under and over
    // bars beside its bins.
    double from = 1e300, to = -1e300;
    auto include = [&](const HistBins& h) {
        ymax = std::max(ymax, 1.1 * h.maxCount);
        ymin = std::min(ymin, -0.1 * h.maxCount);
        double lo, hi;
        if (h.shownSpan(lo, hi)) {
            from = std::min(from, lo);
            to = std::max(to, hi);
        }
    };
    if (mainShown)
        include(*main);
    for (int k = 0; k < n; ++k)
        if (refShown(k))
            include(*perRef[k]);
    if (ymin > 5e299 || ymax < -5e299)
        return;
    if (from > to) {
        from = (valence ? HgAFrom : HgTFrom)->text().toDouble();
        to = (valence ? HgATo : HgTTo)->text().toDouble();
    }
    dab->setScale(from, ymin, to, ymax);

    // The count grid follows the labelled counts, not the horizontal scale,
    // which gave thousands of lines on a count axis.
    const FrameLabels labels(c);
    p->setPen(pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, std::ceil(from), c.tickStep(0.1, 20), std::floor(to), false);
    if (labels.yStep > 0)
        GraphPaint::gridLines(p, c, GraphPaint::Y, 0.0, labels.yStep, main->maxCount, true);

    // One bar per bin, the under and over counts just outside the range.
    auto bars = [&](const HistBins& hist, double offset, const QColor& colour) {
        const double y0 = c.toScreenY(0);
        for (int b = -1; b <= hist.boxes; ++b) {
            const int count = b < 0                                      ? hist.under
                              : b < hist.boxes && b < hist.counts.size() ? hist.counts[b]
                                                                         : hist.over;
            const double xl = c.toScreenX(hist.from + b * hist.width);
            const double xr = c.toScreenX(hist.from + (b + 1) * hist.width);
            const double yc = c.toScreenY(count);
            const double left = xl + 1.0 + offset;
            const double width = xr - xl - 1.0;
            const double height = yc - y0;
            if (!ChCoord::isPixel(left) || !ChCoord::isPixel(width) || !ChCoord::isPixel(y0)
                || !ChCoord::isPixel(height))
                continue;
            const QRect bar{int(left), int(y0), int(width), int(height)};
            // Bars far off the area are skipped rather than handed to the painter.
            if (!bar.normalized().intersects(QRect(-8, -8, areaWidth(c) + 16, areaHeight(c) + 16)))
                continue;
            p->fillRect(bar, colour);
        }
    };
    QVector<LegendEntry> legend;
    const QAbstractButton* const ratioButtons[] = {HgRatio1, HgRatio2, HgRatio3, HgRatio4};
    const QAbstractButton* const dMutButtons[] = {HgdMut1, HgdMut2, HgdMut3, HgdMut4};
    const CalcInput in = readCalcInput();
    for (int k = 0; k < n; ++k) {
        if (!refShown(k))
            continue;
        bars(*perRef[k], (k - 1.5) * 3.0, curveColour(colours, k + 1));
        const int row = Methods::fittedRefRow(in.refs, k);
        if (row >= 0 && row < 4)
            legend.append({curveColour(colours, k + 1), (valence ? ratioButtons : dMutButtons)[row]->text(),
                           LegendEntry::Bar});
    }
    const QColor mainColour(200, 255, 200);
    if (mainShown) {
        bars(*main, 0.0, mainColour);
        legend.prepend({mainColour, (valence ? HgValence : HgAmount)->text(), LegendEntry::Bar});
    }

    dab->area()->drawFrame(p, true);
    drawLegend(p, c, legend);
}

void FourPs::drawM2M3(DispABase*, QStylePainter*)
{
    // The frame is registered but never placed in the window, and nothing
    // computes the guide lines such a graph would need.
}
