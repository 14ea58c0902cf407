/*
 * Checks the helpers of Parallel that choose a number of threads and run work on them. The first
 * tests cover the choice: cores limited by a quota text and by the CPU mask, then a request that
 * overrides them. The others run work in bands, together or in the background, mostly with a part
 * that throws, and check that the exception reaches the caller. The tests share one process, so
 * those that change the CPU mask or the requested threads put them back for the tests that follow.
 */
#include <QtTest>

#include "Parallel.h"

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

#include <atomic>
#include <stdexcept>
#include <vector>

class TestParallel : public QObject
{
    Q_OBJECT
private slots:
    void coresWithinQuota_data();
    void coresWithinQuota();
    void policyFollowsCpuMask();
    void requestOverridesPolicy();
    void bandExceptionAfterJoin_data();
    void bandExceptionAfterJoin();
    void togetherCarriesException();
    void backgroundCarriesException();
    void gateWakesWaiter();
};

void TestParallel::coresWithinQuota_data()
{
    // The mask's core count, the text of quota and period, and the count expected from both.
    QTest::addColumn<int>("affinity");
    QTest::addColumn<QString>("cpuMax");
    QTest::addColumn<int>("cores");

    QTest::newRow("no limit") << 8 << "max 100000" << 8;
    QTest::newRow("one and a half cores round up") << 8 << "150000 100000" << 2;
    QTest::newRow("half a core is one") << 8 << "50000 100000" << 1;
    QTest::newRow("whole cores") << 8 << "400000 100000" << 4;
    QTest::newRow("quota above the mask") << 2 << "800000 100000" << 2;
    // The quota counts against its own period: 250000 / 50000 is 5 cores, where a fixed period of
    // 100000 would give 3.
    QTest::newRow("other period") << 16 << "250000 50000" << 5;
    QTest::newRow("with the line end") << 8 << "200000 100000\n" << 2;
    // From here to the zero quota, text that is not two positive numbers sets no limit, so the
    // mask's 8 cores stand.
    QTest::newRow("empty") << 8 << "" << 8;
    QTest::newRow("garbage") << 8 << "no quota here" << 8;
    QTest::newRow("quota alone") << 8 << "150000" << 8;
    QTest::newRow("three fields") << 8 << "150000 100000 7" << 8;
    QTest::newRow("negative quota (cgroup v1 -1)") << 8 << "-1 100000" << 8;
    QTest::newRow("zero period") << 8 << "150000 0" << 8;
    QTest::newRow("zero quota") << 8 << "0 100000" << 8;
    QTest::newRow("huge quota") << 8 << "99999999999999999999999 100000" << 8;
    // The result is at least 1, even for an empty mask, so that there is a thread to do the work.
    QTest::newRow("no cores in the mask") << 0 << "max 100000" << 1;
}

void TestParallel::coresWithinQuota()
{
    QFETCH(int, affinity);
    QFETCH(QString, cpuMax);
    QFETCH(int, cores);
    QCOMPARE(Parallel::coresWithin(affinity, cpuMax.toStdString()), cores);
}

// The core count is that of the CPU mask (taskset, a batch scheduler's
// cpuset), not of the machine.
void TestParallel::policyFollowsCpuMask()
{
#ifdef Q_OS_LINUX
    cpu_set_t saved;
    QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
    // Searches the saved mask instead of taking core 0, which a cpuset may have withheld from this
    // process.
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    // Only the measuring is done under the narrowed mask. The comparison waits until the mask is
    // restored, because a failing QCOMPARE returns and would leave the later tests on one core.
    const int cores = Parallel::usableCores();
    QCOMPARE(sched_setaffinity(0, sizeof saved, &saved), 0);
    QCOMPARE(cores, 1);
    // Not an equality: a quota may bring the count below that of the mask.
    QVERIFY(Parallel::usableCores() <= CPU_COUNT(&saved));
#else
    QSKIP("needs sched_setaffinity");
#endif
}

