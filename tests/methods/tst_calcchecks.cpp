/*
 * Runs the map, the target and the LCF calculation on small synthetic inputs and checks whether
 * they finish, refuse with an exact message or add a warning. The path is the same in most tests:
 * goodInput builds a consistent input, spoil puts one fault into it, and the results are compared
 * with the texts from the test's data function. Inputs hold pointers to the spectra and images of
 * the test object, so these must stay in place while a calculation runs. Further tests call
 * valenceSpreadWarning and weakPivot directly with hand-made pixels and matrices.
 */
#include "CalcChecks.h"
#include "Fixtures.h"
#include "Lcf.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "MapKind.h"
#include "Mask.h"
#include "TargetCalc.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

// The values go into the test tables as int, which Qt Test can store and fetch without registering
// the enum as a metatype.
enum Form { ThreePoints, Exact, LeastSquare, NeqLinear };

// What is wrong with an otherwise good input.
enum Fault {
    // The control case: spoil leaves the input as goodInput made it.
    None,
    // From here to EdgeNotNumber the fault is a field text that does not parse, which spoil
    // records in the input's notNumbers list.
    UsedEnergyNotNumber,
    UnusedEnergyEmpty,
    LcfEnergyNan,
    ValenceNotNumber,
    TargetDEInf,
    HistogramEmpty,
    EdgeNotNumber,
    // From here to ThirdReferenceTooMany all fields parse, and it is the combination of rows and
    // references that cannot be calculated.
    RowAboveReferences,
    ReferenceShiftedByDE,
    SameSpectrumTwice,
    FlatReference,
    SameValueAtIsosbestic,
    IsosbesticSumStraight,
    ThirdReferenceTooMany,
    // Input that passes but looks wrong.
    ImageEnergyMistyped,
    // A difference of 0.4 eV from the image's energy, which has to stay below the warning
    // threshold that the 8 eV of ImageEnergyMistyped exceeds.
    ImageEnergyRounded,
    // Unlike its neighbours in this group, this one is refused by the map and the target in both
    // forms that the tests try.
    RowsAllBelowEdge,
    RowsAllAboveEdge,
    IsosbesticRowOff,
};

// One character per table row, eight in all, as Fixtures::setRows expects. The V point counts as a
// used row, so ThreePoints has two isosbestic rows, Exact three and the default four.
const char* useOf(int form)
{
    switch (form) {
    case ThreePoints:
        return "11100000";
    case Exact:
        return "11110000";
    // LeastSquare and NeqLinear share the same five rows.
    default:
        return "11111000";
    }
}

// The V point is the last used row of each form, so its '1' must stand where useOf has one too.
// Moving it also moves the row number in expected texts such as "the V point (row 5)".
const char* vPointOf(int form)
{
    switch (form) {
    case ThreePoints:
        return "00100000";
    case Exact:
        return "00010000";
    default:
        return "00001000";
    }
}

}  // namespace

// Qt Test runs all slots and data rows on one object, so the members below keep their changes from
// one case to the next. goodInput rebuilds the images on each call, which removes a NaN pixel or
// header lines left by an earlier case.
class CalcChecksTest : public QObject
{
    Q_OBJECT

private:
    // References with white lines at different energies, measured from 8200
    // to 8600 eV with the edge at 8350 eV; valences 2 and 3.
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    AMutE ref3 = Fixtures::spectrum(0.05, 1.0, 0.8, 8415.0);
    AMutE target = Fixtures::spectrum(0.2, 1.6, 0.5, 8392.0);
    // With a jump of 0 and no white line the mu values are 0.3 throughout, so both fitted lines
    // coincide.
    AMutE flat = Fixtures::spectrum(0.3, 0.0);
    // Copied from ref2 in its member initialiser, so it has to be declared after ref2. Only the
    // ReferenceShiftedByDE case changes it, leaving ref2 itself usable by the others.
    AMutE shifted = ref2;
    // The rows of an input point into this array. A second call of goodInput overwrites the pixels
    // that an earlier input refers to, so only one input can be in use at a time.
    A2DData images[8];
    MapHistogramRanges ranges{{1.5, 3.5, 21}, {-0.5, 3.0, 21}};

