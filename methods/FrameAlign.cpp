#include "FrameAlign.h"


#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "Parallel.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The correlation peak is made a Gaussian of this width (pixels) by
// weighting the normalised cross-power spectrum: the log of a sampled
// Gaussian is a parabola, so three samples give its centre exactly, and
// the weight also damps the noisiest frequencies.
constexpr double PeakSigma = 1.5;
// The first, global search uses a broader peak: its weight ignores the
// finest detail, where a pattern that does not move with the sample (the
// noise of a flat field shared by every frame) can outweigh the sample's
// own structure in a frame of little contrast and pull the peak to no
// shift. The narrow peak then searches only this close to the first
// estimate, in pixels of the full frame.
constexpr double BroadSigma = 3.0;
constexpr double NearRadius = 2.5;
constexpr qint64 LeastRowsEach = 64;

struct Plans
{
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
};

// Plans are made once per size and kept until the program ends: making one
// is not thread-safe, running one on arrays of its own is. Estimated plans
// do not depend on timings, so every run computes the same numbers.
struct PlanCache
{
    std::mutex lock;
    std::map<std::pair<int, int>, Plans> made;
    ~PlanCache()
    {
        for (auto& entry : made) {
            if (entry.second.forward)
                fftw_destroy_plan(entry.second.forward);
            if (entry.second.backward)
                fftw_destroy_plan(entry.second.backward);
        }
        fftw_cleanup();
    }
};

Plans plansFor(int width, int height)
{
    static PlanCache cache;
    std::lock_guard<std::mutex> guard(cache.lock);
    Plans& p = cache.made[{width, height}];
    if (!p.forward) {
        double* real = fftw_alloc_real(size_t(width) * size_t(height));
        fftw_complex* spectrum = fftw_alloc_complex(size_t(width / 2 + 1) * size_t(height));
        p.forward = fftw_plan_dft_r2c_2d(height, width, real, spectrum, FFTW_ESTIMATE);
        p.backward = fftw_plan_dft_c2r_2d(height, width, spectrum, real, FFTW_ESTIMATE);
        fftw_free(spectrum);
        fftw_free(real);
    }
    return p;
}

struct Buffers
{
    Buffers(int width, int height)
        : real(fftw_alloc_real(size_t(width) * size_t(height))),
          spectrum(fftw_alloc_complex(size_t(width / 2 + 1) * size_t(height)))
    {
    }
    ~Buffers()
    {
        fftw_free(spectrum);
        fftw_free(real);
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
    bool valid() const { return real && spectrum; }
    double* real;
    fftw_complex* spectrum;
};

// Mean removed, missing pixels at the mean, and a Hann window so that the
// frame's edges, which do not move with the sample, weigh nothing. The mean
// is the one under the window, so that what remains has no part that
// follows the window's shape. The window is moved by (offsetX, offsetY): a
// frame shifted by s against the reference is windowed at x + s, so that
// the same part of the sample carries the same weight in both and the
// window does not pull the peak towards no shift.
bool prepare(const AbsorbanceMap& m, double* out, double offsetX = 0.0, double offsetY = 0.0)
{
    const auto hann = [](double at, int size) {
        const double u = (at + 0.5) / size;
        return u <= 0 || u >= 1 ? 0.0 : 0.5 - 0.5 * std::cos(2 * Pi * u);
    };
    std::vector<double> wx(size_t(m.width));
    std::vector<double> wy(size_t(m.height));
    for (int x = 0; x < m.width; ++x)
        wx[size_t(x)] = hann(x + offsetX, m.width);
    for (int y = 0; y < m.height; ++y)
        wy[size_t(y)] = hann(y + offsetY, m.height);
    double sum = 0.0;
    double weights = 0.0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const double v = m.values[size_t(qint64(y) * m.width + x)];
            if (std::isfinite(v)) {
                const double k = wx[size_t(x)] * wy[size_t(y)];
                sum += k * v;
                weights += k;
            }
        }
    if (!(weights > 0))
        return false;
    const double mean = sum / weights;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const qint64 p = qint64(y) * m.width + x;
            const double v = m.values[size_t(p)];
            out[p] = std::isfinite(v) ? (v - mean) * wx[size_t(x)] * wy[size_t(y)] : 0.0;
        }
    return true;
}

