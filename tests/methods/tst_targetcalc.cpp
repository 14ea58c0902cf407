/*
 * Tests Methods::calcTarget, which works out the reference shares, the valence and the edge jump
 * of a target, and the fit Methods::fitNeq on its own. The calcTarget tests build a CalcInput,
 * flag the used rows and the V point with Fixtures::setRows, choose a method and compare the
 * result with a mixture made from known numbers. The isosbestic forms are checked on values
 * written into the table rows, the NEQ methods on mixed spectra. Where rows are filled, the flags
 * have to be set first, because the values depend on them.
 */
#include "Fixtures.h"
#include "Neq.h"
#include "TargetCalc.h"

#include <QtTest>

#include <cmath>

namespace {

enum Method { LeastSquare, Exact, NeqLinear, NeqVic };

// Sets all four switches each time, so nothing is left over from the input's defaults. The NEQ
// methods keep leastSquareForm on and still give a NEQ result, so nonEquiv has precedence.
// nonNegative is not touched; the test that needs it sets it itself.
void setMethod(CalcInput& in, int method)
{
    in.options.nonEquiv = method == NeqLinear || method == NeqVic;
    in.options.exactForm = method == Exact;
    in.options.leastSquareForm = method != Exact;
    in.options.bgLinear = method != NeqVic;
}

}  // namespace

class TargetCalcTest : public QObject
{
    Q_OBJECT

private:
    // Two references with white lines at different energies, so that their
    // background-subtracted values are independent of each other and of the
    // background terms; valences 2 and 3.
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    AMutE ref3 = Fixtures::spectrum(0.2, 1.0, 0.5, 8470.0);
    AMutE ref4 = Fixtures::spectrum(0.05, 1.0, 0.8, 8415.0);
    AMutE noSpectrum;  // not valid

    // The input holds addresses: those of ref1 and ref2, which live as long as the test object,
    // and that of target, which must outlive the returned CalcInput. A temporary would bind to the
    // parameter and leave a dangling pointer. Tests that need other references or valences change
    // the entries afterwards.
    CalcInput twoRefs(const AMutE& target)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        in.target = &target;
        return in;
    }

    // Table values of a target that is the mixture a of the two references
    // with edge jump tau on the background mu0 + k * E. Isosbestic rows hold
    // R1 / J1 = R2 / J2, the V-point rows do not.
    void fillMixture(CalcInput& in, double a, double tau, double mu0, double k)
    {
        const double J1 = ref1.edgeJump();
        const double J2 = ref2.edgeJump();
        // One value for each row, so the table may have at most eight.
        const double r1[8] = {0.5, 0.9, 1.3, 1.1, 0.7, 1.2, 0.95, 1.05};
        for (int r = 0; r < in.rows.size(); ++r) {
            EnergyRow& row = in.rows[r];
            row.mut[0] = r1[r];
            // On an isosbestic row mut[1] / J2 equals mut[0] / J1, so a cancels and mutT is mu0 +
            // k * E + tau * mut[0] / J1: these rows fix the background and tau. Only the V-point
            // row, for instance 1.3 against 0.8 in the third row, depends on a. The vPoint flags
            // must therefore be set before the call.
            row.mut[1] = row.vPoint ? 0.8 : r1[r] * J2 / J1;
            row.mutT = mu0 + k * row.energy + tau * (a * row.mut[0] / J1 + (1 - a) * row.mut[1] / J2);
        }
    }

private slots:
    void refusals_data();
    void refusals();
    void threePointForm();
    void recoversMixture_data();
    void recoversMixture();
    void targetEqualToFirstReference_data();
    void targetEqualToFirstReference();
    void laterVPointReplacesEarlier();
    void neqPureFirstReference();
    void neqThirdOfFourReferencesWithoutSpectrum();
    void fitNeqRecoversBackground_data();
    void fitNeqRecoversBackground();
    void fitNeqVictoreenAtEnergyZero();
    void neqNonNegative_data();
    void neqNonNegative();
};