    // A target and pixels that are mixtures of the two references on a
    // constant background: the table values of the isosbestic rows hold
    // R1 / J1 = R2 / J2 and the V point's do not. Pixel x has a = a0 + da * x.
    CalcInput goodInput(int form, double a0 = 0.2, double da = 0.3)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        in.target = &target;
        in.options.nonEquiv = form == NeqLinear;
        in.options.exactForm = form == Exact;
        // ThreePoints also sets the least-square option: what sets it apart from LeastSquare here
        // is its number of used rows. NeqLinear keeps it set too, next to nonEquiv.
        in.options.leastSquareForm = form != Exact;
        // Has to come before the loop below, which reads row.vPoint to choose the second
        // reference's table value.
        Fixtures::setRows(in, useOf(form), vPointOf(form));
        // Rows 1 and 4 span the LCF range, 8313 to 8404.5 eV. Faults in row 2 therefore leave the
        // LCF running, while those in row 4 stop it.
        in.rows[0].lcf = in.rows[3].lcf = true;
        const double J1 = ref1.edgeJump(), J2 = ref2.edgeJump();
        const double r1[8] = {0.5, 0.9, 1.3, 1.1, 0.7, 1.2, 0.95, 1.05};
        for (int r = 0; r < 8; ++r) {
            EnergyRow& row = in.rows[r];
            row.mut[0] = r1[r];
            // At an isosbestic row both values divided by their edge jumps are equal. With jumps
            // near 1 and 2, row 1 gets 0.5 and 1.0, both 0.5 per edge step. The fixed 0.8 breaks
            // this at the V point: in row 5 it gives 0.7 against 0.4.
            row.mut[1] = row.vPoint ? 0.8 : r1[r] * J2 / J1;
            // A background of 0.05 plus 1.5 times the two references mixed as a and 1 - a, each
            // per edge step. In row 1 the result is about 0.05 + 1.5 * 0.5 = 0.8 whatever a is; in
            // row 5 it depends on a, about 0.74 at a = 0.2.
            const auto mixture = [&](double a) {
                return 0.05 + 1.5 * (a * row.mut[0] / J1 + (1 - a) * row.mut[1] / J2);
            };
            row.mutT = mixture(a0);
            // The non-isosbestic images are built from the reference spectra at the row's energy,
            // with amounts growing along x and y, and do not use a0 or da. The other forms use the
            // table mixture, so a changes with x and both pixel rows are alike.
            images[r] = Fixtures::absorbanceImage(3, 2, [&](int x, int y) {
                return form == NeqLinear ? 0.4 * ref1.valueAt(SubPre, row.energy) * (1 + x)
                                               + 0.3 * ref2.valueAt(SubPre, row.energy) * (1 + y)
                                         : mixture(a0 + da * x);
            });
            row.image = &images[r];
            row.loaded = true;
        }
        return in;
    }

    // Changes the input in place and, for two kinds of fault, also the members it points to. It
    // has to follow goodInput, since it edits the rows and images set up there.
    void spoil(CalcInput& in, int fault)
    {
        // Records the typed text beside the field's kind and index; the refusal quotes that text.
        // Fields that are not in a list, such as the edge, use the index -1.
        const auto notNumber = [&](CalcFieldKind kind, int index, const char* text) {
            in.notNumbers.append(CalcField{kind, index, QString::fromLatin1(text)});
        };
        switch (fault) {
        case None:
            break;
        case UsedEnergyNotNumber:
            // The number itself is a plain 0, so the refusal has to come from the notNumbers entry
            // and not from an energy out of range: the expected text quotes "7l17".
            in.rows[1].energy = 0.0;
            notNumber(CalcFieldKind::RowEnergy, 1, "7l17");
            break;
        case UnusedEnergyEmpty:
            in.rows[6].energy = 0.0;
            notNumber(CalcFieldKind::RowEnergy, 6, "");
            break;
        case LcfEnergyNan:
            in.rows[3].energy = NAN;
            notNumber(CalcFieldKind::RowEnergy, 3, "nan");
            break;
        case ValenceNotNumber:
            in.refs[1].valence = 0.0;
            notNumber(CalcFieldKind::RefValence, 1, "three");
            break;
        case TargetDEInf:
            // The input's numeric dE keeps its good value; the list entry alone has to stop the
            // calculations that read this field.
            notNumber(CalcFieldKind::TargetDE, -1, "inf");
            break;
        case HistogramEmpty:
            notNumber(CalcFieldKind::DMutTo, -1, " ");
            break;
        case EdgeNotNumber:
            notNumber(CalcFieldKind::Edge, -1, "8350x");
            break;
        case RowAboveReferences:
            in.rows[1].energy = 8700.0;
            break;
        case ReferenceShiftedByDE:
            // Energies are counted after subtracting dE: -200 moves the measured range from 8200
            // to 8600 eV up to 8400 to 8800 eV, above row 1 at 8313 eV.
            shifted.dE = -200.0;
            in.refs[1].spectrum = &shifted;
            break;
        case SameSpectrumTwice:
            in.refs[1].spectrum = &ref1;
            // The four-points forms compare the table values and not the spectra, so these have to
            // be made equal as well, the V point included.
            for (EnergyRow& row : in.rows)
                row.mut[1] = row.mut[0];
            break;
        case FlatReference:
            in.refs[1].spectrum = &flat;
            break;
        case SameValueAtIsosbestic:
            // Meant for ThreePoints, whose two isosbestic rows are rows 1 and 2: both now hold 0.5
            // for the first reference, a difference of zero.
            in.rows[1].mut[0] = in.rows[0].mut[0];
            break;
        case IsosbesticSumStraight:
            for (EnergyRow& row : in.rows) {
                if (!row.vPoint) {
                    // Both values are linear in the energy, so any weighted sum of them is linear
                    // too and looks like the background. At 8313 eV they are 0.526 and 0.687. The
                    // V point keeps its values, so that the references still differ there.
                    row.mut[0] = 0.5 + 0.002 * (row.energy - 8300);
                    row.mut[1] = 0.7 - 0.001 * (row.energy - 8300);
                }
            }
            break;
        case ThirdReferenceTooMany:
            in.refs[2] = {true, &ref3, 4.0};
            // Four rows against three references plus two background coefficients, five unknowns
            // in all.
            Fixtures::setRows(in, "11110000", "00010000");
            break;
        case ImageEnergyMistyped:
        case ImageEnergyRounded:
            images[0].headerLines =
                QStringList{QStringLiteral("# X-NUM 3"), fault == ImageEnergyMistyped
                                                             ? QStringLiteral("# ENERGY = 8321")
                                                             : QStringLiteral("# ENERGY = 8313.4")};
            break;
        case RowsAllBelowEdge:
            // The energies run from 8210 to 8315 eV, all below 8330 eV where the synthetic edge
            // starts to rise.
            for (int r = 0; r < 8; ++r)
                in.rows[r].energy = 8210.0 + 15.0 * r;
            break;
        case RowsAllAboveEdge:
            // Row 1 is the one used row below the edge, 8313 against 8350 eV; the others start at
            // 8381 eV, so moving it alone is enough.
            in.rows[0].energy = 8500.0;
            break;
        case IsosbesticRowOff:
            // Row 2 holds 0.9 per edge step for both references; 10 % more on the second gives
            // 0.99. The difference of 0.09 is the "9.0 % of their edge step" in the expected
            // warning.
            in.rows[1].mut[1] *= 1.1;
            break;
        }
    }

    // A spectrum with no edge at all, at 0.3 with noise of 0.01; its lines
    // fitted for the edge at `edge`.
    AMutE noisyFlat(double edge)
    {
        AMutE s = Fixtures::spectrum(0.3, 0.0);
        // A fixed seed makes the noise the same on each run, so the fitted lines and the edge
        // found from them do not vary between runs.
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 0.01);
        for (MutPoint& p : s.points)
            p.mu += noise(random);
        // The lines were fitted to the spectrum before the noise was added, so they have to be
        // fitted again to the changed points.
        setEdge(s, edge);
        return s;
    }

    // Moves the fit regions along with the edge and fits last, once they are in place. An edge of
    // 8350 eV gives regions ending at 8300 and starting at 8450 eV, the same as in
    // Fixtures::spectrum.
    static void setEdge(AMutE& s, double edge)
    {
        s.edge = edge;
        s.preEdgeEnd = edge - 50.0;
        s.postEdgeStart = edge + 100.0;
        s.fitLines();
    }

