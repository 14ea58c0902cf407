/*
 * Prepares a stack's energies, windows, background lines and references once, so that each pixel
 * spectrum can be normalised and read with plain sums. build sorts the frames, drops repeated
 * energies, finds the windows and turns the least-squares lines into stored operators and basis
 * values. normalise applies these to one spectrum, and edgeKinds reads the edge positions and the
 * white line from its result, so normalise has to come first. Spectra are indexed by kept frame in
 * order of energy, not by frame number in the stack; order maps the one to the other.
 */
#include "StackModel.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double hc = 12398.424360387684;  // eV angstrom
// Energies closer than this are one energy measured twice.
constexpr double SameEnergy = 1e-3;

// Eight significant digits reach 1e-4 eV for energies with four digits before the point.
QString eV(double e)
{
    return QString::number(e, 'g', 8);
}

// The basis of a background line at e, for a window centred at `centre`
// (eV) and `halfSpan` wide on either side: centring keeps the normal
// equations well conditioned whatever the edge's energy.
void basisAt(StackSettings::Lines lines, double centre, double halfSpan, double e, double* out)
{
    // A straight line writes two entries and leaves out[2] alone. The other kind writes three, the
    // last two being the cube and fourth power of the wavelength, scaled to 1 at the centre.
    out[0] = 1.0;
    if (lines == StackSettings::Lines::Linear) {
        out[1] = (e - centre) / halfSpan;
        return;
    }
    const double u = centre / e;  // lambda / lambda(centre)
    out[1] = u * u * u;
    out[2] = out[1] * u;
}

// A least-squares line over the energies of a window: its operator (terms x
// count, coefficients = op * values) and its basis.
struct Line
{
    // Coefficients hold only for the centre and halfSpan they were fitted with, so op and basis
    // have to come from the same Line.
    StackSettings::Lines lines = StackSettings::Lines::Linear;
    int terms = 2;
    double centre = 0.0;
    double halfSpan = 1.0;
    std::vector<double> op;

    // The energies have to increase, since the first and last give the centre and span. One more
    // than there are terms is required, so that the line is fitted rather than drawn through its
    // points. On false op is left as it was.
    bool make(StackSettings::Lines kind, const std::vector<double>& e)
    {
        lines = kind;
        terms = kind == StackSettings::Lines::Linear ? 2 : 3;
        const int count = int(e.size());
        if (count < terms + 1)
            return false;
        centre = 0.5 * (e.front() + e.back());
        // The floor keeps basisAt from dividing by zero should the ends coincide.
        halfSpan = std::max(0.5 * (e.back() - e.front()), 1e-9);
        Eigen::MatrixXd phi(count, terms);
        for (int i = 0; i < count; ++i) {
            double b[3];
            basisAt(lines, centre, halfSpan, e[size_t(i)], b);
            for (int j = 0; j < terms; ++j)
                phi(i, j) = b[j];
        }
        const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(phi);
        if (qr.rank() < terms)
            return false;
        // Solving for the identity gives the operator column by column. For a straight line at
        // scaled energies -1, 0 and 1 its rows are (1/3, 1/3, 1/3) and (-1/2, 0, 1/2), so values
        // 1, 2 and 6 give coefficients 3 and 2.5.
        const Eigen::MatrixXd pinv = qr.solve(Eigen::MatrixXd::Identity(count, count));
        op.assign(size_t(terms) * size_t(count), 0.0);
        for (int j = 0; j < terms; ++j)
            for (int i = 0; i < count; ++i)
                op[size_t(j) * size_t(count) + size_t(i)] = pinv(j, i);
        return true;
    }
    void basis(double e, double* out) const { basisAt(lines, centre, halfSpan, e, out); }
};

QString windowName(const char* which)
{
    if (qstrcmp(which, "pre") == 0)
        return StackModel::tr("pre-edge window");
    if (qstrcmp(which, "post") == 0)
        return StackModel::tr("post-edge window");
    if (qstrcmp(which, "fit") == 0)
        return StackModel::tr("fit window");
    return StackModel::tr("PCA window");
}

