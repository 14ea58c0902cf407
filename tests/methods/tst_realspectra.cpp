/*
 * Loads measured reference spectra and runs them through the target, map and linear-combination
 * calculations, then through the energy planner. The first test mixes two references into a target
 * of known make-up, fills the eight energy rows from those spectra, and expects either a valence
 * between the references' or a refusal with a given opening. The second plans six energies for a
 * pair of references and compares the predicted SD with that of six fixed offsets. All spectra in
 * a test share the edge found in the first reference, and the rows point at local spectra and
 * images that must outlive the calls.
 */
#include "EnergyPlan.h"
#include "Fixtures.h"
#include "Lcf.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "TargetCalc.h"

#include <QtTest>

// Measured reference spectra, as a new user would load them: good input
// gives valences between those of the references, and the combinations
// that gave confident nonsense are refused.
namespace {

// With the variable unset the path becomes "/data/spectra"; the tests look for the first file
// there and skip the row if it is absent.
QString spectraDir()
{
    return qEnvironmentVariable("OSTRA_SHARED_DIR") + QStringLiteral("/data/spectra");
}

// The panel's set-up of a spectrum once the first reference has reported
// its edge: regions 50 eV below and 100 eV above it, lines fitted.
void setEdge(AMutE& s, double e0)
{
    // The edge and both limits go in before fitLines(), which takes no arguments and so has only
    // the spectrum's own state to work from.
    s.edge = e0;
    s.preEdgeEnd = e0 - 50;
    s.postEdgeStart = e0 + 100;
    s.fitLines();
}

// OwnEdge places the rows around the edge that was found; NickelDefaults leaves the energies that
// emptyInput() put there. Both enums travel through the data table as int, so they need no
// metatype.
enum Energies { OwnEdge, NickelDefaults };
// FourPoints turns nonEquiv off; the other two turn it on and differ in bgLinear, which is false
// for NeqVic alone.
enum Method { FourPoints, NeqLinear, NeqVic };

}  // namespace

// Qt Test calls each test slot once for every row that the slot of the same name ending in _data
// has added.
class RealSpectraTest : public QObject
{
    Q_OBJECT
private slots:
    void referencesAsAUserLoadsThem_data();
    void referencesAsAUserLoadsThem();
    void plannedEnergiesBeatHandPickedOnes_data();
    void plannedEnergiesBeatHandPickedOnes();
};

void RealSpectraTest::referencesAsAUserLoadsThem_data()
{
    QTest::addColumn<QString>("file1");
    QTest::addColumn<QString>("file2");
    QTest::addColumn<int>("energies");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("refusal");  // start of the target's and the map's refusal; empty: runs

    QTest::newRow("Fe, non-isosbestic") << "Fe-FeO.dat"
                                        << "Fe-Fe2O3.dat" << int(OwnEdge) << int(NeqLinear) << "";
    QTest::newRow("Fe, non-isosbestic, Victoreen") << "Fe-FeO.dat"
                                                   << "Fe-Fe2O3.dat" << int(OwnEdge) << int(NeqVic) << "";
    QTest::newRow("Fe, four points") << "Fe-FeO.dat"
                                     << "Fe-Fe2O3.dat" << int(OwnEdge) << int(FourPoints) << "";
    QTest::newRow("Mn, non-isosbestic") << "Mn-MnO.dat"
                                        << "Mn-Mn2O3.dat" << int(OwnEdge) << int(NeqLinear) << "";
    QTest::newRow("Mn, non-isosbestic, Victoreen") << "Mn-MnO.dat"
                                                   << "Mn-Mn2O3.dat" << int(OwnEdge) << int(NeqVic) << "";
    // Before, "1.333 : -0.333" and a valence of 3.2.
    QTest::newRow("Fe references at the default Ni energies")
        << "Fe-FeO.dat"
        << "Fe-Fe2O3.dat" << int(NickelDefaults) << int(NeqLinear)
        << "The energy 8313 eV of row 1 lies outside";
    QTest::newRow("one Fe file as both references")
        << "Fe-FeO.dat"
        << "Fe-FeO.dat" << int(OwnEdge) << int(NeqLinear)
        << "Ref 1 and Ref 2 cannot be told apart at the chosen energies";
}