private slots:
    // Qt Test pairs a slot with its data function by the _data suffix and runs the test slots in
    // the order declared here.
    void goodInputRuns_data();
    void goodInputRuns();
    void refusals_data();
    void refusals();
    void plausibilityWarnings_data();
    void plausibilityWarnings();
    void noisyFlatReferenceRefused_data();
    void noisyFlatReferenceRefused();
    void valenceSpread_data();
    void valenceSpread();
    void valenceSpreadOfEitherStore();
    void weakPivot_data();
    void weakPivot();
    void aOutsideZeroToOneNoted_data();
    void aOutsideZeroToOneNoted();
};

void CalcChecksTest::goodInputRuns_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("three points") << int(ThreePoints);
    QTest::newRow("exact") << int(Exact);
    QTest::newRow("least square") << int(LeastSquare);
    QTest::newRow("non-isosbestic") << int(NeqLinear);
}

// Good input has to pass without a single map log line, so that a check which becomes too strict
// shows up here. The LCF takes a and the valence from the target's result, hence the order of the
// calls.
void CalcChecksTest::goodInputRuns()
{
    QFETCH(int, form);
    const CalcInput in = goodInput(form);
    MapResult result;
    const MapRun map = Methods::calcMap(in, ranges, result);
    QVERIFY2(map.ok, qPrintable(map.log.join('\n')));
    QVERIFY2(map.log.isEmpty(), qPrintable(map.log.join('\n')));
    const TargetResult t = Methods::calcTarget(in);
    QVERIFY2(t.ok, qPrintable(t.log.join('\n')));
    const LcfResult l = Methods::lcf(in, t.a, t.valence, 0);
    QVERIFY2(l.ok, qPrintable(l.log.join('\n')));
    // The target's table values were mixed with the default a0 of 0.2, which the isosbestic forms
    // have to give back almost exactly. NeqLinear is only required to run.
    if (form != NeqLinear)
        QVERIFY2(qAbs(t.a - 0.2) < 1e-9, qPrintable(t.text));
}

