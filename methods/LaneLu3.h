#pragma once

#include "Lanes.h"

// The least-squares solve of MatrixOps for a 3 x 3 system, for several
// pixels at once, each lane with its own pivots. MatrixOps leaves the rows in
// place and records their order in a permutation vector; here the rows (and
// the right-hand side with them) are swapped where MatrixOps swaps
// permutation entries. Every value meets the same operations in the same
// order, so each lane gets MatrixOps' bits, and coefficient k is simply x[k].
// The divisions of forward substitution are left out: they divide by the unit
// diagonal, exactly 1.0.
inline void laneSolve3(Lanes A[3][3], Lanes b[3], Lanes x[3])
{
    for (int k = 0; k < 3; ++k) {
        // Pivot search: strictly larger only, so the first of equal
        // candidates wins and a NaN candidate is never taken.
        Lanes largest = lanes(-1e300);
        Lanes chosen = lanes(k);
        for (int i = k; i < 3; ++i) {
            const Lanes v = A[i][k];
            const Lanes magnitude = select(below(v, lanes(0.0)), -v, v);
            const LaneBits larger = greater(magnitude, largest);
            largest = select(larger, magnitude, largest);
            chosen = select(larger, lanes(i), chosen);
        }
        for (int i = k + 1; i < 3; ++i) {
            const LaneBits swap = equal(chosen, lanes(i));
            for (int j = 0; j < 3; ++j) {
                const Lanes upper = A[k][j];
                A[k][j] = select(swap, A[i][j], upper);
                A[i][j] = select(swap, upper, A[i][j]);
            }
            const Lanes upper = b[k];
            b[k] = select(swap, b[i], upper);
            b[i] = select(swap, upper, b[i]);
        }
        if (k == 2)
            break;
        const Lanes pivot = select(equal(A[k][k], lanes(0.0)), lanes(1.0), A[k][k]);
        for (int i = k + 1; i < 3; ++i) {
            A[i][k] = A[i][k] / pivot;
            const Lanes l = A[i][k];
            for (int j = k + 1; j < 3; ++j)
                A[i][j] = A[i][j] - A[k][j] * l;
        }
    }
    for (int k = 0; k < 2; ++k)
        for (int i = k + 1; i < 3; ++i)
            b[i] = b[i] - b[k] * A[i][k];
    for (int i = 0; i < 3; ++i)
        x[i] = b[i];
    for (int k = 2; k >= 0; --k) {
        x[k] = x[k] / A[k][k];
        for (int i = k - 1; i >= 0; --i)
            x[i] = x[i] - x[k] * A[i][k];
    }
}
