/*
 * Checks which reference rows shape the histogram axes and which count as fitted. The valence axis
 * reaches 0.5 beyond the smallest and largest valence in use, the other axis from -0.5 to 0.5
 * above the summed jumps of the used spectra. A row needs only its use flag for the valence, but
 * also a spectrum to add a jump or to be fitted.
 */
#include "Fixtures.h"
#include "HistogramRanges.h"

#include <QtTest>

class HistogramRangesTest : public QObject
{
    Q_OBJECT

private:
    // Rows point to these members, which therefore have to outlive them. The second argument is
    // the jump that the sums below expect.
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0);
    AMutE noSpectrum;

private slots:
    void ranges_data();
    void ranges();
    void fittedRefRow_data();
    void fittedRefRow();
};

void HistogramRangesTest::ranges_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<double>("aFrom");
    QTest::addColumn<double>("aTo");
    QTest::addColumn<double>("sumJ");

    // Valences 2, 3, 5 and 0.5; rows 1 and 2 hold spectra, rows 3 and 4 not.
    QTest::newRow("valences 2 and 3") << "1100" << 1.5 << 3.5 << 3.0;
    // With no row in use the limits come out reversed: a minimum of 10 and a maximum of 0, each
    // moved by 0.5.
    QTest::newRow("no used row") << "0000" << 9.5 << 0.5 << 0.0;
    QTest::newRow("used row without spectrum counts for the valence only") << "1010" << 1.5 << 5.5 << 1.0;
    QTest::newRow("valence below every other") << "0101" << 0.0 << 3.5 << 2.0;
}

void HistogramRangesTest::ranges()
{
    QFETCH(QString, use);
    QFETCH(double, aFrom);
    QFETCH(double, aTo);
    QFETCH(double, sumJ);

    QVector<RefRow> refs = {
        {false, &ref1, 2.0}, {false, &ref2, 3.0}, {false, &noSpectrum, 5.0}, {false, nullptr, 0.5}};
    for (int k = 0; k < 4; ++k)
        refs[k].use = use[k] == '1';
    const HistogramRanges h = Methods::setHistogramRanges(refs);
    QCOMPARE(h.aFrom, aFrom);
    QCOMPARE(h.aTo, aTo);
    QCOMPARE(h.tFrom, -0.5);
    QVERIFY(qAbs(h.tTo - (sumJ + 0.5)) < 1e-9);

    const ValenceRange v = Methods::refValenceRange(refs);
    QCOMPARE(v.min, aFrom + 0.5);
    QCOMPARE(v.max, aTo - 0.5);
    // Negative when no row is used: 0 - 10 = -10.
    QCOMPARE(v.width, v.max - v.min);
}

void HistogramRangesTest::fittedRefRow_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0 << 0;
    // Rows 0 and 3 qualify: row 1 is unused and row 2 has no spectrum, so n = 1 means row 3.
    QTest::newRow("second skips the unused and the empty row") << 1 << 3;
    QTest::newRow("beyond the fitted rows") << 2 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void HistogramRangesTest::fittedRefRow()
{
    QFETCH(int, n);
    QFETCH(int, row);
    const QVector<RefRow> refs = {
        {true, &ref1, 2.0}, {false, &ref2, 3.0}, {true, &noSpectrum, 5.0}, {true, &ref2, 1.0}};
    QCOMPARE(Methods::fittedRefRow(refs, n), row);
}

QTEST_GUILESS_MAIN(HistogramRangesTest)
#include "tst_histogramranges.moc"
