#pragma once

#include "RowIndex.h"

#include <QVector>

// What the non-isosbestic-point fit takes from the table and the references,
// collected once per calculation.
struct NeqData
{
    int refRows = 0;             // N: reference rows of the panel; the value vector has 2N + 5 entries
    QVector<int> usedRows;       // table indices of the rows with Use on, table order
    int firstUsedRow = kNoRow;   // its first entry
    QVector<double> E;           // energy of each used row, eV
    QVector<int> fittedRefs;     // reference rows used and holding a valid spectrum
    QVector<QVector<double>> R;  // R[k][j]: fitted reference k, background-subtracted, at used row j
    QVector<double> J;           // edge jump of each fitted reference
    double sumJ = 0.0;
    QVector<double> w;         // J[k] / sumJ
    QVector<double> valences;  // Valence of each fitted reference
};