// In the four strings each character stands for one row or one reference, in order, and '1' means
// set. The message is compared whole, so its wording and spelling must be exactly what calcTarget
// logs.
void TargetCalcTest::refusals_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("vPoint");
    QTest::addColumn<QString>("refUse");
    QTest::addColumn<QString>("refValid");
    QTest::addColumn<bool>("target");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("message");

    QTest::newRow("no V point, four points")
        << "11110000"
        << "00000000"
        << "1100"
        << "1100" << true << int(LeastSquare) << "V Point is not selected.";
    QTest::newRow("no V point, non-isosbestic method")
        << "11110000"
        << "00000000"
        << "1100"
        << "1100" << true << int(NeqLinear) << "V Point is not selected.";
    // The third row carries the V-point flag but is not in use, so the flag does not count.
    QTest::newRow("V point on an unused row")
        << "11010000"
        << "00100000"
        << "1100"
        << "1100" << true << int(LeastSquare) << "V Point is not selected.";
    // Three conditions fail at once: no V point, only one valid reference and no target. The
    // single expected message fixes which check comes first.
    QTest::newRow("V point checked before the references")
        << "11110000"
        << "00000000"
        << "1100"
        << "1000" << false << int(LeastSquare) << "V Point is not selected.";
    QTest::newRow("one valid reference")
        << "11110000"
        << "00100000"
        << "1100"
        << "1000" << true << int(LeastSquare) << "Number of valied Ref Files is 1, which is less than 2.";
    // Both references have spectra but one is not used; the count takes only those that are used
    // and valid.
    QTest::newRow("valid reference not in use")
        << "11110000"
        << "00100000"
        << "1000"
        << "1100" << true << int(NeqLinear) << "Number of valied Ref Files is 1, which is less than 2.";
    // References 2 and 3 are used and valid, so the count of 2 is reached. The isosbestic forms
    // still need the first two used references themselves, and a later one does not stand in for
    // them.
    QTest::newRow("first used reference without spectrum")
        << "11110000"
        << "00100000"
        << "1110"
        << "0110" << true << int(LeastSquare) << "The 1st Ref File is not valid.";
    QTest::newRow("second used reference without spectrum")
        << "11110000"
        << "00100000"
        << "1110"
        << "1010" << true << int(LeastSquare) << "The 2nd Ref File is not valid.";
    QTest::newRow("no target spectrum")
        << "11110000"
        << "00100000"
        << "1100"
        << "1100" << false << int(LeastSquare) << "Target File1 is not valid.";
    QTest::newRow("five rows with the exact form")
        << "11111000"
        << "00100000"
        << "1100"
        << "1100" << true << int(Exact) << "Number of selected data sets 5 is not 4.";
    // With the least-square option three rows go to the three-point form and four or more to the
    // fit, so two rows suit neither; the message names 4 all the same.
    QTest::newRow("two rows") << "01100000"
                              << "00100000"
                              << "1100"
                              << "1100" << true << int(LeastSquare)
                              << "Number of selected data sets 2 is not 4.";
    // Two references and the background C0 + C1 * E make four unknowns, too many for three rows.
    QTest::newRow("linear background with three rows")
        << "11100000"
        << "00100000"
        << "1100"
        << "1100" << true << int(NeqLinear) << "Number of selected data sets 3 is not 4.";
    // The third background term C2 raises the unknowns to five, against four rows.
    QTest::newRow("Vic. background with four rows")
        << "11110000"
        << "00100000"
        << "1100"
        << "1100" << true << int(NeqVic) << "Number of selected data sets 4 is not 5.";
    // Two V points leave fewer isosbestic rows than the row count suggests;
    // the forms would read rows that are not there.
    QTest::newRow("two V points, three rows")
        << "11100000"
        << "10100000"
        << "1100"
        << "1100" << true << int(LeastSquare) << "Number of isosbestic points 1 is less than 2.";
    // Four rows less two V points leave two isosbestic rows, while background level, slope and
    // edge jump need three.
    QTest::newRow("two V points, four rows, exact form")
        << "11110000"
        << "10100000"
        << "1100"
        << "1100" << true << int(Exact) << "Number of isosbestic points 2 is less than 3.";
}