void CalcChecksTest::refusals_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("fault");
    // The first log line of each calculation; empty where it runs.
    QTest::addColumn<QString>("mapSays");
    QTest::addColumn<QString>("targetSays");
    QTest::addColumn<QString>("lcfSays");
    // The fields each refusal names for marking (kind and index).
    QTest::addColumn<int>("fieldKind");
    QTest::addColumn<int>("fieldIndex");

    const QString none;
    // Marks cases whose refusal names no field; the test then requires that the expected field is
    // absent.
    const int noField = -1;
    const QString energy = QStringLiteral("Energy of row 2 is not a number (\"7l17\"): type a number there.");
    // The LCF text is empty because row 2 is not an LCF row.
    QTest::newRow("used energy not a number") << int(LeastSquare) << int(UsedEnergyNotNumber) << energy
                                              << energy << none << int(CalcFieldKind::RowEnergy) << 1;
    // Row 7 is neither used nor an LCF row, so its empty energy must not stop anything.
    QTest::newRow("unused empty energy stays quiet")
        << int(LeastSquare) << int(UnusedEnergyEmpty) << none << none << none << noField << -1;
    const QString nan = QStringLiteral("Energy of row 4 is not a number (\"nan\"): type a number there.");
    // Row 4 is both a used row and an LCF row in the exact form, so all three calculations have to
    // refuse.
    QTest::newRow("LCF row energy nan")
        << int(Exact) << int(LcfEnergyNan) << nan << nan << nan << int(CalcFieldKind::RowEnergy) << 3;
    const QString valence =
        QStringLiteral("Valence of Ref 2 is not a number (\"three\"): type a number there.");
    QTest::newRow("valence not a number") << int(NeqLinear) << int(ValenceNotNumber) << valence << valence
                                          << valence << int(CalcFieldKind::RefValence) << 1;
    const QString dE = QStringLiteral("dE[eV] of the target is not a number (\"inf\"): type a number there.");
    QTest::newRow("target dE inf: the map does not read it")
        << int(LeastSquare) << int(TargetDEInf) << none << dE << dE << int(CalcFieldKind::TargetDE) << -1;
    QTest::newRow("histogram range empty: only the map reads it")
        << int(NeqLinear) << int(HistogramEmpty)
        << QStringLiteral("dMut histogram To is empty: type a number there.") << none << none
        << int(CalcFieldKind::DMutTo) << -1;
    const QString edge = QStringLiteral("Edge[eV] is not a number (\"8350x\"): type a number there.");
    QTest::newRow("edge not a number")
        << int(ThreePoints) << int(EdgeNotNumber) << edge << edge << edge << int(CalcFieldKind::Edge) << -1;

    // All spectra end at 8600 eV, yet each calculation reports a single one: the map Ref 1, the
    // target calculation the target. The LCF runs because row 2 is outside its rows.
    QTest::newRow("row above the references")
        << int(LeastSquare) << int(RowAboveReferences)
        << "The energy 8700 eV of row 2 lies outside Ref 1, measured from 8200 to 8600 eV (after dE): choose an energy inside that range, or another spectrum."
        << "The energy 8700 eV of row 2 lies outside the target, measured from 8200 to 8600 eV (after dE): choose an energy inside that range, or another spectrum."
        << none << noField << -1;
    // The LCF is refused for the low end of its range: 8313 eV is below 8400 eV, although 8404.5
    // eV is inside.
    QTest::newRow("reference shifted by its dE")
        << int(NeqLinear) << int(ReferenceShiftedByDE)
        << "The energy 8313 eV of row 1 lies outside Ref 2, measured from 8400 to 8800 eV (after dE): choose an energy inside that range, or another spectrum."
        << "The energy 8313 eV of row 1 lies outside Ref 2, measured from 8400 to 8800 eV (after dE): choose an energy inside that range, or another spectrum."
        << "The LCF energy range 8313 to 8404.5 eV reaches outside Ref 2, measured from 8400 to 8800 eV (after dE): tick LCF rows inside that range."
        << noField << -1;

    const QString lcfApart = QStringLiteral(
        "Ref 1 and Ref 2 cannot be told apart in the LCF energy range: choose a range where they differ, or other references.");
    const QString vApart = QStringLiteral(
        "Ref 1 and Ref 2 cannot be told apart at the V point (row 5): choose a V point where they differ.");
    QTest::newRow("same spectrum twice, four points")
        << int(LeastSquare) << int(SameSpectrumTwice) << vApart << vApart << lcfApart << noField << -1;
    const QString neqApart = QStringLiteral(
        "Ref 1 and Ref 2 cannot be told apart at the chosen energies: choose energies where they differ, or other references.");
    QTest::newRow("same spectrum twice, non-isosbestic")
        << int(NeqLinear) << int(SameSpectrumTwice) << neqApart << neqApart << lcfApart << noField << -1;
    const QString noJump = QStringLiteral(
        "Ref 2 has no edge jump: its pre-edge and post-edge lines meet at the edge, 8350 eV. Move the edge or the fit regions, or choose another spectrum.");
    QTest::newRow("reference without edge jump")
        << int(Exact) << int(FlatReference) << noJump << noJump << noJump << noField << -1;
    const QString scale = QStringLiteral(
        "Ref 1 has the same value at the isosbestic rows 1 and 2, which then set no scale for it: choose isosbestic energies where it differs.");
    // The LCF still runs: the fault is in the table values alone, and the reference spectra are
    // unchanged.
    QTest::newRow("three points, no scale")
        << int(ThreePoints) << int(SameValueAtIsosbestic) << scale << scale << none << noField << -1;
    const QString straight = QStringLiteral(
        "At the isosbestic rows 1, 2, 3 the sum of Ref 1 and Ref 2 cannot be told apart from a straight background: choose other isosbestic energies.");
    QTest::newRow("exact, isosbestic sum on a straight line")
        << int(Exact) << int(IsosbesticSumStraight) << straight << straight << none << noField << -1;
    // The map's own count check comes first.
    QTest::newRow("more coefficients than rows")
        << int(NeqLinear) << int(ThirdReferenceTooMany) << "Number of selected data sets 4 is less than 5."
        << "4 used energy rows cannot determine the 5 coefficients of 3 references and the background: use more rows, or fewer references."
        << none << noField << -1;
}

