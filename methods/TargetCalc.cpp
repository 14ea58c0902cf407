/*
 * Computes how a target divides between reference spectra, and the valence that follows, by one of
 * four methods. calcTarget puts a region's means in place of the rows' values where there are any,
 * runs the refusals in order, picks a form and hands over to its solver. The three isosbestic
 * solvers collect a table of rows, solve for a share a and turn it into a result through finished.
 * nonEquiv instead fits the values at its used rows and fills the per-reference fields. The note
 * functions then add to the result's log and numbers, so they run once the values they quote are
 * set.
 */
#include "TargetCalc.h"

#include "FitUncertainty.h"

#include "AMutE.h"
#include "CalcChecks.h"
#include "CalcInput.h"
#include "FitResidual.h"
#include "FormChoice.h"
#include "FourPoints.h"
#include "FourPointsTable.h"
#include "MapKind.h"
#include "Neq.h"
#include "RefChoice.h"
#include "RowRoles.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// ok keeps its default of false, which is what marks the result as a refusal.
TargetResult refused(const QString& message)
{
    TargetResult r;
    r.log.append(message);
    return r;
}

// a is the share of the first reference and 1 - a that of the second: a = 0.25 with valences 2 and
// 3 gives 0.5 + 2.25 = 2.75. Nothing is clamped, so a = 1.2 gives 1.8, below both references.
TargetResult finished(const CalcInput& in, const RefChoice& refs, double a, double t)
{
    TargetResult r;
    r.ok = true;
    r.a = a;
    r.t = t;
    const double V1 = in.refs[refs.first].valence;
    const double V2 = in.refs[refs.second].valence;
    r.valence = a * V1 + (1 - a) * V2;
    return r;
}

// A four-points result says so when its a lies outside 0..1, after its own
// line: the mixture it computed is not one of the two references.
void noteOutside(TargetResult& r)
{
    // Exactly 0 and 1 count as inside, and a NaN or infinite a gets no note.
    if (std::isfinite(r.a) && (r.a < 0.0 || r.a > 1.0)) {
        r.log.append(
            QCoreApplication::translate(
                "CalcChecks",
                "a = %1 lies outside 0 to 1: the chosen energy points may not suit the four-points method.")
                .arg(r.a));
    }
}

// How well the target was fitted, after its result: kept as numbers for
// the batch summary and said in the log. With no more points than
// coefficients the fit passes through every point and has no residual.
void noteQuality(TargetResult& r, double rss, double signal, int rows, int coefficients)
{
    if (rows <= coefficients) {
        r.residualRms = qQNaN();
        r.rFactor = qQNaN();
        r.log.append(
            QCoreApplication::translate(
                "TargetCalc",
                "Fit quality: not defined: the fit has %1 energy points for its %2 coefficients, and a residual needs more points than coefficients.")
                .arg(rows)
                .arg(coefficients));
        return;
    }
    // The divisor is the number of spare points, not of rows, and the return above keeps it
    // positive. An rss of 0.0008 over 5 rows and 3 coefficients gives sqrt(0.0008 / 2) = 0.02.
    r.residualRms = std::sqrt(rss / (rows - coefficients));
    r.rFactor = rss / signal;
    r.log.append(QCoreApplication::translate("TargetCalc", "Fit quality: residual RMS = %1, R-factor = %2")
                     .arg(r.residualRms, 0, 'g', 6)
                     .arg(r.rFactor, 0, 'g', 6));
}

// The least-square four-points fit of the isosbestic rows, S = b0 + b1 E +
// b2 T, taken as a model of the target's T; its residuals in T.
void fourPointsResidual(const QVector<double>& T, const QVector<double>& R1, const QVector<double>& R2,
                        const QVector<double>& E, const double beta[3], double& rss, double& signal)
{
    // T, R1, R2 and E must run over the same rows in the same order, since T's size bounds them
    // all.
    QVector<double> S(T.size());
    for (int j = 0; j < T.size(); ++j)
        S[j] = R1[j] + R2[j];
    FitResidual::fourPointsSums(T.size(), T.constData(), 1, S.constData(), E.constData(), beta[0], beta[1],
                                beta[2], rss, signal);
}

