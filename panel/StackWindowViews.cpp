/*
 * Draws the maps and graphs of the stack window and turns mouse drags on its maps into a pixel or
 * a region to show. Each draw method whitens its plot, leaves early when it has no data, settles
 * the scale, paints the data through the plot's ChCoord and ends with the frame on top. The mouse
 * handlers share dragging, dragFrom and dragTo, kept in image pixels, and drawPick outlines the
 * picked rectangle on both maps. The histogram works in two steps: countHistogram bins the shown
 * map, and drawHistogram paints the bins the last count left.
 */
#include "StackWindow.h"

#include <QPainter>
#include <QPen>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ChCoord.h"
#include "ColorScale.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "GraphPaint.h"
#include "HistBins.h"
#include "MapCells.h"
#include "MouseC.h"
#include "cBar.h"

// The stack window's pictures and what the mouse does on its maps.

namespace {

// The absolute differences let the area's corners lie in either order, so the size does not turn
// negative when an axis runs backwards. The maps hand this size on to MapCells; the graphs need
// just the clearing.
QSize whiten(const ChCoord& c, QPainter* p)
{
    const QSize size(ChCoord::toPixel(std::fabs(c.areaX1 - c.areaX0)),
                     ChCoord::toPixel(std::fabs(c.areaY1 - c.areaY0)));
    p->fillRect(QRect(QPoint(0, 0), size), Qt::white);
    return size;
}

QPen pen(const QColor& colour, int width = 1, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(colour);
    p.setWidth(width);
    p.setStyle(style);
    return p;
}

// A curve through the finite points of (x[k], y[k]); a gap where one is not.
void curve(QPainter* p, const ChCoord& c, const std::vector<double>& x, const double* y, size_t n)
{
    // Each step joins point k - 1 to point k, so a NaN at y[3] removes the segments 2-3 and 3-4,
    // and fewer than two points draw nothing. Both arrays must hold at least n values.
    for (size_t k = 1; k < n; ++k)
        if (std::isfinite(y[k - 1]) && std::isfinite(y[k]))
            GraphPaint::realLine(p, c, x[k - 1], y[k - 1], x[k], y[k]);
}

// Indexed modulo 4, so a fifth reference takes the first colour again. The curves and the legend
// both use this rule and have to stay in step.
const QColor referenceColours[] = {QColor(0, 90, 220), QColor(0, 150, 60), QColor(200, 120, 0),
                                   QColor(150, 0, 170)};

}  // namespace

// ---- maps ----

void StackWindow::drawFrame(QStylePainter* p)
{
    DispArea* area = frameMap->area();
    ChCoord& c = area->coord;
    const QSize size = whiten(c, p);
    if (!source || frameValues.empty())
        return;
    const int w = source->width();
    const int h = source->height();
    // The full range is set while scaleSet is false, so a range chosen afterwards survives
    // repaints; clearing the flag brings the whole frame back.
    if (!area->scaleSet) {
        // Row 0 at the top, as image viewers show a detector's frames.
        c.setRealRange(0, h, w, 0);
        area->scaleSet = true;
    }
    // The frame is settled before MapCells receives the coordinates, because the cells are placed
    // by them.
    c.fitFrame();
    c.squareFrame();
    const cBar* bar = frameMap->colorBar();
    const float* v = frameValues.data();
    const MapCells cells(c, w, h, size.width(), size.height());
    // The callback indexes frameValues without a test of its own, so the vector must hold width
    // times height values of the current source.
    cells.paint(
        p, [&](qint64 i) { return bar->rgbAt(double(v[i])); }, false, Qt::gray);
    // The outline comes after the cells, which would otherwise cover it.
    drawPick(p, frameMap);
    area->drawFrame(p, true);
}

