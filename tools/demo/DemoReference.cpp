#include "DemoReference.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
// k in 1/angstrom of a photoelectron of (E - E0) eV: sqrt(2 m_e) / hbar.
constexpr double kPerSqrtEV = 0.512316721;

double cube(double x)
{
    return x * x * x;
}

// Least-squares fit of A + B u^3 + C u^4 with u = 8350 / E, the span of the
// program's background line (A + B lambda^3 + C lambda^4) in a scaled and far
// better conditioned basis. Returns the line at E.
struct VictoreenLine
{
    double c[3] = {0.0, 0.0, 0.0};

    static void basis(double e, double b[3])
    {
        const double u = DemoReference::sessionEdge / e;
        b[0] = 1.0;
        b[1] = cube(u);
        b[2] = b[1] * u;
    }

    void fit(const QVector<double>& energy, const QVector<double>& value, double from, double to)
    {
        double m[3][4] = {};
        for (int k = 0; k < energy.size(); ++k) {
            if (!(energy[k] > from && energy[k] < to))
                continue;
            double b[3];
            basis(energy[k], b);
            for (int r = 0; r < 3; ++r) {
                for (int s = 0; s < 3; ++s)
                    m[r][s] += b[r] * b[s];
                m[r][3] += b[r] * value[k];
            }
        }
        for (int col = 0; col < 3; ++col) {
            int pivot = col;
            for (int r = col + 1; r < 3; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                    pivot = r;
            for (int s = 0; s < 4; ++s)
                std::swap(m[col][s], m[pivot][s]);
            for (int r = col + 1; r < 3; ++r) {
                const double f = m[r][col] / m[col][col];
                for (int s = col; s < 4; ++s)
                    m[r][s] -= f * m[col][s];
            }
        }
        for (int r = 2; r >= 0; --r) {
            double sum = m[r][3];
            for (int s = r + 1; s < 3; ++s)
                sum -= m[r][s] * c[s];
            c[r] = sum / m[r][r];
        }
    }

    double at(double e) const
    {
        double b[3];
        basis(e, b);
        return c[0] * b[0] + c[1] * b[1] + c[2] * b[2];
    }
};

}  // namespace

DemoReference::DemoReference(int valence)
    : val(valence)
    , edgeE(8345.0 + 2.5 * (valence - 2))
    , whiteLine(0.30 + 0.15 * (valence - 2))
    , bondLength(2.07 - 0.10 * (valence - 2))
{
    // The background is exactly a Victoreen line, so the measured edge jump
    // comes from the edge part alone; scale that part to a jump of 1.
    const QVector<double> grid = energyGrid();
    QVector<double> shape(grid.size());
    for (int k = 0; k < grid.size(); ++k)
        shape[k] = edgeShape(grid[k]);
    VictoreenLine pre, post;
    pre.fit(grid, shape, -1.0, sessionEdge + sessionPreEdgeDE);
    post.fit(grid, shape, sessionEdge + sessionPostEdgeDE, 1e300);
    jumpScale = 1.0 / (post.at(sessionEdge) - pre.at(sessionEdge));
}

double DemoReference::background(double e)
{
    return 0.05 + 0.15 * cube(sessionEdge / e);
}

double DemoReference::edgeShape(double e) const
{
    const double d = e - edgeE;
    const double step = 0.5 + std::atan(d / 1.5) / pi;
    // Above the edge the absorption of the excited shell falls off with
    // energy, somewhat more slowly than the background.
    const double falloff = 0.6 + 0.4 * cube(sessionEdge / e);
    const double white = whiteLine * std::exp(-0.5 * std::pow((d - 4.0) / 3.0, 2));
    const double prePeak = 0.03 * std::exp(-0.5 * std::pow((d + 12.0) / 1.2, 2));
    double wiggle = 0.0;
    if (d > 0.0) {
        const double k = kPerSqrtEV * std::sqrt(d);
        const double onset = 1.0 - std::exp(-d / 12.0);
        const double sigma2 = 0.015;  // angstrom^2, thermal disorder
        wiggle = onset * 0.4 * std::sin(2.0 * k * bondLength) * std::exp(-2.0 * sigma2 * k * k) / k;
    }
    return step * (falloff + wiggle) + white + prePeak;
}

double DemoReference::mu(double e) const
{
    return background(e) + jumpScale * edgeShape(e);
}

DemoSpectrum DemoReference::sampled() const
{
    DemoSpectrum s;
    s.energy = energyGrid();
    s.mu.resize(s.energy.size());
    for (int k = 0; k < s.energy.size(); ++k)
        s.mu[k] = DemoSpectrum::roundedMu(mu(s.energy[k]));
    return s;
}

QVector<double> DemoReference::energyGrid()
{
    // In half-eV units, so that every energy is exact.
    struct Span
    {
        int from, to, step;
    };
    const Span spans[] = {{16300, 16600, 10}, {16600, 16800, 1}, {16800, 17000, 4}, {17000, 17600, 10}};
    QVector<double> grid;
    for (const Span& s : spans)
        for (int h = s.from; h < s.to; h += s.step)
            grid.append(0.5 * h);
    grid.append(8800.0);
    return grid;
}