void TargetCalcTest::refusals()
{
    QFETCH(QString, use);
    QFETCH(QString, vPoint);
    QFETCH(QString, refUse);
    QFETCH(QString, refValid);
    QFETCH(bool, target);
    QFETCH(int, method);
    QFETCH(QString, message);

    CalcInput in = Fixtures::emptyInput();
    Fixtures::setRows(in, use.toLatin1().constData(), vPoint.toLatin1().constData());
    const AMutE* spectra[4] = {&ref1, &ref2, &ref3, &ref4};
    for (int k = 0; k < 4; ++k) {
        in.refs[k].use = refUse[k] == '1';
        // A reference without spectrum is a pointer to an empty AMutE, not null; a missing target,
        // below, is null.
        in.refs[k].spectrum = refValid[k] == '1' ? spectra[k] : &noSpectrum;
    }
    in.target = target ? &ref1 : nullptr;
    setMethod(in, method);

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(!r.ok);
    // The log holds this one message and nothing else: a refusal ends at the first check that
    // fails.
    QCOMPARE(r.log, QStringList{message});
}

void TargetCalcTest::threePointForm()
{
    CalcInput in = twoRefs(ref1);
    Fixtures::setRows(in, "01110000", "00010000");
    // Isosbestic rows 2 and 3 and the V point at row 4; row 1 is unused and
    // holds nonsense. q1 = 2, q2 = 0.5 and the target's qT = 0.875 give a = 0.25.
    const double R1[4] = {NAN, 1.0, 2.0, 3.0};
    const double R2[4] = {NAN, 1.0, 2.0, 1.5};
    const double T[4] = {NAN, 0.0, 4.0, 3.5};
    for (int r = 0; r < 4; ++r) {
        in.rows[r].mut[0] = R1[r];
        in.rows[r].mut[1] = R2[r];
        in.rows[r].mutT = T[r];
        in.rows[r].energy = 8400.0;  // energies play no part; all four at one
    }
    // Each q is the V point's rise over the rise between the isosbestic rows: q1 = (3 - 1) / (2 -
    // 1) = 2, q2 = (1.5 - 1) / (2 - 1) = 0.5, qT = (3.5 - 0) / (4 - 0) = 0.875. Then a = (0.875 -
    // 0.5) / (2 - 0.5) = 0.25 and the valence is 0.25 * 2 + 0.75 * 3 = 2.75. Were the unused row
    // read, its NaN would spread into a.
    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    QCOMPARE(r.text, QStringLiteral("3ps: a = 0.25, Valence = 2.75"));
    QCOMPARE(r.log, QStringList{r.text});
    QCOMPARE(r.a, 0.25);
    QCOMPARE(r.valence, 2.75);
    QVERIFY(!r.nonEquiv);
}

void TargetCalcTest::recoversMixture_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("logged");

    // The exact form returns its text in r.text alone; the least-square form also logs it.
    QTest::newRow("exact, four rows") << "11110000" << int(Exact) << "a = " << false;
    QTest::newRow("least square, four rows") << "11110000" << int(LeastSquare) << "4ps2: a = " << true;
    QTest::newRow("least square, six rows") << "11111100" << int(LeastSquare) << "4ps2: a = " << true;
}