// An empty expected text means that the calculation has to run. For the target and the LCF the
// whole log is compared, so a second message beside the refusal fails the test; for the map only
// the first line is.
void CalcChecksTest::refusals()
{
    QFETCH(int, form);
    QFETCH(int, fault);
    QFETCH(QString, mapSays);
    QFETCH(QString, targetSays);
    QFETCH(QString, lcfSays);
    QFETCH(int, fieldKind);
    QFETCH(int, fieldIndex);

    CalcInput in = goodInput(form);
    spoil(in, fault);
    // A kind of -1 is raised to 0 so that the cast stays in range; the checks below then expect no
    // match because fieldKind is negative. The text is left empty, so a match has to rest on kind
    // and index.
    const CalcField field{CalcFieldKind(qMax(fieldKind, 0)), fieldIndex, QString()};

    MapResult result;
    const MapRun m = Methods::calcMap(in, ranges, result);
    // value(0) gives an empty string for an empty log, which then equals the empty text of a case
    // that runs.
    QCOMPARE(m.log.value(0), mapSays);
    QCOMPARE(m.ok, mapSays.isEmpty());
    // A refused map must not leave pixels behind in the result.
    if (!m.ok)
        QCOMPARE(result.count(), qint64(0));
    QCOMPARE(m.fields.contains(field), fieldKind >= 0 && !mapSays.isEmpty());

    const TargetResult t = Methods::calcTarget(in);
    if (targetSays.isEmpty())
        QVERIFY2(t.ok, qPrintable(t.log.join('\n')));
    else
        QCOMPARE(t.log, QStringList{targetSays});
    QCOMPARE(t.fields.contains(field), fieldKind >= 0 && !targetSays.isEmpty());

    const LcfResult l = Methods::lcf(in, 0.0, 0.0, 0);
    if (lcfSays.isEmpty())
        QVERIFY2(l.ok, qPrintable(l.log.join('\n')));
    else
        QCOMPARE(l.log, QStringList{lcfSays});
    QCOMPARE(l.fields.contains(field), fieldKind >= 0 && !lcfSays.isEmpty());
}

void CalcChecksTest::plausibilityWarnings_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("refusal");  // of the map and the target; empty where both run
    QTest::addColumn<QStringList>("mapWarns");
    QTest::addColumn<QStringList>("targetWarns");

    const QString none;
    const QStringList quiet;
    // The image's own energy is what the row's pixels were taken at.
    const QStringList mistyped = {
        QStringLiteral("Row 1: the energy 8313 eV differs from its image's ENERGY line, 8321 eV")};
    // The target calculation stays quiet, since the typed energy is compared with the image behind
    // the map's pixels.
    QTest::newRow("typed energy 8 eV from the image's")
        << int(NeqLinear) << int(ImageEnergyMistyped) << none << mistyped << quiet;
    QTest::newRow("typed energy rounded from the image's")
        << int(NeqLinear) << int(ImageEnergyRounded) << none << quiet << quiet;
    const QString below = QStringLiteral(
        "the references differ by at most 0.0 % of their edge step at the used rows, all below the edge at 8350 eV: the fit cannot tell them apart");
    QTest::newRow("all rows below the edge, non-isosbestic")
        << int(NeqLinear) << int(RowsAllBelowEdge) << below << quiet << quiet;
    QTest::newRow("all rows below the edge, least square")
        << int(LeastSquare) << int(RowsAllBelowEdge) << below << quiet << quiet;
    const QStringList above = {QStringLiteral(
        "The used rows all lie above the edge at 8350 eV: the fit sees no edge jump, and its result rests on the shapes above the edge alone.")};
    // A warning and not a refusal: the white lines still tell the references apart above the edge.
    QTest::newRow("all rows above the edge, references apart")
        << int(NeqLinear) << int(RowsAllAboveEdge) << none << above << above;
    const QStringList off = {QStringLiteral(
        "Row 2 is used as an isosbestic point, but the references differ there by 9.0 % of their edge step: choose an energy where they cross.")};
    QTest::newRow("isosbestic row where the references differ")
        << int(LeastSquare) << int(IsosbesticRowOff) << none << off << off;
    QTest::newRow("the same for the exact form") << int(Exact) << int(IsosbesticRowOff) << none << off << off;
    // Guards against false alarms: the same form as the warning cases, with the rows left truly
    // isosbestic.
    QTest::newRow("true isosbestic rows") << int(LeastSquare) << int(None) << none << quiet << quiet;
}

