#pragma once

#include "RefRow.h"
#include "RowIndex.h"

#include <QVector>

// Which reference rows a calculation takes.
struct RefChoice
{
    // Reference rows are read up to this many: the table has one Mut column
    // for each, and the non-isosbestic value vector is sized by it.
    static constexpr int kMaxRows = 4;

    int rows = 0;         // N: reference rows read, at most kMaxRows
    int first = kNoRow;   // first used row (R1 of the four-points method)
    int second = kNoRow;  // second used row (R2)
    QVector<int> fitted;  // rows that are used and hold a valid spectrum, row order

    static RefChoice of(const QVector<RefRow>& refs);
};
