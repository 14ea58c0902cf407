/*
 * Lays out and paints a graph's legend with sizes derived from the text line height of its
 * coordinates. Geometry supplies those sizes to both functions: topRight places the first entry's
 * box, and draw starts from such a box and steps down one line per entry, painting ground, swatch
 * and text in that order.
 */
#include "GraphLegend.h"

#include "ChCoord.h"
#include "DrawText.h"
#include "GraphPaint.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace GraphLegend {

Geometry::Geometry(const ChCoord& c)
{
    line = c.lineHeight();
    box = ChCoord::toPixel(line * c.textBoxRatio);
    gap = ChCoord::toPixel(line * (1 - c.textBoxRatio));
    margin = ChCoord::toPixel((c.areaX1 - c.areaX0) * c.leftMargin);
    // File names of a dozen characters at a legible size, in small frames too.
    width = std::max(2 * margin, 7 * line);
}

QRectF topRight(const ChCoord& c)
{
    const Geometry g(c);
    // The width is capped two pixels below the frame's, which leaves one pixel free on either side
    // in a narrow frame.
    const int width = std::min(g.width, std::abs(ChCoord::toPixel(c.frameX1 - c.frameX0)) - 2);
    return QRectF(ChCoord::toPixel(c.frameX1) - width - 1, ChCoord::toPixel(c.frameY1) + g.gap, width, g.box);
}

void draw(QPainter* p, const ChCoord& c, QRectF box, const QVector<Entry>& entries)
{
    const Geometry g(c);
    const int swatch = g.box;
    DrawText text;
    const QFont font;
    for (const Entry& e : entries) {
        p->fillRect(box, e.ground);
        // The swatch takes a column as wide as an entry is high, less two pixels at each side: a
        // height of 15 gives a mark 11 wide.
        const QRectF mark(box.left() + 2, box.top() + 2, swatch - 4, box.height() - 4);
        if (e.swatch == Entry::Bar) {
            p->fillRect(mark, e.colour);
        } else {
            p->setPen(GraphPaint::pen(e.colour, 3));
            p->drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
        }
        // The line swatch leaves its own colour in the pen, so black is set again before the text.
        p->setPen(GraphPaint::pen(Qt::black));
        text.drawIn(p, box.adjusted(swatch + 1, 0, 0, 0), font, Qt::AlignLeft | Qt::AlignVCenter, 1, e.text,
                    0);
        // Moving by the whole line rather than the box height keeps the gap between entries.
        box.translate(0, g.line);
    }
}

}  // namespace GraphLegend
