#include "MouseC.h"

#include <QMouseEvent>

#include <cmath>

namespace {
constexpr int chordModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

int roundHalfUp(double v)
{
    const double r = std::floor(v + 0.5);
    // Event positions are window pixels; the limits only keep a wild value from overflowing.
    if (std::isnan(r))
        return 0;
    if (r < -1e9)
        return -1000000000;
    if (r > 1e9)
        return 1000000000;
    return static_cast<int>(r);
}
// The event's position in the widget: position() from Qt 6 on, where
// localPos() is deprecated; localPos() in Qt 5, which has no position(). The
// int/long argument makes the first the better match wherever it compiles.
template <typename Event>
auto eventPosition(const Event* e, int) -> decltype(e->position())
{
    return e->position();
}

template <typename Event>
QPointF eventPosition(const Event* e, long)
{
    return e->localPos();
}
}  // namespace

MouseC::MouseC(QObject* parent)
    : QObject(parent)
{
}

QPoint MouseC::rounded(const QPointF& p)
{
    return QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
}

void MouseC::move(QMouseEvent* e)
{
    prevPos = curPos;
    curPos = rounded(eventPosition(e, 0));
    moveButton = e->button();
    moveModifiers = e->modifiers();
}

void MouseC::press(QMouseEvent* e)
{
    prevPos = curPos;
    curPos = rounded(eventPosition(e, 0));
    pressPos = curPos;
    pressed = true;
    pressButton = e->button();
    pressModifiers = e->modifiers();
}

void MouseC::release(QMouseEvent* e)
{
    prevPos = curPos;
    curPos = rounded(eventPosition(e, 0));
    releasePos = curPos;
    pressed = false;
    releaseButton = e->button();
    releaseModifiers = e->modifiers();
}

void MouseC::dClick(QMouseEvent* e)
{
    dClickPos = rounded(eventPosition(e, 0));
    dClickButton = e->button();
    dClickModifiers = e->modifiers();
}

bool MouseC::plainPress() const
{
    return (pressModifiers & chordModifiers) == 0;
}

bool MouseC::shiftPress() const
{
    return (pressModifiers & chordModifiers) == Qt::ShiftModifier;
}
