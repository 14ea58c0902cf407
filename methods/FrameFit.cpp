#include "FrameFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Smoothing, in blocks of the grid: wide enough that a sample's smooth
// thickness, not the noise, sets the fit.
constexpr double SmoothSigma = 4.0;
constexpr int MostSteps = 40;
constexpr double Settled = 1e-4;
// Blocks a fit may move from its first estimate.
constexpr double MostWander = 8.0;
constexpr int MostBasis = 8;
// Tiles across and down for the spread of a fitted shift.
constexpr int Tiles = 8;

// One pass of a Gaussian along rows (step 1) or columns (step width);
// missing values take no part, and where too little is near the result is
// missing.
void blur(const std::vector<double>& in, std::vector<double>& out, int width, int height, bool alongRows)
{
    const int r = int(std::ceil(3 * SmoothSigma));
    std::vector<double> kernel(size_t(2 * r + 1));
    double total = 0.0;
    for (int i = -r; i <= r; ++i)
        total += kernel[size_t(i + r)] = std::exp(-double(i * i) / (2 * SmoothSigma * SmoothSigma));
    out.assign(in.size(), NaN);
    const int length = alongRows ? width : height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int at = alongRows ? x : y;
            double sum = 0.0;
            double weight = 0.0;
            for (int i = std::max(-r, -at); i <= std::min(r, length - 1 - at); ++i) {
                const double v = alongRows ? in[size_t(y) * width + x + i] : in[size_t(y + i) * width + x];
                if (std::isfinite(v)) {
                    sum += kernel[size_t(i + r)] * v;
                    weight += kernel[size_t(i + r)];
                }
            }
            if (weight > 0.5 * total)
                out[size_t(y) * width + x] = sum / weight;
        }
}

// Catmull-Rom weights of the four samples around t in [0, 1), and their
// derivatives: a bilinear gradient is constant between samples, which pulls
// a fitted shift towards whole blocks.
void cubicWeights(double t, double w[4], double dw[4])
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    w[0] = 0.5 * (-t3 + 2 * t2 - t);
    w[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5 * (t3 - t2);
    dw[0] = 0.5 * (-3 * t2 + 4 * t - 1);
    dw[1] = 0.5 * (9 * t2 - 10 * t);
    dw[2] = 0.5 * (-9 * t2 + 8 * t + 1);
    dw[3] = 0.5 * (3 * t2 - 2 * t);
}

// A grid read at whole positions less one shift: every point has the same
// fraction, so the weights are worked out once.
struct Shifted
{
    Shifted(double dx, double dy)
        : ox(int(std::floor(-dx)))
        , oy(int(std::floor(-dy)))
    {
        cubicWeights(-dx - ox, wx, dwx);
        cubicWeights(-dy - oy, wy, dwy);
    }
    int ox;
    int oy;
    double wx[4], dwx[4], wy[4], dwy[4];
};

// The value and gradient at (x - dx, y - dy) for whole x and y, by cubic
// convolution; false off the grid or next to a missing value.
bool sample(const FrameFit::Smooth& s, const Shifted& k, int x, int y, double& v, double& gx, double& gy)
{
    const int fx = x + k.ox;
    const int fy = y + k.oy;
    if (!(fx >= 1 && fy >= 1 && fx + 2 < s.width && fy + 2 < s.height))
        return false;
    v = 0.0;
    gx = 0.0;
    gy = 0.0;
    const size_t w = size_t(s.width);
    const double* first = s.values.data() + (size_t(fy) - 1) * w + size_t(fx) - 1;
    for (int j = 0; j < 4; ++j) {
        const double* line = first + size_t(j) * w;
        double row = 0.0;
        double rowSlope = 0.0;
        for (int i = 0; i < 4; ++i) {
            row += k.wx[i] * line[i];
            rowSlope += k.dwx[i] * line[i];
        }
        v += k.wy[j] * row;
        gx += k.wy[j] * rowSlope;
        gy += k.dwy[j] * row;
    }
    return std::isfinite(v) && std::isfinite(gx) && std::isfinite(gy);
}