// The used frames inside the range, as one run (energies increase).
StackModel::Window windowOf(const std::vector<double>& energy, const StackRange& range)
{
    StackModel::Window w;
    w.range = range;
    // Both ends are inclusive: for energies 10, 20, 30, 40 and a range of 20 to 30, first is 1,
    // end is 3 and count is 2. A range with low above high comes out with count 0.
    w.first = int(std::lower_bound(energy.begin(), energy.end(), range.low) - energy.begin());
    const int end = int(std::upper_bound(energy.begin(), energy.end(), range.high) - energy.begin());
    w.count = std::max(0, end - w.first);
    return w;
}

// Linear interpolation of a spectrum sorted by energy; NaN outside it.
double interpolate(const std::vector<double>& e, const std::vector<double>& mu, double at)
{
    // The negated test turns away a NaN energy as well.
    if (e.empty() || !(at >= e.front() && at <= e.back()))
        return NaN;
    // k is the first point above the energy asked for; at exactly the last energy there is none,
    // and the last value is returned.
    const size_t k = size_t(std::upper_bound(e.begin(), e.end(), at) - e.begin());
    if (k >= e.size())
        return mu.back();
    if (k == 0)
        return mu.front();
    const double e0 = e[k - 1], e1 = e[k];
    if (!(e1 > e0))
        return mu[k - 1];
    return mu[k - 1] + (mu[k] - mu[k - 1]) * (at - e0) / (e1 - e0);
}

}  // namespace

