#include "EnergyPlan.h"

#include "CalcChecks.h"
#include "FourPoints.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/QR>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Methods {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double hc = 12398.424360387684;  // eV Å
constexpr int maxEnergies = 8;             // the panel's rows

// The fit's design at one energy and the weight photon statistics give it.
// The background terms are scaled to order one about the middle of the
// range: the same fit (they span the same functions), a better-conditioned
// normal matrix.
class Model
{
public:
    QVector<const AMutE*> spectra;
    QVector<double> jumps, valences;
    int p = 0;
    bool vic = false;
    MutMode mode = SubPre;
    double thickness = 1, matrix = 0.5, counts = 1e4;
    double middle = 0, lambdaMiddle = 1;
    // d valence / d c_k over the reference coefficients; 0 for the background.
    Eigen::VectorXd gradient;

    bool row(double e, double* x, double& w) const
    {
        const int m = spectra.size();
        double share = 0;
        for (int k = 0; k < m; ++k) {
            const double r = spectra[k]->valueAt(mode, e);
            if (!std::isfinite(r))
                return false;
            x[k] = r;
            share += r / jumps[k];
        }
        x[m] = 1.0;
        if (vic) {
            const double l = (hc / e) / lambdaMiddle;
            x[m + 1] = l * l * l;
            x[m + 2] = l * l * l * l;
        } else {
            x[m + 1] = (e - middle) / 100.0;
        }
        // Equal shares of every reference, each scaled to a unit edge jump.
        const double y = matrix + thickness * share / m;
        // var(ln(I0 / I)) = 1/I + 1/I0 with I = I0 exp(-y).
        w = counts / (1.0 + std::exp(y));
        return std::isfinite(w) && w > 0;
    }
};

using Matrix = Eigen::MatrixXd;

// g' (X'WX)^-1 g for the rows listed, through a QR decomposition of the
// weighted design, whose conditioning is that of the design and not its
// square: the search must not be led by rounding into sets that only look
// determined. NaN where the design has not full rank. The ridge (extra rows
// on the columns scaled to unit length) lets the greedy start from fewer
// rows than coefficients.
double variance(const std::vector<double>& rows, const std::vector<double>& weights, int p, const int* chosen,
                int n, const Eigen::VectorXd& g, double ridge)
{
    const int extra = ridge > 0 ? p : 0;
    Matrix X = Matrix::Zero(n + extra, p);
    for (int t = 0; t < n; ++t) {
        const double* x = rows.data() + size_t(chosen[t]) * size_t(p);
        const double s = std::sqrt(weights[size_t(chosen[t])]);
        for (int a = 0; a < p; ++a)
            X(t, a) = s * x[a];
    }
    Eigen::VectorXd d(p);
    for (int a = 0; a < p; ++a) {
        const double norm = X.col(a).head(n).norm();
        d[a] = norm > 0 ? 1.0 / norm : 1.0;
        X.col(a) *= d[a];
        if (extra)
            X(n + a, a) = std::sqrt(ridge);
    }
    if (n + extra < p)
        return kNaN;
    Eigen::ColPivHouseholderQR<Matrix> qr(X);
    qr.setThreshold(1e-10);
    if (qr.rank() < p)
        return kNaN;
    // cov = P (R'R)^-1 P' for X P = Q R; the scaling d carries over to g.
    const Eigen::VectorXd h = qr.colsPermutation().transpose() * d.cwiseProduct(g);
    const Eigen::VectorXd z =
        qr.matrixR().topLeftCorner(p, p).template triangularView<Eigen::Upper>().transpose().solve(h);
    return z.squaredNorm();
}

// The search over candidate energies. Swaps are screened by the
// Sherman-Morrison update of the information matrix without one chosen row
// (cheap for every candidate), and the best screened swaps are confirmed by
// the exact variance before one is taken.
class Search
{
public:
    Search(const std::vector<double>& rows, const std::vector<double>& weights, int coefficients,
           const Eigen::VectorXd& g)
        : x(rows)
        , w(weights)
        , p(coefficients)
        , count(int(weights.size()))
    {
        // Columns scaled to unit length over the candidates: entries of
        // order one, the same variance.
        scale = Eigen::VectorXd::Zero(p);
        for (int c = 0; c < count; ++c)
            for (int a = 0; a < p; ++a)
                scale[a] += w[size_t(c)] * at(c, a) * at(c, a);
        for (int a = 0; a < p; ++a)
            scale[a] = scale[a] > 0 ? 1.0 / std::sqrt(scale[a]) : 1.0;
        for (int c = 0; c < count; ++c)
            for (int a = 0; a < p; ++a)
                x[size_t(c) * size_t(p) + size_t(a)] *= scale[a];
        gs = g.cwiseQuotient(scale);
        original = rows;
        gradient = g;
    }