void StackWindow::drawMap(QStylePainter* p)
{
    DispArea* area = kindMap->area();
    ChCoord& c = area->coord;
    const QSize size = whiten(c, p);
    const std::vector<float>* map = shownMap();
    if (!map)
        return;
    // A shown map is taken to mean that results exists: its width and height are read here without
    // another test.
    const int w = results->width;
    const int h = results->height;
    if (!area->scaleSet) {
        c.setRealRange(0, h, w, 0);
        area->scaleSet = true;
    }
    c.fitFrame();
    c.squareFrame();
    const cBar* bar = kindMap->colorBar();
    const float* v = map->data();
    // Zero means no data in the cluster map alone; in the other kinds it is an ordinary value and
    // goes to the colour bar.
    const bool cluster = shownKind() == StackKind::Cluster;
    const MapCells cells(c, w, h, size.width(), size.height());
    cells.paint(
        p,
        [&](qint64 i) {
            // Cluster 0 is a pixel the analysis left out.
            if (cluster && v[i] == 0.0f)
                return ColorScale::noData;
            return bar->rgbAt(double(v[i]));
        },
        false, Qt::gray);
    drawPick(p, kindMap);
    area->drawFrame(p, true);
}

// While a drag runs, its rectangle takes the place of the stored pick, so the outline follows the
// mouse without picked being changed.
void StackWindow::drawPick(QPainter* p, const DispMBase* view) const
{
    QRect r = picked;
    if (dragging)
        r = QRect(dragFrom, dragTo).normalized();
    if (r.isEmpty())
        return;
    const ChCoord& c = view->area()->coord;
    // QRect::right() and bottom() name the last pixel inside, so one is added to reach its far
    // edge: a pick of the pixels 3 to 5 is drawn from 3.0 to 6.0.
    const double x0 = c.toScreenX(r.left()), x1 = c.toScreenX(r.right() + 1);
    const double y0 = c.toScreenY(r.top()), y1 = c.toScreenY(r.bottom() + 1);
    // One corner that isPixel refuses drops the whole outline, so that the painter does not get
    // that coordinate.
    if (!ChCoord::isPixel(x0) || !ChCoord::isPixel(x1) || !ChCoord::isPixel(y0) || !ChCoord::isPixel(y1))
        return;
    p->setPen(pen(QColor(255, 0, 0), 2));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized());
}

namespace {

// Floor, not a cast, finds the pixel: 3.7 is pixel 3 and -0.2 is pixel -1, where a cast would give
// 0. A position that is not finite becomes -1, and the clamp keeps the conversion to int defined.
// The result can lie outside the image, and the mouse handlers do not clip it.
QPoint pixelAt(const DispMBase* view, const QPoint& screen)
{
    const ChCoord& c = view->area()->coord;
    const double x = std::floor(c.toRealX(screen.x()));
    const double y = std::floor(c.toRealY(screen.y()));
    const auto whole = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : -1; };
    return QPoint(whole(x), whole(y));
}

}  // namespace

// Needs a loaded source on either map. Both corners start on the pressed pixel, so a release
// without movement counts as a click.
void StackWindow::pressed(DispMBase* view, MouseC* m)
{
    if (!source)
        return;
    dragging = true;
    dragFrom = dragTo = pixelAt(view, m->pressPos);
}

void StackWindow::dragged(DispMBase* view, MouseC* m)
{
    // Moves that no accepted press began are ignored, here and in released().
    if (!dragging)
        return;
    dragTo = pixelAt(view, m->curPos);
    view->area()->update();
}

void StackWindow::released(DispMBase* view, MouseC* m)
{
    if (!dragging)
        return;
    // The flag falls before the pixel or region is shown, so a repaint from there on outlines the
    // stored pick and not the drag.
    dragging = false;
    dragTo = pixelAt(view, m->releasePos);
    // A click shows its pixel, a drag the mean of the rectangle it spans.
    if (dragTo == dragFrom)
        showPixel(dragFrom.x(), dragFrom.y());
    else
        showRegion(QRect(dragFrom, dragTo).normalized());
    view->area()->update();
}