void RealSpectraTest::referencesAsAUserLoadsThem()
{
    QFETCH(QString, file1);
    QFETCH(QString, file2);
    QFETCH(int, energies);
    QFETCH(int, method);
    const bool nonEquiv = method != FourPoints;
    QFETCH(QString, refusal);
    if (!QFileInfo::exists(spectraDir() + "/" + file1))
        QSKIP("the measured spectra are not there");

    AMutE ref1, ref2;
    QVERIFY(ref1.readFile(spectraDir() + "/" + file1));
    QVERIFY(ref2.readFile(spectraDir() + "/" + file2));
    const double e0 = ref1.findEdge();
    setEdge(ref1, e0);
    setEdge(ref2, e0);
    // The target: 0.4 of the first reference's absorbance, 0.6 of the second's.
    AMutE target = ref1;
    // The copy keeps the first reference's energies, and the second is read at those. The mixing
    // is done on raw absorbance, so references with unequal edge steps do not give exactly 0.4 * 2
    // + 0.6 * 3 = 2.6; the checks therefore ask only for a valence between 2 and 3.
    for (MutPoint& p : target.points)
        p.mu = 0.4 * p.mu + 0.6 * ref2.valueAt(Raw, p.energy);
    setEdge(target, e0);

    CalcInput in = Fixtures::emptyInput();
    in.refs[0] = {true, &ref1, 2.0};
    in.refs[1] = {true, &ref2, 3.0};
    in.target = &target;
    in.options.nonEquiv = nonEquiv;
    in.options.bgLinear = method != NeqVic;
    // In eV from the edge: an edge at 7120 puts the rows at 7080 to 7210.
    const double offsets[8] = {-40, 2, 6, 10, 15, 25, 45, 90};
    // Four points: three rows where the normalised references cross, found
    // by a coarse search, and the V point where they differ most.
    Fixtures::setRows(in, nonEquiv ? "11111111" : "11110000", nonEquiv ? "00001000" : "00010000");
    for (int r = 0; r < 8; ++r) {
        EnergyRow& row = in.rows[r];
        if (energies == OwnEdge)
            row.energy = e0 + offsets[r];
        // The first and last rows bound the combination fit, 40 eV below to 90 eV above the edge.
        // With four points, row 0 moves to the first crossing further down while row 7 stays where
        // it is.
        row.lcf = r == 0 || r == 7;
    }
    if (energies == OwnEdge && !nonEquiv) {
        QVector<double> crossings;
        double best = e0, widest = 0.0;
        double before = 0.0;
        for (double e = e0 - 20; e <= e0 + 80; e += 0.5) {
            const double d = ref1.valueAt(ByTwoLines, e) - ref2.valueAt(ByTwoLines, e);
            // The first sample has no predecessor to compare signs with. A crossing is recorded at
            // the sample after the sign change, so at most one 0.5 eV step late. Only three are
            // kept, but the scan goes on because the widest gap may come later.
            if (e > e0 - 20 && (d > 0) != (before > 0) && crossings.size() < 3)
                crossings.append(e);
            if (std::fabs(d) > widest) {
                widest = std::fabs(d);
                best = e;
            }
            before = d;
        }
        // Checked before the loop below indexes three crossings.
        QVERIFY(crossings.size() == 3);
        for (int r = 0; r < 3; ++r)
            in.rows[r].energy = crossings[r];
        in.rows[3].energy = best;
    }
    A2DData images[8];
    // Runs after the energies are final, since every value is read at row.energy. The rows' own
    // values have the pre-edge subtracted, whereas the image holds the target's raw absorbance,
    // the same in both pixels.
    for (int r = 0; r < 8; ++r) {
        EnergyRow& row = in.rows[r];
        row.mut[0] = ref1.valueAt(SubPre, row.energy);
        row.mut[1] = ref2.valueAt(SubPre, row.energy);
        row.mutT = target.valueAt(SubPre, row.energy);
        images[r] =
            Fixtures::absorbanceImage(2, 1, [&](int, int) { return target.valueAt(Raw, row.energy); });
        row.image = &images[r];
        row.loaded = true;
    }

    const TargetResult t = Methods::calcTarget(in);
    MapResult result;
    const MapHistogramRanges ranges{{1.5, 3.5, 21}, {-0.5, 3.0, 21}};
    const MapRun m = Methods::calcMap(in, ranges, result);
    // Target and map must refuse for the same reason, in the first line of their logs. There is no
    // valence to check after that, hence the early return.
    if (!refusal.isEmpty()) {
        QVERIFY(!t.ok);
        QVERIFY2(t.log.value(0).startsWith(refusal), qPrintable(t.log.join('\n')));
        QVERIFY(!m.ok);
        QVERIFY2(m.log.value(0).startsWith(refusal), qPrintable(m.log.join('\n')));
        return;
    }
    QVERIFY2(t.ok, qPrintable(t.log.join('\n')));
    QVERIFY2(t.valence > 2.0 && t.valence < 3.0, qPrintable(t.text));
    QVERIFY2(m.ok, qPrintable(m.log.join('\n')));
    // Takes the target's a and valence, so it can only follow the check that the target
    // calculation succeeded.
    const LcfResult l = Methods::lcf(in, t.a, t.valence, 0);
    QVERIFY2(l.ok, qPrintable(l.log.join('\n')));
    QVERIFY2(l.valence > 2.0 && l.valence < 3.0, qPrintable(l.text));
}

