/*
 * Fits measured values by least squares to reference spectra plus a background, and turns the
 * coefficients into fractions, an amount and a mean valence. collectNeqData gathers the used
 * energies, reference columns and jump weights, and fitNeq solves the normal equations and returns
 * normalised fractions along with their former sum A. completeNeq must run afterwards with that
 * same A, because it rebuilds the absolute quantities from both. neqResidual scores a given set of
 * coefficients separately.
 */
#include "Neq.h"

#include "AMutE.h"
#include "CalcInput.h"
#include "FitResidual.h"
#include "MapKind.h"
#include "MatrixOps.h"
#include "NeqNonNegative.h"
#include "RefChoice.h"

namespace Methods {

// usedRows, E and the inner index of R advance together, so entry j of each belongs to the same
// table row; a Y passed to fitNeq must follow that order.
NeqData collectNeqData(const CalcInput& in)
{
    NeqData d;
    const RefChoice refs = RefChoice::of(in.refs);
    d.refRows = refs.rows;
    for (int r = 0; r < in.rows.size(); ++r) {
        if (!in.rows[r].use)
            continue;
        d.usedRows.append(r);
        d.E.append(in.rows[r].energy);
    }
    d.firstUsedRow = d.usedRows.isEmpty() ? kNoRow : d.usedRows.first();

    const MutMode mode = in.options.subPostForRef ? SubPost : SubPre;
    d.fittedRefs = refs.fitted;
    for (int ref : refs.fitted) {
        const AMutE& s = *in.refs[ref].spectrum;
        QVector<double> values;
        values.reserve(d.E.size());
        for (double e : qAsConst(d.E))
            values.append(s.valueAt(mode, e));
        d.R.append(values);
        d.J.append(s.edgeJump());
        d.valences.append(in.refs[ref].valence);
    }
    for (double j : qAsConst(d.J))
        d.sumJ += j;
    // The weights sum to one: jumps 1 and 3 give sumJ = 4 and weights 0.25 and 0.75.
    for (double j : qAsConst(d.J))
        d.w.append(j / d.sumJ);
    return d;
}

QVector<double> fitNeq(bool vic, const QVector<double>& Y, const QVector<QVector<double>>& R,
                       const QVector<double>& E, const QVector<double>& w, int N, double& A, bool nonNegative,
                       QVector<double>* coefficients)
{
    const int m = R.size();
    const int n = neqCoefficients(m, vic);
    QVector<double> M(n * n, 0.0);
    QVector<double> b(n, 0.0);
    const int rows = qMin(Y.size(), E.size());
    QVector<double> table(rows * n);
    for (int j = 0; j < rows; ++j) {
        double* phi = table.data() + j * n;
        neqBasis(vic, R, E, j, phi);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                M[r * n + c] += phi[r] * phi[c];
            b[r] += Y[j] * phi[r];
        }
    }
    QVector<double> c(n);
    MatrixOps().solve(n, M.constData(), b.constData(), c.data());
    // Only the first m coefficients are constrained; a negative background term does not start the
    // search.
    bool negative = false;
    for (int k = 0; k < m; ++k)
        negative = negative || c[k] < 0.0;
    if (nonNegative && negative) {
        double normal[SmallLu::kMax][SmallLu::kMax] = {};
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < n; ++col)
                normal[r][col] = M[r * n + col];
        const FitResidual::SplitBasis basis(table.constData(), rows, n);
        NeqNonNegative(n, m, normal, basis).solve(b.constData(), Y.constData(), c.data());
    }
    if (coefficients)
        *coefficients = c;

    QVector<double> values(neqValueCount(N), 0.0);
    for (int k = 0; k < m; ++k)
        values[neqEntry(MapKind::Ratio1, N) + k] = w[k] * c[k];
    values[neqEntry(MapKind::Mut0, N)] = c[m];
    values[neqEntry(MapKind::C1, N)] = c[m + 1];
    values[neqEntry(MapKind::C2, N)] = vic ? c[m + 2] : 0.0;

    // Entries past the fitted references are still zero and add nothing. Weights 0.25 and 0.75
    // with coefficients 1.2 and 0.4 give 0.3 twice, so A is 0.6 and both fractions become 0.5.
    A = 0.0;
    for (int k = 0; k < N; ++k)
        A += values[k];
    for (int k = 0; k < N; ++k)
        values[k] = values[k] / A;
    return values;
}

void neqResidual(bool vic, const QVector<double>& Y, const QVector<QVector<double>>& R,
                 const QVector<double>& E, const QVector<double>& x, double& rss, double& signal)
{
    // x must have neqCoefficients(R.size(), vic) entries, as its size is the row stride of the
    // table neqBasis fills.
    const int n = x.size();
    const int rows = qMin(Y.size(), E.size());
    rss = 0.0;
    signal = 0.0;
    if (rows == 0)
        return;
    QVector<double> table(rows * n);
    for (int j = 0; j < rows; ++j)
        neqBasis(vic, R, E, j, table.data() + j * n);
    const FitResidual::SplitBasis basis(table.constData(), rows, n);
    FitResidual::sums(basis, R.size(), Y.constData(), 1, x.constData(), rss, signal);
}

void completeNeq(double* values, double A, double sumJ, const QVector<double>& valences, int N)
{
    const int m = valences.size();
    // A fraction is w * c / A and w is J / sumJ, so fraction times t gives back J * c: with sumJ =
    // 4 and A = 0.6, t is 2.4 and a fraction of 0.5 yields 1.2.
    const double t = sumJ * A;
    double valence = 0.0;
    for (int k = 0; k < m; ++k) {
        values[neqEntry(MapKind::DMut1, N) + k] = values[k] * t;
        valence += values[k] * valences[k];
    }
    values[neqEntry(MapKind::Valence, N)] = valence;
    values[neqEntry(MapKind::Amount, N)] = t;
}

}  // namespace Methods