// Takes real map coordinates, not screen ones. The size is 0 when the view has no source or
// results, so the range test fails and the field is emptied, as it is outside the map; a NaN
// coordinate fails it too.
void StackWindow::readOut(DispMBase* view, double x, double y)
{
    QString text;
    const int w = view == frameMap ? (source ? source->width() : 0) : (results ? results->width : 0);
    const int h = view == frameMap ? (source ? source->height() : 0) : (results ? results->height : 0);
    const std::vector<float>* values = view == frameMap ? &frameValues : shownMap();
    if (values && x >= 0 && y >= 0 && x < w && y < h) {
        // Both coordinates are at least 0 here, so the cast rounds down: on a map 32 wide, (10.4,
        // 2.9) reads index 2 * 32 + 10 = 74.
        const size_t at = size_t(int(y)) * size_t(w) + size_t(int(x));
        if (at < values->size()) {
            const float v = (*values)[at];
            text = std::isfinite(v) ? QString::number(double(v), 'g', 6) : tr("no value");
        }
    }
    view->valEdit()->setText(text);
}

// ---- graphs ----

void StackWindow::drawSpectrum(QStylePainter* p)
{
    ChCoord& c = spectrumPlot->coord();
    c.fitFrame();
    whiten(c, p);
    const StackSpectrum& s = spectrum;
    const size_t n = s.energy.size();
    if (n < 2)
        return;
    // The normalised curve needs both the check box and the data. Without them the raw curve
    // stands alone, since references, clusters, fit and residual belong to the normalised scale.
    const bool normalised = showNormalised->isChecked() && !s.normalised.empty();
    const std::vector<double>& y = normalised ? s.normalised : s.raw;
    const bool clustersShown =
        normalised && results && shownKind() == StackKind::Cluster && !results->clusterSpectra.empty();
    // The references carry no energies of their own and are drawn against the spectrum's, so they
    // appear when both energy lists are equal.
    const bool sameFrames = results && results->energies == s.energy;

    // The limits start inverted, so the first finite value sets both. If no value is finite, lo
    // stays above hi and the method returns before setting a scale.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const auto span = [&](const double* v, size_t count) {
        for (size_t k = 0; k < count; ++k)
            if (std::isfinite(v[k])) {
                lo = std::min(lo, v[k]);
                hi = std::max(hi, v[k]);
            }
    };
    span(y.data(), n);
    if (normalised) {
        span(s.residual.data(), s.residual.size());
        if (sameFrames)
            for (const std::vector<double>& r : results->references)
                span(r.data(), std::min(n, r.size()));
        if (clustersShown)
            for (const std::vector<double>& cs : results->clusterSpectra)
                span(cs.data(), std::min(n, cs.size()));
    }
    if (!(lo <= hi))
        return;
    // Values from 0 to 1.2 get a margin of 0.06 and an axis from -0.06 to 1.26; a flat curve at 1
    // gets 0.5 to 1.5 and not an empty range.
    const double dy = hi > lo ? 0.05 * (hi - lo) : 0.5;
    spectrumPlot->setScale(s.energy.front(), lo - dy, s.energy.back(), hi + dy);

    // What is drawn later lies on top: the levels come first, then references, clusters, the
    // spectrum itself, its fit and the energy markers.
    if (normalised) {
        p->setPen(pen(QColor(200, 200, 200)));
        for (double level : {0.0, 1.0})
            GraphPaint::hLine(p, c, level);
    }
    if (normalised && sameFrames) {
        for (size_t r = 0; r < results->references.size(); ++r) {
            p->setPen(pen(referenceColours[r % 4], 1));
            curve(p, c, s.energy, results->references[r].data(), std::min(n, results->references[r].size()));
        }
    }
    if (clustersShown) {
        const cBar* bar = kindMap->colorBar();
        for (size_t k = 0; k < results->clusterSpectra.size(); ++k) {
            // Clusters are numbered from 1 in the map, so spectrum k takes the bar's colour for k
            // + 1, the one its pixels have.
            p->setPen(pen(QColor(bar->rgbAt(double(k + 1))), 2));
            const std::vector<double>& cs = results->clusterSpectra[k];
            curve(p, c, s.energy, cs.data(), std::min(n, cs.size()));
        }
    }
    p->setPen(pen(Qt::black, 2));
    curve(p, c, s.energy, y.data(), n);
    if (normalised && !s.fit.empty()) {
        // The fit covers a window of the spectrum: a fitFirst of 5 with 20 fitted values takes the
        // energies 5 to 24. The residual is drawn over the same energies and must not be longer
        // than the fit.
        const std::vector<double> fitEnergy(s.energy.begin() + s.fitFirst,
                                            s.energy.begin() + s.fitFirst + long(s.fit.size()));
        p->setPen(pen(QColor(230, 0, 0), 2));
        curve(p, c, fitEnergy, s.fit.data(), s.fit.size());
        p->setPen(pen(QColor(120, 120, 120), 1));
        curve(p, c, fitEnergy, s.residual.data(), s.residual.size());
    }
    p->setPen(pen(QColor(0, 0, 255), 1, Qt::DashLine));
    if (std::isfinite(s.e0Half))
        GraphPaint::vLine(p, c, s.e0Half);
    p->setPen(pen(QColor(200, 0, 200), 1, Qt::DashLine));
    if (std::isfinite(s.wlEnergy))
        GraphPaint::vLine(p, c, s.wlEnergy);
    spectrumPlot->area()->drawFrame(p, true);

    // What each line is, in its colour, at the top left of the frame.
    QStringList names{spectrumName};
    // Names and colours grow together, since entry k of one belongs to entry k of the other. An
    // entry added to one list needs its partner.
    QVector<QColor> colours{Qt::black};
    if (normalised && sameFrames)
        for (int r = 0; r < results->referenceNames.size(); ++r) {
            names << results->referenceNames[r];
            colours << referenceColours[r % 4];
        }
    if (clustersShown)
        for (size_t k = 0; k < results->clusterSpectra.size(); ++k) {
            names << tr("Cluster %1").arg(k + 1);
            colours << QColor(kindMap->colorBar()->rgbAt(double(k + 1)));
        }
    if (normalised && !s.fit.empty()) {
        names << tr("LCF fit") << tr("Residual");
        colours << QColor(230, 0, 0) << QColor(120, 120, 120);
    }
    if (std::isfinite(s.e0Half)) {
        names << tr("E0 (half step)") << tr("White line");
        colours << QColor(0, 0, 255) << QColor(200, 0, 200);
    }
    const QFontMetrics fm(p->font());
    const double left = std::min(c.frameX0, c.frameX1) + 6;
    const double top = std::min(c.frameY0, c.frameY1) + 4;
    const double bottom = std::max(c.frameY0, c.frameY1) - 4;
    if (!ChCoord::isPixel(left) || !ChCoord::isPixel(top) || !ChCoord::isPixel(bottom))
        return;
    // A column more where the lines would run out of the frame.
    const int perColumn = std::max(1, int((bottom - top) / fm.height()));
    double x = left;
    int widest = 0;
    // With room for 5 lines, 12 names fill three columns of 5, 5 and 2. A new column starts 16
    // pixels to the right of the widest name in the one before.
    for (int k = 0; k < names.size(); ++k) {
        const int row = k % perColumn;
        if (k > 0 && row == 0) {
            x += widest + 16;
            widest = 0;
        }
        widest = std::max(widest, fm.horizontalAdvance(names[k]));
        p->setPen(colours[k]);
        p->drawText(QPointF(x, top + fm.ascent() + row * fm.height()), names[k]);
    }
}