    double exact(const std::vector<int>& set) const
    {
        const double v = variance(original, w, p, set.data(), int(set.size()), gradient, 0);
        return std::isfinite(v) ? v : std::numeric_limits<double>::infinity();
    }

    std::vector<int> greedy(int n) const
    {
        std::vector<int> set;
        for (int step = 0; step < n; ++step) {
            const Inverse inv = inverseWithout(set, -1);
            int pick = -1;
            double low = std::numeric_limits<double>::infinity();
            for (int c = 0; c < count; ++c) {
                if (std::find(set.begin(), set.end(), c) != set.end())
                    continue;
                const double v = inv.adding(row(c), w[size_t(c)]);
                if (v < low) {
                    low = v;
                    pick = c;
                }
            }
            if (pick < 0)
                break;
            set.push_back(pick);
        }
        return set;
    }

    // Every single swap tried with the exact variance, until none lowers
    // it: what the plan promises of its result.
    std::vector<int> polish(std::vector<int> set) const
    {
        double current = exact(set);
        for (;;) {
            int at = -1, to = -1;
            double low = current;
            for (int i = 0; i < int(set.size()); ++i) {
                const int was = set[size_t(i)];
                for (int c = 0; c < count; ++c) {
                    if (std::find(set.begin(), set.end(), c) != set.end())
                        continue;
                    set[size_t(i)] = c;
                    const double v = exact(set);
                    if (v < low * (1 - 1e-12)) {
                        low = v;
                        at = i;
                        to = c;
                    }
                }
                set[size_t(i)] = was;
            }
            if (at < 0)
                return set;
            set[size_t(at)] = to;
            current = low;
        }
    }

    std::vector<int> exchange(std::vector<int> set) const
    {
        const int n = int(set.size());
        double current = exact(set);
        std::vector<char> taken(size_t(count), 0);
        for (int c : set)
            taken[size_t(c)] = 1;
        struct Swap
        {
            double v;
            int at, c;
        };
        for (int pass = 0; pass < 1000; ++pass) {
            std::vector<Swap> swaps;
            for (int i = 0; i < n; ++i) {
                const Inverse inv = inverseWithout(set, i);
                for (int c = 0; c < count; ++c) {
                    if (!taken[size_t(c)])
                        swaps.push_back({inv.adding(row(c), w[size_t(c)]), i, c});
                }
            }
            const size_t screened = std::min<size_t>(32, swaps.size());
            std::partial_sort(
                swaps.begin(), swaps.begin() + long(screened), swaps.end(), [](const Swap& a, const Swap& b) {
                    return a.v < b.v || (a.v == b.v && (a.at < b.at || (a.at == b.at && a.c < b.c)));
                });
            bool moved = false;
            for (size_t k = 0; k < screened && !moved; ++k) {
                std::vector<int> tried = set;
                tried[size_t(swaps[k].at)] = swaps[k].c;
                const double v = exact(tried);
                if (v < current * (1 - 1e-12)) {
                    taken[size_t(set[size_t(swaps[k].at)])] = 0;
                    taken[size_t(swaps[k].c)] = 1;
                    set = tried;
                    current = v;
                    moved = true;
                }
            }
            if (!moved)
                break;
        }
        return set;
    }

private:
    struct Inverse
    {
        Matrix a;            // (M + ridge)^-1 in scaled coordinates
        Eigen::VectorXd ag;  // a g
        double base = 0;     // g' a g
        // g' (M + w x x')^-1 g by Sherman-Morrison.
        double adding(const Eigen::Map<const Eigen::VectorXd>& xc, double wc) const
        {
            const Eigen::VectorXd ax = a * xc;
            const double q = ag.dot(xc);
            return base - wc * q * q / (1 + wc * xc.dot(ax));
        }
    };