// May stand before the remaining definitions, as the macro needs only the class declaration.
QTEST_GUILESS_MAIN(RealSpectraTest)
void RealSpectraTest::plannedEnergiesBeatHandPickedOnes_data()
{
    QTest::addColumn<QString>("file1");
    QTest::addColumn<QString>("file2");
    QTest::newRow("Fe: FeO, Fe2O3") << "Fe-FeO.dat"
                                    << "Fe-Fe2O3.dat";
    QTest::newRow("Mn: MnO, Mn2O3") << "Mn-MnO.dat"
                                    << "Mn-Mn2O3.dat";
    QTest::newRow("Ni: NiO, LaNiO3") << "Ni-NiO.dat"
                                     << "Ni-LaNiO3.dat";
}

// Six energies a user would pick by hand at the usual offsets from the edge
// against six planned ones, for the same photons: the plan must buy at least
// a quarter off the valence's SD, or it is not worth the user's trust.
void RealSpectraTest::plannedEnergiesBeatHandPickedOnes()
{
    QFETCH(QString, file1);
    QFETCH(QString, file2);
    if (!QFileInfo::exists(spectraDir() + "/" + file1))
        QSKIP("the measured spectra are not there");
    AMutE ref1, ref2;
    QVERIFY(ref1.readFile(spectraDir() + "/" + file1));
    QVERIFY(ref2.readFile(spectraDir() + "/" + file2));
    const double e0 = ref1.findEdge();
    setEdge(ref1, e0);
    setEdge(ref2, e0);
    const QVector<RefRow> refs{{true, &ref1, 2.0}, {true, &ref2, 3.0}};
    Methods::PlanRequest request;
    // As many energies as the hand-picked list below holds, so that neither side gains from extra
    // points.
    request.energies = 6;
    for (double offset : {-30.0, -10.0, -3.0, 3.0, 10.0, 40.0})
        request.current << e0 + offset;
    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(refs, request);
    QVERIFY2(plan.ok, qPrintable(plan.error));
    // Reported relative to the edge, which makes the plans for different elements comparable in
    // the log.
    QStringList planned;
    for (double e : plan.energies)
        planned << QString::number(e - e0, 'f', 2);
    qInfo("%s edge %.2f eV: planned SD %.4g, by hand %.4g (%.0f %% lower), at edge %s eV",
          qPrintable(QString::fromLatin1(QTest::currentDataTag())), e0, plan.plannedSD, plan.currentSD,
          100 * (1 - plan.plannedSD / plan.currentSD), qPrintable(planned.join(QStringLiteral(", "))));
    // Without this an infinite SD for the hand-picked energies would let any plan pass the next
    // comparison.
    QVERIFY(std::isfinite(plan.currentSD));
    // For example, 0.04 by hand requires 0.03 or less from the plan.
    QVERIFY(plan.plannedSD <= 0.75 * plan.currentSD);
}

#include "tst_realspectra.moc"