TargetResult threePoints(const CalcInput& in, const RefChoice& refs)
{
    const FourPointsTable p = Methods::collectFourPointsTable(in, refs, 2);
    // The table can hold fewer isosbestic rows than asked for, so the count is tested before
    // entries 0 and 1 are used.
    if (p.isosbestic.size() < 2)
        return refused(Methods::lackingIsosbesticMessage(p.isosbestic.size(), 2));
    const EnergyRow& r1 = in.rows[p.isosbestic[0]];
    const EnergyRow& r2 = in.rows[p.isosbestic[1]];
    const double a = Methods::threePointsA(r1.mutT, r2.mutT, in.rows[p.vPoint].mutT, p.R1[0], p.R1[1], p.R1V,
                                           p.R2[0], p.R2[1], p.R2V);
    // This form solves for a alone; t is stored as 0 and left out of the text.
    TargetResult r = finished(in, refs, a, 0.0);
    r.text = QCoreApplication::translate("FourPs", "3ps: a = %1, Valence = %2").arg(r.a).arg(r.valence);
    r.log.append(r.text);
    noteOutside(r);
    return r;
}

TargetResult exact(const CalcInput& in, const RefChoice& refs)
{
    const FourPointsTable p = Methods::collectFourPointsTable(in, refs, 3);
    if (p.isosbestic.size() < 3)
        return refused(Methods::lackingIsosbesticMessage(p.isosbestic.size(), 3));
    double t = 0.0;
    // The solver returns a and writes t through its last argument, so t is valid only after this
    // call.
    const double a = Methods::solveFourPointsExact(
        in.rows[p.isosbestic[0]].mutT, in.rows[p.isosbestic[1]].mutT, in.rows[p.isosbestic[2]].mutT,
        in.rows[p.vPoint].mutT, p.R1[0], p.R1[1], p.R1[2], p.R1V, p.R2[0], p.R2[1], p.R2[2], p.R2V, p.E[0],
        p.E[1], p.E[2], p.EV, p.rho, t);
    TargetResult r = finished(in, refs, a, t);
    r.text = QCoreApplication::translate("FourPs", "a = %1, Valence = %2, t/ts = %3")
                 .arg(r.a)
                 .arg(r.valence)
                 .arg(r.t);
    noteOutside(r);
    return r;
}

TargetResult leastSquare(const CalcInput& in, const RefChoice& refs)
{
    // Every isosbestic row is taken here, and T is filled in the table's order so that T[j]
    // belongs with p.R1[j], p.R2[j] and p.E[j].
    const FourPointsTable p = Methods::collectFourPointsTable(in, refs, Methods::kAllIsosbestic);
    QVector<double> T;
    for (int row : p.isosbestic)
        T.append(in.rows[row].mutT);
    double t = 0.0;
    double beta[3] = {};
    // beta is filled here and needed by the residual below. The V point is passed apart from T, so
    // the fit quality describes the isosbestic rows only, against three coefficients.
    const double a = Methods::solveFourPointsLeastSquare(in.rows[p.vPoint].mutT, p.R1V, p.R2V, p.EV, T, p.R1,
                                                         p.R2, p.E, p.rho, t, beta);
    TargetResult r = finished(in, refs, a, t);
    r.text = QCoreApplication::translate("FourPs", "4ps2: a = %1, Valence = %2, t/ts = %3")
                 .arg(r.a)
                 .arg(r.valence)
                 .arg(r.t);
    r.log.append(r.text);
    double rss = 0.0, signal = 0.0;
    fourPointsResidual(T, p.R1, p.R2, p.E, beta, rss, signal);
    noteQuality(r, rss, signal, T.size(), 3);
    noteOutside(r);
    return r;
}

// The space flag reserves a column for the sign, so 0.5 and -0.5 both take six characters.
QString fixed3(double v)
{
    return QString::asprintf("% 6.3f", v);
}

// An SD beside its value: three decimals as the result's, or two
// significant digits where three decimals would read 0.000.
QString sdText(double sd)
{
    // 0.0123 reads 0.012, while 0.00031 would round to 0.000 and is written as 0.00031.
    return std::fabs(sd) >= 0.0005 ? QString::number(sd, 'f', 3) : QString::number(sd, 'g', 2);
}

