/*
 * Runs StepGuard::run on a callable that throws, or does not, according to the failure number of
 * the data row. Each row then compares three results: the returned bool, whether the callable
 * reached its last line, and the exact lines passed to the log callback. No widgets are involved,
 * so the main has no application object.
 */
#include <QtTest>

#include "Parallel.h"
#include "StepGuard.h"

#include <new>
#include <stdexcept>

// How a failing step reaches the user: as a line of the log, where an
// exception from a calculation or one of its worker threads would otherwise
// end the program.
class TestStepGuard : public QObject
{
    Q_OBJECT
private slots:
    void failureBecomesLogLine_data();
    void failureBecomesLogLine();
};

void TestStepGuard::failureBecomesLogLine_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("works") << 0 << QStringList();
    QTest::newRow("allocation fails") << 1 << QStringList{"calcMap stopped: not enough memory."};
    QTest::newRow("other exception") << 2 << QStringList{"calcMap stopped: disk gone"};
    QTest::newRow("not an exception class") << 3 << QStringList{"calcMap stopped."};
    QTest::newRow("allocation fails in a worker thread")
        << 4 << QStringList{"calcMap stopped: not enough memory."};
}

void TestStepGuard::failureBecomesLogLine()
{
    QFETCH(int, failure);
    QFETCH(QStringList, log);
    QStringList lines;
    bool after = false;
    const bool ran = StepGuard::run(
        QStringLiteral("calcMap"),
        [&] {
            switch (failure) {
            case 1:
                throw std::bad_alloc();
            case 2:
                throw std::runtime_error("disk gone");
            case 3:
                // An int carries no what() text, so the expected line ends right after "stopped".
                throw 42;
            case 4:
                // Only the call with t == 2 throws. inBands has to pass that on to its caller: a
                // normal return would go on to set after.
                Parallel::inBands(4, [](int t) {
                    if (t == 2)
                        throw std::bad_alloc();
                });
                break;
            default:
                break;
            }
            after = true;
        },
        [&lines](const QString& line) { lines.append(line); });
    QCOMPARE(ran, failure == 0);
    QCOMPARE(after, failure == 0);
    QCOMPARE(lines, log);
}

QTEST_APPLESS_MAIN(TestStepGuard)
#include "tst_stepguard.moc"
