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
} // namespace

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
    curPos = rounded(e->localPos());
    moveButton = e->button();
    moveModifiers = e->modifiers();
}

void MouseC::press(QMouseEvent* e)
{
    prevPos = curPos;
    curPos = rounded(e->localPos());
    pressPos = curPos;
    pressed = true;
    pressButton = e->button();
    pressModifiers = e->modifiers();
}

void MouseC::release(QMouseEvent* e)
{
    prevPos = curPos;
    curPos = rounded(e->localPos());
    releasePos = curPos;
    pressed = false;
    releaseButton = e->button();
    releaseModifiers = e->modifiers();
}

void MouseC::dClick(QMouseEvent* e)
{
    dClickPos = rounded(e->localPos());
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