// Solves the symmetric system in place by elimination with pivoting; an
// unknown whose pivot vanishes (a basis frame the others already hold) is
// left at zero.
std::vector<double> solve(std::vector<double> a, std::vector<double> b, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::abs(a[size_t(i * n + i)]));
    std::vector<char> dropped(size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(a[size_t(r * n + c)]) > std::abs(a[size_t(pivot * n + c)]))
                pivot = r;
        if (!(std::abs(a[size_t(pivot * n + c)]) > 1e-12 * largest)) {
            dropped[size_t(c)] = 1;
            continue;
        }
        for (int j = 0; j < n; ++j)
            std::swap(a[size_t(c * n + j)], a[size_t(pivot * n + j)]);
        std::swap(b[size_t(c)], b[size_t(pivot)]);
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = a[size_t(r * n + c)] / a[size_t(c * n + c)];
            if (f == 0.0)
                continue;
            for (int j = c; j < n; ++j)
                a[size_t(r * n + j)] -= f * a[size_t(c * n + j)];
            b[size_t(r)] -= f * b[size_t(c)];
        }
    }
    std::vector<double> x(size_t(n), 0.0);
    for (int c = 0; c < n; ++c)
        if (!dropped[size_t(c)])
            x[size_t(c)] = b[size_t(c)] / a[size_t(c * n + c)];
    return x;
}

// The standard error, in blocks, of the length of the shift the fit found
// at (dx, dy) with coefficients z. The smoothing makes the leftover of
// neighbouring points alike, so the variance is taken from the scores
// summed over tiles (a sandwich estimate), not as if each point were on its
// own: that would make a frame with little detail look measured several
// times better than it is.
double spreadOf(const FrameFit::Smooth& frame, const std::vector<int>& points,
                const std::vector<double>& values, int nb, int stride, double dx, double dy,
                const std::vector<double>& z)
{
    const int m = nb + 1;  // the basis frames and the constant
    const size_t count = points.size() / 2;
    // The gradients made independent of the basis: their least-squares
    // parts along it removed (the shift's own columns of the normal
    // equations, reduced).
    std::vector<double> xx(size_t(m * m), 0.0);
    std::vector<double> xg(size_t(m * 2), 0.0);
    std::vector<double> g(count * 2, NaN);
    std::vector<double> left(count, NaN);
    std::vector<double> row(static_cast<size_t>(m));
    const Shifted found(dx, dy);
    for (size_t q = 0; q < count; ++q) {
        double v = 0.0;
        double gx = 0.0;
        double gy = 0.0;
        if (!sample(frame, found, points[2 * q], points[2 * q + 1], v, gx, gy))
            continue;
        std::copy(values.begin() + qint64(q) * nb, values.begin() + qint64(q + 1) * nb, row.begin());
        row[size_t(nb)] = 1.0;
        double fitted = z[size_t(nb + 1)] * gx + z[size_t(nb + 2)] * gy;
        for (int i = 0; i < m; ++i) {
            fitted += z[size_t(i)] * row[size_t(i)];
            for (int j = 0; j < m; ++j)
                xx[size_t(i * m + j)] += row[size_t(i)] * row[size_t(j)];
            xg[size_t(i * 2)] += row[size_t(i)] * gx;
            xg[size_t(i * 2 + 1)] += row[size_t(i)] * gy;
        }
        g[2 * q] = gx;
        g[2 * q + 1] = gy;
        left[q] = v - fitted;
    }
    std::vector<double> beta[2];
    for (int c = 0; c < 2; ++c) {
        std::vector<double> rhs(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i)
            rhs[size_t(i)] = xg[size_t(i * 2 + c)];
        beta[c] = solve(xx, rhs, m);
    }
    // Scores on the grid of points; zero where a point took no part.
    const int gw = (frame.width + stride - 1) / stride;
    const int gh = (frame.height + stride - 1) / stride;
    std::vector<double> ux(size_t(gw) * size_t(gh), 0.0);
    std::vector<double> uy(ux.size(), 0.0);
    double bread[3] = {0.0, 0.0, 0.0};
    for (size_t q = 0; q < count; ++q) {
        if (!std::isfinite(left[q]))
            continue;
        double tx = g[2 * q];
        double ty = g[2 * q + 1];
        for (int i = 0; i < nb; ++i) {
            tx -= beta[0][size_t(i)] * values[q * size_t(nb) + size_t(i)];
            ty -= beta[1][size_t(i)] * values[q * size_t(nb) + size_t(i)];
        }
        tx -= beta[0][size_t(nb)];
        ty -= beta[1][size_t(nb)];
        bread[0] += tx * tx;
        bread[1] += tx * ty;
        bread[2] += ty * ty;
        const size_t at = size_t(points[2 * q + 1] / stride) * size_t(gw) + size_t(points[2 * q] / stride);
        ux[at] = tx * left[q];
        uy[at] = ty * left[q];
    }
    // The scores summed over tiles, each many times the likeness's reach
    // across: the tiles' sums are nearly independent, and whatever else
    // the leftover shares over shorter distances than a tile (the noise of
    // the frames the fit is made of, detail the basis does not hold) is in
    // them too.
    double meat[3] = {0.0, 0.0, 0.0};
    int tiles = 0;
    for (int ty = 0; ty < Tiles; ++ty)
        for (int tx = 0; tx < Tiles; ++tx) {
            double sx = 0.0;
            double sy = 0.0;
            bool any = false;
            for (int y = gh * ty / Tiles; y < gh * (ty + 1) / Tiles; ++y)
                for (int x = gw * tx / Tiles; x < gw * (tx + 1) / Tiles; ++x) {
                    const size_t at = size_t(y) * size_t(gw) + size_t(x);
                    sx += ux[at];
                    sy += uy[at];
                    any = any || ux[at] != 0.0 || uy[at] != 0.0;
                }
            meat[0] += sx * sx;
            meat[1] += sx * sy;
            meat[2] += sy * sy;
            tiles += any ? 1 : 0;
        }
    if (tiles < 2)
        return 0.0;
    for (double& v : meat)
        v *= double(tiles) / double(tiles - 1);
    // V = B^-1 M B^-1 for the 2 x 2 bread B and meat M; the spread is the
    // square root of its trace.
    const double det = bread[0] * bread[2] - bread[1] * bread[1];
    if (!(det > 0))
        return 0.0;
    const double i00 = bread[2] / det;
    const double i01 = -bread[1] / det;
    const double i11 = bread[0] / det;
    // B^-1 M B^-1, its diagonal only: rows of B^-1 times M times columns.
    const auto quad = [&](double p, double r) {
        return p * p * meat[0] + 2 * p * r * meat[1] + r * r * meat[2];
    };
    const double trace = quad(i00, i01) + quad(i01, i11);
    return std::sqrt(std::max(0.0, trace));
}

}  // namespace