// One line after the result: how sure the valence and every share are, from
// the fit's own residual. The result's fixed texts stay as they are.
void noteUncertainty(TargetResult& r, bool vic, const NeqData& d, const QVector<double>& x, double rss,
                     bool nonNegative)
{
    // The design matrix is stored row by row, one row per energy and one column per coefficient:
    // with p = 4, the basis values of energy 2 start at index 8. x and rss must come from the same
    // fit and the same vic, or the deviations describe another model.
    const int n = d.E.size(), p = x.size();
    QVector<double> design(n * p);
    for (int j = 0; j < n; ++j)
        Methods::neqBasis(vic, d.R, d.E, j, design.data() + j * p);
    const Methods::FitUncertainty u =
        Methods::neqUncertainty(design, n, p, x, d.w, d.valences, rss, nonNegative);
    r.valenceSD = u.defined ? u.valenceSD : qQNaN();
    // Without spare points the fit quality's line has said why nothing
    // follows from the residual.
    if (!u.defined)
        return;
    QStringList parts{QCoreApplication::translate("TargetCalc", "Valence = %1 +- %2")
                          .arg(QString::number(r.valence, 'f', 3), sdText(u.valenceSD))};
    // The ratios are read from r.refDisplays, so the caller must fill that list and r.valence
    // first. Row numbers start at 0, so row 2 is printed as Ref 3.
    for (int k = 0; k < d.fittedRefs.size() && k < u.shareSD.size(); ++k) {
        parts << QCoreApplication::translate("TargetCalc", "Ratio of Ref %1 = %2 +- %3")
                     .arg(d.fittedRefs[k] + 1)
                     .arg(QString::number(r.refDisplays.value(k).ratio, 'f', 3), sdText(u.shareSD[k]));
    }
    QString line = parts.join(QStringLiteral(", "));
    line += u.held > 0 ? QCoreApplication::translate("TargetCalc",
                                                     " (from the fit's residual; %1 reference(s) held at 0)")
                             .arg(u.held)
                       : QCoreApplication::translate("TargetCalc", " (from the fit's residual)");
    r.log.append(line);
}

TargetResult nonEquiv(const CalcInput& in, bool vic)
{
    const NeqData d = Methods::collectNeqData(in);
    const MutMode mode = in.options.subPostForTarget ? SubPost : SubPre;
    QVector<double> Y;
    // j counts the used rows, while regionMut is indexed by the row itself: if rows 0, 2 and 3 are
    // used, j = 1 reads regionMut entry 2. Without a region the value is taken from the target's
    // spectrum at that row's energy.
    for (int j = 0; j < d.E.size(); ++j)
        Y.append(in.regionMut.isEmpty() ? in.target->valueAt(mode, d.E[j])
                                        : in.regionMut.value(d.usedRows[j]));
    double A = 0.0;
    QVector<double> x;
    QVector<double> v = Methods::fitNeq(vic, Y, d.R, d.E, d.w, d.refRows, A, in.options.nonNegative, &x);
    // completeNeq works on v in place using the A that fitNeq has just set, so the amount and
    // valence entries are read only after it.
    Methods::completeNeq(v.data(), A, d.sumJ, d.valences, d.refRows);

    const int N = d.refRows;
    const int m = d.fittedRefs.size();
    TargetResult r;
    r.ok = true;
    r.nonEquiv = true;
    // Entries are located from N, the number of reference rows, not from m, the number fitted;
    // mixing the two would read the wrong entry whenever some reference is left out.
    r.t = v[neqEntry(MapKind::Amount, N)];
    r.valence = v[neqEntry(MapKind::Valence, N)];
    r.a = m > 0 ? v[0] : 0.0;
    r.dMutText = QString::number(r.t, 'g', 6);
    QString s;
    // Shares sit at the front of v in fitted order, so k is not a reference row. With rows 0 and 2
    // fitted, k = 1 belongs to row 2, and shown.row keeps that link for writing back.
    for (int k = 0; k < m; ++k) {
        if (k > 0)
            s += QStringLiteral(" : ");
        s += fixed3(v[k]);
        TargetResult::RefDisplay shown;
        shown.row = d.fittedRefs[k];
        shown.ratio = v[k];
        shown.amount = v[neqEntry(MapKind::DMut1, N) + k];
        shown.ratioText = QString::number(shown.ratio, 'g', 6);
        shown.amountText = QString::number(shown.amount, 'g', 6);
        r.refDisplays.append(shown);
    }
    s += QCoreApplication::translate("FourPs", ", Valence = %1, t = %2").arg(fixed3(r.valence), fixed3(r.t));
    r.text = QCoreApplication::translate("FourPs", "Result of NEQ :: ") + s;
    r.log.append(r.text);
    double rss = 0.0, signal = 0.0;
    Methods::neqResidual(vic, Y, d.R, d.E, x, rss, signal);
    // The coefficients counted are all those in x, not just the m shares shown.
    noteQuality(r, rss, signal, Y.size(), x.size());
    noteUncertainty(r, vic, d, x, rss, in.options.nonNegative);
    r.neqValues = v;
    return r;
}

}  // namespace

