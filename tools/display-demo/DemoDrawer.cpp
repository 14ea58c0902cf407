/*
 * Paints synthetic pictures into the graph window and the map frame whenever they signal that they
 * need drawing. Each graph id is routed to curves, bars or a blank area, and a drawing routine
 * sets its own scale before it converts data to screen coordinates. The map picture and the value
 * readout share one formula, so the number shown belongs to the cell under the position.
 */
#include "DemoDrawer.h"

#include "CColors.h"
#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "MarkLine.h"
#include "MarkLines.h"
#include "cBar.h"

#include <QLineEdit>
#include <QStylePainter>

#include <cmath>

namespace {
constexpr int mapSize = 64;
}

// The graphs, map and markers are only borrowed and must outlive the drawing signals, while the
// colour table is a child of this object and is deleted with it. A moving marker just requests a
// repaint of the graphs; its line is then redrawn by the normal draw path.
DemoDrawer::DemoDrawer(Displays* graphs, DispMBase* mapFrame, MarkLines* markerSet, QObject* parent)
    : QObject(parent)
    , displays(graphs)
    , map(mapFrame)
    , markers(markerSet)
    , colours(new CColors(this))
{
    connect(displays, &Displays::draw, this, &DemoDrawer::draw);
    connect(map, &DispMBase::draw, this, &DemoDrawer::drawMap);
    connect(map, &DispMBase::nowPos, this, &DemoDrawer::showMapValue);
    connect(markers, &MarkLines::moving, displays, QOverload<>::of(&QWidget::update));
}

void DemoDrawer::draw(Displays::DispId id, DispABase* dab, QStylePainter* p)
{
    switch (id) {
    case Displays::Muts:
        drawCurves(dab, p, 6, 0.0);
        // Has to follow drawCurves, which sets the scale the markers are placed with and whose
        // white fill would cover lines drawn earlier.
        drawMarkers(dab, p);
        break;
    case Displays::HistA:
    case Displays::HistDMut:
        drawBars(dab, p);
        break;
    case Displays::DMutVsA: {
        // Nothing to show: white, no frame, no titles.
        ChCoord& c = dab->coord();
        c.fitFrame();
        dab->setXYTitle(QStringLiteral("Valence"), QStringLiteral("Thick."));
        p->fillRect(dab->area()->rect(), Qt::white);
        c.drawTitles = false;
        break;
    }
    default:
        // The id varies the picture: an id of 4 would give 1 + 4 % 3 = 2 curves with a phase of
        // 2.8.
        drawCurves(dab, p, 1 + int(id) % 3, 0.7 * int(id));
        break;
    }
}

void DemoDrawer::drawCurves(DispABase* dab, QStylePainter* p, int curves, double phase)
{
    ChCoord& c = dab->coord();
    c.fitFrame();
    dab->setXYTitle(QStringLiteral("Eng.[eV]"), QStringLiteral("mut"));
    p->fillRect(dab->area()->rect(), Qt::white);
    dab->setScale(0, -1.2, 10, 1.2);
    p->setPen(QColor(200, 200, 200));
    for (double y : {-1.0, 0.0, 1.0}) {
        const double sy = c.toScreenY(y);
        if (ChCoord::isPixel(sy))
            p->drawLine(QPointF(c.areaX0, sy), QPointF(c.areaX1, sy));
    }
    for (int k = 0; k < curves; ++k) {
        p->setPen(QPen(colours->colors[k + 1], k == 0 ? 2 : 1));
        QPointF prev;
        bool havePrev = false;
        for (int j = 0; j <= 200; ++j) {
            const double x = 10.0 * j / 200;
            // Curve k is shifted by 0.5 * k and damped faster as k grows: k = 0 keeps its full
            // height, while k = 5 is down to exp(-2.5), about 0.08, at x = 10. The amplitude never
            // exceeds 1, so the scale of -1.2 to 1.2 holds every curve.
            const double y = std::sin(x + phase + 0.5 * k) * std::exp(-0.05 * k * x);
            const QPointF s(c.toScreenX(x), c.toScreenY(y));
            const bool ok = ChCoord::isPixel(s.x()) && ChCoord::isPixel(s.y());
            if (ok && havePrev)
                p->drawLine(prev, s);
            // Remembered even when the point is rejected, so that a line is drawn only between two
            // accepted neighbours and the curve breaks at a rejected one.
            prev = s;
            havePrev = ok;
        }
    }
    dab->area()->drawFrame(p, true);
}

void DemoDrawer::drawMarkers(DispABase* dab, QStylePainter* p)
{
    const ChCoord& c = dab->coord();
    p->setPen(QColor(80, 255, 80));
    for (int i = 0; i < markers->lines.size(); ++i) {
        const double sx = c.toScreenX(markers->absoluteValue(i));
        if (ChCoord::isPixel(sx))
            p->drawLine(QPointF(sx, c.frameY0), QPointF(sx, c.frameY1));
    }
}

