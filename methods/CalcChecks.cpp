#include "CalcChecks.h"

#include "A2DData.h"
#include "AMutE.h"
#include "CalcInput.h"
#include "FourPointsTable.h"
#include "MapKind.h"
#include "MapResult.h"
#include "Mask.h"
#include "Neq.h"
#include "OrderStatistics.h"
#include "Parallel.h"
#include "RefChoice.h"
#include "RegionStats.h"
#include "RowRoles.h"
#include "TextImageHeader.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The rule that makes a pivot, a scale or a difference count as zero: the
// same for every system the calculations solve.
constexpr double kTiny = 1e-12;

// Rows count from 0 in the code and from 1 in messages, so row 0 reads "Ref 1".
QString refName(int row)
{
    return QCoreApplication::translate("CalcChecks", "Ref %1").arg(row + 1);
}

QString refList(const QVector<int>& rows)
{
    QStringList names;
    for (int r : rows)
        names.append(refName(r));
    return names.join(QStringLiteral(", "));
}

QString rowList(const QVector<int>& rows)
{
    QStringList names;
    for (int r : rows)
        names.append(QString::number(r + 1));
    return names.join(QStringLiteral(", "));
}

// Fitted background lines carry rounding of some 1e-10 of their level (the
// Victoreen terms of a narrow region are nearly dependent), so a spectrum
// without any edge still shows a gap of that size between them.
constexpr double kNoJump = 1e-8;

// a and b are the same number to the given precision (or not numbers).
bool indistinct(double a, double b, double precision = kTiny)
{
    // A value that is not finite counts as indistinct, so callers refuse it instead of computing
    // with it.
    if (!std::isfinite(a) || !std::isfinite(b))
        return true;
    // The tolerance is relative to the larger magnitude, and two zeros compare as equal. For 1000
    // and 1000.000001 the gap of 1e-6 is within kNoJump (1e-5 here) but not within kTiny (1e-9
    // here).
    return std::fabs(a - b) <= precision * std::max(std::fabs(a), std::fabs(b));
}

// What a calculation reads, once its selection is known.
struct Reading
{
    QVector<int> rows;  // energy-point rows whose energy it uses, table order
    QVector<int> refs;  // reference rows whose spectrum it uses, row order
    bool target = false;
    bool histograms = false;
};

