#include "Fixtures.h"
#include "Lcf.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

// Reference shapes in sixty-fourths, so that every normalised value and its
// interpolation at a point's own energy is exact.
double shape1(int k)
{
    return (k * k % 37) / 64.0;
}
double shape2(int k)
{
    return (k * 7 % 23) / 32.0 + 0.25;
}
double shape3(int k)
{
    return ((k + 11) * (k + 3) % 41) / 64.0;
}

}  // namespace

class LcfTest : public QObject
{
    Q_OBJECT

private:
    // CalcInput keeps pointers to these spectra, so they live as long as the test object.
    AMutE ref1 = Fixtures::normalisedSpectrum(shape1);
    AMutE ref2 = Fixtures::normalisedSpectrum(shape2);
    AMutE ref3 = Fixtures::normalisedSpectrum(shape3);
    AMutE noSpectrum;

    // References 1 and 2 in use (valences 2 and 3), the fit range given by
    // rows 1 and 6 at 8310 and 8390 eV.
    CalcInput input(const AMutE& target)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        in.target = &target;
        in.rows[0].energy = 8310;
        in.rows[0].lcf = true;
        in.rows[5].energy = 8390;
        in.rows[5].lcf = true;
        return in;
    }

private slots:
    void refusals_data();
    void refusals();
    void mixture_data();
    void mixture();
    void fitQualityOfANoisyTarget();
    void secondReferenceWithoutSpectrum();
    void rangeIncludesBothEnds();
    void targetWithoutPoints();
};

void LcfTest::refusals_data()
{
    QTest::addColumn<QString>("lcfRows");
    QTest::addColumn<QString>("refValid");
    QTest::addColumn<QString>("message");

    const QString range = "Energy Range is not selected, which should by selected by CB of TR.";
    QTest::newRow("one row") << "10000000"
                             << "11" << range;
    QTest::newRow("no row") << "00000000"
                            << "11" << range;
    QTest::newRow("range checked before the references") << "00100000"
                                                         << "10" << range;
    QTest::newRow("one valid reference") << "10000100"
                                         << "01"
                                         << "Number of Valid Reference files is 1, which is less than 2";
}

void LcfTest::refusals()
{
    QFETCH(QString, lcfRows);
    QFETCH(QString, refValid);
    QFETCH(QString, message);

    CalcInput in = input(ref1);
    // Flag r of the string belongs to table row r, which replaces the range that input() ticked.
    for (int r = 0; r < 8; ++r)
        in.rows[r].lcf = lcfRows[r] == '1';
    // The first reference loses its spectrum to an empty object, the second to a null pointer, so
    // both ways of having none are covered.
    in.refs[0].spectrum = refValid[0] == '1' ? &ref1 : &noSpectrum;
    in.refs[1].spectrum = refValid[1] == '1' ? &ref2 : nullptr;
    const LcfResult r = Methods::lcf(in, 0.5, 2.5, 3);
    QVERIFY(!r.ok);
    QCOMPARE(r.log, QStringList{message});
    QVERIFY(r.curve.isEmpty());
}

void LcfTest::mixture_data()
{
    QTest::addColumn<double>("c1");
    QTest::addColumn<double>("c2");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.3 and 0.7") << 0.3 << 0.7
                                 << "Result of LCF ::  0.300 :  0.700, Valence =  2.700, Base =  0.000";
    // The fractions are scaled to sum 1 and the valence is theirs: a thinner
    // target has the same valence.
    QTest::newRow("weights summing to 0.9")
        << 0.27 << 0.63 << "Result of LCF ::  0.300 :  0.700, Valence =  2.700, Base =  0.000";
}

void LcfTest::mixture()
{
    QFETCH(double, c1);
    QFETCH(double, c2);
    QFETCH(QString, text);

    const AMutE target = Fixtures::normalisedSpectrum([&](int k) { return c1 * shape1(k) + c2 * shape2(k); });
    const LcfResult r = Methods::lcf(input(target), 0.45, 2.55, 3);
    QVERIFY(r.ok);
    QCOMPARE(r.text, text);
    // The result, its fit quality, and how sure its fractions are.
    QCOMPARE(r.log.size(), 3);
    QCOMPARE(r.log.first(), text);
    QVERIFY2(r.log[1].startsWith("LCF fit quality: R-factor = "), qPrintable(r.log[1]));
    QVERIFY2(r.log.last().startsWith("LCF: Valence = ") && r.log.last().endsWith("(from the fit's residual)"),
             qPrintable(r.log.last()));
    QVERIFY(r.rFactor < 1e-20);
    QCOMPARE(r.refRows, (QVector<int>{0, 1}));
    QVERIFY(qAbs(r.weights[0] - c1) < 1e-12);
    QVERIFY(qAbs(r.weights[1] - c2) < 1e-12);
    QVERIFY(qAbs(r.valence - (2 * c1 + 3 * c2) / (c1 + c2)) < 1e-12);
    QCOMPARE(r.point.fourPsA, 0.45);
    QCOMPARE(r.point.fourPsValence, 2.55);
    QCOMPARE(r.point.lcfA, r.fractions[0]);
    QCOMPARE(r.point.lcfValence, r.valence);
    QCOMPARE(r.point.colour, 3);
}

