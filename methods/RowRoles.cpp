/*
 * Sorts used rows into roles in one pass; a V point replaced by a later one still counts in used.
 */
#include "RowRoles.h"

RowRoles RowRoles::of(const QVector<EnergyRow>& rows)
{
    RowRoles roles;
    for (int r = 0; r < rows.size(); ++r) {
        const EnergyRow& row = rows[r];
        if (!row.use)
            continue;
        ++roles.used;
        if (row.vPoint)
            roles.vPoint = r;
        else
            roles.isosbestic.append(r);
    }
    return roles;
}