// The counts are kept for one map and one colour range, and a call with the same three values does
// nothing. The map is recognised by its address, not by its values. Without a map the bins are
// emptied and the plot repainted.
void StackWindow::countHistogram()
{
    const std::vector<float>* map = shownMap();
    const cBar* bar = kindMap->colorBar();
    const double lo = bar->zmin, hi = bar->zmax;
    if (map && map == counted.map && lo == counted.lo && hi == counted.hi)
        return;
    // Stored before the early return, so a map with an empty colour range is not taken up again at
    // each call.
    counted = Counted{map, lo, hi};
    mapBins = HistBins();
    histogramPlot->update();
    if (!map || !(hi > lo))
        return;
    constexpr int Bins = 64;
    // resetTo is given the centres of the first and last bins: a range of 0 to 6.4 has bins 0.1
    // wide with centres from 0.05 to 6.35.
    const double width = (hi - lo) / Bins;
    mapBins.resetTo(lo + 0.5 * width, hi - 0.5 * width, Bins);
    // The range's top value is the last bin's, not beyond it.
    for (float v : *map)
        if (std::isfinite(v))
            mapBins.add(double(v) == hi ? hi - 0.5 * width : double(v));
    histogramPlot->clearScale();
    histogramPlot->update();
}

void StackWindow::drawHistogram(QStylePainter* p)
{
    ChCoord& c = histogramPlot->coord();
    c.fitFrame();
    whiten(c, p);
    const HistBins& bins = mapBins;
    if (bins.boxes <= 0)
        return;
    const cBar* bar = kindMap->colorBar();
    // The floor of 1 keeps the axis from collapsing when no value fell into a bin. A highest count
    // of 200 gives an axis up to 210.
    histogramPlot->setScale(bins.from, 0, bins.to, std::max(1, bins.maxCount) * 1.05);
    for (int b = 0; b < bins.boxes; ++b) {
        const double x0 = bins.from + b * bins.width;
        const double sx0 = c.toScreenX(x0), sx1 = c.toScreenX(x0 + bins.width);
        const double sy0 = c.toScreenY(0), sy1 = c.toScreenY(bins.counts[b]);
        if (!ChCoord::isPixel(sx0) || !ChCoord::isPixel(sx1) || !ChCoord::isPixel(sy0)
            || !ChCoord::isPixel(sy1))
            continue;
        // The colour bar is asked at the bin's middle, so a bar has the colour that such values
        // have on the map.
        const QColor colour(bar->rgbAt(x0 + 0.5 * bins.width));
        p->fillRect(QRectF(QPointF(sx0, sy1), QPointF(sx1, sy0)).normalized(), colour);
    }
    histogramPlot->area()->drawFrame(p, true);
}