// The offset of the peak's centre from the middle sample, from the log of
// three samples (a Gaussian's centre), or from the samples themselves
// (a parabola's vertex) when one is not positive.
double subSample(double left, double middle, double right)
{
    if (left > 0 && middle > 0 && right > 0) {
        const double a = std::log(left);
        const double b = std::log(middle);
        const double c = std::log(right);
        const double d = a - 2 * b + c;
        if (d < 0)
            return qBound(-0.5, 0.5 * (a - c) / d, 0.5);
    }
    const double d = left - 2 * middle + right;
    return d < 0 ? qBound(-0.5, 0.5 * (left - right) / d, 0.5) : 0.0;
}

// Where a search for the correlation's peak looks: everywhere, or within a
// radius of an earlier estimate.
struct Search
{
    double sigma = PeakSigma;
    const FrameShift* near = nullptr;
    double radius = 0.0;
};

// The correlation of the prepared frame in b.real with the reference,
// and the sub-pixel position of its peak. The peak is the largest value
// of either sign: across an absorption edge a structure can turn from
// darker than its surroundings to lighter, and its correlation negative.
void correlate(const fftw_complex* reference, int w, int h, const Plans& plans, Buffers& b, const Search& search,
               FrameShift& shift)
{
    const int half = w / 2 + 1;
    fftw_execute_dft_r2c(plans.forward, b.real, b.spectrum);
    const double k = 2 * Pi * Pi * search.sigma * search.sigma;
    for (int y = 0; y < h; ++y) {
        const double fy = double(y <= h / 2 ? y : y - h) / h;
        for (int x = 0; x < half; ++x) {
            const double fx = double(x) / w;
            const qint64 p = qint64(y) * half + x;
            // reference times the conjugate of the frame
            const double re = reference[p][0] * b.spectrum[p][0] + reference[p][1] * b.spectrum[p][1];
            const double im = reference[p][1] * b.spectrum[p][0] - reference[p][0] * b.spectrum[p][1];
            const double magnitude = std::hypot(re, im);
            const double weight = magnitude > 1e-300 ? std::exp(-k * (fx * fx + fy * fy)) / magnitude : 0.0;
            b.spectrum[p][0] = re * weight;
            b.spectrum[p][1] = im * weight;
        }
    }
    fftw_execute_dft_c2r(plans.backward, b.spectrum, b.real);
    // Peaks past the middle are negative shifts, the correlation wrapping round.
    const auto signedX = [w](int x) { return x > w / 2 ? x - w : x; };
    const auto signedY = [h](int y) { return y > h / 2 ? y - h : y; };
    qint64 best = -1;
    const auto consider = [&](qint64 p) {
        if (best < 0 || std::abs(b.real[p]) > std::abs(b.real[best]))
            best = p;
    };
    if (search.near) {
        const int r = int(std::ceil(search.radius));
        const int cx = int(std::lround(search.near->dx));
        const int cy = int(std::lround(search.near->dy));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int sx = cx + dx;
                const int sy = cy + dy;
                if (std::hypot(sx - search.near->dx, sy - search.near->dy) > search.radius || sx <= -w / 2
                    || sx > w / 2 || sy <= -h / 2 || sy > h / 2)
                    continue;
                consider(qint64((sy + h) % h) * w + (sx + w) % w);
            }
    }
    if (best < 0)
        for (qint64 p = 0; p < qint64(w) * h; ++p)
            consider(p);
    const int px = int(best % w);
    const int py = int(best / w);
    const double sign = b.real[best] < 0 ? -1.0 : 1.0;
    const auto at = [&](int x, int y) { return sign * b.real[qint64((y + h) % h) * w + (x + w) % w]; };
    const double ox = w >= 3 ? subSample(at(px - 1, py), at(px, py), at(px + 1, py)) : 0.0;
    const double oy = h >= 3 ? subSample(at(px, py - 1), at(px, py), at(px, py + 1)) : 0.0;
    shift.dx = signedX(px) + ox;
    shift.dy = signedY(py) + oy;
}

