/*
 * Feeds short lists of numbers to ValueStats::of and checks the count, mean, standard deviation
 * and median it returns. A table of cases covers ordering, NaN and infinity; a separate test
 * covers rounding, where the spread is tiny beside the mean.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "ValueStats.h"

class TestValueStats : public QObject
{
    Q_OBJECT
private slots:
    void stats_data();
    void stats();
    void smallSpreadNearALargeMean();
};

void TestValueStats::stats_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("stdDev");
    QTest::addColumn<double>("median");

    // The deviation divides by the count, not by one less: the squares about the mean 2 add up to
    // 2, giving sqrt(2 / 3).
    QTest::newRow("odd count, unsorted")
        << QVector<double>{3, 1, 2} << qint64(3) << 2.0 << std::sqrt(2.0 / 3) << 2.0;
    QTest::newRow("even count: mean of the middle two")
        << QVector<double>{4, 1, 3, 2} << qint64(4) << 2.5 << std::sqrt(1.25) << 2.5;
    QTest::newRow("one value") << QVector<double>{7} << qint64(1) << 7.0 << 0.0 << 7.0;
    QTest::newRow("NaN skipped") << QVector<double>{nan, 1, nan, 3} << qint64(2) << 2.0 << 1.0 << 2.0;
    QTest::newRow("only NaN") << QVector<double>{nan, nan} << qint64(0) << nan << nan << nan;
    QTest::newRow("none") << QVector<double>{} << qint64(0) << nan << nan << nan;
    // Sorted, the list is 1, 2, inf, so the median stays 2; the deviation is NaN because inf - inf
    // is.
    QTest::newRow("an infinity is a value") << QVector<double>{1, inf, 2} << qint64(3) << inf << nan << 2.0;
}

void TestValueStats::stats()
{
    QFETCH(QVector<double>, values);
    QFETCH(qint64, count);
    QFETCH(double, mean);
    QFETCH(double, stdDev);
    QFETCH(double, median);
    const ValueStats s = ValueStats::of(values);
    QCOMPARE(s.count, count);
    // NaN equals nothing and inf - inf is NaN, so both need a test before the relative one. An
    // expected 0 makes the tolerance 0, and only a == b can pass.
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || a == b || std::abs(a - b) < 1e-12 * std::abs(b);
    };
    QVERIFY2(same(s.mean, mean), qPrintable(QString::number(s.mean)));
    QVERIFY2(same(s.stdDev, stdDev), qPrintable(QString::number(s.stdDev)));
    QVERIFY2(same(s.median, median), qPrintable(QString::number(s.median)));
}

// One pass of sums of squares gives 0 or garbage here.
void TestValueStats::smallSpreadNearALargeMean()
{
    QVector<double> v;
    for (int k = 0; k < 1000; ++k)
        v << 1e8 + (k % 2 ? 1e-4 : -1e-4);
    const ValueStats s = ValueStats::of(v);
    // Doubles near 1e8 lie about 1.5e-8 apart, so storing a value can shift its offset by up to
    // 7.5e-9, which the tolerance has to allow.
    QVERIFY2(std::abs(s.stdDev - 1e-4) < 1e-8, qPrintable(QString::number(s.stdDev, 'g', 17)));
}

QTEST_APPLESS_MAIN(TestValueStats)
#include "tst_valuestats.moc"
