#pragma once

#include <cmath>

// The LU decomposition and substitutions of MatrixOps on stack arrays, for
// the per-pixel solves of the maps. Every arithmetic operation is the one
// MatrixOps performs, in the same order, so a solve gives the same bits; only
// the divisions of forward substitution are left out, because they divide by
// the unit diagonal that the split has just set to exactly 1.0.
class SmallLu
{
public:
    static constexpr int kMax = 7;  // four references and three background terms

    int n = 0;
    double L[kMax][kMax];
    double U[kMax][kMax];
    int perm[kMax];

    void decompose(int size, const double A[kMax][kMax])
    {
        n = size;
        for (int i = 0; i < n; ++i) {
            perm[i] = i;
            for (int j = 0; j < n; ++j)
                L[i][j] = A[i][j];
        }
        for (int k = 0; k < n; ++k) {
            double largest = -1e300;
            int pivotAt = k;
            for (int i = k; i < n; ++i) {
                const double v = std::fabs(L[perm[i]][k]);
                if (v > largest) {
                    largest = v;
                    pivotAt = i;
                }
            }
            const int swapped = perm[k];
            perm[k] = perm[pivotAt];
            perm[pivotAt] = swapped;
            double pivot = L[perm[k]][k];
            if (pivot == 0.0)
                pivot = 1.0;
            if (k == n - 1)
                break;
            const double* pivotRow = L[perm[k]];
            for (int i = k + 1; i < n; ++i) {
                double* row = L[perm[i]];
                row[k] = row[k] / pivot;
                const double l = row[k];
                for (int j = k + 1; j < n; ++j)
                    row[j] = row[j] - pivotRow[j] * l;
            }
        }
        for (int i = 0; i < n; ++i) {
            double* w = L[perm[i]];
            double* u = U[perm[i]];
            for (int j = 0; j < n; ++j) {
                if (j < i) {
                    u[j] = 0.0;
                } else {
                    u[j] = w[j];
                    w[j] = (j == i) ? 1.0 : 0.0;
                }
            }
        }
    }

    // x is in permuted storage: coefficient k is x[perm[k]].
    void solve(const double* b, double* x) const
    {
        for (int i = 0; i < n; ++i)
            x[i] = b[i];
        for (int k = 0; k < n - 1; ++k) {
            const int p = perm[k];
            for (int i = k + 1; i < n; ++i)
                x[perm[i]] = x[perm[i]] - x[p] * L[perm[i]][k];
        }
        for (int k = n - 1; k >= 0; --k) {
            const int p = perm[k];
            x[p] = x[p] / U[p][k];
            for (int i = k - 1; i >= 0; --i)
                x[perm[i]] = x[perm[i]] - x[p] * U[perm[i]][k];
        }
    }
};