void TestParallel::requestOverridesPolicy()
{
    const int policy = Parallel::available();
    QVERIFY(policy >= 1);
    // More than the policy gives, so the checks below show that a request is not capped by it.
    Parallel::setThreads(policy + 5);
    QCOMPARE(Parallel::available(), policy + 5);
    QCOMPARE(Parallel::threadsFor(1 << 30, 1), policy + 5);
    QCOMPARE(Parallel::threadsFor(10, 100), 1);
    // Zero withdraws the request and brings the policy back, for this check and for the tests
    // after it.
    Parallel::setThreads(0);
    QCOMPARE(Parallel::available(), policy);
}

// A band that throws, on this thread (0) or on another, reaches the caller as
// that exception, and only after every other band has finished.
void TestParallel::bandExceptionAfterJoin_data()
{
    QTest::addColumn<int>("failing");
    QTest::newRow("band on the calling thread") << 0;
    QTest::newRow("band on a worker") << 3;
    QTest::newRow("last band") << 5;
}

void TestParallel::bandExceptionAfterJoin()
{
    QFETCH(int, failing);
    constexpr int Bands = 6;
    // Sized once and not grown, as atomics can be neither copied nor moved.
    std::vector<std::atomic<bool>> done(Bands);
    std::atomic<int> started(0);
    bool caught = false;
    try {
        Parallel::inBands(Bands, [&](int t) {
            // Counted before the throw, so that all six bands show as started, the failing one
            // included.
            ++started;
            if (t == failing)
                throw std::runtime_error("band " + std::to_string(t));
            // Busy with something the caller must wait for.
            volatile double x = 0.0;
            // The volatile variable keeps this loop from being optimised away. The flag is set
            // after it, so a caller that did not wait would find some flags still false.
            for (int k = 0; k < 200000; ++k)
                x = x + k;
            done[size_t(t)] = true;
        });
    } catch (const std::runtime_error& e) {
        caught = true;
        QCOMPARE(QByteArray(e.what()), QByteArray("band ") + QByteArray::number(failing));
    }
    QVERIFY(caught);
    QCOMPARE(started.load(), Bands);
    for (int t = 0; t < Bands; ++t)
        QCOMPARE(done[size_t(t)].load(), t != failing);
}

void TestParallel::togetherCarriesException()
{
    std::atomic<int> next(0);
    std::atomic<int> items(0);
    bool caught = false;
    try {
        Parallel::together(
            4,
            [&] {
                // fetch_add hands each number to one taker. Whoever draws 37 leaves the loop by
                // the exception, and the rest draw on until 100.
                for (int k; (k = next.fetch_add(1)) < 100;) {
                    if (k == 37)
                        throw std::bad_alloc();
                    ++items;
                }
            },
            [] {});
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    QVERIFY(caught);
    QCOMPARE(items.load(), 99);  // the others went on with the queue
}

void TestParallel::backgroundCarriesException()
{
    Parallel::Background task;
    // The exception arises on the task's side and has to be kept until wait, which throws it to
    // the caller.
    task.start([] { throw std::length_error("too long"); });
    QVERIFY_EXCEPTION_THROWN(task.wait(), std::length_error);
    task.wait();  // reported once
    int ran = 0;
    task.start([&ran] { ran = 1; });
    // ran is a plain int, so it may be read only after wait has returned.
    task.wait();
    QCOMPARE(ran, 1);
}

void TestParallel::gateWakesWaiter()
{
    Parallel::Gate gate;
    std::atomic<int> stage(0);
    // Band 0 waits for stage 1 and answers with 2, and band 1 does the reverse. Both have to run
    // at the same time: one after the other, the first would wait for ever.
    Parallel::inBands(2, [&](int t) {
        if (t == 0) {
            gate.waitUntil([&] { return stage.load() == 1; });
            // The stage changes before notify, so that the woken side finds its condition true.
            // The gate must not lose a notify that falls between a waiter's check and its sleep,
            // or this test would hang.
            stage = 2;
            gate.notify();
        } else {
            stage = 1;
            gate.notify();
            gate.waitUntil([&] { return stage.load() == 2; });
        }
    });
    QCOMPARE(stage.load(), 2);
}

QTEST_APPLESS_MAIN(TestParallel)
#include "tst_parallel.moc"