void TargetCalcTest::recoversMixture()
{
    QFETCH(QString, use);
    QFETCH(int, method);
    QFETCH(QString, prefix);
    QFETCH(bool, logged);

    CalcInput in = twoRefs(ref1);
    Fixtures::setRows(in, use.toLatin1().constData(), "00100000");
    setMethod(in, method);
    const double tau = 1.5;
    fillMixture(in, 0.4, tau, 0.2, 1e-4);

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    QVERIFY(qAbs(r.a - 0.4) < 1e-9);
    // 0.4 * 2 + 0.6 * 3 = 2.6.
    QVERIFY(qAbs(r.valence - 2.6) < 1e-9);
    // The expected t is tau divided by the mean edge jump of the two references.
    const double t = 2 * tau / (ref1.edgeJump() + ref2.edgeJump());
    QVERIFY(qAbs(r.t - t) < 1e-9);
    QCOMPARE(r.text, prefix + QString("%1, Valence = %2, t/ts = %3").arg(r.a).arg(r.valence).arg(r.t));
    // The least-square form says how well it fitted, on a line of its own.
    const bool quality = method == int(LeastSquare);
    QCOMPARE(r.log.size(), logged ? (quality ? 2 : 1) : 0);
    if (logged)
        QCOMPARE(r.log.first(), r.text);
    // Three isosbestic rows leave the fit's three coefficients no residual.
    if (quality && use.count('1') == 4)
        QCOMPARE(
            r.log.last(),
            QStringLiteral(
                "Fit quality: not defined: the fit has 3 energy points for its 3 coefficients, and a residual needs more points than coefficients."));
    else if (quality)
        QVERIFY2(r.log.last().startsWith("Fit quality: residual RMS = "), qPrintable(r.log.last()));
    // With one V point, four rows leave three isosbestic points for three coefficients, so
    // residualRms and rFactor are both NaN; six rows leave five points, and both are numbers.
    if (quality)
        QCOMPARE(std::isnan(r.residualRms) && std::isnan(r.rFactor), use.count('1') == 4);
}

void TargetCalcTest::targetEqualToFirstReference_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("exact") << int(Exact) << "a = ";
    QTest::newRow("least square") << int(LeastSquare) << "4ps2: a = ";
}

void TargetCalcTest::targetEqualToFirstReference()
{
    QFETCH(int, method);
    QFETCH(QString, prefix);

    CalcInput in = twoRefs(ref1);
    Fixtures::setRows(in, "11110000", "00100000");
    setMethod(in, method);
    // Called for the reference columns only: with these zeros mutT becomes 0, and the loop below
    // replaces it with the first reference's value.
    fillMixture(in, 0.0, 0.0, 0.0, 0.0);
    for (EnergyRow& row : in.rows)
        row.mutT = row.mut[0];

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    const double J1 = ref1.edgeJump(), J2 = ref2.edgeJump();
    QVERIFY(qAbs(r.a - 1.0) < 1e-9);
    // The target is J1 * (R1 / J1) without background, so its edge jump is J1, here divided by the
    // mean jump (J1 + J2) / 2.
    QVERIFY(qAbs(r.t - 2 * J1 / (J1 + J2)) < 1e-9);
    QCOMPARE(r.text, prefix + "1, Valence = 2, t/ts = " + QString::number(2 * J1 / (J1 + J2)));
}

void TargetCalcTest::laterVPointReplacesEarlier()
{
    CalcInput in = twoRefs(ref1);
    Fixtures::setRows(in, "11111000", "10100000");
    // Five rows with two V points leave three isosbestic ones, just enough for background level,
    // slope and edge jump.
    fillMixture(in, 0.4, 1.5, 0.2, 1e-4);
    // Were the first V-point row used in any role, its values would make
    // the result NaN.
    in.rows[0].mut[0] = in.rows[0].mut[1] = in.rows[0].mutT = NAN;

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    QVERIFY(qAbs(r.a - 0.4) < 1e-9);
}

