/*
 * Checks the choice of a corner for a legend and the box it gets there, using geometry alone.
 * Curve points go in as screen positions, and choose() has to return the corner where the legend
 * hides least.
 */
#include <QtTest>

#include "LegendPlace.h"

using LegendPlace::Corner;

// A legend at the fixed top right covered the curves of "Muts" whenever they
// ran there (spectra rising to the right do).
class TestLegendPlace : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void boxesLieInsideThePlot();
};

void TestLegendPlace::choose_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("corner");
    // Gives 101 evenly spaced points, both ends included; the points are what the corners are
    // judged by.
    const auto line = [](QPointF a, QPointF b) {
        QVector<QPointF> v;
        for (int k = 0; k <= 100; ++k)
            v << a + (b - a) * (k / 100.0);
        return v;
    };
    // The plot is 0..400 x 0..300, y downwards as on the screen.
    QTest::newRow("nothing drawn") << QVector<QPointF>{} << int(Corner::TopRight);
    QTest::newRow("a curve rising to the right") << line({0, 300}, {400, 0}) << int(Corner::TopLeft);
    QTest::newRow("an edge step: low left, high right")
        << (line({0, 280}, {200, 280}) + line({200, 20}, {400, 20})) << int(Corner::TopLeft);
    // Both upper corners are covered and both lower ones are free, so this row also fixes that the
    // right one wins a tie.
    QTest::newRow("a curve along the top") << line({0, 10}, {400, 10}) << int(Corner::BottomRight);
    // The bottom left box covers about x 4 to 124 and y 236 to 296, where neither line has a
    // point; the other three corners hold some.
    QTest::newRow("every corner crossed, bottom left least")
        << (line({0, 0}, {400, 300}) + line({200, 0}, {400, 100})) << int(Corner::BottomLeft);
}

void TestLegendPlace::choose()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, corner);
    const QRectF plot(0, 0, 400, 300);
    QCOMPARE(int(LegendPlace::choose(plot, QSizeF(120, 60), QPointF(4, 4), points)), corner);
}

void TestLegendPlace::boxesLieInsideThePlot()
{
    // The plot does not start at the origin, so a box placed without adding the plot's own offset
    // would fall outside it.
    const QRectF plot(10, 20, 400, 300);
    for (Corner c : {Corner::TopRight, Corner::TopLeft, Corner::BottomRight, Corner::BottomLeft}) {
        const QRectF b = LegendPlace::box(plot, QSizeF(120, 60), c, QPointF(4, 6));
        QVERIFY(plot.contains(b));
        QCOMPARE(b.size(), QSizeF(120, 60));
    }
}

// No widget or font is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLegendPlace)
#include "tst_legendplace.moc"
