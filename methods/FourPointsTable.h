#pragma once

#include "RowIndex.h"

#include <QString>
#include <QVector>

struct CalcInput;
struct RefChoice;

// The table values the four-points forms take: the energies and the values
// of the first and second used references at the isosbestic rows and at the
// V point, and the edge-jump ratio of the two references.
struct FourPointsTable
{
    QVector<int> isosbestic;  // table indices, table order
    int vPoint = kNoRow;
    QVector<double> E, R1, R2;  // per isosbestic row
    double EV = 0.0, R1V = 0.0, R2V = 0.0;
    double rho = 0.0;
};

namespace Methods {

// limit: the number of isosbestic rows kept from the front of the list (three
// for the exact form), or kAllIsosbestic.
constexpr int kAllIsosbestic = -1;
FourPointsTable collectFourPointsTable(const CalcInput& in, const RefChoice& refs, int limit);

// The refusal when two V points leave fewer isosbestic rows than a form needs.
QString lackingIsosbesticMessage(int have, int need);

}  // namespace Methods
