/*
 * Runs the paint and mouse cycle of a graph. Each repaint resets the pixel area, falls back to a
 * unit range while no scale is set, and emits draw(), during which a drawer can fix the scale and
 * call drawFrame(). Mouse handlers first record the event in the shared mouse state, then act on
 * it. Pan and zoom change the real range and request a repaint, and the new range survives that
 * repaint only while scaleSet is true.
 */
#include "DispArea.h"

#include "FrameLabels.h"
#include "MarkLines.h"

#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The rectangle between two corners, whichever way round they are given.
QRect spanRect(int xa, int ya, int xb, int yb)
{
    // QRect includes both corner points, hence the -1: edges 0 and 68 cover pixels 0 to 67 and
    // leave the frame line at 68 alone. Equal edges give an empty rectangle.
    return QRect(QPoint(std::min(xa, xb), std::min(ya, yb)),
                 QPoint(std::max(xa, xb) - 1, std::max(ya, yb) - 1));
}
}  // namespace

DispArea::DispArea(QWidget* parent)
    : QFrame(parent)
{
    // Signal spies and queued connections look these types up by name.
    qRegisterMetaType<QStylePainter*>();
    qRegisterMetaType<MouseC*>();
    setupUi(this);
    // Without tracking, moves arrive only while a button is held, and both the cursor readout and
    // the zoom centre would go stale.
    setMouseTracking(true);
    coord.minLinePixels = legibleLine;
}

void DispArea::paintEvent(QPaintEvent*)
{
    // The painter lives only for this call, so slots of draw() must run directly and must not keep
    // the pointer.
    QStylePainter p(this);
    coord.drawTitles = true;
    // Height is passed as y0 because y0 is the bottom edge. This also resets the frame to the
    // whole area, so margins have to be fitted again in each repaint.
    coord.setArea(0, height(), width(), 0);
    if (!scaleSet)
        coord.setRealRange(0, 0, 1, 1);
    emit draw(&p);
}

void DispArea::drawFrame(QPainter* p, bool clearOutside)
{
    const ChCoord& c = coord;
    const int ax0 = ChCoord::toPixel(c.areaX0);
    const int ax1 = ChCoord::toPixel(c.areaX1);
    const int ay0 = ChCoord::toPixel(c.areaY0);
    const int ay1 = ChCoord::toPixel(c.areaY1);
    const int fx0 = ChCoord::toPixel(c.frameX0);
    const int fx1 = ChCoord::toPixel(c.frameX1);
    const int fy0 = ChCoord::toPixel(c.frameY0);
    const int fy1 = ChCoord::toPixel(c.frameY1);

    // The strips must be filled before the outline, ticks and labels are drawn, since the labels
    // lie in the margins.
    if (clearOutside) {
        p->fillRect(spanRect(ax0, ay0, fx0, ay1), Qt::white);
        p->fillRect(spanRect(ax0, ay0, ax1, fy0), Qt::white);
        p->fillRect(spanRect(ax0, fy1, ax1, ay1), Qt::white);
        p->fillRect(spanRect(fx1, ay0, ax1, ay1), Qt::white);
    }

    p->setPen(QColor(150, 150, 150));
    p->setBrush(Qt::NoBrush);
    p->drawRect(fx0, fy1, std::abs(fx1 - fx0), std::abs(fy1 - fy0));

    // Round values along both axes; the ends of the range are not labelled
    // unless they are round, as an end label would be cut to a few digits.
    const FrameLabels labels(c, leastTickStep);
    for (const FrameLabels::Tick& t : labels.x)
        p->drawLine(t.pixel, fy0, t.pixel, fy0 - FrameLabels::tickLength);
    for (const FrameLabels::Tick& t : labels.y)
        p->drawLine(fx0, t.pixel, fx0 + FrameLabels::tickLength, t.pixel);
    p->setPen(Qt::black);
    const QFont font;
    for (const FrameLabels::Tick& t : labels.x)
        textDrawer.drawIn(p, t.box, font, Qt::AlignCenter, 1, t.text, 12);
    for (const FrameLabels::Tick& t : labels.y)
        textDrawer.drawIn(p, t.box, font, Qt::AlignRight | Qt::AlignVCenter, 1, t.text, 12);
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
        // Each move pans from the previous position, not from the press, because the range already
        // contains the earlier shifts.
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
        // The marker lines get the release position as a last drag before they are let go; the
        // signal follows once both are done.
        markLines->drag(coord, mouse);
        markLines->letGo();
    }
    emit mReleased(&mouse);
    // The menu opens only if the right button was both pressed and released at the same point, so
    // a right drag does not open it.
    if (e->button() == Qt::RightButton && mouse.pressButton == Qt::RightButton
        && mouse.pressPos == mouse.releasePos)
        emit contextMenuAsked(mapToGlobal(mouse.releasePos));  // globalPos() is deprecated in Qt 6
}

void DispArea::mouseDoubleClickEvent(QMouseEvent* e)
{
    mouse.dClick(e);
    // Cleared before the signal, so that a slot may already set a new scale; otherwise the next
    // setScaleOnce() during a repaint takes effect.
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

void DispArea::offerContextMenu(QWidget* header, std::function<void(QMenu*)> fill)
{
    // Captured by value because the lambda outlives this call. popup() returns at once, so the
    // menu lives on the heap and deletes itself on closing.
    const auto show = [header, fill](const QPoint& globalPos) {
        auto* menu = new QMenu(header);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        fill(menu);
        menu->popup(globalPos);
    };
    // Right clicks then reach the area purely as mouse events, and no context-menu event passes on
    // to header to open a second menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &DispArea::contextMenuAsked, header, show);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, header,
            [header, show](const QPoint& at) { show(header->mapToGlobal(at)); });
}

void DispArea::setScaleOnce(double x0, double y0, double x1, double y1)
{
    if (scaleSet)
        return;
    coord.setRealRange(x0, y0, x1, y1);
    scaleSet = true;
}