FrameFit::Smooth FrameFit::smooth(const AbsorbanceMap& frame, int factor)
{
    Smooth s;
    s.factor = std::max(1, factor);
    s.width = frame.width / s.factor;
    s.height = frame.height / s.factor;
    std::vector<double> rowMean(size_t(frame.height), 0.0);
    for (int y = 0; y < frame.height; ++y) {
        double sum = 0.0;
        int count = 0;
        for (int x = 0; x < frame.width; ++x) {
            const double v = frame.values[size_t(qint64(y) * frame.width + x)];
            if (std::isfinite(v)) {
                sum += v;
                ++count;
            }
        }
        rowMean[size_t(y)] = count ? sum / count : 0.0;
    }
    std::vector<double> blocks(size_t(s.width) * size_t(s.height), NaN);
    for (int by = 0; by < s.height; ++by)
        for (int bx = 0; bx < s.width; ++bx) {
            double sum = 0.0;
            int count = 0;
            for (int y = by * s.factor; y < (by + 1) * s.factor; ++y)
                for (int x = bx * s.factor; x < (bx + 1) * s.factor; ++x) {
                    const double v = frame.values[size_t(qint64(y) * frame.width + x)];
                    if (std::isfinite(v)) {
                        sum += v - rowMean[size_t(y)];
                        ++count;
                    }
                }
            if (count)
                blocks[size_t(by) * s.width + bx] = sum / count;
        }
    std::vector<double> across;
    blur(blocks, across, s.width, s.height, true);
    blur(across, s.values, s.width, s.height, false);
    return s;
}

