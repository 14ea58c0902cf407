/*
 * Gathers from the input rows the numbers the four-points forms work on. The row roles are settled
 * first and the isosbestic list is cut to the limit; E, R1 and R2 are then filled from the
 * shortened list, so one index serves all of them.
 */
#include "FourPointsTable.h"

#include "CalcInput.h"
#include "FourPoints.h"
#include "RefChoice.h"
#include "RowRoles.h"

#include <QCoreApplication>

#include <iterator>
#include <limits>

namespace {

double refValue(const EnergyRow& row, int refRow)
{
    return refRow >= 0 && refRow < int(std::size(row.mut)) ? row.mut[refRow] : 0.0;
}

}  // namespace

namespace Methods {

FourPointsTable collectFourPointsTable(const CalcInput& in, const RefChoice& refs, int limit)
{
    FourPointsTable p;
    const RowRoles roles = RowRoles::of(in.rows);
    p.isosbestic = roles.isosbestic;
    // With five isosbestic rows a limit of 3 keeps the first three; a negative limit keeps the
    // whole list.
    if (limit >= 0 && p.isosbestic.size() > limit)
        p.isosbestic.resize(limit);
    for (int row : qAsConst(p.isosbestic)) {
        p.E.append(in.rows[row].energy);
        p.R1.append(refValue(in.rows[row], refs.first));
        p.R2.append(refValue(in.rows[row], refs.second));
    }
    p.vPoint = roles.vPoint;
    // Without a V point its three values stay 0.0, so vPoint has to be checked before they are
    // used.
    if (p.vPoint != kNoRow) {
        const EnergyRow& v = in.rows[p.vPoint];
        p.EV = v.energy;
        p.R1V = refValue(v, refs.first);
        p.R2V = refValue(v, refs.second);
    }
    const bool bothSpectra = refs.first != kNoRow && refs.second != kNoRow
                             && in.refs[refs.first].holdsSpectrum() && in.refs[refs.second].holdsSpectrum();
    // NaN spreads into whatever is computed with rho, where a 0 could pass for a real ratio.
    p.rho = bothSpectra ? edgeJumpRatio(*in.refs[refs.first].spectrum, *in.refs[refs.second].spectrum)
                        : std::numeric_limits<double>::quiet_NaN();
    return p;
}

QString lackingIsosbesticMessage(int have, int need)
{
    return QCoreApplication::translate("FourPs", "Number of isosbestic points %1 is less than %2.")
        .arg(have)
        .arg(need);
}

}  // namespace Methods
