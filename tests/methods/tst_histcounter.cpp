/*
 * Counts the same values twice, through HistBins::add one by one and through HistCounter singly or
 * in lanes, and compares the resulting histograms. Both start from equal empty bins, and the
 * counter's results are read only after a final flush. The ranges include a falling one and two
 * whose ends coincide.
 */
#include "HistCounter.h"

#include <QtTest>

#include <cmath>
#include <limits>

// The map loops count through HistCounter; the histograms they fill must be
// those HistBins::add would fill.
class HistCounterTest : public QObject
{
    Q_OBJECT

private slots:
    void sameCountsAsAdd_data();
    void sameCountsAsAdd();
};

void HistCounterTest::sameCountsAsAdd_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("boxes");
    QTest::addColumn<bool>("inLanes");
    const struct
    {
        const char* name;
        double from, to, boxes;
    } ranges[] = {
        {"2 to 3, 11 bins", 2.0, 3.0, 11.0},
        {"falling range", 3.0, -1.0, 5.0},
        {"one bin", 1.0, 1.0, 1.0},
        {"equal ends", 1.0, 1.0, 7.0},
    };
    for (const auto& r : ranges) {
        QTest::newRow(r.name) << r.from << r.to << r.boxes << false;
        QTest::newRow(QByteArray(r.name).append(", two at a time")) << r.from << r.to << r.boxes << true;
    }
}

void HistCounterTest::sameCountsAsAdd()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, boxes);
    QFETCH(bool, inLanes);

    const double inf = std::numeric_limits<double>::infinity();
    // Besides ordinary values these hold infinities, NaN and numbers far too large for any bin
    // index, each of which must be treated as add treats it.
    QVector<double> values = {1.96,  1.9, 1.84, 2.0,          2.05, 2.95, 3.0, 3.04, 3.05, 3.2, -1e300,
                              1e300, inf, -inf, std::nan(""), 0.0,  -0.0, 1.0, 2.5,  2.5,  2.5, -0.95};
    HistBins expected;
    expected.resetTo(from, to, boxes);
    // Taken from the bins after resetTo, so these values fall exactly on the edges in use, one bin
    // below them and just short of the upper end.
    values.append(expected.from);
    values.append(expected.from - expected.width);
    values.append(expected.to);
    values.append(std::nextafter(expected.to, -inf));
    values.append(expected.from + expected.width / 2);  // an odd count leaves a pair half full
    // Copied before anything is added, so both histograms share their bins and start empty.
    HistBins counted = expected;
    for (double v : values)
        expected.add(v);
    HistCounter counter(counted);
    for (int k = 0; k < values.size(); k += inLanes ? kLanes : 1) {
        if (inLanes) {
            // The last pair may hold one value only; its second lane must
            // not be counted.
            Lanes v = lanes(2.5);
            // The 27 values leave a remainder of one when taken in pairs; n tells the counter how
            // many lanes are real.
            const int n = qMin(kLanes, values.size() - k);
            for (int lane = 0; lane < n; ++lane)
                v[lane] = values[k + lane];
            counter.add(v, n);
        } else {
            counter.add(values[k]);
        }
        if (k == values.size() / 2)
            counter.flush();  // flushing in between changes nothing
    }
    counter.flush();
    QCOMPARE(counted.counts, expected.counts);
    QCOMPARE(counted.under, expected.under);
    QCOMPARE(counted.over, expected.over);
    // The largest count is kept beside the bins, so it could be wrong even with equal counts.
    QCOMPARE(counted.maxCount, expected.maxCount);
}

QTEST_GUILESS_MAIN(HistCounterTest)
#include "tst_histcounter.moc"