// Blocks of n x n averaged, missing pixels left out (a block of none is
// missing), for the first, coarse estimate of a large shift.
AbsorbanceMap coarse(const AbsorbanceMap& m, int n)
{
    AbsorbanceMap out;
    out.width = m.width / n;
    out.height = m.height / n;
    sizeSamples(out.values, qint64(out.width) * out.height);
    for (int by = 0; by < out.height; ++by)
        for (int bx = 0; bx < out.width; ++bx) {
            double sum = 0.0;
            int count = 0;
            for (int y = by * n; y < by * n + n; ++y)
                for (int x = bx * n; x < bx * n + n; ++x) {
                    const double v = m.values[size_t(qint64(y) * m.width + x)];
                    if (std::isfinite(v)) {
                        sum += v;
                        ++count;
                    }
                }
            out.values[size_t(qint64(by) * out.width + bx)] = count ? sum / count : NaN;
        }
    return out;
}

// Frames this large are first compared at a quarter or half of their size:
// the coarse shift only places the window for the full-size comparison.
int coarseFactor(int width, int height)
{
    int n = 1;
    while (n < 4 && qMin(width, height) / (2 * n) >= 256)
        n *= 2;
    return n;
}

// What one comparison needs: the reference's spectrum, plans and a
// thread's buffers, at one size.
struct Level
{
    Level(int w, int h) : width(w), height(h), plans(plansFor(w, h)), reference(w, h) {}
    int width;
    int height;
    Plans plans;
    Buffers reference;
    bool valid() const { return plans.forward && plans.backward && reference.valid(); }
};

// One frame against the reference: a first, global estimate with the broad
// peak (on the coarse frames for a large frame), then at full size with the
// frame's window moved by it and the narrow peak looked for near it.
bool shiftAgainst(const Level& full, const Level* rough, int factor, const AbsorbanceMap& frame, Buffers& b,
                  Buffers* roughBuffers, FrameShift& shift)
{
    FrameShift first;
    Search broad;
    broad.sigma = BroadSigma;
    if (rough) {
        const AbsorbanceMap small = coarse(frame, factor);
        if (!prepare(small, roughBuffers->real))
            return false;
        correlate(rough->reference.spectrum, rough->width, rough->height, rough->plans, *roughBuffers, broad, first);
        first.dx *= factor;
        first.dy *= factor;
    } else {
        if (!prepare(frame, b.real))
            return false;
        correlate(full.reference.spectrum, full.width, full.height, full.plans, b, broad, first);
    }
    Search narrow;
    narrow.near = &first;
    narrow.radius = NearRadius + (rough ? factor : 0);
    if (!prepare(frame, b.real, first.dx, first.dy))
        return false;
    correlate(full.reference.spectrum, full.width, full.height, full.plans, b, narrow, shift);
    return true;
}

}  // namespace

bool FrameAlign::measureShift(const AbsorbanceMap& reference, const AbsorbanceMap& frame, FrameShift& shift,
                              QString& error)
{
    std::vector<FrameShift> shifts;
    if (!measureShifts(reference, {&frame}, 1, shifts, error))
        return false;
    shift = shifts[0];
    return true;
}

