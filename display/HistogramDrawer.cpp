#include "HistogramDrawer.h"

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "FrameLabels.h"
#include "GraphLegend.h"
#include "GraphPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace HistogramDrawer {

QColor mainColour()
{
    return QColor(200, 255, 200);
}

namespace {

// One bar per bin, the under and over counts just outside the range.
void bars(QPainter* p, const ChCoord& c, const HistBins& hist, double offset, const QColor& colour)
{
    const double y0 = c.toScreenY(0);
    const QRect near(-8, -8, GraphPaint::areaWidth(c) + 16, GraphPaint::areaHeight(c) + 16);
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
        if (!bar.normalized().intersects(near))
            continue;
        p->fillRect(bar, colour);
    }
}

}  // namespace

void draw(const HistogramSnapshot& s, DispABase* frame, QPainter* p)
{
    ChCoord& c = frame->coord();
    c.fitFrame();
    GraphPaint::whiten(p, c);
    if (s.main.boxes <= 0 || s.main.counts.isEmpty()) {
        c.drawTitles = false;
        return;
    }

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
    if (s.mainShown)
        include(s.main);
    for (const HistogramSnapshot::Series& r : s.refs)
        include(r.bins);
    if (ymin > 5e299 || ymax < -5e299)
        return;
    if (from > to) {
        from = s.from;
        to = s.to;
    }
    frame->setScale(from, ymin, to, ymax);

    // The count grid follows the labelled counts, not the horizontal scale,
    // which gave thousands of lines on a count axis.
    const FrameLabels labels(c);
    p->setPen(GraphPaint::pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, std::ceil(from), c.tickStep(0.1, 20), std::floor(to), false);
    if (labels.yStep > 0)
        GraphPaint::gridLines(p, c, GraphPaint::Y, 0.0, labels.yStep, s.main.maxCount, true);

    QVector<GraphLegend::Entry> legend;
    for (const HistogramSnapshot::Series& r : s.refs) {
        bars(p, c, r.bins, (r.k - 1.5) * 3.0, r.colour);
        if (!r.name.isEmpty())
            legend.append({r.colour, r.name, GraphLegend::Entry::Bar, Qt::white});
    }
    if (s.mainShown) {
        bars(p, c, s.main, 0.0, mainColour());
        legend.prepend({mainColour(), s.mainName, GraphLegend::Entry::Bar, Qt::white});
    }

    frame->area()->drawFrame(p, true);
    if (!legend.isEmpty())
        GraphLegend::draw(p, c, GraphLegend::topRight(c), legend);
}

}  // namespace HistogramDrawer