void TargetCalcTest::neqPureFirstReference()
{
    CalcInput in = twoRefs(ref1);
    Fixtures::setRows(in, "11111111", "00100000");
    setMethod(in, NeqLinear);

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    QVERIFY(r.nonEquiv);
    // The 13 values are four shares (0 to 3), four amounts (4 to 7), C0 to C2 (8 to 10), the
    // valence (11) and the target's edge jump (12), which is the sum of the amounts.
    const QVector<double>& v = r.neqValues;
    QCOMPARE(v.size(), 13);
    QVERIFY(qAbs(v[0] - 1.0) < 1e-9);
    QVERIFY(qAbs(v[1]) < 1e-9);
    // The tolerance of QCOMPARE for doubles is relative, so against 0.0 only zero itself passes.
    // That suits places no reference fills; fitted values carry rounding and get a qAbs limit.
    QCOMPARE(v[2], 0.0);
    QCOMPARE(v[3], 0.0);
    QVERIFY(qAbs(v[8]) < 1e-9);   // C0
    QVERIFY(qAbs(v[9]) < 1e-12);  // C1, per eV
    QCOMPARE(v[10], 0.0);         // C2 of a linear background
    QVERIFY(qAbs(v[11] - 2.0) < 1e-9);
    QVERIFY(qAbs(v[12] - ref1.edgeJump()) < 1e-9);
    QCOMPARE(r.t, v[12]);
    QCOMPARE(r.a, v[0]);
    QCOMPARE(r.valence, v[11]);
    QCOMPARE(r.dMutText, QString::number(v[12], 'g', 6));
    QCOMPARE(r.refDisplays.size(), 2);
    QCOMPARE(r.refDisplays[0].row, 0);
    QCOMPARE(r.refDisplays[0].ratioText, QString::number(v[0], 'g', 6));
    QCOMPARE(r.refDisplays[0].amountText, QString::number(v[4], 'g', 6));
}

void TargetCalcTest::neqThirdOfFourReferencesWithoutSpectrum()
{
    // The target is the mixture 0.2 : 0.3 : 0.5 of references 1, 2 and 4 in
    // every point; reference 3 is used but holds no spectrum.
    AMutE target = ref1;
    for (int i = 0; i < target.points.size(); ++i)
        target.points[i].mu =
            0.2 * ref1.points[i].mu + 0.3 * ref2.points[i].mu / ref2.edgeJump() + 0.5 * ref4.points[i].mu;
    // The points have changed since the copy from ref1, so the lines fitted to them, from which
    // the edge jump follows, have to be fitted again.
    target.fitLines();
    CalcInput in = twoRefs(target);
    // Valence 1 in place of 3 gives 0.2 * 2 + 0.3 * 1 + 0.5 * 3 = 2.2. The 2.0 of the empty third
    // reference must not enter the sum.
    in.refs[1].valence = 1.0;
    in.refs[2] = {true, &noSpectrum, 2.0};
    in.refs[3] = {true, &ref4, 3.0};
    Fixtures::setRows(in, "11111111", "00000000");
    in.rows[2].vPoint = true;  // one more data point for this method
    setMethod(in, NeqLinear);

    const TargetResult r = Methods::calcTarget(in);
    QVERIFY(r.ok);
    const QVector<double>& v = r.neqValues;
    const double expected[13] = {
        0.2, 0.3, 0.5, 0.0, 0.2, 0.3, 0.5, 0.0, 0.0, 0.0, 0.0, 0.2 * 2 + 0.3 * 1 + 0.5 * 3, 1.0};
    for (int k = 0; k < 13; ++k)
        QVERIFY2(qAbs(v[k] - expected[k]) < 1e-6, qPrintable(QString::number(k)));
    // The values are packed: reference 4 takes the third place, v[2] and v[6], and the fourth
    // stays 0. refDisplays keeps the position in the table instead, so its third entry names row
    // 3.
    QCOMPARE(v[3], 0.0);
    QCOMPARE(v[7], 0.0);
    QCOMPARE(r.refDisplays.size(), 3);
    QCOMPARE(r.refDisplays[0].row, 0);
    QCOMPARE(r.refDisplays[1].row, 1);
    QCOMPARE(r.refDisplays[2].row, 3);
    QCOMPARE(r.refDisplays[2].ratioText, QString::number(v[2], 'g', 6));
    QCOMPARE(r.refDisplays[2].amountText, QString::number(v[6], 'g', 6));
    QCOMPARE(r.text,
             QStringLiteral("Result of NEQ ::  0.200 :  0.300 :  0.500, Valence =  2.200, t =  1.000"));
    // The result, its fit quality and its uncertainty.
    QCOMPARE(r.log.size(), 3);
    QCOMPARE(r.log.first(), r.text);
    QVERIFY2(r.log.last().startsWith(QLatin1String("Valence = 2.200 +- ")), qPrintable(r.log.last()));
}