void CalcChecksTest::plausibilityWarnings()
{
    QFETCH(int, form);
    QFETCH(int, fault);
    QFETCH(QString, refusal);
    QFETCH(QStringList, mapWarns);
    QFETCH(QStringList, targetWarns);

    CalcInput in = goodInput(form);
    spoil(in, fault);
    MapResult result;
    const MapRun m = Methods::calcMap(in, ranges, result);
    const TargetResult t = Methods::calcTarget(in);
    // A refusal ends the case early, as there are no results to judge. The map must not add
    // warnings to it, so the user sees a single reason.
    if (!refusal.isEmpty()) {
        QCOMPARE(m.log, QStringList{refusal});
        QVERIFY(!m.ok && m.warnings.isEmpty());
        QCOMPARE(t.log, QStringList{refusal});
        QVERIFY(!t.ok);
        return;
    }
    QVERIFY2(m.ok, qPrintable(m.log.join('\n')));
    QCOMPARE(m.warnings, mapWarns);
    QVERIFY2(t.ok, qPrintable(t.log.join('\n')));
    QCOMPARE(t.warnings, targetWarns);
}

void CalcChecksTest::noisyFlatReferenceRefused_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("flatRow");
    QTest::addColumn<bool>("ownEdge");  // the edge its own search finds, not the typed one

    // The flat spectrum is tried in both places, so a message that always named the same reference
    // would fail.
    QTest::newRow("Ref 2, typed edge") << int(NeqLinear) << 1 << false;
    QTest::newRow("Ref 2, its own edge") << int(NeqLinear) << 1 << true;
    QTest::newRow("Ref 1, its own edge") << int(NeqLinear) << 0 << true;
    QTest::newRow("Ref 1, typed edge, exact") << int(Exact) << 0 << false;
}

// Its lines part by a little noise, not by nothing: refused all the same,
// and by its own name, wherever the edge is.
void CalcChecksTest::noisyFlatReferenceRefused()
{
    QFETCH(int, form);
    QFETCH(int, flatRow);
    QFETCH(bool, ownEdge);

    AMutE flatRef = noisyFlat(8350.0);
    // findEdge searches the noise itself, so the edge may land anywhere the search allows; the
    // refusal must not depend on 8350 eV.
    const double edge = ownEdge ? flatRef.findEdge() : 8350.0;
    setEdge(flatRef, edge);
    // The reference with a real edge keeps its own slot: ref2 if the flat one replaces Ref 1,
    // otherwise ref1. It and the target get the same edge as the flat one, and the message must
    // still name the flat one.
    AMutE other = flatRow == 0 ? ref2 : ref1;
    setEdge(other, edge);
    AMutE tgt = target;
    setEdge(tgt, edge);
    CalcInput in = goodInput(form);
    // The input now points to local spectra, which live until the end of this function and so
    // outlast the three calculations.
    in.refs[flatRow].spectrum = &flatRef;
    in.refs[1 - flatRow].spectrum = &other;
    in.target = &tgt;

    const QString name = QStringLiteral("Ref %1 has no edge jump").arg(flatRow + 1);
    MapResult result;
    const MapRun m = Methods::calcMap(in, ranges, result);
    QVERIFY(!m.ok);
    QVERIFY2(m.log.value(0).startsWith(name), qPrintable(m.log.join('\n')));
    const TargetResult t = Methods::calcTarget(in);
    QVERIFY2(!t.ok && t.log.value(0).startsWith(name), qPrintable(t.log.join('\n')));
    const LcfResult l = Methods::lcf(in, 0.0, 0.0, 0);
    QVERIFY2(!l.ok && l.log.value(0).startsWith(name), qPrintable(l.log.join('\n')));
}

void CalcChecksTest::valenceSpread_data()
{
    QTest::addColumn<int>("outside");  // of 100 pixels with a full edge step
    QTest::addColumn<int>("holes");    // more pixels with a valence of 9 and an edge step of 0.05
    QTest::addColumn<bool>("maskOutside");
    QTest::addColumn<QString>("warning");

    // The rows at 5 and 6 of 100 enclose the limit: 5 % outside is still accepted, 6 % gives the
    // warning.
    QTest::newRow("all inside") << 0 << 0 << false << QString();
    QTest::newRow("5 of 100 outside") << 5 << 0 << false << QString();
    const QString six = QStringLiteral(
        "6.0 % of the pixels with an edge step above a tenth of its 99th percentile have a valence outside 1.5 to 3.5: the fit may not suit them.");
    QTest::newRow("6 of 100 outside") << 6 << 0 << false << six;
    // The holes' valences are noise over no absorber.
    QTest::newRow("holes outside, sample inside") << 0 << 40 << false << QString();
    QTest::newRow("6 outside, masked") << 6 << 0 << true << QString();
}

