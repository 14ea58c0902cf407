#pragma once

#include "CalcField.h"
#include "CalcOptions.h"
#include "EnergyRow.h"
#include "RefRow.h"

#include <QVector>

class AMutE;

// Everything a calculation reads from the panel, taken at the moment it runs.
struct CalcInput
{
    QVector<EnergyRow> rows;        // the energy-point rows, table order
    QVector<RefRow> refs;           // the reference rows, row order; at most four are read
    const AMutE* target = nullptr;  // TargetFile's spectrum; null reads as not valid
    CalcOptions options;
    // Every number field the panel read whose text is not a finite number,
    // used or not: each calculation refuses for those it reads.
    CalcFields notNumbers;
    // The mean absorbance of a region at each row, table order. When set,
    // the target calculation fits these in place of the target spectrum
    // (its values at the rows and MutT alike), and needs no target.
    QVector<double> regionMut;
};