// Works on a local model that is moved into out at the very end, so on false out is as it was and
// error says why. log may have gained lines by then.
bool StackModel::build(const StackSettings& s, const std::vector<double>& frameEnergies, StackModel& out,
                       QStringList& log, QString& error)
{
    StackModel m;
    m.frames = int(frameEnergies.size());
    m.edge = s.edge;
    // This has to come before the sort, whose comparison gives no valid order with NaN energies.
    for (size_t k = 0; k < frameEnergies.size(); ++k)
        if (!std::isfinite(frameEnergies[k])) {
            error = tr("frame %1 has no energy (%2)").arg(k).arg(frameEnergies[k]);
            return false;
        }
    std::vector<int> sorted(frameEnergies.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // Stable, so of frames with equal energies the lowest-numbered one is kept.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return frameEnergies[size_t(a)] < frameEnergies[size_t(b)]; });
    int repeated = 0;
    for (const int f : sorted) {
        const double e = frameEnergies[size_t(f)];
        // Compared with the last kept energy, not the last frame seen: of 7000.0000, 7000.0006 and
        // 7000.0012 eV the second is dropped and the third, 0.0012 above the first, stays.
        if (!m.energy.empty() && e - m.energy.back() < SameEnergy) {
            if (repeated < 5)
                log << tr("frame %1 repeats the energy %2 eV of frame %3 and is left out")
                           .arg(f)
                           .arg(eV(e))
                           .arg(m.order.back());
            ++repeated;
            continue;
        }
        m.order.push_back(f);
        m.energy.push_back(e);
    }
    // The first five are logged one by one, so seven repeats give five lines and this total.
    if (repeated > 5)
        log << tr("%1 frames in all repeat an energy and are left out").arg(repeated);
    const int n = m.used();
    if (n < 3) {
        error =
            tr("the stack has %1 frames of different energies; a full-spectrum analysis needs many").arg(n);
        return false;
    }
    const double first = m.energy.front();
    const double last = m.energy.back();

    m.terms = s.lines == StackSettings::Lines::Linear ? 2 : 3;
    // The same minimum as in Line::make, known here so that a message can name the window and the
    // number.
    const int least = m.terms + 1;
    const QString lineName = s.lines == StackSettings::Lines::Linear ? tr("straight") : tr("Victoreen");
    // The default windows fall back to the ends of the stack when they
    // hold too few frames to fit a line well.
    const auto pick = [&](const std::optional<StackRange>& given, StackRange fallback, bool low,
                          const char* which, Window& w) {
        // Only a default window is replaced; one given in the settings stays and fails below if it
        // holds too few. A default with its ends reversed, as when the stack starts above edge +
        // preEdgeEnd, holds 0 frames and is replaced too.
        w = windowOf(m.energy, given.value_or(fallback));
        if (!given && w.count < std::max(3, least)) {
            // For 42 frames and straight lines the pre-edge takes ceil(4.2) = 5 frames, 0 to 4,
            // and the post-edge ceil(8.4) = 9, frames 33 to 41. Three frames under a three-term
            // line are capped at 3 and then refused below.
            const int want = std::max({3, least, int(std::ceil(n * (low ? 0.10 : 0.20)))});
            const int count = std::min(want, n);
            const int from = low ? 0 : n - count;
            const StackRange r{m.energy[size_t(from)], m.energy[size_t(from + count - 1)]};
            log << tr("the %1 %2 to %3 eV holds %4 frames; the %5 frames from %6 to %7 eV are used instead")
                       .arg(windowName(which), eV(fallback.low), eV(fallback.high))
                       .arg(w.count)
                       .arg(count)
                       .arg(eV(r.low), eV(r.high));
            w = windowOf(m.energy, r);
        }
        if (w.count < least) {
            error = tr("the %1 %2 to %3 eV holds %4 frames; a %5 line needs at least %6")
                        .arg(windowName(which), eV(w.range.low), eV(w.range.high))
                        .arg(w.count)
                        .arg(lineName)
                        .arg(least);
            return false;
        }
        return true;
    };
    // Evaluation stops at the first window that fails, so error keeps the message of that one.
    if (!pick(s.preRange, StackRange{first, s.edge + s.preEdgeEnd}, true, "pre", m.pre)
        || !pick(s.postRange, StackRange{s.edge + s.postEdgeStart, last}, false, "post", m.post))
        return false;

    m.fit = windowOf(m.energy, s.fitRange.value_or(StackRange{s.edge - StackSettings::defaultFitBelow,
                                                              s.edge + StackSettings::defaultFitAbove}));
    if (m.fit.count < StackSettings::leastFitFrames) {
        error =
            tr("the fit window %1 to %2 eV holds %3 frames, fewer than the %4 a full-spectrum analysis needs; "
               "for a few energies, the panel's methods are the tool")
                .arg(eV(m.fit.range.low), eV(m.fit.range.high))
                .arg(m.fit.count)
                .arg(StackSettings::leastFitFrames);
        return false;
    }
    // Without a range of its own the PCA shares the fit window. Its size is checked only when
    // components are asked for.
    m.pca = s.pcaRange ? windowOf(m.energy, *s.pcaRange) : m.fit;
    if (s.components > 0 && m.pca.count < std::max(2, s.components)) {
        error = tr("the PCA window %1 to %2 eV holds %3 frames, fewer than the %4 components asked for")
                    .arg(eV(m.pca.range.low), eV(m.pca.range.high))
                    .arg(m.pca.count)
                    .arg(std::max(2, s.components));
        return false;
    }

    const auto energiesOf = [&](const Window& w) {
        return std::vector<double>(m.energy.begin() + w.first, m.energy.begin() + w.first + w.count);
    };
    Line preLine, postLine;
    if (!preLine.make(s.lines, energiesOf(m.pre)) || !postLine.make(s.lines, energiesOf(m.post))) {
        error = tr("the background lines cannot be fitted over the windows' energies");
        return false;
    }
    m.preOp = preLine.op;
    m.postOp = postLine.op;
    // One row of terms values per kept frame, because normalise extends the pre-edge line over the
    // whole spectrum. The post-edge line is needed only at the edge.
    m.preBasis.assign(size_t(n) * size_t(m.terms), 0.0);
    for (int k = 0; k < n; ++k)
        preLine.basis(m.energy[size_t(k)], m.preBasis.data() + size_t(k) * size_t(m.terms));
    preLine.basis(s.edge, m.preAtEdge);
    postLine.basis(s.edge, m.postAtEdge);
    // Starting after the pre-edge window keeps noise there from passing for the half step. At
    // least 1, because edgeKinds reads the frame before.
    m.halfFrom = std::max(1, m.pre.first + m.pre.count);

    // References: at the frames' energies, normalised over the same windows
    // (those of their frames they cover), so that a pixel of a pure
    // reference gives that reference's fraction 1.
    for (const StackReference& ref : s.references) {
        std::vector<size_t> o(ref.energy.size());
        std::iota(o.begin(), o.end(), size_t(0));
        std::stable_sort(o.begin(), o.end(),
                         [&](size_t a, size_t b) { return ref.energy[a] < ref.energy[b]; });
        std::vector<double> e, mu;
        // Each point must lie above the last one kept, so interpolate gets increasing energies; of
        // equal ones the first stays.
        for (size_t k : o)
            if (std::isfinite(ref.energy[k]) && std::isfinite(ref.mu[k])
                && (e.empty() || ref.energy[k] > e.back())) {
                e.push_back(ref.energy[k]);
                mu.push_back(ref.mu[k]);
            }
        // Coverage is asked of the frames in the fit window, not of the range's nominal ends, and
        // ensures that interpolation leaves no NaN among the values given to prepare.
        const double fitLow = m.energy[size_t(m.fit.first)];
        const double fitHigh = m.energy[size_t(m.fit.first + m.fit.count - 1)];
        if (e.size() < 2 || e.front() > fitLow || e.back() < fitHigh) {
            error = e.size() < 2
                        ? tr("the reference %1 has no spectrum").arg(ref.name)
                        : tr("the reference %1 covers %2 to %3 eV, not the whole fit window %4 to %5 eV")
                              .arg(ref.name, eV(e.front()), eV(e.back()), eV(fitLow), eV(fitHigh));
            return false;
        }
        std::vector<double> at(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            at[size_t(k)] = interpolate(e, mu, m.energy[size_t(k)]);
        // The lines over the window frames the reference covers.
        double cp[3] = {}, cq[3] = {};
        // The reference gets lines of its own instead of preOp and postOp: it may cover fewer
        // frames of a window, which changes the operator's size, centre and span.
        Line lines[2];
        for (int which = 0; which < 2; ++which) {
            const Window& w = which == 0 ? m.pre : m.post;
            std::vector<double> we, wv;
            for (int k = w.first; k < w.first + w.count; ++k)
                if (std::isfinite(at[size_t(k)])) {
                    we.push_back(m.energy[size_t(k)]);
                    wv.push_back(at[size_t(k)]);
                }
            if (!lines[which].make(s.lines, we)) {
                error =
                    tr("the reference %1 covers %2 frames of the %3 %4 to %5 eV; a %6 line needs at least %7")
                        .arg(ref.name)
                        .arg(we.size())
                        .arg(windowName(which == 0 ? "pre" : "post"))
                        .arg(eV(w.range.low), eV(w.range.high), lineName)
                        .arg(least);
                return false;
            }
            double* c = which == 0 ? cp : cq;
            for (int j = 0; j < m.terms; ++j)
                for (size_t i = 0; i < wv.size(); ++i)
                    c[j] += lines[which].op[size_t(j) * wv.size() + i] * wv[i];
        }
        double bp[3], bq[3];
        lines[0].basis(s.edge, bp);
        lines[1].basis(s.edge, bq);
        // The gap between the two lines at the edge, as normalise takes it for a pixel.
        double step = 0.0;
        for (int j = 0; j < m.terms; ++j)
            step += cq[j] * bq[j] - cp[j] * bp[j];
        // The step divides below, so it has to be positive and finite; the negated comparison
        // refuses NaN too.
        if (!(step > 0.0) || !std::isfinite(step)) {
            error =
                tr("the reference %1 has no edge step at %2 eV over the windows").arg(ref.name, eV(s.edge));
            return false;
        }
        // Frames the reference does not cover stay NaN; none of them lies in the fit window.
        for (int k = 0; k < n; ++k) {
            double b[3];
            lines[0].basis(m.energy[size_t(k)], b);
            double pre = 0.0;
            for (int j = 0; j < m.terms; ++j)
                pre += cp[j] * b[j];
            at[size_t(k)] = (at[size_t(k)] - pre) / step;
        }
        m.references.push_back(at);
        m.valences.push_back(ref.valence);
    }
    if (!m.references.empty()) {
        // Value i of a column belongs to kept frame fit.first + i, so a pixel's values for lcf.fit
        // have to start at norm + fit.first.
        std::vector<std::vector<double>> over;
        for (const std::vector<double>& r : m.references)
            over.emplace_back(r.begin() + m.fit.first, r.begin() + m.fit.first + m.fit.count);
        if (!m.lcf.prepare(over, s.sumToOne, s.nonNegative)) {
            error =
                tr("the references are not independent over the fit window, so no fit can tell them apart");
            return false;
        }
    }
    out = std::move(m);
    return true;
}

// mu holds one value per kept frame, in order of energy. out is filled before the step is judged,
// so on false the step, the mean and the coefficients are still there, while norm is untouched. A
// NaN inside the pre-edge or post-edge window reaches the step and fails the pixel; one elsewhere
// spoils only its own frame.
bool StackModel::normalise(const double* mu, double* norm, Normalised& out) const
{
    double cp[3] = {}, cq[3] = {};
    const double* preValues = mu + pre.first;
    const double* postValues = mu + post.first;
    double preSum = 0.0;
    for (int i = 0; i < pre.count; ++i)
        preSum += preValues[i];
    for (int j = 0; j < terms; ++j) {
        // Row j of the operator has one weight per frame of the window, so each coefficient is a
        // plain dot product.
        const double* a = preOp.data() + size_t(j) * size_t(pre.count);
        double s = 0.0;
        for (int i = 0; i < pre.count; ++i)
            s += a[i] * preValues[i];
        cp[j] = s;
        const double* b = postOp.data() + size_t(j) * size_t(post.count);
        double t = 0.0;
        for (int i = 0; i < post.count; ++i)
            t += b[i] * postValues[i];
        cq[j] = t;
    }
    // Both lines are taken at the edge energy itself, so no frame has to lie there.
    double step = 0.0;
    for (int j = 0; j < terms; ++j)
        step += cq[j] * postAtEdge[j] - cp[j] * preAtEdge[j];
    out.step = step;
    out.preMean = preSum / pre.count;
    // Copies three entries whatever terms is; for a straight line the third is 0.
    for (int j = 0; j < 3; ++j)
        out.pre[j] = cp[j];
    if (!(step > 0.0) || !std::isfinite(step))
        return false;
    const double inverse = 1.0 / step;
    const int n = used();
    // After this the pre-edge line lies at 0, and the post-edge line passes through 1 at the edge.
    if (terms == 2) {
        for (int k = 0; k < n; ++k) {
            const double* b = preBasis.data() + 2 * size_t(k);
            norm[k] = (mu[k] - (cp[0] * b[0] + cp[1] * b[1])) * inverse;
        }
    } else {
        for (int k = 0; k < n; ++k) {
            const double* b = preBasis.data() + 3 * size_t(k);
            norm[k] = (mu[k] - (cp[0] * b[0] + cp[1] * b[1] + cp[2] * b[2])) * inverse;
        }
    }
    return true;
}

// Puts y1 + b t + c t^2, with t = x - x1, through three points of any spacing and gives its
// extremum, be it a maximum or a minimum. The points (0, 0), (1, 3) and (3, 3) give s0 = 3, s2 =
// 0, c = -1, b = 2 and t = 1, so the vertex is (2, 4).
void StackModel::vertex(double x0, double x1, double x2, double y0, double y1, double y2, double& x,
                        double& y)
{
    const double d0 = x0 - x1, d2 = x2 - x1;
    const double s0 = (y0 - y1) / d0, s2 = (y2 - y1) / d2;
    const double c = (s0 - s2) / (d0 - d2);
    const double b = s0 - c * d0;
    // Points on a straight line have no vertex, and a NaN value makes these terms non-finite; the
    // middle point is given back instead.
    if (c == 0.0 || !std::isfinite(c) || !std::isfinite(b)) {
        x = x1;
        y = y1;
        return;
    }
    const double t = -b / (2.0 * c);
    x = x1 + t;
    y = y1 + 0.5 * b * t;
}

// norm and nm have to come from normalise on the same pixel. False means that no frame from
// halfFrom on reaches halfLevel; only the step and the pre-edge mean are written then, and the
// other entries of kinds stay as they were.
bool StackModel::edgeKinds(const double* norm, const Normalised& nm, float* kinds) const
{
    const int n = used();
    const double* e = energy.data();
    kinds[int(StackKind::EdgeStep)] = float(nm.step);
    kinds[int(StackKind::PreEdgeMean)] = float(nm.preMean);

    int k = halfFrom;
    // The negated test steps over NaN frames as well as low ones.
    while (k < n && !(norm[k] >= halfLevel))
        ++k;
    if (k >= n)
        return false;
    const double n0 = norm[k - 1], n1 = norm[k];
    // Linear between the two frames around the crossing: for a level of 0.5, values 0.2 and 0.7 at
    // 7110 and 7112 eV give 7110 + 0.3 * 2 / 0.5 = 7111.2 eV.
    const double half = n1 != n0 ? e[k - 1] + (halfLevel - n0) * (e[k] - e[k - 1]) / (n1 - n0) : e[k];
    kinds[int(StackKind::E0Half)] = float(half);

    // The largest central difference over the interior frames, the first
    // of equal ones.
    int best = -1;
    double top = -std::numeric_limits<double>::infinity();
    // Reads the frames on either side, so i has to lie from 1 to n - 2.
    const auto slope = [&](int i) { return (norm[i + 1] - norm[i - 1]) / (e[i + 1] - e[i - 1]); };
    for (int i = 1; i + 1 < n; ++i) {
        const double d = slope(i);
        if (d > top) {
            top = d;
            best = i;
        }
    }
    double slopeAt = NaN;
    // The parabola needs the slopes of both neighbours, and slope(best + 1) reads frame best + 2,
    // so best has to lie from 2 to n - 3. Nearer the ends the frame's own energy is taken, and
    // with no usable slope the result stays NaN.
    if (best > 1 && best < n - 2) {
        double y = 0.0;
        vertex(e[best - 1], e[best], e[best + 1], slope(best - 1), top, slope(best + 1), slopeAt, y);
    } else if (best >= 0) {
        slopeAt = e[best];
    }
    kinds[int(StackKind::E0Slope)] = float(slopeAt);

    // The white line: the largest normalised value from E0-half to 30 eV above.
    int lo = k;
    while (lo < n && e[lo] < half)
        ++lo;
    // hi below lo stands for an empty window; the loop moves it to the last frame inside.
    int hi = lo - 1;
    int peak = -1;
    double height = -std::numeric_limits<double>::infinity();
    for (int i = lo; i < n && e[i] <= half + whiteLineWindow; ++i) {
        hi = i;
        if (norm[i] > height) {
            height = norm[i];
            peak = i;
        }
    }
    double wlE = NaN, wlH = NaN;
    if (peak >= 0) {
        wlE = e[peak];
        wlH = height;
        // Refined only with a neighbour inside the window on each side. At its first or last frame
        // the curve may still rise beyond, so that frame's own energy and height stand.
        if (peak > lo && peak < hi)
            vertex(e[peak - 1], e[peak], e[peak + 1], norm[peak - 1], height, norm[peak + 1], wlE, wlH);
    }
    kinds[int(StackKind::WlEnergy)] = float(wlE);
    kinds[int(StackKind::WlHeight)] = float(wlH);
    return true;
}
