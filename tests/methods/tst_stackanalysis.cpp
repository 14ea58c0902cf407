/*
 * Checks the per-pixel stack analysis against synthetic spectra whose fractions, edge and white
 * line are known beforehand. Two model references are built on a fine grid, pixels are filled with
 * mixtures of them plus a background line, and StackAnalysis::run reads them through an in-memory
 * band source. The resulting maps are compared with the mixing fractions, with an independent
 * calculation of the edge quantities, or with a second run. Other tests cover noise, principal
 * components, clusters, thread counts, cancelling, unusable pixels and refused settings. Random
 * data come from fixed seeds, so a given standard library repeats the same input.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "StackAnalysis.h"
#include "StackLcf.h"
#include "Progress.h"

namespace {

// Lies between the model edges of A (8340) and B (8345), so one setting serves both and their
// mixtures.
constexpr double Edge = 8342.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A normalised model spectrum whose pre-edge is exactly 0 and whose
// post-edge is exactly 1, so that every line the analysis fits is exact:
// a smooth step 20 eV wide centred at e0 and a white line 16 eV wide.
double model(double e, double e0, double wl)
{
    // t runs from -1 to 1 over e0 - 10 to e0 + 10; outside that the step is exactly 0 or 1, with
    // no tail to disturb the fitted lines.
    const double t = (e - e0) / 10.0;
    double step = t <= -1.0 ? 0.0 : t >= 1.0 ? 1.0 : 0.0;
    if (t > -1.0 && t < 1.0) {
        // The quintic has zero slope and curvature at both ends, so it joins the flat parts
        // smoothly. At e0, u = 0.5 gives 0.125 * (10 - 7.5 + 1.5) = 0.5, which puts the half
        // height at e0 as long as the white line is still zero there.
        const double u = (t + 1.0) / 2.0;
        step = u * u * u * (10.0 - 15.0 * u + 6.0 * u * u);
    }
    // The white line spans e0 to e0 + 16 and reaches zero at both ends, so the spectrum is exactly
    // 1 from e0 + 16 on.
    const double d = e - (e0 + 8.0);
    const double bump = std::fabs(d) < 8.0 ? std::pow(std::cos(M_PI * d / 16.0), 2) : 0.0;
    return step + wl * bump;
}

// A rises from 8330 and is flat again from 8356; B, below, does so from 8335 to 8361. Their
// different edges and white lines are what lets a fit tell them apart.
double refA(double e)
{
    return model(e, 8340.0, 0.6);
}
double refB(double e)
{
    return model(e, 8345.0, 0.3);
}

// 176 frames on the references' 0.5 eV grid, so that interpolating a
// reference at them is exact: coarser in the pre- and post-edge, 1 eV across
// the edge.
std::vector<double> frameEnergies()
{
    // The three loops give 60, 60 and 56 frames. The first two stop short of their upper bound, so
    // 8320 and 8380 are not entered twice.
    std::vector<double> e;
    for (double x = 8200; x < 8320; x += 2)
        e.push_back(x);
    for (double x = 8320; x < 8380; x += 1)
        e.push_back(x);
    for (double x = 8380; x <= 8600; x += 4)
        e.push_back(x);
    return e;
}

StackReference reference(const QString& name, const std::function<double(double)>& n, double valence)
{
    StackReference r;
    r.name = name;
    r.valence = valence;
    // 801 points of raw absorbance with a sloping background and an edge step of 1.3, so the
    // analysis has to normalise the references itself. Steps of 0.5 are exact in binary, so the
    // energies carry no rounding.
    for (double e = 8200; e <= 8600; e += 0.5) {
        r.energy.push_back(e);
        r.mu.push_back(0.2 + 1e-4 * (e - 8300) + 1.3 * n(e));
    }
    return r;
}

// Everything not set here keeps the default of StackSettings. The order of the references matters:
// Fraction1 belongs to A and Fraction2 to B throughout the tests.
StackSettings settings()
{
    StackSettings s;
    s.edge = Edge;
    s.references = {reference("A", refA, 2.0), reference("B", refB, 3.0)};
    return s;
}

// Keeps the stack in memory with all frames of a pixel next to each other, which makes a single
// spectrum easy to write, and reorders it on reading.
class MemoryBands : public StackBands
{
public:
    MemoryBands(int width_, int height_, int frames_)
        : w(width_)
        , h(height_)
        , f(frames_)
        , values(size_t(w) * size_t(h) * size_t(f))
    {
    }
    int width() const override { return w; }
    int height() const override { return h; }
    int frames() const override { return f; }
    // Writes frame after frame, each with the pixels of the requested rows: with width 4 and 2
    // rows, the second requested frame starts at out[8]. The buffer must hold rows * width *
    // frames.size() floats. The stored values are only read, so calls with separate buffers can
    // run side by side.
    bool read(int row, int rows, const std::vector<int>& frames, float* out, QString&) override
    {
        const qint64 pixels = qint64(rows) * w;
        for (qint64 p = 0; p < pixels; ++p)
            for (size_t j = 0; j < frames.size(); ++j)
                out[qint64(j) * pixels + p] = values[size_t((qint64(row) * w + p) * f + frames[j])];
        return true;
    }
    // p counts row by row, so it is row * w + column; the f values that follow the pointer are
    // that pixel's spectrum in frame order.
    float* pixel(int p) { return values.data() + size_t(p) * size_t(f); }

    // Must stay declared before values: members are initialised in declaration order, and the
    // vector's size is computed from these three.
    int w, h, f;
    std::vector<float> values;
};

// Pixel p's absorbance: a background line, thickness times the spectrum.
void fill(
    MemoryBands& bands, const std::vector<double>& energy,
    const std::function<double(int p, double e)>& normalised,
    const std::function<double(int p)>& thickness = [](int p) { return 0.5 + 0.01 * (p % 37); })
{
    // Background offset, slope and thickness repeat after 11, 5 and 37 pixels, so that
    // neighbouring pixels differ in all but their normalised spectrum. As that spectrum goes from
    // 0 to 1, thickness(p) is also the edge step the analysis should find.
    for (int p = 0; p < bands.w * bands.h; ++p)
        for (int k = 0; k < bands.f; ++k) {
            const double e = energy[size_t(k)];
            bands.pixel(p)[k] = float(0.3 + 0.002 * (p % 11) + (2e-4 + 1e-5 * (p % 5)) * (e - 8300)
                                      + thickness(p) * normalised(p, e));
        }
}

// The edge kinds by their definitions, straight from the model's values.
struct EdgeOracle
{
    // A value that is not found stays NaN, and a comparison with NaN is false, so the test that
    // uses it fails instead of passing by accident.
    double half = NaN, slope = NaN, wlE = NaN, wlH = NaN;
};

// Gives the vertex of the parabola through three points with unequal spacing allowed; x0, x1 and
// x2 must differ. The points (0, 0), (1, 3), (2, 2) give c = -2 and b = 1, so the vertex is at x =
// 1.25, y = 3.125.
void parabola(double x0, double x1, double x2, double y0, double y1, double y2, double& x, double& y)
{
    // Through the three points: y = a + b (x - x1) + c (x - x1)^2.
    const double c = ((y0 - y1) / (x0 - x1) - (y2 - y1) / (x2 - x1)) / (x0 - x2);
    const double b = (y0 - y1) / (x0 - x1) - c * (x0 - x1);
    // Three points in a line have no vertex; the middle point stands in for it.
    x = c == 0 ? x1 : x1 - b / (2 * c);
    y = c == 0 ? y1 : y1 - b * b / (4 * c);
}

// Works on the noise-free curve at the frame energies, in the order half height, steepest slope,
// white line; the last is searched from the half height, so that must come first. The curve has to
// reach 0.5, and the energies must begin at or below preEnd and go on above it.
EdgeOracle oracle(const std::vector<double>& e, const std::function<double(double)>& n, double preEnd)
{
    EdgeOracle o;
    const int F = int(e.size());
    std::vector<double> v;
    for (double x : e)
        v.push_back(n(x));
    int k = 0;
    while (e[size_t(k)] <= preEnd)
        ++k;
    // The first frame at or above 0.5 and the one before it are joined by a straight line: 0.4 at
    // 8340 and 0.6 at 8341 give 8340.5.
    for (; k < F; ++k)
        if (v[size_t(k)] >= 0.5) {
            o.half = e[size_t(k - 1)]
                     + (0.5 - v[size_t(k - 1)]) * (e[size_t(k)] - e[size_t(k - 1)])
                           / (v[size_t(k)] - v[size_t(k - 1)]);
            break;
        }
    // The end frames have no central difference. Their huge negative value keeps them from being
    // the maximum, so j always has a neighbour on either side for the parabola.
    std::vector<double> d(size_t(F), -1e300);
    for (int i = 1; i < F - 1; ++i)
        d[size_t(i)] = (v[size_t(i + 1)] - v[size_t(i - 1)]) / (e[size_t(i + 1)] - e[size_t(i - 1)]);
    const int j = int(std::max_element(d.begin(), d.end()) - d.begin());
    double y = 0;
    parabola(e[size_t(j - 1)], e[size_t(j)], e[size_t(j + 1)], d[size_t(j - 1)], d[size_t(j)],
             d[size_t(j + 1)], o.slope, y);
    // The highest frame within 30 eV above the half height; the strict comparison keeps the first
    // of equal ones. The parabola then refines both the energy and the height between frames.
    int peak = -1;
    for (int i = 0; i < F; ++i)
        if (e[size_t(i)] >= o.half && e[size_t(i)] <= o.half + 30
            && (peak < 0 || v[size_t(i)] > v[size_t(peak)]))
            peak = i;
    parabola(e[size_t(peak - 1)], e[size_t(peak)], e[size_t(peak + 1)], v[size_t(peak - 1)], v[size_t(peak)],
             v[size_t(peak + 1)], o.wlE, o.wlH);
    return o;
}

// Dereferences the map directly, so it may only be asked for a kind that the run has computed.
double at(const StackResult& r, StackKind kind, int p)
{
    return double((*r.map(kind))[size_t(p)]);
}

}  // namespace

// The tests share no state: each builds its own stack and settings, so any of them can be run
// alone or in another order.
class TestStackAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void fractionsOfNoiseFreeMixtures_data()
    {
        QTest::addColumn<bool>("sumToOne");
        QTest::addColumn<bool>("nonNegative");
        QTest::addColumn<bool>("victoreen");
        QTest::newRow("sum to one") << true << false << false;
        QTest::newRow("free sum") << false << false << false;
        QTest::newRow("sum to one, fractions >= 0") << true << true << false;
        QTest::newRow("free sum, fractions >= 0") << false << true << false;
        QTest::newRow("Victoreen lines") << true << false << true;
    }
    void fractionsOfNoiseFreeMixtures()
    {
        QFETCH(bool, sumToOne);
        QFETCH(bool, nonNegative);
        QFETCH(bool, victoreen);
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(24, 10, int(e.size()));
        // Runs from 0 in the first column to 1 in the last, so the pure references are included
        // and the fractions >= 0 rows are also tested right at their bound.
        const auto fraction = [](int p) { return (p % 24) / 23.0; };
        if (victoreen) {
            // A background of the Victoreen form, which a straight line would not fit.
            for (int p = 0; p < 240; ++p)
                for (size_t k = 0; k < e.size(); ++k) {
                    // l is inversely proportional to the energy, so the cubic term falls as the
                    // third power of the energy and is curved where the other rows have a straight
                    // line.
                    const double l = 12398.424360387684 / e[k];
                    bands.pixel(p)[k] =
                        float(0.1 + 0.02 * l * l * l
                              + 0.7 * (fraction(p) * refA(e[k]) + (1 - fraction(p)) * refB(e[k])));
                }
        } else {
            fill(bands, e,
                 [&](int p, double x) { return fraction(p) * refA(x) + (1 - fraction(p)) * refB(x); });
        }
        StackSettings s = settings();
        s.sumToOne = sumToOne;
        s.nonNegative = nonNegative;
        if (victoreen) {
            s.lines = StackSettings::Lines::Victoreen;
            // The references are normalised with the same kind of line as the pixels, so they need
            // a matching background too. Their edge step is 1.1 against the pixels' 0.7; the
            // fractions come out right only if normalising removes the difference.
            for (StackReference& r : s.references)
                for (size_t k = 0; k < r.energy.size(); ++k) {
                    const double l = 12398.424360387684 / r.energy[k];
                    r.mu[k] = 0.3 + 0.01 * l * l * l
                              + 1.1 * (r.name == "A" ? refA(r.energy[k]) : refB(r.energy[k]));
                }
        }
        s.components = 0;
        StackResult r;
        QString error;
        // The empty mask leaves all 240 pixels in the analysis, as the count below confirms; the 2
        // is the number of threads.
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 2, r, error), qPrintable(error));
        QCOMPARE(r.analysed, qint64(240));
        for (int p = 0; p < 240; ++p) {
            const double f = fraction(p);
            QVERIFY2(std::fabs(at(r, StackKind::Fraction1, p) - f) < 1e-4, qPrintable(QString::number(p)));
            QVERIFY(std::fabs(at(r, StackKind::Fraction2, p) - (1 - f)) < 1e-4);
            // The valence is the mean of 2 and 3 weighted by the fractions: the first column, with
            // f = 0, must give 3 and the last 2.
            QVERIFY(std::fabs(at(r, StackKind::LcfValence, p) - (2 * f + 3 * (1 - f))) < 1e-4);
            QVERIFY(at(r, StackKind::LcfRFactor, p) < 1e-8);
            // The Victoreen stack was not made by fill() and has a step of 0.7 everywhere, so this
            // formula does not hold for it.
            if (!victoreen)
                QVERIFY(std::fabs(at(r, StackKind::EdgeStep, p) - (0.5 + 0.01 * (p % 37))) < 1e-4);
        }
    }

    void edgeAndWhiteLineKindsMatchTheModel_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("pure A") << 1.0;
        QTest::newRow("pure B") << 0.0;
        QTest::newRow("mixture") << 0.35;
    }
    void edgeAndWhiteLineKindsMatchTheModel()
    {
        QFETCH(double, fraction);
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(6, 4, int(e.size()));
        // The same normalised curve for each pixel; only background and thickness vary, so all 24
        // pixels must give the same edge and white line.
        const auto n = [&](double x) { return fraction * refA(x) + (1 - fraction) * refB(x); };
        fill(bands, e, [&](int, double x) { return n(x); });
        StackSettings s = settings();
        s.components = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 1, r, error), qPrintable(error));
        // Sees the same frame energies as the analysis, so both interpolate between the same
        // samples and the tight limits below are fair.
        const EdgeOracle o = oracle(e, n, Edge - 50);
        for (int p = 0; p < 24; ++p) {
            QVERIFY2(std::fabs(at(r, StackKind::E0Half, p) - o.half) < 0.01,
                     qPrintable(QStringLiteral("%1 %2").arg(at(r, StackKind::E0Half, p)).arg(o.half)));
            QVERIFY(std::fabs(at(r, StackKind::E0Slope, p) - o.slope) < 0.01);
            QVERIFY(std::fabs(at(r, StackKind::WlEnergy, p) - o.wlE) < 0.01);
            QVERIFY(std::fabs(at(r, StackKind::WlHeight, p) - o.wlH) < 1e-4);
        }
        // Pre-edge-mean: the raw absorbance's mean over the frames up to 50 eV below the edge.
        double sum = 0;
        int count = 0;
        // Averages the raw values, background included, for one pixel. The frame at exactly 8292
        // eV counts, which makes 47 frames from 8200 on.
        for (size_t k = 0; k < e.size(); ++k)
            if (e[k] <= Edge - 50) {
                sum += bands.pixel(7)[k];
                ++count;
            }
        QVERIFY(std::fabs(at(r, StackKind::PreEdgeMean, 7) - sum / count) < 1e-6);
    }

    void shiftedReferenceShiftsTheEdge()
    {
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(2, 1, int(e.size()));
        // Reading A at x - 2 moves the curve 2 eV up in energy. That is two frame steps across the
        // edge, so both pixels are sampled at the same points of the curve.
        fill(bands, e, [](int p, double x) { return p == 0 ? refA(x) : refA(x - 2.0); });
        StackSettings s = settings();
        s.components = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 1, r, error), qPrintable(error));
        QVERIFY(std::fabs(at(r, StackKind::E0Half, 1) - at(r, StackKind::E0Half, 0) - 2.0) <= 0.1);
        QVERIFY(std::fabs(at(r, StackKind::WlEnergy, 1) - at(r, StackKind::WlEnergy, 0) - 2.0) <= 0.1);
    }

    void fractionsHeldAtZeroWhenAsked()
    {
        // 1.3 A - 0.3 B sums to one but is no mixture: with fractions >= 0
        // the best feasible fit is A alone.
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(1, 1, int(e.size()));
        fill(bands, e, [](int, double x) { return 1.3 * refA(x) - 0.3 * refB(x); });
        StackSettings s = settings();
        s.components = 0;
        StackResult free, held;
        QString error;
        QVERIFY(StackAnalysis::run(s, e, bands, {}, 1, free, error));
        s.nonNegative = true;
        QVERIFY(StackAnalysis::run(s, e, bands, {}, 1, held, error));
        QVERIFY(std::fabs(at(free, StackKind::Fraction1, 0) - 1.3) < 1e-4);
        // Can be compared exactly: once B is held at zero, the sum leaves 1 as the only value for
        // A.
        QCOMPARE(at(held, StackKind::Fraction1, 0), 1.0);
        QCOMPARE(at(held, StackKind::Fraction2, 0), 0.0);
        // A constraint that takes effect can only make the fit worse; an equal residual would mean
        // it had not been applied.
        QVERIFY(at(held, StackKind::LcfResidual, 0) > at(free, StackKind::LcfResidual, 0));
    }

    void heldFitIsTheConstrainedOptimum_data()
    {
        QTest::addColumn<bool>("sumToOne");
        QTest::newRow("fractions >= 0") << false;
        QTest::newRow("fractions >= 0, sum to one") << true;
    }
    void heldFitIsTheConstrainedOptimum()
    {
        // Against projected gradient descent, a method of another kind: the
        // subsets' best feasible fit must be the constrained optimum.
        QFETCH(bool, sumToOne);
        // Twenty random problems of 25 points and 3 references. The data y are drawn independently
        // of the references, so the unconstrained solution can well have negative fractions and
        // the constraint matters.
        std::mt19937_64 g(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const int n = 25, m = 3;
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::vector<double>> refs(m, std::vector<double>(n));
            std::vector<double> y(n);
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < m; ++k)
                    refs[size_t(k)][size_t(i)] = u(g) + (k == 0 ? 1.0 : 0.0);
                y[size_t(i)] = 2.0 * u(g);
            }
            StackLcf lcf;
            // Prepared once for the references, after which fit() needs only the data; the last
            // argument asks for fractions >= 0.
            QVERIFY(lcf.prepare(refs, sumToOne, true));
            const StackLcf::Fit fit = lcf.fit(y.data());
            QVERIFY(fit.ok);
            // Equal shares satisfy both constraints, so the descent starts from an allowed point.
            double f[m] = {1.0 / m, 1.0 / m, 1.0 / m};
            double gram = 0;
            for (int k = 0; k < m; ++k)
                for (int i = 0; i < n; ++i)
                    gram += refs[size_t(k)][size_t(i)] * refs[size_t(k)][size_t(i)];
            // gram is the trace of the references' Gram matrix and so at least its largest
            // eigenvalue. The gradient changes by at most twice that eigenvalue per unit step, so
            // 0.5 / gram is short enough for the descent to converge.
            const double step = 0.5 / gram;
            for (int it = 0; it < 50000; ++it) {
                double grad[m] = {};
                for (int i = 0; i < n; ++i) {
                    double r = -y[size_t(i)];
                    for (int k = 0; k < m; ++k)
                        r += f[k] * refs[size_t(k)][size_t(i)];
                    for (int k = 0; k < m; ++k)
                        grad[k] += 2 * r * refs[size_t(k)][size_t(i)];
                }
                for (int k = 0; k < m; ++k)
                    f[k] -= step * grad[k];
                // With fractions >= 0 alone, the nearest allowed point is found by clipping each
                // fraction at zero.
                if (!sumToOne) {
                    for (double& x : f)
                        x = std::max(0.0, x);
                    continue;
                }
                // Onto the simplex: subtract the one shift that leaves the
                // positive parts summing to one.
                double lo = -10, hi = 10;
                // The sum falls as t grows, so a sum above 1 means that t must rise. For fractions
                // 0.9, 0.5 and -0.2 the shift is 0.2, leaving 0.7, 0.3 and 0. A hundred halvings
                // of the interval go beyond double precision.
                for (int b = 0; b < 100; ++b) {
                    const double t = 0.5 * (lo + hi);
                    double sum = 0;
                    for (double x : f)
                        sum += std::max(0.0, x - t);
                    (sum > 1 ? lo : hi) = t;
                }
                for (double& x : f)
                    x = std::max(0.0, x - 0.5 * (lo + hi));
            }
            double rss = 0;
            for (int i = 0; i < n; ++i) {
                double r = y[size_t(i)];
                for (int k = 0; k < m; ++k)
                    r -= f[k] * refs[size_t(k)][size_t(i)];
                rss += r * r;
            }
            // One-sided, because the descent may stop slightly above the minimum; the tested fit
            // must only be no worse.
            QVERIFY2(fit.rss <= rss + 1e-9,
                     qPrintable(QStringLiteral("trial %1: %2 > %3").arg(trial).arg(fit.rss).arg(rss)));
            for (int k = 0; k < m; ++k) {
                QVERIFY(fit.fraction[k] >= 0.0);
                QVERIFY2(std::fabs(fit.fraction[k] - f[k]) < 1e-4,
                         qPrintable(QStringLiteral("trial %1 fraction %2: %3, %4")
                                        .arg(trial)
                                        .arg(k)
                                        .arg(fit.fraction[k])
                                        .arg(f[k])));
            }
        }
    }

    // Measures how counting noise carries through to the valence, over 1000 pixels whose fraction
    // of A rises from 0 to 1 along each row.
    void valenceFromPoissonCounts()
    {
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(40, 25, int(e.size()));
        const auto fraction = [](int p) { return (p % 40) / 39.0; };
        std::mt19937_64 g(7);
        const double flat = 20000.0;
        for (int p = 0; p < 1000; ++p)
            for (size_t k = 0; k < e.size(); ++k) {
                // An absorbance of 1 leaves about 7358 of the 20000 counts, a relative noise near
                // 1.2 %, which is also the noise of the absorbance.
                const double mu = 0.3 + 2e-4 * (e[k] - 8300)
                                  + 0.8 * (fraction(p) * refA(e[k]) + (1 - fraction(p)) * refB(e[k]));
                std::poisson_distribution<int> counts(flat * std::exp(-mu));
                // At least one count is assumed, since zero would make the absorbance infinite.
                bands.pixel(p)[k] = float(std::log(flat / std::max(1, counts(g))));
            }
        StackSettings s = settings();
        s.components = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 3, r, error), qPrintable(error));
        double ss = 0;
        for (int p = 0; p < 1000; ++p) {
            // 3 - f is 2 f + 3 (1 - f) written shorter.
            const double d = at(r, StackKind::LcfValence, p) - (3 - fraction(p));
            ss += d * d;
        }
        const double rms = std::sqrt(ss / 1000);
        QVERIFY2(rms <= 0.02, qPrintable(QString::number(rms)));
    }

    void componentsOfAMixtureSeries()
    {
        // Spectra that vary only in the fraction have one component: the
        // difference of the references, all the variance and scores linear
        // in the fraction.
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(30, 4, int(e.size()));
        const auto fraction = [](int p) { return (p % 30) / 29.0; };
        fill(bands, e, [&](int p, double x) { return fraction(p) * refA(x) + (1 - fraction(p)) * refB(x); });
        StackSettings s = settings();
        s.components = 3;
        s.clusters = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 2, r, error), qPrintable(error));
        QVERIFY(r.explainedVariance[0] > 0.999999);
        QCOMPARE(r.components.size(), size_t(3));
        const std::vector<double>& c = r.components[0];
        std::vector<double> diff;
        // Compared only at the energies the components were computed for, as the two vectors must
        // match entry by entry.
        for (double x : r.pcaEnergies)
            diff.push_back(refA(x) - refB(x));
        double dot = 0, norm = 0, top = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            dot += c[i] * diff[i];
            norm += diff[i] * diff[i];
            if (std::fabs(c[i]) > std::fabs(top))
                top = c[i];
        }
        // The cosine of the angle between component and difference. It divides by the length of
        // diff alone, so it also requires the component to have unit length.
        QVERIFY(std::fabs(std::fabs(dot) / std::sqrt(norm) - 1.0) < 1e-6);
        // The sign of a component is arbitrary in the mathematics; here its largest entry by size
        // must be positive.
        QVERIFY(top > 0);
        const double sign = dot > 0 ? 1.0 : -1.0;
        for (int p = 1; p < 120; ++p) {
            // A score is the spectrum's distance from the mean along the component, here (f - mean
            // f) * |A - B|. Subtracting pixel 0 removes the unknown mean, and the sign follows the
            // direction that the component was given.
            const double expected = sign * (fraction(p) - fraction(0)) * std::sqrt(norm);
            QVERIFY(std::fabs(at(r, StackKind::Pc1, p) - at(r, StackKind::Pc1, 0) - expected) < 1e-4);
        }
    }

    void clustersFollowTheRegions()
    {
        // Three regions (A, B and half of each) with counting noise.
        const std::vector<double> e = frameEnergies();
        const int w = 30, h = 20;
        MemoryBands bands(w, h, int(e.size()));
        // Columns 0 to 9 are pure A, 10 to 19 pure B and 20 to 29 the half mixture, 200 pixels
        // each.
        const auto region = [&](int p) { return (p % w) / 10; };
        std::mt19937_64 g(3);
        for (int p = 0; p < w * h; ++p)
            for (size_t k = 0; k < e.size(); ++k) {
                const double f = region(p) == 0 ? 1.0 : region(p) == 1 ? 0.0 : 0.5;
                // The edge step grows from 0.70 in the top row to 0.89 in the bottom one, so
                // clusters formed by thickness instead of by spectrum would cut across the
                // regions.
                const double mu = 0.3 + (0.7 + 0.01 * (p / w)) * (f * refA(e[k]) + (1 - f) * refB(e[k]));
                std::poisson_distribution<int> counts(20000.0 * std::exp(-mu));
                bands.pixel(p)[k] = float(std::log(20000.0 / std::max(1, counts(g))));
            }
        StackSettings s = settings();
        s.clusters = 3;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 4, r, error), qPrintable(error));
        int label[3];
        for (int region0 = 0; region0 < 3; ++region0) {
            // Four slots, because clusters are numbered from 1; slot 0 would show up pixels
            // without a cluster.
            int count[4] = {};
            for (int p = 0; p < w * h; ++p)
                if (region(p) == region0)
                    ++count[int(at(r, StackKind::Cluster, p))];
            label[region0] = int(std::max_element(count, count + 4) - count);
            QVERIFY(label[region0] >= 1);
            // At least 190 of the 200 pixels must share the region's most frequent label; noise
            // may misplace a few.
            QVERIFY2(count[label[region0]] >= 0.95 * (w * h / 3),
                     qPrintable(QString::number(count[label[region0]])));
        }
        // Which number a region receives is left open; the three only have to differ.
        QVERIFY(label[0] != label[1] && label[1] != label[2] && label[0] != label[2]);
        // A cluster's mean spectrum is its region's.
        const std::vector<double>& pureA = r.clusterSpectra[size_t(label[0] - 1)];
        for (size_t k = 0; k < r.energies.size(); ++k)
            QVERIFY(std::fabs(pureA[k] - refA(r.energies[k])) < 0.01);
        QCOMPARE(r.clusterSizes.size(), size_t(3));
    }

    void sameResultsForAnyThreadCount()
    {
        const std::vector<double> e = frameEnergies();
        // Tall enough for many bands.
        MemoryBands bands(64, 700, int(e.size()));
        std::mt19937_64 g(11);
        std::normal_distribution<double> noise(0.0, 0.01);
        // fill() visits the pixels in order on this thread, so the noise is drawn once and both
        // runs below read identical values.
        fill(bands, e, [&](int p, double x) {
            const double f = ((p % 64) + (p / 64) % 50) / 113.0;
            return f * refA(x) + (1 - f) * refB(x) + noise(g);
        });
        StackSettings s = settings();
        StackResult one, many;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 1, one, error), qPrintable(error));
        QVERIFY(StackAnalysis::run(s, e, bands, {}, 7, many, error));
        // Guards the test itself: with fewer than 350 rows to a band, 700 rows make at least three
        // bands, so the work really is divided.
        QVERIFY(StackAnalysis::bandRows(64, int(e.size()), 700) < 700 / 2);
        for (int k = 0; k < kStackKindCount; ++k) {
            QCOMPARE(one.maps[size_t(k)].size(), many.maps[size_t(k)].size());
            // A kind that was not computed has an empty map, with nothing to compare.
            if (one.maps[size_t(k)].empty())
                continue;
            // Compares bytes, not values: NaN pixels would never compare equal, and differences in
            // the last bit have to be caught.
            QVERIFY2(std::memcmp(one.maps[size_t(k)].data(), many.maps[size_t(k)].data(),
                                 one.maps[size_t(k)].size() * sizeof(float))
                         == 0,
                     kStackKindNames[size_t(k)]);
        }
        QCOMPARE(one.eigenvalues, many.eigenvalues);
        QCOMPARE(one.clusterSpectra, many.clusterSpectra);
        QCOMPARE(one.iterations, many.iterations);
    }

    // A window's progress bar must end full after a whole run, and a cancel
    // must stop the run rather than be noticed after the last pass.
    void progressCountsEveryPassAndCancelStops()
    {
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(64, 300, int(e.size()));
        fill(bands, e, [&](int p, double x) {
            const double f = (p % 64) / 63.0;
            return f * refA(x) + (1 - f) * refB(x);
        });
        StackSettings s = settings();
        StackResult whole;
        QString error;
        Progress progress;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 3, whole, error, &progress), qPrintable(error));
        QCOMPARE(progress.fraction(), 1.0);

        // Cancelled from inside the second band's read, as a window's
        // button would be while the bands are read.
        struct CancellingBands : MemoryBands
        {
            using MemoryBands::MemoryBands;
            bool read(int row, int rows, const std::vector<int>& frames, float* out, QString& why) override
            {
                // The counter is atomic because reads can come from worker threads. The second
                // read itself still succeeds, so only the cancel can end the run.
                if (++reads == 2)
                    stop->cancel();
                return MemoryBands::read(row, rows, frames, out, why);
            }
            std::atomic<int> reads{0};
            Progress* stop = nullptr;
        };
        CancellingBands cancelling(64, 300, int(e.size()));
        // Takes over the same absorbances, so the two runs differ only in the cancel. The stop
        // pointer must also be set before the run, as the second read dereferences it.
        cancelling.values = bands.values;
        Progress stopped;
        cancelling.stop = &stopped;
        StackResult partial;
        QVERIFY(!StackAnalysis::run(s, e, cancelling, {}, 1, partial, error, &stopped));
        QVERIFY(stopped.cancelled());
        QCOMPARE(error, StackAnalysis::cancelledText());
        QVERIFY(stopped.fraction() < 0.5);
        // With a single thread no other band can be under way, so exactly two reads prove that
        // nothing was started after the cancel.
        QCOMPARE(cancelling.reads.load(), 2);
    }

    void pixelsThatCannotBeAnalysed()
    {
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(4, 1, int(e.size()));
        // Pixel 0 is sound. Pixel 1 gets a NaN in one frame, pixel 2 has an absorbance that falls
        // at the edge where it should rise, and pixel 3 is masked out: one pixel for each counter
        // checked below.
        fill(bands, e, [](int p, double x) { return p == 2 ? -refA(x) : refA(x); });
        bands.pixel(1)[30] = std::numeric_limits<float>::quiet_NaN();
        // One byte per pixel; 0 leaves the pixel out.
        QByteArray mask(4, 1);
        mask[3] = 0;
        StackSettings s = settings();
        s.components = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, mask, 1, r, error), qPrintable(error));
        QCOMPARE(r.analysed, qint64(1));
        QCOMPARE(r.missing, qint64(1));
        QCOMPARE(r.noEdge, qint64(1));
        QCOMPARE(r.masked, qint64(1));
        // Rejected pixels must be NaN in each map that was computed, so that none of them can pass
        // for a result of zero.
        for (StackKind k : r.computed())
            for (int p = 1; p < 4; ++p)
                QVERIFY(std::isnan(at(r, k, p)));
        QVERIFY2(r.log.join('\n').contains(
                     "2 pixels could not be analysed and are NaN: 1 with a frame missing, 1 without an edge"),
                 qPrintable(r.log.join('\n')));
    }

    void repeatedEnergiesCountOnce()
    {
        std::vector<double> e = frameEnergies();
        e.push_back(8350.0);  // a second frame at 8350 eV, with other values
        MemoryBands bands(1, 1, int(e.size()));
        fill(bands, e, [](int, double x) { return refA(x); });
        // Far from the model's absorbance, so the fraction checked at the end would be visibly off
        // if this frame entered the fit.
        bands.pixel(0)[e.size() - 1] = 99.0f;
        StackSettings s = settings();
        s.components = 0;
        StackResult r;
        QString error;
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 1, r, error), qPrintable(error));
        QCOMPARE(r.energies.size(), e.size() - 1);
        // The log counts frames from 0: the 177th frame is reported as 176.
        QVERIFY(r.log.join('\n').contains(
            QStringLiteral("frame %1 repeats the energy 8350 eV").arg(e.size() - 1)));
        QVERIFY(std::fabs(at(r, StackKind::Fraction1, 0) - 1.0) < 1e-4);
    }

    // Each row names one change to settings that otherwise work, and a part of the message that
    // the refusal must contain.
    void refusals_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("few frames in the fit window") << 0 << "fit"
                                                      << "the panel's methods are the tool";
        QTest::newRow("reference short of the fit window")
            << 0 << "short"
            << "the reference B covers 8200 to 8360 eV, not the whole fit window 8322 to 8392 eV";
        QTest::newRow("clusters above the pixels") << 0 << "clusters"
                                                   << "5 clusters asked for, but only 3 pixels";
        QTest::newRow("pre-edge window too small")
            << 0 << "pre"
            << "the pre-edge window 8250 to 8252 eV holds 2 frames; a straight line needs at least 3";
        QTest::newRow("components above the PCA window")
            << 0 << "pca"
            << "the PCA window 8330 to 8335 eV holds 6 frames, fewer than the 8 components";
    }
    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        std::vector<double> e = frameEnergies();
        if (change == "fit") {
            // A few energies: 5 across the edge.
            e = {8250, 8260, 8270, 8280, 8290, 8330, 8340, 8350, 8360, 8370, 8450, 8460, 8470, 8480};
        }
        MemoryBands bands(3, 1, int(e.size()));
        fill(bands, e, [](int, double x) { return refA(x); });
        StackSettings s = settings();
        // 321 points at 0.5 eV end at 8200 + 320 * 0.5 = 8360 eV, short of the window's upper end
        // at 8392. Energies and absorbances are cut together to keep them paired.
        if (change == "short")
            s.references[1].energy.resize(321), s.references[1].mu.resize(321);
        if (change == "clusters")
            s.clusters = 5;
        if (change == "pre")
            s.preRange = StackRange{8250, 8252};
        if (change == "pca") {
            // 8330 to 8335 holds six frames at 1 eV spacing, two fewer than the components asked
            // for.
            s.pcaRange = StackRange{8330, 8335};
            s.components = 8;
        }
        StackResult r;
        QString error;
        QVERIFY(!StackAnalysis::run(s, e, bands, {}, 1, r, error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void fallbackWindowsAreLogged()
    {
        // An edge 50 eV below the first frame leaves the default pre-edge window empty.
        const std::vector<double> e = frameEnergies();
        MemoryBands bands(1, 1, int(e.size()));
        fill(bands, e, [](int, double x) { return refA(x); });
        StackSettings s = settings();
        // Counted from the edge: 8342 - 145 = 8197 eV, below the first frame at 8200.
        s.preEdgeEnd = -145;
        s.components = 0;
        StackResult r;
        QString error;
        // Here the run goes on with the nearest frames and says so in its log, whereas too small a
        // window set through preRange is refused, as the test above shows.
        QVERIFY2(StackAnalysis::run(s, e, bands, {}, 1, r, error), qPrintable(error));
        QVERIFY2(
            r.log.join('\n').contains(
                "the pre-edge window 8200 to 8197 eV holds 0 frames; the 18 frames from 8200 to 8234 eV"),
            qPrintable(r.log.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestStackAnalysis)
#include "tst_stackanalysis.moc"
