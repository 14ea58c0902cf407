/*
 * Paints a map window from a snapshot. The frame is placed before the cells are looked up, because
 * MapCells, the outlines and the scale bar all convert through the same coordinates. Then the
 * layers follow from back to front: cells, the picked pixel and region outline, the axes, and the
 * scale bar on top. The snapshot only points at its values, mask and bar, so these must stay alive
 * until draw returns.
 */
#include "MapDrawer.h"

#include "ChCoord.h"
#include "ColorScale.h"
#include "DispArea.h"
#include "GraphPaint.h"
#include "MapCells.h"
#include "ScaleBar.h"
#include "cBar.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace MapDrawer {

namespace {

const QColor gridColour(200, 200, 200);

void drawOutline(QPainter* p, const ChCoord& c, const MapSnapshot& s)
{
    if (!s.marked.isEmpty()) {
        // An axis may run backwards on screen, so the converted corners are put in order to give a
        // positive width and height.
        const QRectF cell = QRectF(QPointF(c.toScreenX(s.marked.left()), c.toScreenY(s.marked.top())),
                                   QPointF(c.toScreenX(s.marked.right()), c.toScreenY(s.marked.bottom())))
                                .normalized();
        if (std::isfinite(cell.width()) && std::isfinite(cell.height()) && cell.width() < 1e6) {
            p->save();
            p->setPen(QPen(QColor(0, 160, 255), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(cell);
            p->restore();
        }
    }
    if (s.outline == MapSnapshot::Outline::None || s.corners.isEmpty())
        return;
    QVector<QPointF> screen;
    for (const QPointF& q : s.corners)
        screen << QPointF(c.toScreenX(q.x()), c.toScreenY(q.y()));
    p->save();
    p->setPen(QPen(QColor(0, 160, 255), 1, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    if (s.outline == MapSnapshot::Outline::Polyline) {
        // Rectangle and ellipse are defined by two opposite corners; with any other number nothing
        // is drawn for them.
        p->drawPolyline(screen.constData(), screen.size());
    } else if (screen.size() == 2) {
        const QRectF box = QRectF(screen[0], screen[1]).normalized();
        if (s.outline == MapSnapshot::Outline::Ellipse)
            p->drawEllipse(box);
        else
            p->drawRect(box);
    }
    p->restore();
}

void drawScaleBar(QPainter* p, const ChCoord& c, double pixelSize)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(pixelSize > 0))
        return;
    const QFontMetrics metrics(p->font());
    // The label is measured for the length that suits the whole visible width, before place
    // settles the length actually drawn.
    const QString longest = ScaleBar::text(ScaleBar::lengthFor(std::fabs(c.realX1 - c.realX0), pixelSize));
    const ScaleBar::Placement at =
        ScaleBar::place(c, pixelSize, metrics.height(), metrics.horizontalAdvance(longest) + 2);
    if (!(at.length > 0))
        return;
    p->fillRect(at.box, Qt::white);
    p->fillRect(at.bar, Qt::black);
    p->setPen(Qt::black);
    p->drawText(at.label, Qt::AlignLeft | Qt::AlignBottom, ScaleBar::text(at.length));
}

}  // namespace

bool hasMap(const MapSnapshot& s)
{
    // Values are not required: without them every unmasked cell takes the colour of `beyond`.
    return s.bar && s.width > 0 && s.height > 0;
}

void valueRange(const MapSnapshot& s, double& min, double& max)
{
    // The limits start crossed so that the first real value replaces both: 3, NaN, 1 ends as 1 and
    // 3.
    min = 1e300;
    max = -1e300;
    for (qint64 k = 0; s.values && k < s.count; ++k) {
        const double v = s.values[k];
        if (ColorScale::isNoData(v))
            continue;
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
}

void placeFrame(DispArea* area)
{
    area->coord.fitFrame();
    area->coord.squareFrame();
}

void draw(const MapSnapshot& s, DispArea* area, QPainter* p)
{
    ChCoord& c = area->coord;
    GraphPaint::whiten(p, c);
    if (!hasMap(s))
        return;
    placeFrame(area);
    const cBar* bar = s.bar;
    const double* v = s.values;
    const qint64 n = v ? s.count : 0;
    const char* keep = s.keep;
    const qint64 kept = keep ? s.kept : 0;
    const double beyond = s.beyond;
    const MapCells cells(c, s.width, s.height, GraphPaint::areaWidth(c), GraphPaint::areaHeight(c));
    cells.paint(
        p,
        [&](qint64 i) {
            // The mask and the values have separate lengths, each checked before its array is
            // read. In a map 10 wide, column 3 of row 2 is i = 23; with 20 entries in each it
            // counts as unmasked and shows `beyond`.
            if (i < kept && !keep[i])
                return ColorScale::noData;
            return bar->rgbAt(i < n ? v[i] : beyond);
        },
        s.grid, gridColour);
    drawOutline(p, c, s);
    area->drawFrame(p, true);
    drawScaleBar(p, c, s.pixelSize);
}

}  // namespace MapDrawer