bool FrameAlign::measureShifts(const AbsorbanceMap& reference, const std::vector<const AbsorbanceMap*>& frames,
                               int threads, std::vector<FrameShift>& shifts, QString& error)
{
    const int w = reference.width;
    const int h = reference.height;
    if (w < 2 || h < 2 || qint64(reference.values.size()) != qint64(w) * h) {
        error = tr("The reference frame of %1 x %2 pixels is too small to align by.").arg(w).arg(h);
        return false;
    }
    for (const AbsorbanceMap* f : frames)
        if (f->width != w || f->height != h || f->values.size() != reference.values.size()) {
            error = tr("A frame of %1 x %2 pixels cannot be aligned to a reference of %3 x %4.")
                        .arg(f->width).arg(f->height).arg(w).arg(h);
            return false;
        }
    Level full(w, h);
    const int factor = coarseFactor(w, h);
    std::unique_ptr<Level> rough(factor > 1 ? new Level(w / factor, h / factor) : nullptr);
    if (!full.valid() || (rough && !rough->valid())) {
        error = tr("There is not enough memory to align frames of %1 x %2 pixels.").arg(w).arg(h);
        return false;
    }
    if (!prepare(reference, full.reference.real)
        || (rough && !prepare(coarse(reference, factor), rough->reference.real))) {
        error = tr("The reference frame has no pixels to align by.");
        return false;
    }
    fftw_execute_dft_r2c(full.plans.forward, full.reference.real, full.reference.spectrum);
    if (rough)
        fftw_execute_dft_r2c(rough->plans.forward, rough->reference.real, rough->reference.spectrum);

    const int n = int(frames.size());
    const int cores = threads > 0 ? threads : Parallel::available();
    const int bands = qBound(1, n, cores);
    std::vector<FrameShift> found(static_cast<size_t>(n));
    std::vector<char> ok(size_t(n), 0);
    Parallel::inBands(bands, [&](int t) {
        Buffers mine(w, h);
        std::unique_ptr<Buffers> mineRough(rough ? new Buffers(rough->width, rough->height) : nullptr);
        if (!mine.valid() || (mineRough && !mineRough->valid()))
            return;
        for (int k = t; k < n; k += bands)
            ok[size_t(k)] = shiftAgainst(full, rough.get(), factor, *frames[size_t(k)], mine, mineRough.get(),
                                         found[size_t(k)])
                ? 1
                : 0;
    });
    for (int k = 0; k < n; ++k)
        if (!ok[size_t(k)]) {
            error = tr("Frame %1 has no pixels to align by.").arg(k);
            return false;
        }
    shifts = std::move(found);
    return true;
}

AbsorbanceMap FrameAlign::shifted(const AbsorbanceMap& frame, const FrameShift& shift)
{
    AbsorbanceMap out;
    out.width = frame.width;
    out.height = frame.height;
    sizeSamples(out.values, qint64(frame.values.size()));
    const int w = frame.width;
    const int h = frame.height;
    if (!std::isfinite(shift.dx) || !std::isfinite(shift.dy) || qint64(frame.values.size()) != qint64(w) * h) {
        std::fill(out.values.begin(), out.values.end(), NaN);
        out.missing = qint64(out.values.size());
        return out;
    }
    // Whole and fractional parts of the source position, the same for
    // every pixel; an exact whole shift copies values unchanged.
    const double fx = std::floor(-shift.dx);
    const double fy = std::floor(-shift.dy);
    const double tx = -shift.dx - fx;
    const double ty = -shift.dy - fy;
    const auto lerp = [](double a, double b, double t) { return t == 0.0 ? a : (1 - t) * a + t * b; };
    const int bands = Parallel::threadsFor(h, LeastRowsEach);
    std::vector<qint64> missing(size_t(bands), 0);
    Parallel::inBands(bands, [&](int t) {
        const int from = int(qint64(h) * t / bands);
        const int to = int(qint64(h) * (t + 1) / bands);
        qint64 lost = 0;
        for (int y = from; y < to; ++y) {
            const double sy = y + fy;
            const bool rowInside = sy >= 0 && sy + (ty > 0 ? 1 : 0) <= h - 1;
            for (int x = 0; x < w; ++x) {
                const double sx = x + fx;
                if (!rowInside || sx < 0 || sx + (tx > 0 ? 1 : 0) > w - 1) {
                    out.values[size_t(qint64(y) * w + x)] = NaN;
                    ++lost;
                    continue;
                }
                const qint64 p = qint64(sy) * w + qint64(sx);
                const double* row = frame.values.data() + p;
                const double top = lerp(row[0], tx > 0 ? row[1] : 0.0, tx);
                const double bottom = ty > 0 ? lerp(row[w], tx > 0 ? row[w + 1] : 0.0, tx) : 0.0;
                const double v = lerp(top, bottom, ty);
                out.values[size_t(qint64(y) * w + x)] = v;
                lost += std::isnan(v) ? 1 : 0;
            }
        }
        missing[size_t(t)] = lost;
    });
    for (qint64 m : missing)
        out.missing += m;
    return out;
}

QString FrameAlign::shiftMessage(int row, const FrameShift& shift)
{
    return tr("Aligned row %1 by dx = %2, dy = %3 pixels.").arg(row).arg(shift.dx, 0, 'f', 2).arg(shift.dy, 0, 'f', 2);
}
