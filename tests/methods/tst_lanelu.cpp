/*
 * Solves the same 3 x 3 systems once with MatrixOps and once with laneSolve3, which works on
 * several systems side by side, and demands the same bits from both. Each data row gives one
 * system, which the test places in every lane in turn while a fixed second system fills the
 * others. The MatrixOps answers are computed first and serve as the reference for both systems.
 */
#include "LaneLu3.h"
#include "MatrixOps.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

struct System
{
    double A[3][3];
    double b[3];
};

// The least-squares sequence of MatrixOps on a 3 x 3 system: coefficient k
// is x[perm[k]].
void matrixOpsSolve(const System& s, double out[3])
{
    MatrixOps mo;
    double** A = mo.newMatrix(3);
    double** L = mo.newMatrix(3);
    double** U = mo.newMatrix(3);
    double* b = mo.newVector(3);
    double* y = mo.newVector(3);
    double* x = mo.newVector(3);
    int* perm = mo.newIndexVector(3);
    for (int i = 0; i < 3; ++i) {
        b[i] = s.b[i];
        for (int j = 0; j < 3; ++j)
            A[i][j] = s.A[i][j];
    }
    // The order is fixed: the decomposition fills L, U and perm, the forward pass turns b into y
    // with them, and the backward pass needs y.
    mo.luDecompose(3, A, L, U, perm);
    mo.forwardSubstitute(3, L, b, y, perm);
    mo.backSubstitute(3, U, y, x, perm);
    for (int k = 0; k < 3; ++k)
        out[k] = x[perm[k]];
    mo.deleteMatrix(3, A);
    mo.deleteMatrix(3, L);
    mo.deleteMatrix(3, U);
    mo.deleteVector(3, b);
    mo.deleteVector(3, y);
    mo.deleteVector(3, x);
    mo.deleteIndexVector(3, perm);
}

// Compares representations, not values: 0.0 and -0.0 differ here, and a NaN matches a NaN of the
// same bits, where == would say the opposite of both.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

Q_DECLARE_METATYPE(System)

class LaneLuTest : public QObject
{
    Q_OBJECT

private slots:
    void sameBitsAsMatrixOps_data();
    void sameBitsAsMatrixOps();
};

void LaneLuTest::sameBitsAsMatrixOps_data()
{
    QTest::addColumn<System>("system");
    const double nan = std::nan("");
    QTest::newRow("no swap") << System{{{4, 1, 2}, {1, 3, 0.5}, {2, 0.5, 5}}, {1, 2, 3}};
    QTest::newRow("largest in the last row") << System{{{1, 2, 3}, {2, 1, 1}, {7, 0.3, 2}}, {0.1, 0.2, 0.3}};
    // The first pivot 5 leaves 0.1 - 0.2 * 1 = -0.1 and 3 - 0.4 * 1 = 2.6 in the second column, so
    // only the second step swaps rows.
    QTest::newRow("swap in the second column") << System{{{5, 1, 2}, {1, 0.1, 4}, {2, 3, 1}}, {1, -2, 0.5}};
    // -3 and 3 tie in magnitude, so both solvers must settle the tie alike.
    QTest::newRow("equal candidates") << System{{{1, 2, 3}, {-3, 1, 1}, {3, 0.3, 2}}, {1, 1, 1}};
    QTest::newRow("least-square sums") << System{
        {{4, 33559.5, 3.2}, {33559.5, 281562842.25, 26841.2}, {3.2, 26841.2, 2.9}}, {4.1, 34403.7, 3.3}};
    // Elimination leaves a row of zeros. The system is singular, and the test asks for agreement,
    // not for a solution.
    QTest::newRow("two equal rows") << System{{{1, 2, 3}, {1, 2, 3}, {0, 1, 1}}, {1, 1, 2}};
    QTest::newRow("all zero") << System{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}};
    QTest::newRow("negative zeros") << System{{{-0.0, 1, 2}, {0.0, 3, 1}, {-0.0, 1, 5}}, {-0.0, 1, 2}};
    // Comparisons with NaN are false, so the pivot found depends on how the search is written.
    QTest::newRow("NaN in the first column") << System{{{nan, 1, 2}, {1, 3, 1}, {2, 1, 5}}, {1, 2, 3}};
    QTest::newRow("only NaN candidates") << System{{{nan, 1, 2}, {nan, 3, 1}, {nan, 1, 5}}, {1, 2, 3}};
    QTest::newRow("infinity") << System{{{1, 2, 3}, {INFINITY, 1, 1}, {2, 1, 5}}, {1, 2, 3}};
}

void LaneLuTest::sameBitsAsMatrixOps()
{
    QFETCH(System, system);
    // The other lane holds a system that pivots differently, so that lanes
    // whose rows must be swapped sit beside lanes whose rows must not.
    const System other{{{1, 5, 2}, {3, 1, 4}, {2, 2, 9}}, {3, 1, 2}};
    double expected[3], expectedOther[3];
    matrixOpsSolve(system, expected);
    matrixOpsSolve(other, expectedOther);
    for (int lane = 0; lane < kLanes; ++lane) {
        Lanes A[3][3], b[3], x[3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                A[i][j] = lanes(other.A[i][j]);
                A[i][j][lane] = system.A[i][j];
            }
            b[i] = lanes(other.b[i]);
            b[i][lane] = system.b[i];
        }
        laneSolve3(A, b, x);
        for (int k = 0; k < 3; ++k) {
            // Seventeen significant digits tell any two finite doubles apart, so a one-bit
            // difference shows in the message.
            QVERIFY2(sameBits(x[k][lane], expected[k]), qPrintable(QString("lane %1, x%2: %3 against %4")
                                                                       .arg(lane)
                                                                       .arg(k)
                                                                       .arg(x[k][lane], 0, 'g', 17)
                                                                       .arg(expected[k], 0, 'g', 17)));
            // The neighbours must come out as if solved alone, whatever the tested lane holds, NaN
            // included.
            for (int o = 0; o < kLanes; ++o)
                if (o != lane)
                    QVERIFY(sameBits(x[k][o], expectedOther[k]));
        }
    }
}

QTEST_GUILESS_MAIN(LaneLuTest)
#include "tst_lanelu.moc"
