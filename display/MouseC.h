#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;

// The last mouse events one widget has seen. Widgets pass it by pointer with
// their mouse signals; receivers read it during the call and keep no pointer.
class MouseC : public QObject
{
    Q_OBJECT
public:
    explicit MouseC(QObject* parent = nullptr);

    QPoint prevPos;
    QPoint curPos;
    QPoint pressPos;
    QPoint releasePos;
    QPoint dClickPos;
    bool pressed = false;
    int moveButton = 0;
    int pressButton = 0;
    int releaseButton = 0;
    int dClickButton = 0;
    int moveModifiers = 0;
    int pressModifiers = 0;
    int releaseModifiers = 0;
    int dClickModifiers = 0;

    void move(QMouseEvent* e);
    void press(QMouseEvent* e);
    void release(QMouseEvent* e);
    void dClick(QMouseEvent* e);

    // Rounds each coordinate to the nearest integer, halves upwards.
    static QPoint rounded(const QPointF& p);
    // True when the press carried none of Shift, Control and Alt.
    bool plainPress() const;
    // True when the press carried Shift and neither Control nor Alt.
    bool shiftPress() const;
};