bool FrameFit::refine(const std::vector<const Smooth*>& basis, const std::vector<FrameShift>& basisShifts,
                      const Smooth& frame, FrameShift& shift, double* misfit, bool measureSpread)
{
    const int nb = int(std::min(basis.size(), size_t(MostBasis)));
    if (nb == 0 || frame.width < 4 || frame.height < 4)
        return false;
    const double f = frame.factor;
    // Positions on the grid: a shift d moves content by d / factor blocks.
    const double startX = shift.dx / f;
    const double startY = shift.dy / f;
    double dx = startX;
    double dy = startY;
    const int n = nb + 3;
    // The basis frames stay where they are: their values are taken once.
    // On a large grid every second block in each direction is enough, the
    // smoothing being wider than that.
    const int stride = frame.width >= 128 && frame.height >= 128 ? 2 : 1;
    std::vector<int> points;
    std::vector<double> values;
    std::vector<double> at(static_cast<size_t>(nb));
    std::vector<Shifted> placed;
    for (int j = 0; j < nb; ++j)
        placed.emplace_back(basisShifts[size_t(j)].dx / f, basisShifts[size_t(j)].dy / f);
    for (int y = 0; y < frame.height; y += stride)
        for (int x = 0; x < frame.width; x += stride) {
            bool inside = true;
            for (int j = 0; j < nb && inside; ++j) {
                double bgx = 0.0;
                double bgy = 0.0;
                inside = sample(*basis[size_t(j)], placed[size_t(j)], x, y, at[size_t(j)], bgx, bgy);
            }
            if (!inside)
                continue;
            points.push_back(x);
            points.push_back(y);
            values.insert(values.end(), at.begin(), at.end());
        }
    std::vector<double> row(static_cast<size_t>(n));
    for (int step = 0; step < MostSteps; ++step) {
        std::vector<double> a(size_t(n * n), 0.0);
        std::vector<double> b(size_t(n), 0.0);
        qint64 used = 0;
        double vv = 0.0;
        const Shifted moved(dx, dy);
        for (size_t q = 0; q < points.size() / 2; ++q) {
            double v = 0.0;
            double gx = 0.0;
            double gy = 0.0;
            // aligned(p) = frame(p - d)
            if (!sample(frame, moved, points[2 * q], points[2 * q + 1], v, gx, gy))
                continue;
            std::copy(values.begin() + qint64(q) * nb, values.begin() + qint64(q + 1) * nb, row.begin());
            // frame(p - d - e) ~ frame(p - d) - grad . e = sum c_j basis_j + c
            row[size_t(nb)] = 1.0;
            row[size_t(nb + 1)] = gx;
            row[size_t(nb + 2)] = gy;
            for (int i = 0; i < n; ++i) {
                b[size_t(i)] += row[size_t(i)] * v;
                for (int j = i; j < n; ++j)
                    a[size_t(i * n + j)] += row[size_t(i)] * row[size_t(j)];
            }
            vv += v * v;
            ++used;
        }
        if (used < qint64(4 * n))
            return false;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                a[size_t(i * n + j)] = a[size_t(j * n + i)];
        const std::vector<double> z = solve(a, b, n);
        if (misfit) {
            // |v - row . z|^2 = v.v - z.b at the least-squares solution
            double zb = 0.0;
            for (int i = 0; i < n; ++i)
                zb += z[size_t(i)] * b[size_t(i)];
            *misfit = (vv - zb) / double(used);
        }
        const double ex = std::clamp(z[size_t(nb + 1)], -1.0, 1.0);
        const double ey = std::clamp(z[size_t(nb + 2)], -1.0, 1.0);
        if (!std::isfinite(ex) || !std::isfinite(ey))
            return false;
        dx += ex;
        dy += ey;
        if (std::hypot(dx - startX, dy - startY) > MostWander)
            return false;
        if (std::abs(ex) + std::abs(ey) < Settled) {
            shift.dx = dx * f;
            shift.dy = dy * f;
            if (measureSpread)
                shift.spread = f * spreadOf(frame, points, values, nb, stride, dx, dy, z);
            return true;
        }
    }
    return false;
}