    Eigen::Map<const Eigen::VectorXd> row(int c) const
    {
        return Eigen::Map<const Eigen::VectorXd>(x.data() + size_t(c) * size_t(p), p);
    }
    double at(int c, int a) const { return x[size_t(c) * size_t(p) + size_t(a)]; }

    // The information matrix of the set without its entry skip, with a
    // ridge that keeps it invertible below p rows.
    Inverse inverseWithout(const std::vector<int>& set, int skip) const
    {
        Matrix M = Matrix::Identity(p, p) * 1e-9;
        for (int t = 0; t < int(set.size()); ++t) {
            if (t == skip)
                continue;
            const auto xc = row(set[size_t(t)]);
            M.noalias() += w[size_t(set[size_t(t)])] * xc * xc.transpose();
        }
        Inverse inv;
        inv.a = M.ldlt().solve(Matrix::Identity(p, p));
        inv.ag = inv.a * gs;
        inv.base = gs.dot(inv.ag);
        return inv;
    }

    std::vector<double> x, original;
    const std::vector<double>& w;
    int p, count;
    Eigen::VectorXd scale, gs, gradient;
};

bool buildModel(const QVector<RefRow>& refs, const PlanRequest& r, Model& model, double& lo, double& hi,
                QString& error)
{
    bool any = false;
    for (int k = 0; k < refs.size(); ++k) {
        const RefRow& ref = refs[k];
        if (!ref.use || !ref.holdsSpectrum())
            continue;
        double a = 0, b = 0;
        if (!measuredRange(*ref.spectrum, a, b))
            continue;
        const double jump = ref.spectrum->edgeJump();
        if (!std::isfinite(jump) || jump == 0) {
            error = EnergyPlanner::tr("Ref %1 has no edge jump: its pre-edge and post-edge lines meet "
                                      "at the edge, so no energies can be planned for it.")
                        .arg(k + 1);
            return false;
        }
        lo = any ? std::max(lo, a) : a;
        hi = any ? std::min(hi, b) : b;
        any = true;
        model.spectra << ref.spectrum;
        model.jumps << jump;
        model.valences << ref.valence;
    }
    const int m = model.spectra.size();
    if (m < 2) {
        error = EnergyPlanner::tr("Planning energies needs at least two used references that hold a "
                                  "spectrum; %1 do.")
                    .arg(m);
        return false;
    }
    if (!(hi > lo)) {
        error = EnergyPlanner::tr("The used references have no measured energy range in common "
                                  "(after dE), so no energies can be planned.");
        return false;
    }
    model.vic = r.method == PlanMethod::NeqVictoreen;
    model.p = EnergyPlanner::coefficients(m, r.method);
    model.mode = r.subPostForRef ? SubPost : SubPre;
    model.thickness = r.thickness;
    model.matrix = r.matrix;
    model.counts = r.counts;
    model.middle = 0.5 * (lo + hi);
    model.lambdaMiddle = hc / model.middle;
    // valence = sum c_k J_k v_k / sum c_k J_k; at the model's coefficients
    // c_k = T / (m J_k), the sum is T.
    double mean = 0;
    for (double v : model.valences)
        mean += v / m;
    model.gradient = Eigen::VectorXd::Zero(model.p);
    for (int k = 0; k < m; ++k)
        model.gradient[k] = model.jumps[k] * (model.valences[k] - mean) / r.thickness;
    return true;
}

bool checkRequest(const PlanRequest& r, QString& error)
{
    if (!(std::isfinite(r.counts) && r.counts > 0)) {
        error = EnergyPlanner::tr("The count level %1 is not a positive number of photons.").arg(r.counts);
        return false;
    }
    if (!(std::isfinite(r.thickness) && r.thickness > 0)) {
        error = EnergyPlanner::tr("The edge step %1 is not a positive absorbance.").arg(r.thickness);
        return false;
    }
    if (!(std::isfinite(r.matrix) && r.matrix >= 0)) {
        error = EnergyPlanner::tr("The matrix absorbance %1 is not a number of 0 or more.").arg(r.matrix);
        return false;
    }
    if (!(std::isfinite(r.grid) && r.grid > 0)) {
        error = EnergyPlanner::tr("The energy grid %1 eV is not a positive step.").arg(r.grid);
        return false;
    }
    return true;
}

}  // namespace