void CalcChecksTest::valenceSpread()
{
    QFETCH(int, outside);
    QFETCH(int, holes);
    QFETCH(bool, maskOutside);
    QFETCH(QString, warning);

    MapResult r;
    r.store = MapResult::Store::Records;
    r.nonEquiv = true;
    r.width = 100 + holes;
    r.height = 1;
    Mask mask = Mask::keepingAll(r.width, 1);
    for (int i = 0; i < r.width; ++i) {
        ResultPixel p;
        // One result per pixel, filled with zeros; the test then sets just the valence and the
        // edge step.
        p.values = QVector<double>(neqValueCount(4), 0.0);
        const bool hole = i >= 100;
        // The pixels outside take turns above and below the allowed 1.5 to 3.5, so both limits are
        // tried. The others run from 2.0 to 3.386 and stay inside.
        const bool off = i < outside;
        // Valences of 2 and 3 widened by 0.5: 3.6 lies outside, 3.4 inside.
        p.values[int(MapKind::Valence)] = hole ? 9.0 : off ? (i % 2 ? 3.6 : 1.2) : 2.0 + 0.014 * i;
        // Full pixels have steps of 1.0 to 1.099, so a tenth of the 99th percentile is about 0.11.
        // The holes at 0.05 fall below it and must not count, although their valence of 9 is far
        // outside.
        p.values[int(MapKind::Amount)] = hole ? 0.05 : 1.0 + 0.001 * i;
        if (off && maskOutside)
            mask.keep[i] = 0;
        r.pixels.append(p);
    }
    QCOMPARE(Methods::valenceSpreadWarning(r, mask, {2.0, 3.0}), warning);
}

// The planes are read in place, the records through their values: the same
// pixels, the same share.
void CalcChecksTest::valenceSpreadOfEitherStore()
{
    const CalcInput in = goodInput(NeqLinear);
    QStringList said;
    // Both passes use the same input, so the two texts can differ only through the way the result
    // is stored.
    for (MapResult::Store store : {MapResult::Store::Records, MapResult::Store::Planes}) {
        MapResult result;
        result.store = store;
        QVERIFY(Methods::calcMap(in, ranges, result).ok);
        // The map's valences lie between 2 and 3, outside 4.5 to 6.5.
        said << Methods::valenceSpreadWarning(result, Mask(), {5.0, 6.0});
        QCOMPARE(Methods::valenceSpreadWarning(result, Mask(), {2.0, 3.0}), QString());
    }
    QCOMPARE(
        said.first(),
        QStringLiteral(
            "100.0 % of the pixels with an edge step above a tenth of its 99th percentile have a valence outside 4.5 to 6.5: the fit may not suit them."));
    QCOMPARE(said.last(), said.first());
}

void CalcChecksTest::weakPivot_data()
{
    QTest::addColumn<QVector<double>>("columns");  // column-major, three rows each
    // The index of the first column that cannot be told apart from the earlier ones, or -1 if
    // there is none.
    QTest::addColumn<int>("weak");

    QTest::newRow("independent") << QVector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1} << -1;
    // An energy column of 8000 eV beside absorbances of a tenth: units are
    // not a reason to refuse.
    QTest::newRow("columns of other units")
        << QVector<double>{0.1, 0.2, 0.4, 1, 1, 1, 8000, 8050, 8300} << -1;
    QTest::newRow("equal columns") << QVector<double>{0.1, 0.2, 0.4, 0.1, 0.2, 0.4, 1, 1, 1} << 1;
    // A zero column gives a zero row and column in the normal matrix, so no pivot can be found for
    // it.
    QTest::newRow("a column of zeros") << QVector<double>{1, 1, 1, 0, 0, 0, 1, 2, 3} << 1;
    // With row pivoting a difference d between two columns leaves two
    // pivots of some d each: 1e-11 is refused, 1e-9 solved.
    QTest::newRow("columns differing by 1e-11") << QVector<double>{1, 2, 3, 1, 2, 3 + 1e-11, 0, 1, 1} << 1;
    QTest::newRow("columns differing by 1e-9") << QVector<double>{1, 2, 3, 1, 2, 3 + 1e-9, 0, 1, 1} << -1;
    // The normal matrix is {5, 2, 7}, {2, 2, 4}, {7, 4, 11}: its last row is the sum of the first
    // two, so the elimination gets through two columns and fails at index 2.
    QTest::newRow("third column the sum of the first two") << QVector<double>{1, 0, 2, 0, 1, 1, 1, 1, 3} << 2;
    // A product with NaN is NaN even if the other factor is 0, so row and column 1 of the matrix
    // become NaN while the first pivot stays 1.
    QTest::newRow("not a number") << QVector<double>{1, 0, 0, 0, NAN, 0, 0, 0, 1} << 1;
}