void TargetCalcTest::fitNeqRecoversBackground_data()
{
    QTest::addColumn<bool>("vic");
    QTest::addColumn<double>("C0");
    QTest::addColumn<double>("C1");
    QTest::addColumn<double>("C2");
    QTest::newRow("linear") << false << 0.3 << 2e-5 << 0.0;
    QTest::newRow("Vic.") << true << 0.3 << 0.02 << -0.004;
}

void TargetCalcTest::fitNeqRecoversBackground()
{
    QFETCH(bool, vic);
    QFETCH(double, C0);
    QFETCH(double, C1);
    QFETCH(double, C2);

    // Wide energies keep lambda^3 and lambda^4 apart.
    const QVector<double> E = {6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000};
    const QVector<QVector<double>> R = {{0.0, 0.1, 0.9, 1.4, 1.0, 1.1, 0.9, 1.0},
                                        {0.0, 0.0, 0.3, 0.8, 1.6, 1.2, 1.0, 1.0}};
    const QVector<double> w = {0.25, 0.75};
    QVector<double> Y;
    for (int j = 0; j < E.size(); ++j) {
        // Over these energies lambda falls from about 2.07 to 0.95 angstrom, so the ratio of its
        // fourth to its third power changes by more than a factor of two. Over a narrow range the
        // two terms would be nearly proportional and C1 and C2 could not be told apart.
        const double lambda = Methods::kHcEvAngstrom / E[j];
        const double bg = vic ? C0 + C1 * std::pow(lambda, 3) + C2 * std::pow(lambda, 4) : C0 + C1 * E[j];
        Y.append(0.6 * R[0][j] + 0.2 * R[1][j] + bg);
    }
    double A = 0.0;
    const QVector<double> v = Methods::fitNeq(vic, Y, R, E, w, 4, A);
    QCOMPARE(v.size(), 13);
    // The coefficients 0.6 and 0.2 times their weights give 0.15 and 0.15, so A is 0.3 and both
    // shares are 0.5.
    const double amount = 0.25 * 0.6 + 0.75 * 0.2;
    QVERIFY(qAbs(A - amount) < 1e-9);
    QVERIFY(qAbs(v[0] - 0.25 * 0.6 / amount) < 1e-9);
    QVERIFY(qAbs(v[1] - 0.75 * 0.2 / amount) < 1e-9);
    QVERIFY(qAbs(v[8] - C0) < 1e-7);
    QVERIFY(qAbs(v[9] - C1) < 1e-9);
    QVERIFY(qAbs(v[10] - C2) < 1e-9);
    // fitNeq fills only the shares of the references it gets and the background. The amounts, the
    // valence and the edge jump stay 0 here, though calcTarget returns them filled.
    for (int k : {2, 3, 4, 5, 6, 7, 11, 12})
        QCOMPARE(v[k], 0.0);
}

