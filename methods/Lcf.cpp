/*
 * Fits a target spectrum, normalised by its own two background lines, as a linear combination of
 * reference spectra plus a constant, by least squares over an energy window. The window spans the
 * rows flagged for the fit. Target points inside it are summed into normal equations and also kept
 * in one flat buffer, which later feeds the fitted curve, the residual sums and the uncertainty
 * estimate. Each refusal returns before ok is set, with its reason in the log. A second function
 * takes a fitted curve back to unnormalised values with the target's lines.
 */
#include "Lcf.h"

#include "CalcChecks.h"
#include "CalcInput.h"
#include "FitUncertainty.h"
#include "MatrixOps.h"
#include "RefChoice.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// ok keeps its default of false, which is what marks the result as a refusal.
LcfResult refused(const QString& message)
{
    LcfResult r;
    r.log.append(message);
    return r;
}

QString fixed3(double v)
{
    // The space flag keeps a place for the sign, so 0.5 gives " 0.500" and -0.5 gives "-0.500",
    // both six characters wide.
    return QString::asprintf("% 6.3f", v);
}

}  // namespace

namespace Methods {

LcfResult lcf(const CalcInput& in, double targetA, double targetValence, int colour)
{
    // The limits start inverted so that the first flagged row replaces both. Energies that are NaN
    // fail both comparisons and leave them inverted, which the test after the loop refuses even
    // when two rows were counted.
    double eMin = 1e300, eMax = -1e300;
    int counted = 0;
    for (const EnergyRow& row : in.rows) {
        if (!row.lcf)
            continue;
        if (row.energy < eMin)
            eMin = row.energy;
        if (row.energy > eMax)
            eMax = row.energy;
        ++counted;
    }
    if (counted < 2 || eMax < eMin)
        return refused(QCoreApplication::translate(
            "FourPs", "Energy Range is not selected, which should by selected by CB of TR."));

    const RefChoice refs = RefChoice::of(in.refs);
    const int m = refs.fitted.size();
    if (m < 2)
        return refused(QCoreApplication::translate(
                           "FourPs", "Number of Valid Reference files is %1, which is less than 2")
                           .arg(m));
    const Methods::CheckOutcome check = Methods::checkLcfInput(in, eMin, eMax);
    if (!check.passed()) {
        LcfResult r = refused(check.refusal);
        r.fields = check.fields;
        return r;
    }

    // One unknown per fitted reference and one for the constant: two references give n = 3 and a
    // matrix of 9 entries, with row r, column c at r * n + c.
    const int n = m + 1;
    // The normal matrix, row-major.
    QVector<double> G(n * n, 0.0);
    QVector<double> b(n, 0.0);

    // Kept points: angle, E' and the reference values, n entries per point
    // with the constant last, for the fitted curve afterwards.
    QVector<double> kept;
    QVector<double> phi(n);
    // Every target point looks up each reference: their segments are found
    // by bisection when the references' energies ascend, as they do.
    bool ascending[RefChoice::kMaxRows] = {};
    for (int k = 0; k < m; ++k)
        ascending[k] = in.refs[refs.fitted[k]].spectrum->energiesAscend();
    if (in.target) {
        const AMutE& target = *in.target;
        for (const MutPoint& p : target.points) {
            // The window and the references are in corrected energies, so the target's shift comes
            // off before either is consulted.
            const double e = p.energy - target.dE;
            // Written as a negated range test so that a NaN energy is dropped too.
            if (!(eMin <= e && e <= eMax))
                continue;
            for (int k = 0; k < m; ++k)
                phi[k] = in.refs[refs.fitted[k]].spectrum->valueAt(ByTwoLines, e, ascending[k]);
            phi[m] = 1.0;
            const double pre = target.preLine(e);
            // Puts the pre-edge line at 0 and the post-edge line at 1: with pre 0.2, post 1.2 and
            // mu 0.7 the value is 0.5.
            const double value = (p.mu - pre) / (target.postLine(e) - pre);
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < n; ++c)
                    G[r * n + c] += phi[r] * phi[c];
                b[r] += value * phi[r];
            }
            // The order is read back by offset below: angle at 0, energy at 1, value at 2, then
            // the n entries of phi from 3. With two references a point takes 6 numbers.
            kept.append(p.angle);
            kept.append(e);
            kept.append(value);
            kept.append(phi);
        }
    }
    const int keptPoints = kept.size() / (3 + n);
    // Without a target nothing was kept, so that case is refused here as well. Exactly n points
    // pass, but leave no spare point to judge the fit by.
    if (keptPoints < n) {
        return refused(
            QCoreApplication::translate(
                "CalcChecks",
                "The target has %1 points in the LCF energy range %2 to %3 eV, fewer than the %4 the fit needs: widen the range.")
                .arg(keptPoints)
                .arg(eMin)
                .arg(eMax)
                .arg(n));
    }
    // Has to come before the solve, which is reached only when this returns an empty text.
    const QString singular = Methods::lcfBasisRefusal(G, refs.fitted);
    if (!singular.isEmpty()) {
        return refused(singular);
    }
    // The solution follows the order of phi: the weights at 0 to m - 1, the constant at m.
    QVector<double> x(n);
    MatrixOps().solve(n, G.constData(), b.constData(), x.data());

    LcfResult r;
    r.ok = true;
    r.refRows = refs.fitted;
    for (int k = 0; k < m; ++k)
        r.weights.append(x[k]);
    r.base = x[m];

    // The solve puts no constraint on the weights: they need not add up to 1, and one may be
    // negative. Weights 0.6 and 0.39 become fractions of about 0.606 and 0.394.
    double sum = 0.0;
    for (double c : qAsConst(r.weights))
        sum += c;
    // The valence of the printed fractions: raw weights that sum to 0.99
    // would otherwise lower it by a hundredth.
    for (int k = 0; k < m; ++k) {
        r.fractions.append(r.weights[k] / sum);
        r.valence += r.fractions[k] * in.refs[refs.fitted[k]].valence;
    }

    QString s;
    for (int k = 0; k < m; ++k) {
        if (k > 0)
            s += QStringLiteral(" : ");
        s += fixed3(r.fractions[k]);
    }
    s += QCoreApplication::translate("FourPs", ", Valence = %1, Base = %2")
             .arg(fixed3(r.valence), fixed3(r.base));
    r.text = QCoreApplication::translate("FourPs", "Result of LCF :: ") + s;
    r.log.append(r.text);

    r.point.fourPsA = targetA;
    r.point.fourPsValence = targetValence;
    r.point.lcfA = r.fractions[0];
    r.point.lcfValence = r.valence;
    r.point.colour = colour;

    const int stride = 3 + n;
    r.curve.reserve(kept.size() / stride);
    double rss = 0.0, yy = 0.0;
    for (int i = 0; i + stride <= kept.size(); i += stride) {
        MutPoint p;
        p.angle = kept[i];
        p.energy = kept[i + 1];
        // Rebuilds the model from the raw weights and the constant, not from the fractions,
        // because only the raw weights are the least-squares solution.
        double fitted = r.base;
        for (int k = 0; k < m; ++k)
            fitted += r.weights[k] * kept[i + 3 + k];
        p.mu = fitted;
        r.curve.append(p);
        const double value = kept[i + 2];
        rss += (value - fitted) * (value - fitted);
        yy += value * value;
    }
    r.rFactor = rss / yy;
    // With as many points as coefficients the divisor would be 0, so the value is NaN.
    r.reducedSum = keptPoints > n ? rss / (keptPoints - n) : qQNaN();
    r.log.append(
        QCoreApplication::translate(
            "Lcf",
            "LCF fit quality: R-factor = %1, sum((y - fit)^2) / (N - p) = %2 over N = %3 points, p = %4 (not a chi-square: the spectra carry no uncertainties to weight with)")
            .arg(r.rFactor, 0, 'g', 6)
            .arg(r.reducedSum, 0, 'g', 6)
            .arg(keptPoints)
            .arg(n));
    // How sure the fractions and the valence are, from the fit's residual:
    // the fractions are the weights over their sum, as the non-isosbestic
    // ratios are with equal edge jumps.
    QVector<double> design;
    // The kept entries without angle, energy and value: n per point with the constant last,
    // matching the order of x.
    design.reserve(keptPoints * n);
    for (int i = 0; i + stride <= kept.size(); i += stride)
        for (int k = 0; k < n; ++k)
            design.append(kept[i + 3 + k]);
    QVector<double> valences;
    for (int row : refs.fitted)
        valences.append(in.refs[row].valence);
    const FitUncertainty u =
        neqUncertainty(design, keptPoints, n, x, QVector<double>(m, 1.0), valences, rss, false);
    if (u.defined) {
        r.valenceSD = u.valenceSD;
        r.fractionSD = u.shareSD;
        // Three decimals would print anything below 0.0005 as 0.000, so smaller values get two
        // significant digits: 0.00012 stays 0.00012.
        const auto sd = [](double v) {
            return std::fabs(v) >= 0.0005 ? QString::number(v, 'f', 3) : QString::number(v, 'g', 2);
        };
        QStringList parts{QCoreApplication::translate("Lcf", "LCF: Valence = %1 +- %2")
                              .arg(QString::number(r.valence, 'f', 3), sd(u.valenceSD))};
        for (int k = 0; k < m; ++k)
            parts << QCoreApplication::translate("Lcf", "Fraction of Ref %1 = %2 +- %3")
                         .arg(refs.fitted[k] + 1)
                         .arg(QString::number(r.fractions[k], 'f', 3), sd(u.shareSD[k]));
        r.log.append(parts.join(QStringLiteral(", "))
                     + QCoreApplication::translate("Lcf", " (from the fit's residual)"));
    }
    return r;
}

// Inverts the normalisation done in lcf on a copy of the curve: with pre 0.2 and post 1.2 a fitted
// 0.5 becomes 0.7. The target's line coefficients are copied first because the loop evaluates the
// lines of the new spectrum, not the target's.
AMutE lcfCurveSpectrum(const QVector<MutPoint>& curve, const AMutE* target)
{
    AMutE s;
    s.points = curve;
    if (!target)
        return s;
    std::copy(std::begin(target->preCoef), std::end(target->preCoef), std::begin(s.preCoef));
    std::copy(std::begin(target->postCoef), std::end(target->postCoef), std::begin(s.postCoef));
    s.edge = target->edge;
    // The curve's energies are already corrected ones.
    for (MutPoint& p : s.points) {
        const double pre = s.preLine(p.energy);
        p.mu = p.mu * (s.postLine(p.energy) - pre) + pre;
    }
    return s;
}

}  // namespace Methods