// The rows a four-points form reads; empty when it has too few isosbestic
// rows, which the form refuses by itself.
QVector<int> fourPointsRows(const FourPointsTable& p, Methods::CalcForm form)
{
    // The least-squares form sets no minimum here; its system is judged later by
    // fourPointsRefusal.
    const int need = form == Methods::CalcForm::ThreePoints ? 2 : form == Methods::CalcForm::Exact ? 3 : 0;
    if (p.vPoint == kNoRow || p.isosbestic.size() < need)
        return {};
    QVector<int> rows = p.isosbestic;
    // The V point is appended last, so sorting is needed to restore table order, which decides the
    // row a message names first.
    rows.append(p.vPoint);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int fourPointsLimit(Methods::CalcForm form)
{
    return form == Methods::CalcForm::ThreePoints ? 2
           : form == Methods::CalcForm::Exact     ? 3
                                                  : Methods::kAllIsosbestic;
}

// Tells whether a bad field matters to this calculation. A wrong energy in a row that is not used,
// or a wrong valence of a reference left out, must not block it.
bool reads(const Reading& r, const CalcField& f)
{
    switch (f.kind) {
    case CalcFieldKind::RowEnergy:
        return r.rows.contains(f.index);
    case CalcFieldKind::RefValence:
    case CalcFieldKind::RefDE:
        return r.refs.contains(f.index);
    case CalcFieldKind::TargetDE:
        return r.target;
    // Every calculation depends on the edge and the fit regions, so these count whatever the
    // selection.
    case CalcFieldKind::Edge:
    case CalcFieldKind::PreEdgeEnd:
    case CalcFieldKind::PostEdgeStart:
        return true;
    case CalcFieldKind::ValenceFrom:
    case CalcFieldKind::ValenceTo:
    case CalcFieldKind::ValenceBoxes:
    case CalcFieldKind::DMutFrom:
    case CalcFieldKind::DMutTo:
    case CalcFieldKind::DMutBoxes:
        return r.histograms;
    }
    return false;
}

bool fieldsRefused(const CalcInput& in, const Reading& r, Methods::CheckOutcome& out)
{
    // Goes through all bad fields, so that the panel can mark each one read, although the message
    // names just the first. Equality ignores the text, so the same field is listed once.
    for (const CalcField& f : in.notNumbers) {
        if (reads(r, f) && !out.fields.contains(f))
            out.fields.append(f);
    }
    if (out.fields.isEmpty())
        return false;
    out.refusal = out.fields.first().refusal();
    return true;
}

// The first image of the rows read sets the size every other must have. A
// geometry image that claims more pixels than it holds is refused by the
// map form itself, with its own message.
bool sizesRefused(const CalcInput& in, const QVector<int>& rows, int geometryRow, Methods::CheckOutcome& out)
{
    const A2DData* geometry = geometryRow != kNoRow ? in.rows[geometryRow].image : nullptr;
    if (geometry && geometry->width > 0 && geometry->height > 0
        && qint64(geometry->width) * geometry->height
               > qMax<qint64>(geometry->pixelCount(), Methods::kTrustedMapPixels))
        return false;
    int first = kNoRow;
    for (int r : rows) {
        const A2DData* image = in.rows[r].image;
        if (!in.rows[r].loaded || !image)
            continue;
        if (first == kNoRow) {
            first = r;
            continue;
        }
        const A2DData* f = in.rows[first].image;
        if (image->width == f->width && image->height == f->height)
            continue;
        out.refusal =
            QCoreApplication::translate(
                "CalcChecks", "The image of row %1 is %2 x %3 pixels, the image of row %4 is %5 x %6.")
                .arg(r + 1)
                .arg(image->width)
                .arg(image->height)
                .arg(first + 1)
                .arg(f->width)
                .arg(f->height);
        return true;
    }
    return false;
}

QString outsideMessage(double e, int row, const QString& spectrum, double lo, double hi)
{
    return QCoreApplication::translate(
               "CalcChecks",
               "The energy %1 eV of row %2 lies outside %3, measured from %4 to %5 eV (after dE): choose an energy inside that range, or another spectrum.")
        .arg(e)
        .arg(row + 1)
        .arg(spectrum)
        .arg(lo)
        .arg(hi);
}

bool rangeRefused(const CalcInput& in, const Reading& r, Methods::CheckOutcome& out)
{
    struct Measured
    {
        QString name;
        double lo, hi;
        bool any;
    };
    QVector<Measured> spectra;
    if (r.target && in.target) {
        Measured m{QCoreApplication::translate("CalcChecks", "the target"), 0, 0, false};
        m.any = Methods::measuredRange(*in.target, m.lo, m.hi);
        spectra.append(m);
    }
    for (int ref : r.refs) {
        Measured m{refName(ref), 0, 0, false};
        m.any = Methods::measuredRange(*in.refs[ref].spectrum, m.lo, m.hi);
        spectra.append(m);
    }
    for (int row : r.rows) {
        const double e = in.rows[row].energy;
        for (const Measured& m : qAsConst(spectra)) {
            if (m.any && !(m.lo <= e && e <= m.hi)) {
                out.refusal = outsideMessage(e, row, m.name, m.lo, m.hi);
                return true;
            }
        }
    }
    return false;
}

// The variance of a fitted background line at energy `at` from the scatter
// of its region's points about it: s^2 phi^T (Phi^T Phi)^-1 phi, phi the
// Victoreen basis (1, l^3, l^4) at `at`. 0 where the region has too few
// points to say (lines set rather than fitted): no reason to refuse.
double lineVariance(const AMutE& s, bool pre, double at)
{
    const auto basis = [](double e, double phi[3]) {
        const double l = Methods::kHcEvAngstrom / e;
        phi[0] = 1.0;
        phi[1] = l * l * l;
        phi[2] = phi[1] * l;
    };
    double G[3][3] = {}, squares = 0.0;
    int n = 0;
    for (const MutPoint& p : s.points) {
        const double e = p.energy - s.dE;
        if (pre ? !(e < s.preEdgeEnd) : !(e > s.postEdgeStart))
            continue;
        const double d = p.mu - (pre ? s.preLine(e) : s.postLine(e));
        if (!std::isfinite(d))
            continue;
        double phi[3];
        basis(e, phi);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                G[r][c] += phi[r] * phi[c];
        squares += d * d;
        ++n;
    }
    if (n <= 3)
        return 0.0;
    // On a unit diagonal: l^3 and l^4 over a narrow region are nearly
    // dependent, and their sizes differ.
    double scale[3], x[3];
    basis(at, x);
    for (int k = 0; k < 3; ++k)
        scale[k] = 1.0 / std::sqrt(G[k][k]);
    double A[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            A[r][c] = G[r][c] * scale[r] * scale[c];
        A[r][3] = x[r] * scale[r];
    }
    for (int k = 0; k < 3; ++k) {
        int best = k;
        for (int r = k + 1; r < 3; ++r)
            if (std::fabs(A[r][k]) > std::fabs(A[best][k]))
                best = r;
        std::swap(A[k], A[best]);
        if (!(std::fabs(A[k][k]) > 0.0))
            return 0.0;
        for (int r = k + 1; r < 3; ++r) {
            const double f = A[r][k] / A[k][k];
            for (int c = k; c < 4; ++c)
                A[r][c] -= f * A[k][c];
        }
    }
    double y[3];
    for (int k = 2; k >= 0; --k) {
        double v = A[k][3];
        for (int c = k + 1; c < 3; ++c)
            v -= A[k][c] * y[c];
        y[k] = v / A[k][k];
    }
    double quadratic = 0.0;
    for (int k = 0; k < 3; ++k)
        quadratic += x[k] * scale[k] * y[k];
    return squares / (n - 3) * quadratic;
}

// A reference whose two lines meet at the edge has no edge jump to scale
// it by: every share computed from it divides by zero or is zero. Nor has
// one whose lines part by no more than the noise of its points makes them
// uncertain (a flat spectrum with noise, whose own edge search finds a
// noise step): its jump is noise, and so would be every share scaled by it.
bool edgeJumpRefused(const CalcInput& in, const QVector<int>& refs, Methods::CheckOutcome& out)
{
    for (int ref : refs) {
        const AMutE& s = *in.refs[ref].spectrum;
        const double pre = s.preLine(s.edge);
        const double post = s.postLine(s.edge);
        if (indistinct(pre, post, kNoJump)) {
            out.refusal =
                QCoreApplication::translate(
                    "CalcChecks",
                    "%1 has no edge jump: its pre-edge and post-edge lines meet at the edge, %2 eV. Move the edge or the fit regions, or choose another spectrum.")
                    .arg(refName(ref))
                    .arg(s.edge);
            return true;
        }
        const double sigma = std::sqrt(lineVariance(s, true, s.edge) + lineVariance(s, false, s.edge));
        if (post - pre > 3.0 * sigma)
            continue;
        out.refusal =
            QCoreApplication::translate(
                "CalcChecks",
                "%1 has no edge jump at %2 eV: the step between its pre-edge and post-edge lines there, %3, is not above three times its uncertainty from the scatter of the points about the lines, %4. Move the edge or the fit regions, or choose another spectrum.")
                .arg(refName(ref))
                .arg(s.edge)
                .arg(post - pre, 0, 'g', 3)
                .arg(sigma, 0, 'g', 3);
        return true;
    }
    return false;
}

// Rows that all lie on one side of the edge show the fit no edge jump. Where
// the references also differ there by less than 2 % of the smaller edge
// step, nothing but noise tells them apart, and the result is refused.
bool edgeSideRefused(const CalcInput& in, const QVector<int>& rows, const QVector<int>& refs,
                     Methods::CheckOutcome& out)
{
    if (rows.isEmpty() || refs.size() < 2)
        return false;
    const double edge = in.refs[refs.first()].spectrum->edge;
    bool below = true, above = true;
    for (int row : rows) {
        below = below && in.rows[row].energy < edge;
        above = above && in.rows[row].energy > edge;
    }
    if (!below && !above)
        return false;
    const MutMode mode = in.options.subPostForRef ? SubPost : SubPre;
    double least = std::numeric_limits<double>::infinity();
    for (int a = 0; a < refs.size(); ++a) {
        for (int b = a + 1; b < refs.size(); ++b) {
            const AMutE& A = *in.refs[refs[a]].spectrum;
            const AMutE& B = *in.refs[refs[b]].spectrum;
            double most = 0.0;
            for (int row : rows) {
                const double e = in.rows[row].energy;
                most = std::max(most, std::fabs(A.valueAt(mode, e) - B.valueAt(mode, e)));
            }
            least = std::min(least, most / std::min(std::fabs(A.edgeJump()), std::fabs(B.edgeJump())));
        }
    }
    const QString percent = QString::number(100.0 * least, 'f', 1);
    if (least < 0.02) {
        out.refusal =
            below
                ? QCoreApplication::translate(
                      "CalcChecks",
                      "the references differ by at most %1 % of their edge step at the used rows, all below the edge at %2 eV: the fit cannot tell them apart")
                      .arg(percent)
                      .arg(edge)
                : QCoreApplication::translate(
                      "CalcChecks",
                      "the references differ by at most %1 % of their edge step at the used rows, all above the edge at %2 eV: the fit cannot tell them apart")
                      .arg(percent)
                      .arg(edge);
        return true;
    }
    out.warnings.append(
        below
            ? QCoreApplication::translate(
                  "CalcChecks",
                  "The used rows all lie below the edge at %1 eV: the fit sees no edge jump, and its result rests on the pre-edge alone.")
                  .arg(edge)
            : QCoreApplication::translate(
                  "CalcChecks",
                  "The used rows all lie above the edge at %1 eV: the fit sees no edge jump, and its result rests on the shapes above the edge alone.")
                  .arg(edge));
    return false;
}

// A row used as isosbestic where the references, each on its edge step,
// differ by more than 5 % of it biases a and the valence by about as much.
void isosbesticWarnings(const CalcInput& in, const FourPointsTable& p, const RefChoice& refs,
                        Methods::CheckOutcome& out)
{
    const double J1 = in.refs[refs.first].spectrum->edgeJump();
    const double J2 = in.refs[refs.second].spectrum->edgeJump();
    for (int j = 0; j < p.isosbestic.size() && j < p.R1.size() && j < p.R2.size(); ++j) {
        const double d = std::fabs(p.R1[j] / J1 - p.R2[j] / J2);
        if (!(d > 0.05))
            continue;
        out.warnings.append(
            QCoreApplication::translate(
                "CalcChecks",
                "Row %1 is used as an isosbestic point, but the references differ there by %2 % of their edge step: choose an energy where they cross.")
                .arg(p.isosbestic[j] + 1)
                .arg(QString::number(100.0 * d, 'f', 1)));
    }
}

// A typed energy that is not the one the image was taken at: the
// references are read at the typed one.
void imageEnergyWarnings(const CalcInput& in, const QVector<int>& rows, Methods::CheckOutcome& out)
{
    for (int row : rows) {
        const EnergyRow& r = in.rows[row];
        if (!r.loaded || !r.image)
            continue;
        const double e = Methods::imageEnergy(*r.image);
        if (std::isfinite(e) && std::fabs(e - r.energy) > 0.5)
            out.warnings.append(
                QCoreApplication::translate(
                    "CalcChecks", "Row %1: the energy %2 eV differs from its image's ENERGY line, %3 eV")
                    .arg(row + 1)
                    .arg(r.energy)
                    .arg(e));
    }
}

// The principal submatrix of G on the given columns.
QVector<double> sub(const QVector<double>& G, int n, const QVector<int>& cols)
{
    // A principal submatrix of a normal matrix is the normal matrix of the fit with those columns
    // alone, so subsets can be tested without going back to the data. For n = 3 and columns 0 and
    // 2 it takes G[0], G[2], G[6] and G[8].
    QVector<double> s;
    s.reserve(cols.size() * cols.size());
    for (int i : cols)
        for (int j : cols)
            s.append(G[i * n + j]);
    return s;
}

// Which references of a singular least-squares basis cannot be told apart:
// the first m columns of G are the references `refRows`, the rest the
// background. One that the background alone explains is named first, then
// the first pair that is dependent, else all of them.
QString apartRefusal(const QVector<double>& G, int n, const QVector<int>& refRows, bool lcfRange)
{
    if (Methods::weakPivot(G, n) == Methods::kNoWeakPivot)
        return QString();
    const int m = refRows.size();
    QVector<int> background;
    for (int c = m; c < n; ++c)
        background.append(c);
    for (int i = 0; i < m; ++i) {
        QVector<int> cols = {i};
        cols += background;
        if (Methods::weakPivot(sub(G, n, cols), cols.size()) != Methods::kNoWeakPivot) {
            return lcfRange
                       ? QCoreApplication::translate(
                             "CalcChecks",
                             "%1 cannot be told apart from the base line in the LCF energy range: choose a range across its edge, or another reference.")
                             .arg(refName(refRows[i]))
                       : QCoreApplication::translate(
                             "CalcChecks",
                             "%1 cannot be told apart from the background at the chosen energies: choose energies across its edge, or another reference.")
                             .arg(refName(refRows[i]));
        }
    }
    for (int i = 0; i < m; ++i) {
        for (int j = i + 1; j < m; ++j) {
            QVector<int> cols = {i, j};
            cols += background;
            if (Methods::weakPivot(sub(G, n, cols), cols.size()) != Methods::kNoWeakPivot) {
                return lcfRange
                           ? QCoreApplication::translate(
                                 "CalcChecks",
                                 "%1 and %2 cannot be told apart in the LCF energy range: choose a range where they differ, or other references.")
                                 .arg(refName(refRows[i]), refName(refRows[j]))
                           : QCoreApplication::translate(
                                 "CalcChecks",
                                 "%1 and %2 cannot be told apart at the chosen energies: choose energies where they differ, or other references.")
                                 .arg(refName(refRows[i]), refName(refRows[j]));
            }
        }
    }
    return QCoreApplication::translate(
               "CalcChecks",
               "The references %1 cannot be told apart from each other and the background: leave one out, or choose other energies.")
        .arg(refList(refRows));
}

QString neqRefusal(const CalcInput& in, bool vic)
{
    const NeqData d = Methods::collectNeqData(in);
    const int m = d.R.size();
    const int n = Methods::neqCoefficients(m, vic);
    if (d.E.size() < n) {
        return QCoreApplication::translate(
                   "CalcChecks",
                   "%1 used energy rows cannot determine the %2 coefficients of %3 references and the background: use more rows, or fewer references.")
            .arg(d.E.size())
            .arg(n)
            .arg(m);
    }
    QVector<double> G(n * n, 0.0);
    QVector<double> phi(n);
    for (int j = 0; j < d.E.size(); ++j) {
        Methods::neqBasis(vic, d.R, d.E, j, phi.data());
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                G[r * n + c] += phi[r] * phi[c];
    }
    return apartRefusal(G, n, d.fittedRefs, false);
}

// The systems of the four-points forms that depend on the references and
// energies alone. The three-point form scales each reference by its values
// at the two isosbestic rows and compares the scaled values at the V point;
// the other forms separate the sum of the references from a straight
// background at the isosbestic rows and compare the references, each by its
// edge jump, at the V point.
QString fourPointsRefusal(const CalcInput& in, const FourPointsTable& p, const RefChoice& refs,
                          Methods::CalcForm form)
{
    const QString first = refName(refs.first), second = refName(refs.second);
    if (form == Methods::CalcForm::ThreePoints) {
        const int i1 = p.isosbestic[0], i2 = p.isosbestic[1];
        const double R[2][2] = {{p.R1[0], p.R1[1]}, {p.R2[0], p.R2[1]}};
        for (int k = 0; k < 2; ++k) {
            if (indistinct(R[k][0], R[k][1])) {
                return QCoreApplication::translate(
                           "CalcChecks",
                           "%1 has the same value at the isosbestic rows %2 and %3, which then set no scale for it: choose isosbestic energies where it differs.")
                    .arg(k == 0 ? first : second)
                    .arg(i1 + 1)
                    .arg(i2 + 1);
            }
        }
        const double q1 = (p.R1V - p.R1[0]) / (p.R1[1] - p.R1[0]);
        const double q2 = (p.R2V - p.R2[0]) / (p.R2[1] - p.R2[0]);
        if (indistinct(q1, q2)) {
            return QCoreApplication::translate(
                       "CalcChecks",
                       "%1 and %2 cannot be told apart at the V point (row %3): choose a V point where they differ.")
                .arg(first, second)
                .arg(p.vPoint + 1);
        }
        return QString();
    }

    // T_i = alpha * S_i + mu0 + k * E_i at the isosbestic rows.
    QVector<double> G(9, 0.0);
    for (int j = 0; j < p.isosbestic.size(); ++j) {
        const double phi[3] = {p.R1[j] + p.R2[j], 1.0, p.E[j]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                G[r * 3 + c] += phi[r] * phi[c];
    }
    if (Methods::weakPivot(G, 3) != Methods::kNoWeakPivot) {
        return QCoreApplication::translate(
                   "CalcChecks",
                   "At the isosbestic rows %1 the sum of %2 and %3 cannot be told apart from a straight background: choose other isosbestic energies.")
            .arg(rowList(p.isosbestic), first, second);
    }
    const double x1 = p.R1V / in.refs[refs.first].spectrum->edgeJump();
    const double x2 = p.R2V / in.refs[refs.second].spectrum->edgeJump();
    if (indistinct(x1, x2)) {
        return QCoreApplication::translate(
                   "CalcChecks",
                   "%1 and %2 cannot be told apart at the V point (row %3): choose a V point where they differ.")
            .arg(first, second)
            .arg(p.vPoint + 1);
    }
    return QString();
}

// Everything after the selection, shared by the map and the target.
Methods::CheckOutcome checkCalc(const CalcInput& in, Methods::CalcForm form, bool vic, bool map)
{
    Methods::CheckOutcome out;
    const RefChoice refs = RefChoice::of(in.refs);
    Reading r;
    r.target = !map;
    r.histograms = map;
    FourPointsTable p;
    if (form == Methods::CalcForm::NonEquiv) {
        for (int row = 0; row < in.rows.size(); ++row) {
            if (in.rows[row].use)
                r.rows.append(row);
        }
        r.refs = refs.fitted;
    } else {
        p = Methods::collectFourPointsTable(in, refs, fourPointsLimit(form));
        r.rows = fourPointsRows(p, form);
        if (r.rows.isEmpty())
            return out;
        r.refs = {refs.first, refs.second};
    }
    if (fieldsRefused(in, r, out))
        return out;
    const int geometryRow = form == Methods::CalcForm::NonEquiv ? r.rows.value(0, kNoRow) : p.vPoint;
    if (map && sizesRefused(in, r.rows, geometryRow, out))
        return out;
    if (rangeRefused(in, r, out))
        return out;
    if (edgeJumpRefused(in, r.refs, out))
        return out;
    if (map)
        imageEnergyWarnings(in, r.rows, out);
    if (edgeSideRefused(in, r.rows, r.refs, out))
        return out;
    out.refusal =
        form == Methods::CalcForm::NonEquiv ? neqRefusal(in, vic) : fourPointsRefusal(in, p, refs, form);
    if (form != Methods::CalcForm::NonEquiv && out.passed())
        isosbesticWarnings(in, p, refs, out);
    return out;
}

}  // namespace

QString CalcField::label() const
{
    // Only the row kinds use index; the panel's own fields hold kNoRow there.
    switch (kind) {
    case CalcFieldKind::RowEnergy:
        return QCoreApplication::translate("CalcChecks", "Energy of row %1").arg(index + 1);
    case CalcFieldKind::RefValence:
        return QCoreApplication::translate("CalcChecks", "Valence of Ref %1").arg(index + 1);
    case CalcFieldKind::RefDE:
        return QCoreApplication::translate("CalcChecks", "dE[eV] of Ref %1").arg(index + 1);
    case CalcFieldKind::TargetDE:
        return QCoreApplication::translate("CalcChecks", "dE[eV] of the target");
    case CalcFieldKind::Edge:
        return QCoreApplication::translate("CalcChecks", "Edge[eV]");
    case CalcFieldKind::PreEdgeEnd:
        return QCoreApplication::translate("CalcChecks", "Pre Edge End [eV]");
    case CalcFieldKind::PostEdgeStart:
        return QCoreApplication::translate("CalcChecks", "Post Edge Start [eV]");
    case CalcFieldKind::ValenceFrom:
        return QCoreApplication::translate("CalcChecks", "Valence histogram From");
    case CalcFieldKind::ValenceTo:
        return QCoreApplication::translate("CalcChecks", "Valence histogram To");
    case CalcFieldKind::ValenceBoxes:
        return QCoreApplication::translate("CalcChecks", "Valence histogram Boxes");
    case CalcFieldKind::DMutFrom:
        return QCoreApplication::translate("CalcChecks", "dMut histogram From");
    case CalcFieldKind::DMutTo:
        return QCoreApplication::translate("CalcChecks", "dMut histogram To");
    case CalcFieldKind::DMutBoxes:
        return QCoreApplication::translate("CalcChecks", "dMut histogram Boxes");
    }
    return QString();
}

QString CalcField::refusal() const
{
    return text.trimmed().isEmpty()
               ? QCoreApplication::translate("CalcChecks", "%1 is empty: type a number there.").arg(label())
               : QCoreApplication::translate("CalcChecks",
                                             "%1 is not a number (\"%2\"): type a number there.")
                     .arg(label(), text);
}

namespace Methods {

CheckOutcome checkMapInput(const CalcInput& in, CalcForm form, bool vic)
{
    return checkCalc(in, form, vic, true);
}

CheckOutcome checkTargetInput(const CalcInput& in, CalcForm form, bool vic)
{
    return checkCalc(in, form, vic, false);
}

CheckOutcome checkLcfInput(const CalcInput& in, double eMin, double eMax)
{
    CheckOutcome out;
    Reading r;
    for (int row = 0; row < in.rows.size(); ++row) {
        if (in.rows[row].lcf)
            r.rows.append(row);
    }
    r.refs = RefChoice::of(in.refs).fitted;
    r.target = true;
    if (fieldsRefused(in, r, out))
        return out;
    struct Measured
    {
        QString name;
        const AMutE* s;
    };
    QVector<Measured> spectra;
    if (in.target)
        spectra.append({QCoreApplication::translate("CalcChecks", "the target"), in.target});
    for (int ref : qAsConst(r.refs))
        spectra.append({refName(ref), in.refs[ref].spectrum});
    for (const Measured& m : qAsConst(spectra)) {
        double lo = 0.0, hi = 0.0;
        if (!measuredRange(*m.s, lo, hi) || (lo <= eMin && eMax <= hi))
            continue;
        out.refusal =
            QCoreApplication::translate(
                "CalcChecks",
                "The LCF energy range %1 to %2 eV reaches outside %3, measured from %4 to %5 eV (after dE): tick LCF rows inside that range.")
                .arg(eMin)
                .arg(eMax)
                .arg(m.name)
                .arg(lo)
                .arg(hi);
        return out;
    }
    edgeJumpRefused(in, r.refs, out);
    return out;
}

QString lcfBasisRefusal(const QVector<double>& G, const QVector<int>& refRows)
{
    // The one column beyond the references is the constant, the only background of this fit.
    return apartRefusal(G, refRows.size() + 1, refRows, true);
}

QString valenceSpreadWarning(const MapResult& result, const Mask& mask, const QVector<double>& valences)
{
    const qint64 n = result.count();
    if (n == 0 || valences.isEmpty())
        return QString();
    const bool masked = mask.fits(result.width, result.height) && mask.keep.size() == n;
    // The edge step read in place where the result keeps it as a plane: a
    // copy of a large map costs more than the rest of this check.
    double factor = 1.0;
    const double* plane = kindPlane(result, MapKind::Amount, factor);
    QVector<double> copy;
    if (!plane) {
        copy = kindValues(result, MapKind::Amount, valences);
        plane = copy.constData();
    }
    const char* keep = masked ? mask.keep.constData() : nullptr;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto step = [plane, factor, keep, nan](qint64 i) {
        return keep && !keep[i] ? nan : factor * plane[i];
    };
    const double limit = 0.1 * Methods::Select::quantile(step, n, 0.99);
    if (!std::isfinite(limit))
        return QString();
    const double lowest = *std::min_element(valences.begin(), valences.end()) - 0.5;
    const double highest = *std::max_element(valences.begin(), valences.end()) + 0.5;
    // Over the map in bands, the valences a stretch at a time.
    const int T = std::max(1, Parallel::threadsFor(n, qint64(1) << 18));
    std::vector<qint64> countedIn(size_t(T), 0), outsideIn(size_t(T), 0);
    Parallel::inBands(T, [&](int band) {
        constexpr qint64 kStretch = 4096;
        double valence[kStretch];
        qint64 c = 0, o = 0;
        const qint64 end = n * (band + 1) / T;
        for (qint64 first = n * band / T; first < end; first += kStretch) {
            const qint64 count = std::min(kStretch, end - first);
            kindValuesInto(result, MapKind::Valence, valences, first, count, valence);
            for (qint64 k = 0; k < count; ++k) {
                if (!(step(first + k) > limit))
                    continue;
                ++c;
                o += valence[k] < lowest || valence[k] > highest;
            }
        }
        countedIn[size_t(band)] = c;
        outsideIn[size_t(band)] = o;
    });
    qint64 counted = 0, outside = 0;
    for (int band = 0; band < T; ++band) {
        counted += countedIn[size_t(band)];
        outside += outsideIn[size_t(band)];
    }
    if (counted == 0 || outside * 20 <= counted)
        return QString();
    return QCoreApplication::translate(
               "CalcChecks",
               "%1 % of the pixels with an edge step above a tenth of its 99th percentile have a valence outside %2 to %3: the fit may not suit them.")
        .arg(QString::number(100.0 * double(outside) / double(counted), 'f', 1))
        .arg(lowest)
        .arg(highest);
}

double imageEnergy(const A2DData& image)
{
    TextImageDetail::Columns columns;
    TextImageDetail::HeaderFacts facts;
    for (const QString& line : image.headerLines) {
        const LineFields<QChar> f(line.constData(), line.constData() + line.size());
        TextImageDetail::readHeaderLine(line, f, columns, facts, true);
    }
    bool ok = false;
    const double e = facts.energies.isEmpty() ? 0.0 : facts.energies.last().toDouble(&ok);
    return ok ? e : std::numeric_limits<double>::quiet_NaN();
}

bool measuredRange(const AMutE& s, double& lo, double& hi)
{
    if (s.points.isEmpty())
        return false;
    // dE is subtracted, so a point at 7100 eV with a dE of 2 counts as 7098. The scan covers all
    // points and so does not rely on their order. lo and hi stay untouched when the function
    // returns false.
    lo = hi = s.points.first().energy - s.dE;
    for (const MutPoint& p : s.points) {
        const double e = p.energy - s.dE;
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    return true;
}

int weakPivot(const QVector<double>& G, int n)
{
    if (n <= 0 || G.size() < n * n)
        return kNoWeakPivot;
    QVector<double> scale(n);
    for (int i = 0; i < n; ++i) {
        // A diagonal entry is a column's sum of squares, so one that is not positive means an
        // empty column. Returning here also keeps the square root and the division below valid.
        const double d = G[i * n + i];
        if (!std::isfinite(d) || d <= 0.0)
            return i;  // a column of zeros, or of numbers no solve can use
        scale[i] = 1.0 / std::sqrt(d);
    }
    QVector<double> W(n * n);
    // Each entry becomes the cosine between two columns. One point with columns 7000 and 0.1 has G
    // = 49000000, 700, 700, 0.01, which scales to all ones: the second pivot is then 1 - 1 = 0, up
    // to rounding, and the columns are dependent.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            W[i * n + j] = G[i * n + j] * scale[i] * scale[j];
    // The elimination of MatrixOps::luDecompose, row pivoting included.
    QVector<int> perm(n);
    for (int i = 0; i < n; ++i)
        perm[i] = i;
    QVector<double> pivots(n);
    for (int k = 0; k < n; ++k) {
        // The start value lies below any absolute value, so the first number wins. A NaN never
        // compares greater; if the column holds nothing else, at stays k and the test for a finite
        // pivot catches it.
        double largest = -1e300;
        int at = k;
        for (int i = k; i < n; ++i) {
            const double v = std::fabs(W[perm[i] * n + k]);
            if (v > largest) {
                largest = v;
                at = i;
            }
        }
        // Rows are exchanged in perm alone and W stays in place, so every access to a row must go
        // through perm.
        std::swap(perm[k], perm[at]);
        const double pivot = W[perm[k] * n + k];
        pivots[k] = pivot;
        // Tested before the division by the pivot below.
        if (!std::isfinite(pivot) || pivot == 0.0)
            return k;
        for (int i = k + 1; i < n; ++i) {
            double* row = W.data() + perm[i] * n;
            const double l = row[k] / pivot;
            // Starts right of column k: the entries under the pivot are not cleared, as no later
            // step reads them.
            for (int j = k + 1; j < n; ++j)
                row[j] -= W[perm[k] * n + j] * l;
        }
    }
    // The relative test needs the largest of all pivots, so it waits for the elimination to
    // finish. For two columns with cosine c the pivots are 1 and 1 - c * c, and the second is weak
    // when it falls below 1e-12.
    double largest = 0.0;
    for (double p : qAsConst(pivots))
        largest = std::max(largest, std::fabs(p));
    for (int k = 0; k < n; ++k) {
        if (std::fabs(pivots[k]) < kTiny * largest)
            return k;
    }
    return kNoWeakPivot;
}

}  // namespace Methods
