#include "RowRoles.h"

namespace {

RowRoles pass(const QVector<EnergyRow>& rows, bool loadedOnly)
{
    RowRoles roles;
    for (int r = 0; r < rows.size(); ++r) {
        const EnergyRow& row = rows[r];
        if (!row.use || (loadedOnly && !row.loaded))
            continue;
        ++roles.used;
        if (row.vPoint)
            roles.vPoint = r;
        else
            roles.isosbestic.append(r);
    }
    return roles;
}

} // namespace

RowRoles RowRoles::of(const QVector<EnergyRow>& rows)
{
    return pass(rows, false);
}

RowRoles RowRoles::ofLoaded(const QVector<EnergyRow>& rows)
{
    return pass(rows, true);
}
