#pragma once

#include <QVector>

#include "RefRow.h"

class FourPs;

// What the energy planner reads from the panel and what it writes back, by
// the widgets' object names as a user sees them: the window's dialog and the
// batch plan the same references the same way.
class EnergyPlanning
{
public:
    // The reference rows (Use, spectrum, Valence) in row order.
    static QVector<RefRow> references(const FourPs& panel);
    // The energies of the used rows, table order; rows whose energy is not a
    // number are left out.
    static QVector<double> usedEnergies(const FourPs& panel);
    // The references' background choice: true for "Vic.".
    static bool victoreen(const FourPs& panel);
    static bool subPostForRef(const FourPs& panel);
    // Rows 1 .. n take the energies, typed and confirmed, and are used; the
    // other rows are not used. One recalculation at the end.
    // vPoint: the row of energies to make the V point (a four-points
    // plan), -1 to leave every V point box as it is.
    static void apply(FourPs& panel, const QVector<double>& energies, int vPoint = -1);
    // The V point's index among usedEnergies, -1 for none.
    static int usedVPoint(const FourPs& panel);
};