namespace Methods {

TargetResult calcTarget(const CalcInput& given)
{
    // A region's means stand in for MutT too.
    const bool region = !given.regionMut.isEmpty();
    // Declared outside the branch because in may refer to it until the function returns. Only a
    // region pays for the copy, and the caller's input stays unchanged.
    CalcInput regionInput;
    if (region) {
        regionInput = given;
        for (int j = 0; j < regionInput.rows.size(); ++j)
            regionInput.rows[j].mutT = given.regionMut.value(j);
    }
    const CalcInput& in = region ? regionInput : given;
    const RowRoles roles = RowRoles::of(in.rows);
    if (roles.vPoint == kNoRow)
        return refused(QCoreApplication::translate("FourPs", "V Point is not selected."));
    const RefChoice refs = RefChoice::of(in.refs);
    // Two fitted references must exist before refs.first and refs.second are used as indices
    // below.
    if (refs.fitted.size() < 2)
        return refused(
            QCoreApplication::translate("FourPs", "Number of valied Ref Files is %1, which is less than 2.")
                .arg(refs.fitted.size()));
    if (!in.refs[refs.first].holdsSpectrum())
        return refused(QCoreApplication::translate("FourPs", "The 1st Ref File is not valid."));
    if (!in.refs[refs.second].holdsSpectrum())
        return refused(QCoreApplication::translate("FourPs", "The 2nd Ref File is not valid."));
    // A region needs no target spectrum, since its means supply the values in every form.
    if (!region && (!in.target || !in.target->valid))
        return refused(QCoreApplication::translate("FourPs", "Target File1 is not valid."));

    const int n = roles.used;
    const CalcOptions& o = in.options;
    using Methods::CalcForm;
    CalcForm form = CalcForm::NonEquiv;
    // vic lasts through the row limits, the checks and the fit. It needs at least 5 used rows,
    // while the linear background form needs 4, so n = 4 passes with bgLinear and is refused
    // without it.
    const bool vic = o.nonEquiv && !o.bgLinear;
    if (!o.nonEquiv) {
        // For the isosbestic forms the row count and the two form options together decide, and
        // form is overwritten only on this path.
        if (!Methods::equivalentForm(n, o.exactForm, o.leastSquareForm, form))
            return refused(Methods::notNumberRefusal(n, 4));
    } else if (!vic && n <= 3) {
        return refused(Methods::notNumberRefusal(n, 4));
    } else if (vic && n <= 4) {
        return refused(Methods::notNumberRefusal(n, 5));
    }

    // The checks depend on the chosen form, so they follow the choice. A refusal also carries the
    // offending fields back to the caller.
    const Methods::CheckOutcome check = Methods::checkTargetInput(in, form, vic);
    if (!check.passed()) {
        TargetResult r = refused(check.refusal);
        r.fields = check.fields;
        return r;
    }
    TargetResult r;
    switch (form) {
    case CalcForm::ThreePoints:
        r = threePoints(in, refs);
        break;
    case CalcForm::Exact:
        r = exact(in, refs);
        break;
    case CalcForm::LeastSquare:
        r = leastSquare(in, refs);
        break;
    case CalcForm::NonEquiv:
        r = nonEquiv(in, vic);
        break;
    }
    // A solver can still refuse, as when the three-point form finds fewer than two isosbestic
    // rows; the warnings are then dropped and the reason stands alone.
    if (r.ok)
        r.warnings = check.warnings;
    return r;
}

}  // namespace Methods
