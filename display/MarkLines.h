#pragma once

#include "MarkLine.h"

#include <QObject>
#include <QVector>

class ChCoord;
class MouseC;

// The marker lines of one or more graphs. It only handles the mouse; the graphs
// paint the lines. The lines and their fields belong to the set's owner.
class MarkLines : public QObject
{
    Q_OBJECT
public:
    explicit MarkLines(QObject* parent = nullptr);

    QVector<MarkLine*> lines;
    bool isMoving = false;           // a line is being dragged
    int grabbed = MarkLine::noLine;  // index of the dragged line

    void clear();

    // The line's position: its field, plus its reference line's field when relative.
    double absoluteValue(int i) const;
    // Index of the line nearest to the press, within pickDistance pixels;
    // MarkLine::noLine if none.
    int nearest(const ChCoord& coord, const MouseC& mouse) const;

    // Called by the drawing area: on a plain left press, on every plain left
    // drag move and the release, and on every release after that final drag.
    void pick(const ChCoord& coord, const MouseC& mouse);
    void drag(const ChCoord& coord, const MouseC& mouse);
    void letGo();

    static constexpr double pickDistance = 20.0;

signals:
    void moving();
    void newPos();

private:
    double referenceValue(const MarkLine* line) const;
};
