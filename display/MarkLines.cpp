/*
 * Lets the mouse drag marker lines whose positions live in their text fields. pick grabs the line
 * nearest to the press, drag rewrites its field and emits moving, and letGo ends the drag with
 * newPos; isMoving and grabbed carry the state between these calls.
 */
#include "MarkLines.h"

#include "ChCoord.h"
#include "MarkLine.h"
#include "MouseC.h"

#include <QLineEdit>

#include <cmath>

MarkLines::MarkLines(QObject* parent)
    : QObject(parent)
{
}

void MarkLines::clear()
{
    lines.clear();
    isMoving = false;
    grabbed = MarkLine::noLine;
}

// Follows one step only: the reference's own field counts, even if that line is relative too.
double MarkLines::referenceValue(const MarkLine* line) const
{
    if (!line->relative || line->refIndex < 0 || line->refIndex >= lines.size())
        return 0;
    return lines[line->refIndex]->fieldValue();
}

double MarkLines::absoluteValue(int i) const
{
    const MarkLine* line = lines[i];
    return line->fieldValue() + referenceValue(line);
}

int MarkLines::nearest(const ChCoord& coord, const MouseC& mouse) const
{
    double best = 1e300;
    int chosen = MarkLine::noLine;
    for (int i = 0; i < lines.size(); ++i) {
        const MarkLine* line = lines[i];
        const double v = absoluteValue(i);
        const double d = line->vertical() ? std::fabs(coord.toScreenX(v) - mouse.pressPos.x())
                                          : std::fabs(coord.toScreenY(v) - mouse.pressPos.y());
        // Strict: the earlier line wins a tie. A NaN distance never wins.
        if (d < best) {
            best = d;
            // drag uses this as a position in lines, so each line's index must match its place
            // there.
            chosen = line->index;
        }
    }
    return best < pickDistance ? chosen : MarkLine::noLine;
}

void MarkLines::pick(const ChCoord& coord, const MouseC& mouse)
{
    const int chosen = nearest(coord, mouse);
    if (chosen < 0)
        return;
    // A drag still open is reported as finished before another line is grabbed.
    if (isMoving)
        emit newPos();
    isMoving = true;
    grabbed = chosen;
}

void MarkLines::drag(const ChCoord& coord, const MouseC& mouse)
{
    if (!isMoving || grabbed < 0 || grabbed >= lines.size())
        return;
    MarkLine* line = lines[grabbed];
    double v = line->vertical() ? coord.toRealX(mouse.curPos.x()) : coord.toRealY(mouse.curPos.y());
    // A degenerate view gives no position; writing "nan" would destroy the user's value.
    if (!std::isfinite(v))
        return;
    // A relative line stores its offset: dropped at 12.5 with the reference at 10, it writes 2.5.
    v -= referenceValue(line);
    line->edit->setText(QString::number(v, 'g', 6));
    line->edit->setCursorPosition(0);
    emit moving();
}

void MarkLines::letGo()
{
    // A release without a grabbed line emits nothing.
    if (isMoving)
        emit newPos();
    isMoving = false;
    grabbed = MarkLine::noLine;
}