int EnergyPlanner::coefficients(int references, PlanMethod method)
{
    if (method == PlanMethod::FourPoints)
        return 3;
    return references + (method == PlanMethod::NeqVictoreen ? 3 : 2);
}

namespace {

// The energies a plan chooses from inside [lo, hi], ascending: the
// request's own, or its grid.
std::vector<double> candidatesIn(const PlanRequest& r, double lo, double hi)
{
    std::vector<double> out;
    if (!r.candidates.isEmpty()) {
        for (double e : r.candidates)
            if (std::isfinite(e) && e >= lo && e <= hi)
                out.push_back(e);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    const double g = r.grid;
    for (double k = std::ceil(lo / g); k * g <= hi; k += 1)
        out.push_back(k * g);
    return out;
}

// The four-points form of the first two references on the planner's sample
// (equal shares): the least-square solution's a as a function of the
// absorbances at the chosen rows, whose photon statistics carry to a and
// from it to the valence, a V1 + (1 - a) V2.
class FourPointsModel
{
public:
    const Model& model;
    double rho = 1.0;

    explicit FourPointsModel(const Model& m)
        : model(m)
        , rho(m.jumps[0] / m.jumps[1])
    {
    }

    double r(int k, double e) const { return model.spectra[k]->valueAt(model.mode, e); }
    // The normalised references' difference: 0 at an isosbestic point.
    double contrast(double e) const { return r(0, e) / model.jumps[0] - r(1, e) / model.jumps[1]; }
    double sample(double e) const
    {
        return model.matrix + model.thickness * 0.5 * (r(0, e) / model.jumps[0] + r(1, e) / model.jumps[1]);
    }

    // var(valence) at the isosbestic energies iso and the V point ev: the
    // derivatives of a by central differences of the solver itself.
    double variance(const std::vector<double>& iso, double ev) const
    {
        const int n = int(iso.size());
        if (n < 3)
            return kNaN;
        QVector<double> T(n), R1(n), R2(n), E(n);
        for (int j = 0; j < n; ++j) {
            E[j] = iso[size_t(j)];
            R1[j] = r(0, E[j]);
            R2[j] = r(1, E[j]);
            T[j] = sample(E[j]);
        }
        const double R1V = r(0, ev), R2V = r(1, ev), TV = sample(ev);
        const auto a = [&](double tv) {
            double t = 0.0;
            return solveFourPointsLeastSquare(tv, R1V, R2V, ev, T, R1, R2, E, rho, t);
        };
        const auto var = [&](double y) { return (1.0 + std::exp(y)) / model.counts; };
        const double h = 1e-5;
        double sum = 0.0;
        for (int j = 0; j <= n; ++j) {
            double* value = j < n ? &T[j] : nullptr;
            const double keep = j < n ? T[j] : TV;
            double up, down;
            if (value) {
                *value = keep + h;
                up = a(TV);
                *value = keep - h;
                down = a(TV);
                *value = keep;
            } else {
                up = a(TV + h);
                down = a(TV - h);
            }
            const double d = (up - down) / (2 * h);
            sum += d * d * var(keep);
        }
        const double dv = model.valences[0] - model.valences[1];
        const double v = dv * dv * sum;
        return std::isfinite(v) ? v : kNaN;
    }
};

// Isosbestic candidates: energies where the normalised references differ by
// at most this share of their unit step, so that the form's model holds.
constexpr double kIsosbesticTolerance = 0.01;

}  // namespace

double EnergyPlanner::predictedFourPointsSD(const QVector<RefRow>& refs, const PlanRequest& request,
                                            const QVector<double>& energies, int vPoint)
{
    QString error;
    Model model;
    double lo = 0, hi = 0;
    if (vPoint < 0 || vPoint >= energies.size() || !checkRequest(request, error)
        || !buildModel(refs, request, model, lo, hi, error))
        return kNaN;
    const FourPointsModel fp(model);
    std::vector<double> iso;
    for (int k = 0; k < energies.size(); ++k)
        if (k != vPoint)
            iso.push_back(energies[k]);
    return std::sqrt(fp.variance(iso, energies[vPoint]));
}

static PlanResult planFourPoints(const QVector<RefRow>& refs, const PlanRequest& request)
{
    PlanResult out;
    out.currentSD = kNaN;
    Model model;
    double lo = 0, hi = 0;
    if (!checkRequest(request, out.error) || !buildModel(refs, request, model, lo, hi, out.error))
        return out;
    out.fitted = 2;
    out.coefficients = 3;
    const int n = request.energies;
    if (n < 4 || n > maxEnergies) {
        out.error = EnergyPlanner::tr("%1 energies cannot be planned for the four-points method: it takes "
                                      "three or more isosbestic rows and the V point, 4 to %2 energies.")
                        .arg(n)
                        .arg(maxEnergies);
        return out;
    }
    const FourPointsModel fp(model);
    const double g = request.grid;
    std::vector<double> iso, all;
    for (double e : candidatesIn(request, lo, hi)) {
        const double c = fp.contrast(e);
        if (!std::isfinite(c) || !std::isfinite(fp.sample(e)))
            continue;
        all.push_back(e);
        if (std::fabs(c) <= kIsosbesticTolerance)
            iso.push_back(e);
    }
    if (int(iso.size()) < n - 1) {
        out.error = EnergyPlanner::tr("The first two references meet at only %1 energies of their common "
                                      "range (on a grid of %2 eV), fewer than the %3 isosbestic rows asked "
                                      "for.")
                        .arg(iso.size())
                        .arg(g)
                        .arg(n - 1);
        return out;
    }
    // The V point first where the references differ most; three isosbestic
    // rows spread over the candidates; then rows added one at a time, each
    // the best; then single exchanges of an isosbestic row and moves of the
    // V point, until neither lowers the SD. Deterministic.
    double ev = all.front();
    for (double e : all)
        if (std::fabs(fp.contrast(e)) > std::fabs(fp.contrast(ev)))
            ev = e;
    std::vector<double> chosen{iso.front(), iso[iso.size() / 2], iso.back()};
    const auto sdOf = [&](const std::vector<double>& set, double v) { return fp.variance(set, v); };
    const auto taken = [&](const std::vector<double>& set, double e) {
        return e == ev || std::find(set.begin(), set.end(), e) != set.end();
    };
    while (int(chosen.size()) < n - 1) {
        double best = kNaN, pick = 0;
        for (double e : iso) {
            if (taken(chosen, e))
                continue;
            std::vector<double> trial = chosen;
            trial.push_back(e);
            const double v = sdOf(trial, ev);
            if (std::isfinite(v) && !(v >= best)) {
                best = v;
                pick = e;
            }
        }
        if (!std::isfinite(best))
            break;
        chosen.push_back(pick);
    }
    if (int(chosen.size()) < n - 1) {
        out.error =
            EnergyPlanner::tr("No energies in the common range of the references can determine the fit.");
        return out;
    }
    double current = sdOf(chosen, ev);
    for (bool improved = true; improved;) {
        improved = false;
        for (size_t k = 0; k < chosen.size(); ++k) {
            for (double e : iso) {
                if (taken(chosen, e))
                    continue;
                std::vector<double> trial = chosen;
                trial[k] = e;
                const double v = sdOf(trial, ev);
                if (v < current * (1 - 1e-12)) {
                    current = v;
                    chosen = trial;
                    improved = true;
                }
            }
        }
        for (double e : all) {
            if (taken(chosen, e))
                continue;
            const double v = sdOf(chosen, e);
            if (v < current * (1 - 1e-12)) {
                current = v;
                ev = e;
                improved = true;
            }
        }
    }
    if (!std::isfinite(current)) {
        out.error =
            EnergyPlanner::tr("No energies in the common range of the references can determine the fit.");
        return out;
    }
    chosen.push_back(ev);
    std::sort(chosen.begin(), chosen.end());
    for (double e : chosen)
        out.energies << e;
    out.vPoint = int(std::find(chosen.begin(), chosen.end(), ev) - chosen.begin());
    out.plannedSD = std::sqrt(current);
    out.currentSD =
        EnergyPlanner::predictedFourPointsSD(refs, request, request.current, request.currentVPoint);
    out.ok = true;
    return out;
}

double EnergyPlanner::predictedSD(const QVector<RefRow>& refs, const PlanRequest& request,
                                  const QVector<double>& energies)
{
    QString error;
    Model model;
    double lo = 0, hi = 0;
    if (!checkRequest(request, error) || !buildModel(refs, request, model, lo, hi, error))
        return kNaN;
    std::vector<double> rows(size_t(energies.size()) * size_t(model.p)), weights(size_t(energies.size()));
    std::vector<int> chosen;
    for (int t = 0; t < energies.size(); ++t) {
        if (model.row(energies[t], rows.data() + size_t(t) * size_t(model.p), weights[size_t(t)]))
            chosen.push_back(t);
    }
    if (int(chosen.size()) < model.p)
        return kNaN;
    const double v = variance(rows, weights, model.p, chosen.data(), int(chosen.size()), model.gradient, 0);
    return std::sqrt(v);
}

PlanResult EnergyPlanner::plan(const QVector<RefRow>& refs, const PlanRequest& request)
{
    if (request.method == PlanMethod::FourPoints)
        return planFourPoints(refs, request);
    PlanResult out;
    out.currentSD = kNaN;
    Model model;
    double lo = 0, hi = 0;
    if (!checkRequest(request, out.error) || !buildModel(refs, request, model, lo, hi, out.error))
        return out;
    const int p = model.p;
    const int n = request.energies;
    out.fitted = model.spectra.size();
    out.coefficients = p;
    if (n < p + 1 || n > maxEnergies) {
        out.error =
            p + 1 > maxEnergies
                ? tr("%1 references and the background have %2 coefficients: more than %3 energies would "
                     "be needed. Use fewer references.")
                      .arg(model.spectra.size())
                      .arg(p)
                      .arg(maxEnergies - 1)
                : tr("%1 energies cannot be planned for %2 coefficients (%3 references and the "
                     "background): choose from %4 to %5.")
                      .arg(n)
                      .arg(p)
                      .arg(model.spectra.size())
                      .arg(p + 1)
                      .arg(maxEnergies);
        return out;
    }

    // Candidates on the grid (or the request's own), inside the common range.
    const double g = request.grid;
    std::vector<double> energies, rows, weights;
    for (double e : candidatesIn(request, lo, hi)) {
        std::vector<double> x(static_cast<size_t>(p));
        double w = 0;
        if (!model.row(e, x.data(), w))
            continue;
        energies.push_back(e);
        rows.insert(rows.end(), x.begin(), x.end());
        weights.push_back(w);
    }
    const int count = int(energies.size());
    if (count < n) {
        out.error = request.candidates.isEmpty()
                        ? tr("The common range of the references holds only %1 energies on a grid of %2 eV, "
                             "fewer than the %3 asked for.")
                              .arg(count)
                              .arg(g)
                              .arg(n)
                        : tr("The common range of the references holds only %1 of the energies to choose "
                             "from, fewer than the %2 asked for.")
                              .arg(count)
                              .arg(n);
        return out;
    }

    Search search(rows, weights, p, model.gradient);
    std::vector<int> best = search.exchange(search.greedy(n));
    double bestV = search.exact(best);
    // Single exchanges end in a local optimum; a few more starts, drawn the
    // same way every run, find the deeper ones the spectra's shapes make.
    std::mt19937 draw(20270104u);
    for (int start = 0; start < 12; ++start) {
        std::vector<int> set;
        while (int(set.size()) < n) {
            const int c = int(draw() % std::uint32_t(count));
            if (std::find(set.begin(), set.end(), c) == set.end())
                set.push_back(c);
        }
        set = search.exchange(set);
        const double v = search.exact(set);
        if (v < bestV * (1 - 1e-12)) {
            bestV = v;
            best = set;
        }
    }
    if (!std::isfinite(bestV)) {
        out.error = tr("No energies in the common range of the references can determine the fit.");
        return out;
    }
    std::vector<int> chosen = search.polish(best);
    const double current = search.exact(chosen);

    std::sort(chosen.begin(), chosen.end());
    for (int c : chosen)
        out.energies << energies[size_t(c)];
    out.plannedSD = std::sqrt(current);
    out.currentSD = predictedSD(refs, request, request.current);
    out.ok = true;
    return out;
}

}  // namespace Methods