void TargetCalcTest::fitNeqVictoreenAtEnergyZero()
{
    // An empty Energy field reads 0: lambda is infinite and so is the system.
    const QVector<double> E = {0, 7000, 8000, 9000, 10000, 11000};
    const QVector<QVector<double>> R = {{0.0, 0.1, 0.9, 1.4, 1.0, 1.1}, {0.0, 0.0, 0.3, 0.8, 1.6, 1.2}};
    const QVector<double> Y = {0.1, 0.2, 0.7, 1.3, 1.5, 1.4};
    double A = 0.0;
    // Division by zero gives infinity here, not a crash. The call must still return all 13 values,
    // with the failure visible as a share or coefficient that is not finite, which a caller can
    // test for.
    const QVector<double> v = Methods::fitNeq(true, Y, R, E, {0.5, 0.5}, 4, A);
    QCOMPARE(v.size(), 13);
    QVERIFY(!qIsFinite(v[0]) || !qIsFinite(v[8]) || !qIsFinite(v[9]));
}

void TargetCalcTest::neqNonNegative_data()
{
    QTest::addColumn<double>("share");  // of the first reference's edge
    QTest::addColumn<int>("method");
    QTest::newRow("inside, linear") << 0.4 << int(NeqLinear);
    QTest::newRow("inside, Victoreen") << 0.4 << int(NeqVic);
    QTest::newRow("beyond the first, linear") << 1.4 << int(NeqLinear);
    QTest::newRow("beyond the first, Victoreen") << 1.4 << int(NeqVic);
    QTest::newRow("beyond the second, linear") << -0.3 << int(NeqLinear);
}

void TargetCalcTest::neqNonNegative()
{
    QFETCH(double, share);
    QFETCH(int, method);

    // Both references' edges scaled to the first's, so that the plain fit's
    // shares are share and 1 - share.
    AMutE target = ref1;
    const double J = ref1.edgeJump() / ref2.edgeJump();
    // J brings the second spectrum to the edge jump J1, so the two amounts are share * J1 and (1 -
    // share) * J1 and add up to J1. A share of 1.4 thus means 1.4 and -0.4.
    for (int i = 0; i < target.points.size(); ++i)
        target.points[i].mu = share * ref1.points[i].mu + (1 - share) * J * ref2.points[i].mu;
    target.fitLines();
    CalcInput in = twoRefs(target);
    Fixtures::setRows(in, "11111111", "00100000");
    setMethod(in, method);
    const TargetResult plain = Methods::calcTarget(in);
    // The second run differs from the first in this option alone.
    in.options.nonNegative = true;
    const TargetResult held = Methods::calcTarget(in);
    QVERIFY(plain.ok && held.ok);
    QVERIFY(qAbs(plain.neqValues[0] - share) < 1e-6);

    if (share >= 0.0 && share <= 1.0) {
        // Between 0 and 1 the plain fit has no negative share, so the option must change neither
        // the values nor the log.
        QCOMPARE(held.neqValues, plain.neqValues);
        QCOMPARE(held.log, plain.log);
        return;
    }
    // The share beyond a reference goes to it whole; the other is held at 0.
    const int whole = share > 1.0 ? 0 : 1;
    QCOMPARE(held.neqValues[whole], 1.0);
    QCOMPARE(held.neqValues[1 - whole], 0.0);
    // For a share of 1.4 the plain valence is 1.4 * 2 - 0.4 * 3 = 1.6, outside the references' 2
    // to 3; held, it is 2. For -0.3 it goes from 3.3 to 3.
    QCOMPARE(held.valence, in.refs[whole].valence);
    QVERIFY(held.log[1].startsWith("Fit quality: residual RMS = "));
    // With a share held at 0 the fit can no longer follow the target as closely, so its quality
    // line, the second in the log, has to differ from the plain fit's.
    QVERIFY(held.log[1] != plain.log[1]);
    QVERIFY2(held.log.last().endsWith("(from the fit's residual; 1 reference(s) held at 0)"),
             qPrintable(held.log.last()));
}

QTEST_GUILESS_MAIN(TargetCalcTest)
#include "tst_targetcalc.moc"
