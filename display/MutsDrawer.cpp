/*
 * Paints a snapshot of spectra, marker lines, fit, residual and region means into a graph frame,
 * and finds which curve's legend entry lies under a screen point. draw() has naturalRange() choose
 * the view, hands it to the frame with setScale(), and only then places things by value through
 * the frame's ChCoord. legendBox() serves both draw() and legendCurveAt(), so a click is tested
 * against the painted layout as long as coordinates and snapshot are unchanged. No state is kept
 * between calls. fitOnto() stands apart: it rescales region points in place, and draw() does not
 * call it.
 */
#include "MutsDrawer.h"

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "GraphLegend.h"
#include "GraphPaint.h"
#include "LegendPlace.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MutsDrawer {

QColor fitColour()
{
    return QColor(255, 200, 255);
}

QColor regionColour()
{
    return QColor(0, 120, 200);
}

namespace {

bool anyPoint(const MutsSnapshot& s)
{
    for (const MutsSnapshot::Curve& c : s.curves)
        if (!c.points.isEmpty())
            return true;
    return false;
}

// Values that are not finite (a zero edge jump in a normalised mode) would
// make the whole range infinite; they are left out of it.
void valueRange(const MutsSnapshot& s, double from, double to, double& ymin, double& ymax)
{
    // The limits are only ever widened, so the caller must seed them. Hidden curves count as well
    // as invalid ones.
    for (const MutsSnapshot::Curve& c : s.curves)
        for (const QPointF& q : c.points) {
            if (q.x() < from || q.x() > to || !std::isfinite(q.y()))
                continue;
            ymin = std::min(ymin, q.y());
            ymax = std::max(ymax, q.y());
        }
}

// The vertical range and its margin, as the view and the residual's base
// line take them.
void values(const MutsSnapshot& s, double eLow, double eHigh, double& ymin, double& ymax, double& dy)
{
    // The limits start inverted, so ymin > ymax afterwards means that no value was found.
    ymin = 1e300;
    ymax = -1e300;
    valueRange(s, eLow, eHigh, ymin, ymax);
    // No point between the pre-edge end and the post-edge start (an edge far
    // from these spectra): the vertical range of all their points instead.
    if (ymin > ymax)
        valueRange(s, -HUGE_VAL, HUGE_VAL, ymin, ymax);
    dy = 0.05 * (ymax - ymin);
    // Still inverted after both passes: no curve has a finite value. The view then becomes -0.5 to
    // 0.5, and the dy computed above from the seeds is discarded.
    if (ymin > ymax) {
        ymin = ymax = 0.0;
        dy = 0.5;
    } else if (dy == 0.0) {
        // A flat curve still gets a height to be drawn in.
        dy = ymin != 0.0 ? 0.05 * std::fabs(ymin) : 0.5;
    }
}

void energyRange(const MutsSnapshot& s, double& eLow, double& eHigh)
{
    eLow = s.preEdgeEnd;
    eHigh = s.postEdgeStart;
    if (!s.fullRange)
        return;
    // Unlike the vertical range, the full energy range takes only curves that are both valid and
    // shown.
    double lo = 1e300, hi = -1e300;
    for (const MutsSnapshot::Curve& c : s.curves) {
        if (!c.valid || !c.shown)
            continue;
        for (const QPointF& q : c.points) {
            lo = std::min(lo, q.x());
            hi = std::max(hi, q.x());
        }
    }
    // With no point in such a curve lo stays above hi, and the edge's range set at the top
    // remains.
    if (lo <= hi) {
        eLow = lo;
        eHigh = hi;
    }
}

// This is no test against the frame: a point outside it still passes. It rejects NaN, infinite and
// extremely large screen coordinates before they reach the painter.
bool onScreen(double sx, double sy)
{
    return std::isfinite(sx) && std::isfinite(sy) && std::fabs(sx) < 1e6 && std::fabs(sy) < 1e6;
}

// A single fit point gives polyline() no segment to draw, so such a fit gets no legend entry
// either.
bool fitShown(const MutsSnapshot& s)
{
    return s.hasFit && s.fit.size() > 1;
}

// This count must match the entries draw() appends, because legendBox() sizes the box by it. Valid
// curves count even when hidden.
int legendEntries(const MutsSnapshot& s)
{
    int n = (fitShown(s) ? 1 : 0) + (s.region.isEmpty() ? 0 : 1);
    for (const MutsSnapshot::Curve& curve : s.curves)
        n += curve.valid ? 1 : 0;
    return n;
}

// Each mean a dot, its standard deviation a bar with short caps.
void drawRegion(QPainter* p, const ChCoord& c, const QVector<MutsSnapshot::RegionPoint>& region)
{
    p->setPen(GraphPaint::pen(MutsDrawer::regionColour(), 2));
    p->setBrush(MutsDrawer::regionColour());
    for (const MutsSnapshot::RegionPoint& r : region) {
        const double sx = c.toScreenX(r.energy), sy = c.toScreenY(r.mean);
        if (!onScreen(sx, sy))
            continue;
        // A zero, negative or NaN deviation leaves the dot without a bar.
        if (std::isfinite(r.sd) && r.sd > 0) {
            GraphPaint::realLine(p, c, r.energy, r.mean - r.sd, r.energy, r.mean + r.sd);
            for (double y : {r.mean - r.sd, r.mean + r.sd}) {
                const double cy = c.toScreenY(y);
                GraphPaint::screenLine(p, c, sx - 4, cy, sx + 4, cy);
            }
        }
        p->drawEllipse(QPointF(sx, sy), 3.0, 3.0);
    }
    p->setBrush(Qt::NoBrush);
}

void polyline(QPainter* p, const ChCoord& c, const QVector<QPointF>& points)
{
    // Segments join each point to the one before, so an empty or one-point list draws nothing.
    for (int j = 1; j < points.size(); ++j)
        GraphPaint::realLine(p, c, points[j - 1].x(), points[j - 1].y(), points[j].x(), points[j].y());
}

}  // namespace

