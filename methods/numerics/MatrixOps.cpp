/*
 * Solves small dense systems by LU factorization with partial pivoting, on raw arrays it also
 * allocates and frees. solve runs luDecompose, forwardSubstitute and backSubstitute in that order,
 * since each needs what the step before left. Pivoting moves no rows: only perm records it, so all
 * three steps must share the same perm.
 */
#include "MatrixOps.h"

#include <cmath>
#include <utility>

// The entries are uninitialised, and n below 1 gives null. The caller owns the result and must
// hand deleteMatrix the same n.
double** MatrixOps::newMatrix(int n) const
{
    if (n < 1)
        return nullptr;
    double** m = new double*[n];
    for (int i = 0; i < n; ++i)
        m[i] = new double[n];
    return m;
}

double* MatrixOps::newVector(int n) const
{
    return n < 1 ? nullptr : new double[n];
}

int* MatrixOps::newIndexVector(int n) const
{
    return n < 1 ? nullptr : new int[n];
}

void MatrixOps::deleteMatrix(int n, double** m) const
{
    if (!m)
        return;
    for (int i = 0; i < n; ++i)
        delete[] m[i];
    delete[] m;
}

void MatrixOps::deleteVector(int, double* v) const
{
    delete[] v;
}

void MatrixOps::deleteIndexVector(int, int* v) const
{
    delete[] v;
}

void MatrixOps::zeroMatrix(int n, double** m) const
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = 0.0;
}

void MatrixOps::zeroVector(int n, double* v) const
{
    for (int i = 0; i < n; ++i)
        v[i] = 0.0;
}

void MatrixOps::zeroIndexVector(int n, int* v) const
{
    for (int i = 0; i < n; ++i)
        v[i] = 0;
}

// Eliminates in place in L, storing each multiplier where the entry it removes stood; the last
// loop splits the two factors. L and U must be separate arrays.
void MatrixOps::luDecompose(int n, double** A, double** L, double** U, int* perm) const
{
    double** W = L;
    for (int i = 0; i < n; ++i) {
        perm[i] = i;
        for (int j = 0; j < n; ++j)
            W[i][j] = A[i][j];
    }

    for (int k = 0; k < n; ++k) {
        // Strictly larger only: the first of equal candidates wins and a NaN
        // candidate is never taken.
        double largest = -1e300;
        int pivotRow = k;
        for (int i = k; i < n; ++i) {
            const double a = std::fabs(W[perm[i]][k]);
            if (a > largest) {
                largest = a;
                pivotRow = i;
            }
        }
        std::swap(perm[k], perm[pivotRow]);

        double pivot = W[perm[k]][k];
        if (pivot == 0.0)
            pivot = 1.0;  // singular: eliminate anyway, U keeps the 0
        if (k == n - 1)
            break;

        const double* pivotLine = W[perm[k]];
        for (int i = k + 1; i < n; ++i) {
            double* row = W[perm[i]];
            row[k] = row[k] / pivot;
            const double l = row[k];
            for (int j = k + 1; j < n; ++j)
                row[j] = row[j] - pivotLine[j] * l;
        }
    }

    // Row r holds multipliers left of the diagonal and U from there on. Each U entry is copied out
    // before L's 1 or 0 overwrites it.
    for (int i = 0; i < n; ++i) {
        const int r = perm[i];
        for (int j = 0; j < n; ++j) {
            if (j < i) {
                U[r][j] = 0.0;
            } else {
                U[r][j] = W[r][j];
                W[r][j] = (j == i) ? 1.0 : 0.0;
            }
        }
    }
}

void MatrixOps::forwardSubstitute(int n, double** L, const double* b, double* y, const int* perm) const
{
    for (int i = 0; i < n; ++i)
        y[i] = b[i];
    for (int k = 0; k < n - 1; ++k) {
        const int p = perm[k];
        y[p] = y[p] / L[p][k];
        for (int i = k + 1; i < n; ++i)
            y[perm[i]] = y[perm[i]] - y[p] * L[perm[i]][k];
    }
}

void MatrixOps::solve(int n, const double* A, const double* b, double* x) const
{
    if (n < 1)
        return;
    struct Arrays
    {
        // ops and n must stay first: members are initialised in declaration order, and the
        // allocations use both.
        const MatrixOps& ops;
        int n;
        double** A = ops.newMatrix(n);
        double** L = ops.newMatrix(n);
        double** U = ops.newMatrix(n);
        double* y = ops.newVector(n);
        double* x = ops.newVector(n);
        int* perm = ops.newIndexVector(n);
        ~Arrays()
        {
            ops.deleteMatrix(n, A);
            ops.deleteMatrix(n, L);
            ops.deleteMatrix(n, U);
            ops.deleteVector(n, y);
            ops.deleteVector(n, x);
            ops.deleteIndexVector(n, perm);
        }
    } w{*this, n};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w.A[i][j] = A[i * n + j];
    luDecompose(n, w.A, w.L, w.U, w.perm);
    forwardSubstitute(n, w.L, b, w.y, w.perm);
    backSubstitute(n, w.U, w.y, w.x, w.perm);
    // Undoes the row order. For A = {0, 2, 4, 6} and b = {4, 16}, perm is {1, 0} and w.x is {2,
    // 1}, so x becomes {1, 2}. b has been read by now, so x may be the same array.
    for (int k = 0; k < n; ++k)
        x[k] = w.x[w.perm[k]];
}

void MatrixOps::backSubstitute(int n, double** U, const double* y, double* x, const int* perm) const
{
    for (int i = 0; i < n; ++i)
        x[i] = y[i];
    // Last unknown first: once x[p] is final, its share is subtracted from the rows above, which
    // leaves each row only its diagonal when its turn comes.
    for (int k = n - 1; k >= 0; --k) {
        const int p = perm[k];
        x[p] = x[p] / U[p][k];
        for (int i = k - 1; i >= 0; --i)
            x[perm[i]] = x[perm[i]] - x[p] * U[perm[i]][k];
    }
}
