#include "DispArea.h"

#include "MarkLines.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The rectangle between two corners, whichever way round they are given.
QRect spanRect(int xa, int ya, int xb, int yb)
{
    return QRect(QPoint(std::min(xa, xb), std::min(ya, yb)),
                 QPoint(std::max(xa, xb) - 1, std::max(ya, yb) - 1));
}
} // namespace

DispArea::DispArea(QWidget* parent)
    : QFrame(parent)
{
    // Signal spies and queued connections look these types up by name.
    qRegisterMetaType<QStylePainter*>();
    qRegisterMetaType<MouseC*>();
    setupUi(this);
    setMouseTracking(true);
}

void DispArea::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    coord.drawTitles = true;
    coord.setArea(0, height(), width(), 0);
    if (!scaleSet)
        coord.setRealRange(0, 0, 1, 1);
    emit draw(&p);
}

void DispArea::drawFrame(QPainter* p, bool clearOutside)
{
    const ChCoord& c = coord;
    const int l = c.lineHeight();
    const int b = ChCoord::toPixel(l * c.textBoxRatio);
    const int g = ChCoord::toPixel(l * (1 - c.textBoxRatio));
    const int m = ChCoord::toPixel((c.areaX1 - c.areaX0) * c.leftMargin);
    const int ax0 = ChCoord::toPixel(c.areaX0);
    const int ax1 = ChCoord::toPixel(c.areaX1);
    const int ay0 = ChCoord::toPixel(c.areaY0);
    const int ay1 = ChCoord::toPixel(c.areaY1);
    const int fx0 = ChCoord::toPixel(c.frameX0);
    const int fx1 = ChCoord::toPixel(c.frameX1);
    const int fy0 = ChCoord::toPixel(c.frameY0);
    const int fy1 = ChCoord::toPixel(c.frameY1);

    if (clearOutside) {
        p->fillRect(spanRect(ax0, ay0, fx0, ay1), Qt::white);
        p->fillRect(spanRect(ax0, ay0, ax1, fy0), Qt::white);
        p->fillRect(spanRect(ax0, fy1, ax1, ay1), Qt::white);
        p->fillRect(spanRect(fx1, ay0, ax1, ay1), Qt::white);
    }

    p->setPen(QColor(150, 150, 150));
    p->setBrush(Qt::NoBrush);
    p->drawRect(fx0, fy1, std::abs(fx1 - fx0), std::abs(fy1 - fy0));

    p->setPen(Qt::black);
    const QFont font;
    const int vRight = Qt::AlignRight | Qt::AlignVCenter;
    const int labelW = ChCoord::toPixel(m * 0.95);
    auto num = [](double v, int chars) { return QString::number(v, 'g', 6).left(chars); };
    textDrawer.drawIn(p, QRectF(0, fy1, labelW, b), font, vRight, 1, num(c.realY1, 5), 12);
    textDrawer.drawIn(p, QRectF(0, fy0 - b, labelW, b), font, vRight, 1, num(c.realY0, 5), 12);
    textDrawer.drawIn(p, QRectF(fx0, fy0 + g, 2 * m, b), font, Qt::AlignLeft | Qt::AlignVCenter, 1,
                      num(c.realX0, 6), 12);
    textDrawer.drawIn(p, QRectF(fx1 - 2 * m, fy0 + g, 2 * m, b), font, vRight, 1,
                      num(c.realX1, 6), 12);
}

void DispArea::mousePressEvent(QMouseEvent* e)
{
    mouse.press(e);
    if (mouse.pressButton == Qt::LeftButton && mouse.plainPress()) {
        if (markLines)
            markLines->pick(coord, mouse);
        emit mPressed(&mouse);
    }
}

void DispArea::mouseMoveEvent(QMouseEvent* e)
{
    mouse.move(e);
    emit nowPos(coord.toRealX(mouse.curPos.x()), coord.toRealY(mouse.curPos.y()));
    if (!mouse.pressed || mouse.pressButton != Qt::LeftButton)
        return;
    if (mouse.shiftPress()) {
        coord.pan(mouse.prevPos.x(), mouse.prevPos.y(), mouse.curPos.x(), mouse.curPos.y());
        update();
    } else if (mouse.plainPress()) {
        if (markLines)
            markLines->drag(coord, mouse);
        emit mDragging(&mouse);
    }
}

void DispArea::mouseReleaseEvent(QMouseEvent* e)
{
    mouse.release(e);
    if (markLines) {
        markLines->drag(coord, mouse);
        markLines->letGo();
    }
    emit mReleased(&mouse);
}

void DispArea::mouseDoubleClickEvent(QMouseEvent* e)
{
    mouse.dClick(e);
    scaleSet = false;
    emit mDClicked(&mouse);
    update();
}

void DispArea::wheelEvent(QWheelEvent* e)
{
    // The zoom centre is the position of the last mouse event, as recorded by
    // the move handler (tracking is on), not the wheel event's own position.
    coord.wheelZoom(mouse.curPos.x(), mouse.curPos.y(), e->angleDelta().y());
    e->accept();
    update();
}

void DispArea::setScaleOnce(double x0, double y0, double x1, double y1)
{
    if (scaleSet)
        return;
    coord.setRealRange(x0, y0, x1, y1);
    scaleSet = true;
}