void fitOnto(QVector<MutsSnapshot::RegionPoint>& region, const QVector<double>& target)
{
    double sm = 0, st = 0;
    int n = 0;
    // The target may be shorter than the region; points past its end are treated like those with a
    // NaN value.
    const auto usable = [&](int j) {
        return j < target.size() && std::isfinite(target[j]) && std::isfinite(region[j].mean);
    };
    for (int j = 0; j < region.size(); ++j)
        if (usable(j)) {
            sm += region[j].mean;
            st += target[j];
            ++n;
        }
    if (n == 0)
        return;
    const double mm = sm / n, mt = st / n;
    double smm = 0, smt = 0;
    for (int j = 0; j < region.size(); ++j)
        if (usable(j)) {
            smm += (region[j].mean - mm) * (region[j].mean - mm);
            smt += (region[j].mean - mm) * (target[j] - mt);
        }
    // Least-squares slope about the two means. Region means 1 and 3 with targets 10 and 14 give mm
    // = 2, mt = 12, smm = 2, smt = 4 and scale 2, so they become 10 and 14. When all usable means
    // are equal, smm is 0 and the points are only shifted.
    const double scale = n > 1 && smm > 0 ? smt / smm : 1.0;
    // Points without a usable target are transformed too, so the region stays on one scale. The
    // absolute value keeps a spread positive under a negative slope; drawRegion() would otherwise
    // drop its bar.
    for (MutsSnapshot::RegionPoint& r : region) {
        r.mean = mt + scale * (r.mean - mm);
        r.sd *= std::fabs(scale);
    }
}

bool naturalRange(const MutsSnapshot& s, double& x0, double& y0, double& x1, double& y1)
{
    // On false the four outputs are left unset, so callers must not read them.
    if (!anyPoint(s))
        return false;
    double ymin, ymax, dy;
    energyRange(s, x0, x1);
    values(s, x0, x1, ymin, ymax, dy);
    y0 = ymin - dy;
    y1 = ymax + dy;
    // A region's points, their error bars too, stay in view.
    for (const MutsSnapshot::RegionPoint& r : s.region) {
        // Region points outside the energy range do not widen the vertical one, and the energy
        // range itself is never extended for them.
        if (r.energy < x0 || r.energy > x1 || !std::isfinite(r.mean))
            continue;
        const double e = std::isfinite(r.sd) ? r.sd : 0.0;
        y0 = std::min(y0, r.mean - e);
        y1 = std::max(y1, r.mean + e);
    }
    return true;
}

QRectF legendBox(const ChCoord& c, const MutsSnapshot& s)
{
    // At the corner of the frame where it hides the fewest points of the
    // curves shown.
    const GraphLegend::Geometry lg(c);
    const int entries = legendEntries(s);
    QVector<QPointF> points;
    for (const MutsSnapshot::Curve& curve : s.curves) {
        if (!curve.valid || !curve.shown)
            continue;
        for (const QPointF& q : curve.points) {
            const QPointF at(c.toScreenX(q.x()), c.toScreenY(q.y()));
            if (std::isfinite(at.x()) && std::isfinite(at.y()))
                points.append(at);
        }
    }
    const QRectF plot = QRectF(QPointF(ChCoord::toPixel(c.frameX0), ChCoord::toPixel(c.frameY1)),
                               QPointF(ChCoord::toPixel(c.frameX1), ChCoord::toPixel(c.frameY0)))
                            .normalized();
    // The height is one line step for each entry after the first, plus one box: three entries take
    // 2 * line + box.
    const QSizeF size(lg.width, (entries - 1) * lg.line + lg.box);
    const QPointF inset(0.1 * lg.margin, lg.gap);
    return LegendPlace::box(plot, size, LegendPlace::choose(plot, size, inset, points), inset);
}