void LcfTest::secondReferenceWithoutSpectrum()
{
    const AMutE target =
        Fixtures::normalisedSpectrum([](int k) { return 0.3 * shape1(k) + 0.7 * shape3(k); });
    CalcInput in = input(target);
    in.refs[1].spectrum = &noSpectrum;
    in.refs[2] = {true, &ref3, 4.0};
    const LcfResult r = Methods::lcf(in, 0.0, 0.0, 0);
    QVERIFY(r.ok);
    QCOMPARE(r.refRows, (QVector<int>{0, 2}));
    QVERIFY(qAbs(r.fractions[0] - 0.3) < 1e-12);
    QVERIFY(qAbs(r.fractions[1] - 0.7) < 1e-12);
    QVERIFY(qAbs(r.valence - 3.4) < 1e-12);
    QVERIFY(r.text.startsWith("Result of LCF ::  0.300 :  0.700, Valence =  3.400, Base = "));
}

void LcfTest::rangeIncludesBothEnds()
{
    // The target is shifted by dE = 5: its point i lies at 8295 + i eV, where
    // the references hold their point i - 5.
    AMutE target =
        Fixtures::normalisedSpectrum([](int i) { return 0.4 * shape1(i - 5) + 0.6 * shape2(i - 5) + 0.125; });
    target.dE = 5.0;
    CalcInput in = input(target);
    in.rows[0].lcf = in.rows[5].lcf = false;
    in.rows[6].energy = 8330;  // the upper end above the lower in the table
    in.rows[6].lcf = true;
    in.rows[2].energy = 8320;
    in.rows[2].lcf = true;
    const LcfResult r = Methods::lcf(in, 0.0, 0.0, 0);
    QVERIFY(r.ok);
    QCOMPARE(r.curve.size(), 11);
    for (int k = 0; k < 11; ++k) {
        QCOMPARE(r.curve[k].energy, 8320.0 + k);
        QCOMPARE(r.curve[k].angle, 25.0 + k);
        QVERIFY(qAbs(r.curve[k].mu - target.points[25 + k].mu) < 1e-12);
    }
    QVERIFY(qAbs(r.base - 0.125) < 1e-12);
}

void LcfTest::targetWithoutPoints()
{
    // Nothing to fit: refused instead of printing NaN.
    const AMutE empty;
    const LcfResult r = Methods::lcf(input(empty), 0.0, 0.0, 0);
    QVERIFY(!r.ok);
    QVERIFY(r.curve.isEmpty());
    QCOMPARE(r.log.size(), 1);
    QVERIFY2(r.log[0].startsWith("The target has 0 points in the LCF energy range"), qPrintable(r.log[0]));
}

void LcfTest::fitQualityOfANoisyTarget()
{
    // sum((y - fit)^2) / (N - p) estimates the noise's variance; the
    // R-factor is that sum over sum(y^2).
    const double sigma = 0.01;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, sigma);
    QVector<double> added;
    const AMutE target = Fixtures::normalisedSpectrum([&](int k) {
        added.append(noise(random));
        return 0.3 * shape1(k) + 0.7 * shape2(k) + added.last();
    });
    const LcfResult r = Methods::lcf(input(target), 0.45, 2.55, 3);
    QVERIFY(r.ok);
    const int N = r.curve.size();
    QVERIFY(N > 50);
    QVERIFY2(qAbs(std::sqrt(r.reducedSum) / sigma - 1.0) < 0.2, qPrintable(QString::number(r.reducedSum)));
    double yy = 0.0;
    for (const MutPoint& p : r.curve)
        yy += p.mu * p.mu;
    // The fit is close to the data, so sum(fit^2) stands for sum(y^2).
    QVERIFY(qAbs(r.rFactor * yy / (r.reducedSum * (N - 3)) - 1.0) < 0.05);
    QVERIFY(r.log[1].contains(QStringLiteral("over N = %1 points, p = 3").arg(N)));

    // The fractions' SD the fit gives from its residual against the scatter
    // of the fractions fitted to targets of other noise.
    QVERIFY(std::isfinite(r.valenceSD) && r.fractionSD.size() == 2);
    double sum = 0.0, sum2 = 0.0, predicted = 0.0;
    const int runs = 300;
    for (int seed = 0; seed < runs; ++seed) {
        std::mt19937 other(1000 + seed);
        const AMutE t = Fixtures::normalisedSpectrum(
            [&](int k) { return 0.3 * shape1(k) + 0.7 * shape2(k) + noise(other); });
        const LcfResult f = Methods::lcf(input(t), 0.45, 2.55, 3);
        QVERIFY(f.ok);
        sum += f.fractions[0];
        sum2 += f.fractions[0] * f.fractions[0];
        predicted += f.fractionSD.value(0) / runs;
    }
    const double scatter = std::sqrt((sum2 - sum * sum / runs) / (runs - 1));
    QVERIFY2(qAbs(predicted / scatter - 1.0) < 0.15,
             qPrintable(QStringLiteral("predicted %1, scatter %2").arg(predicted).arg(scatter)));
}

QTEST_GUILESS_MAIN(LcfTest)
#include "tst_lcf.moc"
