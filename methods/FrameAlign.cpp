#include "FrameAlign.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "FrameFit.h"
#include "Parallel.h"
#include "Progress.h"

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
// A frame whose correlation peak holds less than this share of what a
// perfect match gives shows the reference's detail too faintly for its
// position to rest on that detail: it is fitted instead (FrameFit) to the
// reference and the frames that matched well, which together hold whatever
// mix of the sample's components it shows.
constexpr double LeastCoherence = 0.3;
// Above this share the correlation's own peak is kept where the fit has
// too few frames to hold the mix that a frame shows.
constexpr double ClearCoherence = 0.35;
// Frames in a fit's basis (the reference among them) from which on the
// fit holds the mix of the sample's components any frame shows, and so
// replaces even a sharp correlation's peak, in passes.
constexpr int MixBasis = 3;
// ... and where the frames are this many blocks across, sixteen widths of
// the fit's smoothing: on a smaller frame the smoothing takes the detail
// the correlation places it by.
constexpr int LeastFitBlocks = 64;
// Passes end when no frame moved by more than Steady pixels in the last,
// or after MostPasses, the last of which also measures the spreads. Later
// passes still move a faint frame by a hundredth of a pixel or two, well
// within its spread, at the cost of a pass each.
constexpr int MostPasses = 4;
constexpr double Steady = 0.002;
constexpr qint64 LeastRowsEach = 64;
// Peaks of the fitted mix this many blocks apart, or more, are two peaks:
// three widths of the smoothing that the fit sees the frames with.
constexpr int PeakApart = 12;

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
        : real(fftw_alloc_real(size_t(width) * size_t(height)))
        , spectrum(fftw_alloc_complex(size_t(width / 2 + 1) * size_t(height)))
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
// Its size, as a share of a perfect match's, is the coherence.
double correlate(const fftw_complex* reference, int w, int h, const Plans& plans, Buffers& b,
                 const Search& search, FrameShift& shift)
{
    const int half = w / 2 + 1;
    fftw_execute_dft_r2c(plans.forward, b.real, b.spectrum);
    const double k = 2 * Pi * Pi * search.sigma * search.sigma;
    // The Gaussian of the two frequencies is the product of one of each.
    std::vector<double> across(static_cast<size_t>(half));
    for (int x = 0; x < half; ++x) {
        const double fx = double(x) / w;
        across[size_t(x)] = std::exp(-k * fx * fx);
    }
    double perfect = 0.0;
    for (int y = 0; y < h; ++y) {
        const double fy = double(y <= h / 2 ? y : y - h) / h;
        const double down = std::exp(-k * fy * fy);
        for (int x = 0; x < half; ++x) {
            const qint64 p = qint64(y) * half + x;
            // reference times the conjugate of the frame
            const double re = reference[p][0] * b.spectrum[p][0] + reference[p][1] * b.spectrum[p][1];
            const double im = reference[p][1] * b.spectrum[p][0] - reference[p][0] * b.spectrum[p][1];
            const double magnitude = std::sqrt(re * re + im * im);
            const double gauss = across[size_t(x)] * down;
            const double weight = magnitude > 1e-300 ? gauss / magnitude : 0.0;
            b.spectrum[p][0] = re * weight;
            b.spectrum[p][1] = im * weight;
            // The half spectrum stands for the whole: columns but the first
            // and the middle one count twice.
            if (weight > 0)
                perfect += (x == 0 || 2 * x == w ? 1.0 : 2.0) * gauss;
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
    return perfect > 0 ? std::abs(b.real[best]) / perfect : 0.0;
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
    Level(int w, int h)
        : width(w)
        , height(h)
        , plans(plansFor(w, h))
        , reference(w, h)
    {
    }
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
                  Buffers* roughBuffers, FrameShift& shift, double& coherence)
{
    FrameShift first;
    Search broad;
    broad.sigma = BroadSigma;
    if (rough) {
        const AbsorbanceMap small = coarse(frame, factor);
        if (!prepare(small, roughBuffers->real))
            return false;
        correlate(rough->reference.spectrum, rough->width, rough->height, rough->plans, *roughBuffers, broad,
                  first);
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
    coherence = correlate(full.reference.spectrum, full.width, full.height, full.plans, b, narrow, shift);
    return true;
}

// A smoothed frame, its mean removed and windowed, for a transform.
void windowedSmooth(const FrameFit::Smooth& s, double* out)
{
    double sum = 0.0;
    qint64 count = 0;
    for (double v : s.values)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    const double mean = count ? sum / double(count) : 0.0;
    std::vector<double> wx(static_cast<size_t>(s.width));
    for (int x = 0; x < s.width; ++x)
        wx[size_t(x)] = 0.5 - 0.5 * std::cos(2 * Pi * (x + 0.5) / s.width);
    for (int y = 0; y < s.height; ++y) {
        const double wy = 0.5 - 0.5 * std::cos(2 * Pi * (y + 0.5) / s.height);
        for (int x = 0; x < s.width; ++x) {
            const size_t p = size_t(y) * size_t(s.width) + size_t(x);
            out[p] = std::isfinite(s.values[p]) ? (s.values[p] - mean) * wx[size_t(x)] * wy : 0.0;
        }
    }
}

// Where a faint frame lies, to the nearest block of the fit's grid and
// searched over the whole frame: the shift at which the basis frames
// together explain most of it. The basis, each at its shift, is made
// orthonormal; the squares of the frame's correlations with it, summed,
// are what it explains, whatever the sign and mix of each part.
bool searchMix(const std::vector<const FrameFit::Smooth*>& basis, const std::vector<FrameShift>& basisShifts,
               const FrameFit::Smooth& frame, FrameShift& found)
{
    const int w = frame.width;
    const int h = frame.height;
    if (w < 8 || h < 8)
        return false;
    const Plans plans = plansFor(w, h);
    Buffers mine(w, h);
    if (!plans.forward || !plans.backward || !mine.valid())
        return false;
    const int half = w / 2 + 1;
    const qint64 bins = qint64(half) * h;
    const auto inner = [&](const fftw_complex* a, const fftw_complex* b) {
        double sum = 0.0;
        for (qint64 p = 0; p < bins; ++p) {
            const int x = int(p % half);
            sum += (x == 0 || 2 * x == w ? 1.0 : 2.0) * (a[p][0] * b[p][0] + a[p][1] * b[p][1]);
        }
        return sum;
    };
    std::vector<std::unique_ptr<Buffers>> made;
    for (size_t j = 0; j < basis.size(); ++j) {
        std::unique_ptr<Buffers> b(new Buffers(w, h));
        if (!b->valid())
            return false;
        windowedSmooth(*basis[j], b->real);
        fftw_execute_dft_r2c(plans.forward, b->real, b->spectrum);
        // Moved by its shift: the spectrum of b(p - d) is B e^{-2 pi i f.d}.
        const double dx = basisShifts[j].dx / frame.factor;
        const double dy = basisShifts[j].dy / frame.factor;
        // The phase of the two frequencies, as the product of one of each.
        std::vector<double> cx(static_cast<size_t>(half));
        std::vector<double> sx(static_cast<size_t>(half));
        for (int x = 0; x < half; ++x) {
            cx[size_t(x)] = std::cos(-2 * Pi * double(x) / w * dx);
            sx[size_t(x)] = std::sin(-2 * Pi * double(x) / w * dx);
        }
        for (int y = 0; y < h; ++y) {
            const double fy = double(y <= h / 2 ? y : y - h) / h;
            const double cy = std::cos(-2 * Pi * fy * dy);
            const double sy = std::sin(-2 * Pi * fy * dy);
            for (int x = 0; x < half; ++x) {
                const double c = cx[size_t(x)] * cy - sx[size_t(x)] * sy;
                const double sn = sx[size_t(x)] * cy + cx[size_t(x)] * sy;
                fftw_complex& v = b->spectrum[qint64(y) * half + x];
                const double re = v[0] * c - v[1] * sn;
                v[1] = v[0] * sn + v[1] * c;
                v[0] = re;
            }
        }
        for (const std::unique_ptr<Buffers>& e : made) {
            const double along = inner(b->spectrum, e->spectrum);
            for (qint64 p = 0; p < bins; ++p) {
                b->spectrum[p][0] -= along * e->spectrum[p][0];
                b->spectrum[p][1] -= along * e->spectrum[p][1];
            }
        }
        const double norm = std::sqrt(inner(b->spectrum, b->spectrum));
        // A basis frame the others already hold adds nothing.
        if (!(norm > 0)
            || (!made.empty() && norm < 1e-9 * std::sqrt(inner(made[0]->spectrum, made[0]->spectrum))))
            continue;
        for (qint64 p = 0; p < bins; ++p) {
            b->spectrum[p][0] /= norm;
            b->spectrum[p][1] /= norm;
        }
        made.push_back(std::move(b));
    }
    if (made.empty())
        return false;
    windowedSmooth(frame, mine.real);
    Buffers frameSpectrum(w, h);
    if (!frameSpectrum.valid())
        return false;
    fftw_execute_dft_r2c(plans.forward, mine.real, frameSpectrum.spectrum);
    std::vector<double> explained(size_t(w) * size_t(h), 0.0);
    for (const std::unique_ptr<Buffers>& e : made) {
        for (qint64 p = 0; p < bins; ++p) {
            const fftw_complex& a = e->spectrum[p];
            const fftw_complex& f = frameSpectrum.spectrum[p];
            mine.spectrum[p][0] = a[0] * f[0] + a[1] * f[1];
            mine.spectrum[p][1] = a[1] * f[0] - a[0] * f[1];
        }
        fftw_execute_dft_c2r(plans.backward, mine.spectrum, mine.real);
        for (size_t p = 0; p < explained.size(); ++p)
            explained[p] += mine.real[p] * mine.real[p];
    }
    // Shifts beyond a third of the frame leave too little of it in common.
    const int reachX = w / 3;
    const int reachY = h / 3;
    qint64 best = -1;
    for (int y = 0; y < h; ++y) {
        const int sy = y > h / 2 ? y - h : y;
        if (std::abs(sy) > reachY)
            continue;
        for (int x = 0; x < w; ++x) {
            const int sx = x > w / 2 ? x - w : x;
            const qint64 p = qint64(y) * w + x;
            if (std::abs(sx) <= reachX && (best < 0 || explained[size_t(p)] > explained[size_t(best)]))
                best = p;
        }
    }
    const int bx = int(best % w);
    const int by = int(best / w);
    found.dx = double(bx > w / 2 ? bx - w : bx) * frame.factor;
    found.dy = double(by > h / 2 ? by - h : by) * frame.factor;
    // The highest other peak: a local maximum beyond the main peak's own
    // slopes.
    double second = 0.0;
    for (int y = 0; y < h; ++y) {
        const int sy = y > h / 2 ? y - h : y;
        if (std::abs(sy) > reachY)
            continue;
        for (int x = 0; x < w; ++x) {
            const int sx = x > w / 2 ? x - w : x;
            const double v = explained[size_t(qint64(y) * w + x)];
            if (std::abs(sx) > reachX || v <= second)
                continue;
            const int ddx = std::abs(x - bx) > w / 2 ? w - std::abs(x - bx) : std::abs(x - bx);
            const int ddy = std::abs(y - by) > h / 2 ? h - std::abs(y - by) : std::abs(y - by);
            if (ddx * ddx + ddy * ddy <= PeakApart * PeakApart)
                continue;
            bool top = true;
            for (int j = -1; j <= 1 && top; ++j)
                for (int i = -1; i <= 1 && top; ++i)
                    top = (i == 0 && j == 0)
                          || explained[size_t(qint64((y + j + h) % h) * w + (x + i + w) % w)] <= v;
            if (top)
                second = v;
        }
    }
    const double highest = explained[size_t(best)];
    found.confidence = highest > 0 ? qBound(0.0, 1.0 - second / highest, 1.0) : 0.0;
    return true;
}

// Frames of little coherence fitted to the reference and the frames of
// enough, each at the shift found for it. What one fit finds depends on
// those shifts only, not on the other fits, so the order of the threads
// does not matter.
void refineFaint(const AbsorbanceMap& reference, const std::vector<const AbsorbanceMap*>& frames,
                 const std::vector<FrameFit::Smooth>& smooth, const std::vector<double>& coherence, int bands,
                 std::vector<FrameShift>& found)
{
    const size_t n = frames.size();
    std::vector<int> faint;
    std::vector<int> firm;
    for (int k = 0; k < int(n); ++k) {
        if (coherence[size_t(k)] < LeastCoherence)
            faint.push_back(k);
        else if (frames[size_t(k)] != &reference)
            firm.push_back(k);
    }
    if (faint.empty())
        return;
    // The firmest first, when there are more than a fit takes.
    std::stable_sort(firm.begin(), firm.end(),
                     [&](int a, int b) { return coherence[size_t(a)] > coherence[size_t(b)]; });
    const auto smoothOf = [&](int k) -> const FrameFit::Smooth& {
        return frames[size_t(k)] == &reference ? smooth[n] : smooth[size_t(k)];
    };
    std::vector<const FrameFit::Smooth*> basis{&smooth[n]};
    std::vector<FrameShift> basisShifts{FrameShift()};
    for (int k : firm) {
        basis.push_back(&smoothOf(k));
        basisShifts.push_back(found[size_t(k)]);
    }
    const int fits = int(faint.size());
    const int fitBands = qBound(1, fits, bands);
    std::vector<FrameShift> fitted(static_cast<size_t>(fits));
    Parallel::inBands(fitBands, [&](int t) {
        for (int i = t; i < fits; i += fitBands) {
            // From the correlation's estimate and from the search's: the fit
            // that leaves less unexplained counts.
            const FrameFit::Smooth& frame = smoothOf(faint[size_t(i)]);
            FrameShift starts[2] = {found[size_t(faint[size_t(i)])], FrameShift()};
            const int tries = searchMix(basis, basisShifts, frame, starts[1]) ? 2 : 1;
            fitted[size_t(i)] = starts[0];
            double least = std::numeric_limits<double>::infinity();
            for (int s = 0; s < tries; ++s) {
                FrameShift shift = starts[s];
                double misfit = 0.0;
                if (FrameFit::refine(basis, basisShifts, frame, shift, &misfit, false) && misfit < least) {
                    least = misfit;
                    fitted[size_t(i)] = shift;
                }
            }
        }
    });
    for (int i = 0; i < fits; ++i)
        found[size_t(faint[size_t(i)])] = fitted[size_t(i)];
}

// Every frame but the reference fitted to the reference and all the other
// frames at the shifts found for them: the fit sees the frames smoothed and
// with each row's mean removed, so noise that every frame shares (that of
// one flat field) and stripes along the rows do not pull it towards no
// shift as they pull a correlation of the fine detail. That pull biases
// even a sharp correlation's peak, so where the basis holds the mix every
// frame is fitted, in passes; with fewer frames only those whose
// correlation is not clear are. A pass starts each fit from the shifts the
// one before found, never from another fit of the same pass, so the order
// of the threads does not matter; each next one takes up what the one before
// moved the other frames by, until none moves.
void refineAll(const AbsorbanceMap& reference, const std::vector<const AbsorbanceMap*>& frames,
               const std::vector<FrameFit::Smooth>& smooth, const std::vector<double>& coherence, int bands,
               std::vector<FrameShift>& found)
{
    const int n = int(frames.size());
    std::vector<int> others;
    for (int k = 0; k < n; ++k)
        if (frames[size_t(k)] != &reference)
            others.push_back(k);
    if (others.empty())
        return;
    const int fits = int(others.size());
    const int fitBands = qBound(1, fits, bands);
    const auto basisOf = [&](int k, std::vector<const FrameFit::Smooth*>& basis,
                             std::vector<FrameShift>& basisShifts) {
        basis = {&smooth[size_t(n)]};
        basisShifts = {FrameShift()};
        for (int j : others)
            if (j != k) {
                basis.push_back(&smooth[size_t(j)]);
                basisShifts.push_back(found[size_t(j)]);
            }
    };
    const bool mixed = int(others.size()) >= MixBasis
                       && std::min(smooth[size_t(n)].width, smooth[size_t(n)].height) >= LeastFitBlocks;
    const int passes = mixed ? MostPasses : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // The spreads come from the last pass, or from one more after the
        // shifts have settled.
        const bool last = pass == passes - 1;
        std::vector<FrameShift> fitted(static_cast<size_t>(fits));
        Parallel::inBands(fitBands, [&](int t) {
            for (int i = t; i < fits; i += fitBands) {
                const int k = others[size_t(i)];
                std::vector<const FrameFit::Smooth*> basis;
                std::vector<FrameShift> basisShifts;
                basisOf(k, basis, basisShifts);
                FrameShift shift = found[size_t(k)];
                const bool fit = mixed || coherence[size_t(k)] < ClearCoherence;
                fitted[size_t(i)] =
                    fit && FrameFit::refine(basis, basisShifts, smooth[size_t(k)], shift, nullptr, last)
                        ? shift
                        : found[size_t(k)];
            }
        });
        double moved = 0.0;
        for (int i = 0; i < fits; ++i) {
            FrameShift& was = found[size_t(others[size_t(i)])];
            moved = std::max(moved, std::hypot(fitted[size_t(i)].dx - was.dx, fitted[size_t(i)].dy - was.dy));
            was = fitted[size_t(i)];
        }
        if (last)
            break;
        if (moved < Steady)
            pass = passes - 2;
    }
    std::vector<double> confidence(static_cast<size_t>(fits), 0.0);
    Parallel::inBands(fitBands, [&](int t) {
        for (int i = t; i < fits; i += fitBands) {
            const int k = others[size_t(i)];
            std::vector<const FrameFit::Smooth*> basis;
            std::vector<FrameShift> basisShifts;
            basisOf(k, basis, basisShifts);
            FrameShift searched;
            confidence[size_t(i)] =
                searchMix(basis, basisShifts, smooth[size_t(k)], searched) ? searched.confidence : 0.0;
        }
    });
    for (int i = 0; i < fits; ++i)
        found[size_t(others[size_t(i)])].confidence = confidence[size_t(i)];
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

bool FrameAlign::measureShifts(const AbsorbanceMap& reference,
                               const std::vector<const AbsorbanceMap*>& frames, int threads,
                               std::vector<FrameShift>& shifts, QString& error, Progress* progress)
{
    const auto stopped = [progress, &error] {
        if (!progress || !progress->cancelled())
            return false;
        error = Progress::cancelledText();
        return true;
    };
    const int w = reference.width;
    const int h = reference.height;
    if (w < 2 || h < 2 || qint64(reference.values.size()) != qint64(w) * h) {
        error = tr("The reference frame of %1 x %2 pixels is too small to align by.").arg(w).arg(h);
        return false;
    }
    for (const AbsorbanceMap* f : frames)
        if (f->width != w || f->height != h || f->values.size() != reference.values.size()) {
            error = tr("A frame of %1 x %2 pixels cannot be aligned to a reference of %3 x %4.")
                        .arg(f->width)
                        .arg(f->height)
                        .arg(w)
                        .arg(h);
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
    if (progress)
        progress->setTotal(n + 2);  // the frames, then the two refinements
    const int cores = threads > 0 ? threads : Parallel::available();
    const int bands = qBound(1, n, cores);
    std::vector<FrameShift> found(static_cast<size_t>(n));
    std::vector<double> coherence(size_t(n), 0.0);
    std::vector<char> ok(size_t(n), 0);
    Parallel::inBands(bands, [&](int t) {
        Buffers mine(w, h);
        std::unique_ptr<Buffers> mineRough(rough ? new Buffers(rough->width, rough->height) : nullptr);
        if (!mine.valid() || (mineRough && !mineRough->valid()))
            return;
        for (int k = t; k < n; k += bands) {
            if (progress && progress->cancelled())
                return;
            ok[size_t(k)] = shiftAgainst(full, rough.get(), factor, *frames[size_t(k)], mine, mineRough.get(),
                                         found[size_t(k)], coherence[size_t(k)])
                                ? 1
                                : 0;
            if (progress)
                progress->advance();
        }
    });
    if (stopped())
        return false;
    for (int k = 0; k < n; ++k)
        if (!ok[size_t(k)]) {
            error = tr("Frame %1 has no pixels to align by.").arg(k);
            return false;
        }
    // Each frame as the fits see it, once for both kinds of fit; the last
    // is the reference, which a frame that is the reference shares.
    std::vector<FrameFit::Smooth> smooth(size_t(n) + 1);
    const int smoothBands = qBound(1, n + 1, cores);
    Parallel::inBands(smoothBands, [&](int t) {
        for (int i = t; i <= n; i += smoothBands)
            if (i == n || frames[size_t(i)] != &reference)
                smooth[size_t(i)] = FrameFit::smooth(i == n ? reference : *frames[size_t(i)], factor);
    });
    if (stopped())
        return false;
    refineFaint(reference, frames, smooth, coherence, bands, found);
    if (progress)
        progress->advance();
    if (stopped())
        return false;
    refineAll(reference, frames, smooth, coherence, bands, found);
    if (progress)
        progress->advance();
    if (stopped())
        return false;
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
    if (!std::isfinite(shift.dx) || !std::isfinite(shift.dy)
        || qint64(frame.values.size()) != qint64(w) * h) {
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
    const double wx[2] = {1 - tx, tx};
    const double wy[2] = {1 - ty, ty};
    const int bands = Parallel::threadsFor(h, LeastRowsEach);
    std::vector<qint64> missing(size_t(bands), 0);
    Parallel::inBands(bands, [&](int t) {
        const int from = int(qint64(h) * t / bands);
        const int to = int(qint64(h) * (t + 1) / bands);
        qint64 lost = 0;
        for (int y = from; y < to; ++y) {
            const qint64 sy = y + qint64(fy);
            for (int x = 0; x < w; ++x) {
                const qint64 sx = x + qint64(fx);
                double& o = out.values[size_t(qint64(y) * w + x)];
                const bool inside =
                    sy >= 0 && sy + (ty > 0 ? 1 : 0) <= h - 1 && sx >= 0 && sx + (tx > 0 ? 1 : 0) <= w - 1;
                if (inside) {
                    const double* row = frame.values.data() + sy * w + sx;
                    const double top = lerp(row[0], tx > 0 ? row[1] : 0.0, tx);
                    const double bottom = ty > 0 ? lerp(row[w], tx > 0 ? row[w + 1] : 0.0, tx) : 0.0;
                    o = lerp(top, bottom, ty);
                    if (!std::isnan(o))
                        continue;
                }
                // A source pixel that is missing, or off the frame, takes no
                // part: the others' weights are renormalised, so that it is
                // missing only where it weighs more than half.
                double sum = 0.0;
                double weight = 0.0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const double k = wx[i] * wy[j];
                        const qint64 px = sx + i;
                        const qint64 py = sy + j;
                        if (k == 0.0 || px < 0 || px >= w || py < 0 || py >= h)
                            continue;
                        const double v = frame.values[size_t(py * w + px)];
                        if (std::isfinite(v)) {
                            sum += k * v;
                            weight += k;
                        }
                    }
                if (weight >= 0.5) {
                    o = sum / weight;
                } else {
                    o = NaN;
                    ++lost;
                }
            }
        }
        missing[size_t(t)] = lost;
    });
    for (qint64 m : missing)
        out.missing += m;
    return out;
}

FrameAlign::Use FrameAlign::use(const FrameShift& shift)
{
    if (!std::isfinite(shift.dx) || !std::isfinite(shift.dy) || !(shift.confidence >= LeastConfidence))
        return Use::Unsure;
    const double length = std::hypot(shift.dx, shift.dy);
    if (length < LeastShift)
        return Use::TooSmall;
    return length < Significance * shift.spread ? Use::Unmeasurable : Use::Applied;
}

QString FrameAlign::shiftMessage(int row, const FrameShift& shift)
{
    const QString dx = QString::number(shift.dx, 'f', 3);
    const QString dy = QString::number(shift.dy, 'f', 3);
    const QString confidence = QString::number(shift.confidence, 'f', 2);
    switch (use(shift)) {
    case Use::Applied:
        return tr("Aligned row %1 by dx = %2, dy = %3 pixels (confidence %4).")
            .arg(row)
            .arg(dx, dy, confidence);
    case Use::TooSmall:
        return tr("Row %1 is not shifted: its shift of dx = %2, dy = %3 pixels is below %4 pixels (confidence %5).")
            .arg(row)
            .arg(dx, dy, QString::number(LeastShift), confidence);
    case Use::Unmeasurable:
        return tr("Row %1 is not shifted: its shift of dx = %2, dy = %3 pixels is within what its noise allows (%4 pixels; confidence %5).")
            .arg(row)
            .arg(dx, dy, QString::number(Significance * shift.spread, 'f', 3), confidence);
    case Use::Unsure:
        break;
    }
    return tr("Row %1 is not shifted: the shift found, dx = %2, dy = %3 pixels, has a confidence of %4, below %5.")
        .arg(row)
        .arg(dx, dy, confidence, QString::number(LeastConfidence));
}