int legendCurveAt(const ChCoord& c, const MutsSnapshot& s, const QPointF& at)
{
    const GraphLegend::Geometry lg(c);
    const QRectF box = legendBox(c, s);
    if (!(box.left() < at.x() && at.x() < box.right()))
        return -1;
    // k counts legend lines while i counts curves. With a valid, an invalid and a valid curve, a
    // hit on the second line returns 2. Lines of the fit and the region come after the curves and
    // give -1.
    int k = 0;
    for (int i = 0; i < s.curves.size(); ++i) {
        if (!s.curves[i].valid)
            continue;
        const double top = box.top() + k * lg.line;
        if (top < at.y() && at.y() < top + lg.box)
            return i;
        ++k;
    }
    return -1;
}

void draw(const MutsSnapshot& s, DispABase* frame, QPainter* p)
{
    ChCoord& c = frame->coord();
    c.fitFrame();
    GraphPaint::whiten(p, c);
    double eLow, eHigh, y0, y1;
    if (!naturalRange(s, eLow, y0, eHigh, y1)) {
        c.drawTitles = false;
        return;
    }
    // Taken again because the residual's base line needs the curves' own minimum and margin, which
    // y0 no longer shows once a region has widened the view.
    double ymin, ymax, dy;
    values(s, eLow, eHigh, ymin, ymax, dy);
    frame->setScale(eLow, y0, eHigh, y1);

    p->setPen(GraphPaint::pen(QColor(200, 200, 200)));
    for (double y : {0.0, 0.5, 1.0})
        GraphPaint::hLine(p, c, y);
    p->setPen(GraphPaint::pen(QColor(80, 255, 80)));
    for (double x : {s.edge, s.preEdgeEnd, s.postEdgeStart})
        GraphPaint::vLine(p, c, x);
    for (const MutsSnapshot::RowLine& row : s.rows) {
        p->setPen(GraphPaint::pen(row.lcf ? QColor(255, 0, 0) : QColor(0, 0, 255), row.used ? 3 : 1));
        GraphPaint::vLine(p, c, row.energy);
    }

    for (const MutsSnapshot::Curve& curve : s.curves) {
        if (!curve.valid || !curve.shown || curve.points.size() < 2)
            continue;
        p->setPen(GraphPaint::pen(curve.colour, curve.width));
        polyline(p, c, curve.points);
    }
    if (s.hasFit) {
        // In the spectra's normalisation, so that it lies on the target.
        p->setPen(GraphPaint::pen(fitColour(), 3));
        polyline(p, c, s.fit);
    }
    // The residual indexes both arrays with the same j, so it is drawn only when their sizes
    // agree.
    if (s.hasFit && s.targetAtFit.size() == s.fit.size()) {
        // The residual, target less fit, about a line under the curves, so
        // that structure the fit misses shows at a glance.
        const double base = ymin - 0.5 * dy;
        // The base lies halfway into the lower margin: for values from 0 to 2, dy is 0.1, the base
        // -0.05 and the view starts at -0.1 or lower. Where the target exceeds the fit, the
        // residual runs above this line.
        p->setPen(GraphPaint::pen(QColor(200, 200, 200)));
        GraphPaint::hLine(p, c, base);
        p->setPen(GraphPaint::pen(fitColour().darker(150), 1));
        const auto residual = [&](int j) { return base + s.targetAtFit[j] - s.fit[j].y(); };
        for (int j = 1; j < s.fit.size(); ++j)
            GraphPaint::realLine(p, c, s.fit[j - 1].x(), residual(j - 1), s.fit[j].x(), residual(j));
    }

    p->setPen(GraphPaint::pen(regionColour(), 1));
    p->setBrush(regionColour());
    for (const QPointF& q : s.regionFit) {
        const double sx = c.toScreenX(q.x()), sy = c.toScreenY(q.y());
        if (onScreen(sx, sy))
            p->drawRect(QRectF(sx - 3, sy - 3, 6, 6));
    }
    p->setBrush(Qt::NoBrush);
    drawRegion(p, c, s.region);

    frame->area()->drawFrame(p, true);

    // Entries follow the order of s.curves without the invalid ones, the same order
    // legendCurveAt() counts in. A hidden curve keeps its entry, in grey, so a click can still
    // find it.
    QVector<GraphLegend::Entry> entries;
    for (const MutsSnapshot::Curve& curve : s.curves)
        if (curve.valid)
            entries.append({curve.colour, curve.name, GraphLegend::Entry::Line,
                            curve.shown ? QColor(Qt::white) : QColor(220, 220, 220)});
    // The fit curve has no file name; its entry follows those of the
    // spectra, whose places a click counts.
    if (fitShown(s))
        entries.append({fitColour(), s.fitName, GraphLegend::Entry::Line, Qt::white});
    if (!s.region.isEmpty())
        entries.append({regionColour(), s.regionName, GraphLegend::Entry::Line, Qt::white});
    QRectF box = legendBox(c, s);
    // legendBox() spans all the entries, whereas the draw call gets a box one entry high with the
    // same top.
    box.setHeight(GraphLegend::Geometry(c).box);
    GraphLegend::draw(p, c, box, entries);
}

}  // namespace MutsDrawer
