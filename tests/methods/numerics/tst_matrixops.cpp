#include <QtTest>

#include <cmath>
#include <cstring>

#include "MatrixOps.h"

// Owns the seven arrays of one solve, released as the callers release them.
class Solve
{
public:
    explicit Solve(const QVector<QVector<double>>& a, const QVector<double>& rhs)
        : n(a.size())
    {
        A = ops.newMatrix(n);
        L = ops.newMatrix(n);
        U = ops.newMatrix(n);
        b = ops.newVector(n);
        y = ops.newVector(n);
        x = ops.newVector(n);
        perm = ops.newIndexVector(n);
        for (int i = 0; i < n; ++i) {
            b[i] = rhs[i];
            for (int j = 0; j < n; ++j)
                A[i][j] = a[i][j];
        }
        ops.luDecompose(n, A, L, U, perm);
        ops.forwardSubstitute(n, L, b, y, perm);
        ops.backSubstitute(n, U, y, x, perm);
    }
    ~Solve()
    {
        ops.deleteMatrix(n, A);
        ops.deleteMatrix(n, L);
        ops.deleteMatrix(n, U);
        ops.deleteVector(n, b);
        ops.deleteVector(n, y);
        ops.deleteVector(n, x);
        ops.deleteIndexVector(n, perm);
    }
    double coefficient(int k) const { return x[perm[k]]; }

    MatrixOps ops;
    int n;
    double** A;
    double** L;
    double** U;
    double* b;
    double* y;
    double* x;
    int* perm;
};

// MatrixOps::solve on the same system, in natural order.
QVector<double> solved(const QVector<QVector<double>>& a, const QVector<double>& rhs)
{
    const int n = a.size();
    QVector<double> A;
    for (const QVector<double>& row : a)
        A += row;
    QVector<double> x(n);
    MatrixOps().solve(n, A.constData(), rhs.constData(), x.data());
    return x;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class TestMatrixOps : public QObject
{
    Q_OBJECT
private slots:
    void pivotOrderAndSolution_data();
    void pivotOrderAndSolution();
    void factorsRebuildA();
    void leavesAUnchanged();
    void singularSystemGivesNonFinite();
    void zeroPivotKeepsZeroInU();
    void oneByOne();
};

void TestMatrixOps::pivotOrderAndSolution_data()
{
    QTest::addColumn<QVector<QVector<double>>>("a");
    QTest::addColumn<QVector<double>>("solution");
    QTest::addColumn<int>("firstPivot");

    // Largest |entry| of column 0 in row 2: the first pivot is row 2.
    QTest::newRow("largest in row 2")
        << QVector<QVector<double>>{{1, 2, 3}, {2, -1, 1}, {5, 1, -2}} << QVector<double>{1, -2, 3} << 2;
    // Equal candidates |2| and |-2|: the one at the lower position wins.
    QTest::newRow("tie takes the lower row")
        << QVector<QVector<double>>{{1, 1, 1}, {2, 1, 3}, {-2, 4, 1}} << QVector<double>{0.5, 2, -1} << 1;
    QTest::newRow("no swap needed") << QVector<QVector<double>>{{9, 1, 0}, {1, 5, 1}, {0, 1, 4}}
                                    << QVector<double>{1, 1, 1} << 0;
    // Rows hold the pivots in reverse, so solutions read at k instead of
    // perm[k] would come out in the wrong order.
    QTest::newRow("reverse order 4x4")
        << QVector<QVector<double>>{{0, 0, 0, 1}, {0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}}
        << QVector<double>{1, 2, 3, 4} << 3;
}

void TestMatrixOps::pivotOrderAndSolution()
{
    QFETCH(QVector<QVector<double>>, a);
    QFETCH(QVector<double>, solution);
    QFETCH(int, firstPivot);
    QVector<double> rhs(a.size(), 0.0);
    for (int i = 0; i < a.size(); ++i)
        for (int j = 0; j < a.size(); ++j)
            rhs[i] += a[i][j] * solution[j];

    Solve s(a, rhs);
    QCOMPARE(s.perm[0], firstPivot);
    const QVector<double> x = solved(a, rhs);
    for (int k = 0; k < a.size(); ++k) {
        QVERIFY2(std::fabs(s.coefficient(k) - solution[k]) < 1e-12, qPrintable(QString::number(k)));
        // The one call is the written-out sequence, bit for bit.
        QVERIFY(sameBits(x[k], s.coefficient(k)));
    }
}

void TestMatrixOps::factorsRebuildA()
{
    // L and U in permuted row order: row perm[i] of A is L[perm[i]] . U.
    const QVector<QVector<double>> a{{2, 1, 1, 0}, {4, 3, 3, 1}, {8, 7, 9, 5}, {6, 7, 9, 8}};
    Solve s(a, QVector<double>(4, 0.0));
    for (int i = 0; i < 4; ++i) {
        const int r = s.perm[i];
        QCOMPARE(s.L[r][i], 1.0);
        for (int j = 0; j < 4; ++j) {
            if (j > i)
                QCOMPARE(s.L[r][j], 0.0);
            if (j < i)
                QCOMPARE(s.U[r][j], 0.0);
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += s.L[r][k] * s.U[s.perm[k]][j];
            QVERIFY(std::fabs(sum - a[r][j]) < 1e-12);
        }
    }
}

void TestMatrixOps::leavesAUnchanged()
{
    const QVector<QVector<double>> a{{1, 2}, {3, 4}};
    Solve s(a, {1, 1});
    QCOMPARE(s.A[0][0], 1.0);
    QCOMPARE(s.A[0][1], 2.0);
    QCOMPARE(s.A[1][0], 3.0);
    QCOMPARE(s.A[1][1], 4.0);
}

void TestMatrixOps::singularSystemGivesNonFinite()
{
    // Normal matrix of two identical basis columns.
    const QVector<QVector<double>> a{{2, 2, 1}, {2, 2, 1}, {1, 1, 3}};
    Solve s(a, {1, 1, 2});
    const QVector<double> x = solved(a, {1, 1, 2});
    bool nonFinite = false;
    for (int k = 0; k < 3; ++k) {
        nonFinite = nonFinite || !std::isfinite(s.coefficient(k));
        QVERIFY(sameBits(x[k], s.coefficient(k)) || (std::isnan(x[k]) && std::isnan(s.coefficient(k))));
    }
    QVERIFY(nonFinite);
}

void TestMatrixOps::zeroPivotKeepsZeroInU()
{
    // An all-zero system: the elimination divides by 1.0, U keeps its zeros,
    // and back substitution makes 0/0.
    Solve s({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0});
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(s.perm[k], k);
        QCOMPARE(s.U[k][k], 0.0);
        QVERIFY(std::isnan(s.coefficient(k)));
    }
}

void TestMatrixOps::oneByOne()
{
    Solve s({{4}}, {2});
    QCOMPARE(s.perm[0], 0);
    QCOMPARE(s.L[0][0], 1.0);
    QCOMPARE(s.U[0][0], 4.0);
    QCOMPARE(s.y[0], 2.0);
    QCOMPARE(s.coefficient(0), 0.5);
}

QTEST_APPLESS_MAIN(TestMatrixOps)
#include "tst_matrixops.moc"
