/*
 * Fills the colour list once, at construction, with three passes over a fixed table, so that
 * entries n, n + 15 and n + 30 are equal.
 */
#include "CColors.h"

CColors::CColors(QObject* parent)
    : QObject(parent)
{
    const QColor cycle[] = {
        QColor(0, 0, 0),       QColor(255, 0, 0),     QColor(0, 0, 255),     QColor(120, 220, 120),
        QColor(200, 200, 0),   QColor(240, 0, 240),   QColor(0, 240, 240),   QColor(160, 0, 0),
        QColor(0, 160, 0),     QColor(0, 0, 160),     QColor(255, 160, 160), QColor(160, 160, 160),
        QColor(120, 220, 120), QColor(160, 160, 255), QColor(240, 160, 0),
    };
    for (int round = 0; round < 3; ++round)
        for (const QColor& c : cycle)
            colors.append(c);
}