void StackWindow::drawScree(QStylePainter* p)
{
    ChCoord& c = screePlot->coord();
    c.fitFrame();
    whiten(c, p);
    if (!results || results->explainedVariance.empty())
        return;
    // The empty list was turned away above, which is what lets the largest element be dereferenced
    // below.
    const int shown = int(std::min<size_t>(results->explainedVariance.size(), kStackMaxComponents));
    const double top =
        *std::max_element(results->explainedVariance.begin(), results->explainedVariance.begin() + shown);
    // Component k is centred on k + 1 with a half width of 0.35: three components use an axis from
    // 0.5 to 3.5, and the first bar runs from 0.65 to 1.35. If no variance is above zero the axis
    // ends at 1.
    screePlot->setScale(0.5, 0, shown + 0.5, top > 0 ? top * 1.1 : 1.0);
    const int kept = int(results->components.size());
    for (int k = 0; k < shown; ++k) {
        const double v = results->explainedVariance[size_t(k)];
        const double sx0 = c.toScreenX(k + 1 - 0.35), sx1 = c.toScreenX(k + 1 + 0.35);
        const double sy0 = c.toScreenY(0), sy1 = c.toScreenY(v);
        if (!ChCoord::isPixel(sx0) || !ChCoord::isPixel(sx1) || !ChCoord::isPixel(sy0)
            || !ChCoord::isPixel(sy1))
            continue;
        // The components with score maps stand out from the rest.
        p->fillRect(QRectF(QPointF(sx0, sy1), QPointF(sx1, sy0)).normalized(),
                    k < kept ? QColor(0, 90, 220) : QColor(170, 170, 170));
    }
    screePlot->area()->drawFrame(p, true);
}