void CalcChecksTest::weakPivot()
{
    QFETCH(QVector<double>, columns);
    QFETCH(int, weak);
    const int n = 3;
    // Builds the normal matrix in row-major order: entry (i, j) is the dot product of columns i
    // and j.
    QVector<double> G(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int r = 0; r < 3; ++r)
                G[i * n + j] += columns[i * 3 + r] * columns[j * 3 + r];
    QCOMPARE(Methods::weakPivot(G, n), weak);
}

void CalcChecksTest::aOutsideZeroToOneNoted_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("store");
    QTest::addColumn<double>("a0");
    QTest::addColumn<double>("da");
    QTest::addColumn<bool>("nanPixel");       // pixel (0, 1), at a = a0, reads NaN in the first image
    QTest::addColumn<QString>("targetNote");  // empty: none
    QTest::addColumn<QStringList>("mapNotes");

    const int records = int(MapResult::Store::Records), planes = int(MapResult::Store::Planes);
    // Also expected where the result itself is fine: a outside 0 to 1 is noted in the log and the
    // target still counts as ok.
    const QString note = QStringLiteral(
        "a = 1.4 lies outside 0 to 1: the chosen energy points may not suit the four-points method.");
    // Pixels at a = 1.4, 0.9 and 0.4, two rows of them.
    const QString outside = QStringLiteral(
        "%1 of 6 pixels have a outside 0 to 1: the chosen energy points may not suit the four-points method there.");
    const QString nan =
        QStringLiteral("1 of 6 pixels have no finite result: their own data give NaN or infinities there.");
    QTest::newRow("three points") << int(ThreePoints) << records << 1.4 << -0.5 << false << note
                                  << QStringList{outside.arg(2)};
    QTest::newRow("exact, which logs nothing else")
        << int(Exact) << records << 1.4 << -0.5 << false << note << QStringList{outside.arg(2)};
    QTest::newRow("least square, planes")
        << int(LeastSquare) << planes << 1.4 << -0.5 << false << note << QStringList{outside.arg(2)};
    // Here a is 0.1, 0.5 and 0.9 over the three columns, so no note may appear.
    QTest::newRow("inside") << int(LeastSquare) << records << 0.1 << 0.4 << false << QString()
                            << QStringList();
    // Pixel (0, 1) has a = 1.4 and would count as outside. As it reads NaN it moves to the other
    // note, which leaves pixel (0, 0) as the one outside. The note on NaN comes first in the log.
    QTest::newRow("a NaN pixel is counted once, not as outside")
        << int(LeastSquare) << planes << 1.4 << -0.5 << true << note << QStringList{nan, outside.arg(1)};
    QTest::newRow("non-isosbestic, records")
        << int(NeqLinear) << records << 0.2 << 0.3 << true << QString() << QStringList{nan};
    QTest::newRow("non-isosbestic, planes")
        << int(NeqLinear) << planes << 0.2 << 0.3 << true << QString() << QStringList{nan};
}

void CalcChecksTest::aOutsideZeroToOneNoted()
{
    QFETCH(int, form);
    QFETCH(int, store);
    QFETCH(double, a0);
    QFETCH(double, da);
    QFETCH(bool, nanPixel);
    QFETCH(QString, targetNote);
    QFETCH(QStringList, mapNotes);

    const CalcInput in = goodInput(form, a0, da);
    // Index 3 is pixel (0, 1) of an image three pixels wide. The edit reaches the input because
    // its rows point to the member images, and it has to follow goodInput, which rebuilds them.
    if (nanPixel)
        Fixtures::editPixels(images[0], [](QVector<Pixel2D>& px) { px[3].i = NAN; });
    const TargetResult t = Methods::calcTarget(in);
    QVERIFY(t.ok);
    // With no note expected the text is empty, and this line then only shows that the log has no
    // blank entry; the size check below is what catches an unexpected note.
    QCOMPARE(t.log.contains(targetNote), !targetNote.isEmpty());
    // The result's line, and the fit quality's after it for the fitting
    // forms, and the non-isosbestic fit's uncertainty.
    const int resultLines = form == Exact ? 0 : form == ThreePoints ? 1 : form == NeqLinear ? 3 : 2;
    // The exact number of lines shows that nothing else was logged. Least square at a = 1.4, for
    // example, gives its two result lines and the note, three in all.
    QCOMPARE(t.log.size(), resultLines + (targetNote.isEmpty() ? 0 : 1));

    MapResult result;
    result.store = MapResult::Store(store);
    const MapRun m = Methods::calcMap(in, ranges, result);
    QVERIFY(m.ok);
    QCOMPARE(m.log, mapNotes);
}

// Starts the tests with a QCoreApplication and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CalcChecksTest)
#include "tst_calcchecks.moc"
