#pragma once

#include "EnergyRow.h"
#include "RowIndex.h"

#include <QVector>

// The roles of the energy-point rows after one pass in table order: a used
// row with its V-point box on becomes the V point, a later one replacing an
// earlier one (which then takes no part at all); every other used row is
// isosbestic.
struct RowRoles
{
    int used = 0;             // number of rows counted
    int vPoint = kNoRow;      // table index of the V point
    QVector<int> isosbestic;  // table indices, table order

    // Rows counted by their Use box.
    static RowRoles of(const QVector<EnergyRow>& rows);
};