void DemoDrawer::drawBars(DispABase* dab, QStylePainter* p)
{
    ChCoord& c = dab->coord();
    c.fitFrame();
    dab->setXYTitle(QStringLiteral("Valence"), QStringLiteral("Num."));
    p->fillRect(dab->area()->rect(), Qt::white);
    const int bins = 20;
    dab->setScale(2, -10, 4, 110);
    const double xs = c.tickStep(0.1, 20);
    p->setPen(QColor(200, 200, 255));
    for (double x = 2; x < 4; x += xs) {
        const double sx = c.toScreenX(x);
        if (ChCoord::isPixel(sx))
            p->drawLine(QPointF(sx, c.areaY0), QPointF(sx, c.areaY1));
    }
    for (int b = 0; b < bins; ++b) {
        const double x = 2 + 2.0 * (b + 0.5) / bins;
        // A bell curve around 3, taken at the bin's centre: bin 9 has its centre at 2.95 and a
        // count of about 98.4. The peak of 100 stays below the scale's top of 110.
        const double count = 100 * std::exp(-std::pow((x - 3) / 0.4, 2));
        const double xl = c.toScreenX(2 + 2.0 * b / bins);
        const double xr = c.toScreenX(2 + 2.0 * (b + 1) / bins);
        const double y0 = c.toScreenY(0);
        const double y1 = c.toScreenY(count);
        if (!ChCoord::isPixel(xl) || !ChCoord::isPixel(xr) || !ChCoord::isPixel(y0) || !ChCoord::isPixel(y1))
            continue;
        // Screen y grows downwards, so the bar starts at its top y1 and has the height y0 - y1.
        // Starting one unit to the right of xl leaves a gap between neighbouring bars.
        p->fillRect(QRectF(xl + 1, y1, xr - xl - 1, y0 - y1), QColor(200, 255, 200));
    }
    dab->area()->drawFrame(p, true);
}

// The centre lies between cells 31 and 32, whose offsets are -0.5 and 0.5, which makes the rings
// symmetric in the 64 by 64 map. Values stay within -1 to 1, the default range drawMap sets.
double DemoDrawer::ring(int c, int r)
{
    const double dx = c - mapSize / 2 + 0.5;
    const double dy = r - mapSize / 2 + 0.5;
    return std::cos(std::sqrt(dx * dx + dy * dy) / 3.0) * std::exp(-(dx * dx + dy * dy) / 900.0);
}

void DemoDrawer::drawMap(QStylePainter* p)
{
    DispArea* a = map->area();
    ChCoord& c = a->coord;
    p->fillRect(a->rect(), Qt::white);
    // The default range is applied only while none is set, so a repaint does not overwrite an
    // existing one.
    if (!a->scaleSet)
        map->setZRange(-1, 1);
    map->setScale(0, 0, mapSize, mapSize);
    // As the panel's maps: pixel axes in the margins, square pixels.
    c.fitFrame();
    c.squareFrame();
    const cBar* bar = map->colorBar();
    for (int r = 0; r < mapSize; ++r) {
        const double y0 = c.toScreenY(r), y1 = c.toScreenY(r + 1);
        if (!ChCoord::isPixel(y0) || !ChCoord::isPixel(y1))
            continue;
        for (int col = 0; col < mapSize; ++col) {
            const double x0 = c.toScreenX(col), x1 = c.toScreenX(col + 1);
            if (!ChCoord::isPixel(x0) || !ChCoord::isPixel(x1))
                continue;
            // Width and height are differences of converted edges, not a converted cell size.
            // Neighbouring cells share an edge and thus the same pixel, so rounding opens no gaps
            // between them.
            const int ix0 = ChCoord::toPixel(x0), iy0 = ChCoord::toPixel(y0);
            p->fillRect(ix0, iy0, ChCoord::toPixel(x1) - ix0, ChCoord::toPixel(y1) - iy0,
                        QColor(bar->rgbAt(ring(col, r))));
        }
    }
    a->drawFrame(p, true);
}

void DemoDrawer::showMapValue(double x, double y)
{
    // floor, unlike a plain cast, sends -0.5 to -1 and so outside the map instead of into cell 0.
    // A position of exactly 64 is outside as well.
    const int col = int(std::floor(x)), r = int(std::floor(y));
    const bool inside =
        std::isfinite(x) && std::isfinite(y) && col >= 0 && col < mapSize && r >= 0 && r < mapSize;
    map->valEdit()->setText(inside ? QString::number(ring(col, r), 'g', 6) : QStringLiteral("-1"));
    // setText leaves the cursor at the end; moving it back shows the start of a text too long for
    // the field.
    map->valEdit()->setCursorPosition(0);
}
