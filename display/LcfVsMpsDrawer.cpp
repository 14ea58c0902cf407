/*
 * Plots each fit as a dot whose two coordinates are its two valences, over a grid and a green
 * diagonal on which both methods agree. The frame is fitted and scaled before anything is plotted,
 * since the grid, the diagonal and the dots all go through its conversion to pixels; the axes are
 * drawn last.
 */
#include "LcfVsMpsDrawer.h"

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "GraphPaint.h"

#include <QPainter>

#include <algorithm>

namespace LcfVsMpsDrawer {

void draw(const LcfVsMpsSnapshot& s, DispABase* frame, QPainter* p)
{
    ChCoord& c = frame->coord();
    c.fitFrame();
    GraphPaint::whiten(p, c);
    if (s.points.isEmpty()) {
        c.drawTitles = false;
        return;
    }
    // Increasing whichever reference has the higher valence: with Ref 1's
    // the higher, the first design ran both axes backwards.
    const double lo = std::min(s.v1, s.v2), hi = std::max(s.v1, s.v2);
    // Both axes share one range, 0.2 wider than the references at each end: 3 and 4 give 2.8 to
    // 4.2.
    frame->setScale(lo - 0.2, lo - 0.2, hi + 0.2, hi + 0.2);

    p->setPen(GraphPaint::pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, lo, 0.1, hi + 0.05, false);
    GraphPaint::gridLines(p, c, GraphPaint::Y, lo, 0.1, hi + 0.05, false);
    p->setPen(GraphPaint::pen(QColor(0, 200, 0)));
    GraphPaint::realLine(p, c, lo, lo, hi, hi);

    p->setBrush(Qt::NoBrush);
    // Four pixels of slack keep dots that straddle the border.
    const QRect seen(-4, -4, GraphPaint::areaWidth(c) + 8, GraphPaint::areaHeight(c) + 8);
    int px = 0, py = 0;
    for (const LcfVsMpsSnapshot::Point& r : s.points) {
        if (!GraphPaint::screenPoint(c, r.lcf, r.fourPoints, px, py) || !seen.contains(px, py))
            continue;
        p->setPen(GraphPaint::pen(r.colour));
        GraphPaint::dot(p, px, py);
        p->drawEllipse(px - 2, py - 2, 3, 3);
    }
    // The newest fit gets a red ring over its own colour; last() needs the empty case to have
    // returned above.
    const LcfVsMpsSnapshot::Point& last = s.points.last();
    if (GraphPaint::screenPoint(c, last.lcf, last.fourPoints, px, py) && seen.contains(px, py)) {
        p->setPen(GraphPaint::pen(QColor(255, 0, 0)));
        p->drawEllipse(px - 2, py - 2, 3, 3);
    }

    frame->area()->drawFrame(p, true);
}

}  // namespace LcfVsMpsDrawer
