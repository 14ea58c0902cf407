#pragma once

// Small dense square systems of the fits (3 to 7 coefficients). Matrices are
// arrays of row pointers; a permutation vector records the pivoted row order:
// row k of a factorization lives in matrix row perm[k], and so does component
// k of every right-hand side and intermediate vector. Read solutions as
// x[perm[k]].
class MatrixOps
{
public:
    double** newMatrix(int n) const;
    double* newVector(int n) const;
    int* newIndexVector(int n) const;
    void deleteMatrix(int n, double** m) const;
    void deleteVector(int n, double* v) const;
    void deleteIndexVector(int n, int* v) const;

    void zeroMatrix(int n, double** m) const;
    void zeroVector(int n, double* v) const;
    void zeroIndexVector(int n, int* v) const;

    // A is left unchanged; L doubles as the working matrix.
    void luDecompose(int n, double** A, double** L, double** U, int* perm) const;
    void forwardSubstitute(int n, double** L, const double* b, double* y, const int* perm) const;
    void backSubstitute(int n, double** U, const double* y, double* x, const int* perm) const;

    // The least-squares sequence of every fit in one call: A x = b for the
    // n x n matrix A (row-major, left unchanged) through luDecompose and the
    // two substitutions on arrays of its own, released on every way out.
    // x receives the solution in natural order: x[k] is component k.
    void solve(int n, const double* A, const double* b, double* x) const;
};
