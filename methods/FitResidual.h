#pragma once

#include "Lanes.h"

#include <cstddef>
#include <vector>

// Residuals of a fit, r = y - sum_k phi_k c_k, correct to the last bits of r
// however much of y the fit takes away. A good fit leaves a residual a
// millionth of the data or less, and in double arithmetic the products and
// their sum lose about eps * |y| (more where background terms cancel, as the
// Victoreen terms do): the whole of such a residual. Here every product is
// formed exactly from split halves and the running sum carries what its
// rounding dropped, so r is as exact as if it had been summed in twice the
// precision. Works on doubles and on lanes of pixels alike.
namespace FitResidual {

inline double zeroOf(double)
{
    return 0.0;
}
inline double magnitude(double v)
{
    return v < 0.0 ? -v : v;
}
inline bool atMost(double a, double b)
{
    return a <= b;
}
inline bool allSet(bool ok)
{
    return ok;
}
// a where ok, b elsewhere.
inline double pick(bool ok, double a, double b)
{
    return ok ? a : b;
}
#if defined(__GNUC__) && !defined(OSTRA_PLAIN_LANES)
inline Lanes zeroOf(Lanes)
{
    return lanes(0.0);
}
inline LaneBits atMost(Lanes a, Lanes b)
{
    return (LaneBits)(a <= b);
}
inline bool allSet(LaneBits ok)
{
    return ok[0] != 0 && ok[1] != 0;
}
#else
inline Lanes zeroOf(const Lanes&)
{
    return lanes(0.0);
}
inline LaneBits atMost(Lanes a, Lanes b)
{
    return LaneBits{{a.v[0] <= b.v[0], a.v[1] <= b.v[1]}};
}
inline bool allSet(LaneBits ok)
{
    return ok.v[0] && ok.v[1];
}
#endif
inline Lanes magnitude(Lanes v)
{
    return select(below(v, lanes(0.0)), -v, v);
}
inline Lanes pick(LaneBits ok, Lanes a, Lanes b)
{
    return select(ok, a, b);
}

// Veltkamp's split: a = hi + lo with at most 26 significant bits in hi, so
// that the product of two hi parts is exact.
template <typename T>
inline void split(T a, T& hi, T& lo)
{
    const T c = a * 134217729.0;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// y less products, as the rounded value s and what its rounding left out, e.
template <typename T>
struct Running
{
    T s;
    T e;

    explicit Running(T y)
        : s(y)
        , e(zeroOf(y))
    {
    }

    // Less a * c, a given as its split halves (a table entry, split once),
    // c with its own.
    void subtract(double aHi, double aLo, T c, T cHi, T cLo)
    {
        const T p = aHi * cHi;  // exact
        const T low = aHi * cLo + aLo * c;
        // Knuth's two-sum of s and -p.
        const T t = s - p;
        const T back = t - s;
        const T lost = (s - (t - back)) - (p + back);
        s = t;
        e = e + (lost - low);
    }

    T value() const { return s + e; }
};

// A fit's basis, row after row, each entry split once for the exact products.
struct SplitBasis
{
    int rows = 0;
    int nc = 0;
    std::vector<double> whole;
    std::vector<double> size;  // |whole|
    std::vector<double> hi;
    std::vector<double> lo;

    SplitBasis() = default;
    SplitBasis(const double* phi, int rowCount, int coefficients)
        : rows(rowCount)
        , nc(coefficients)
        , whole(phi, phi + rowCount * coefficients)
        , size(std::size_t(rowCount * coefficients))
        , hi(std::size_t(rowCount * coefficients))
        , lo(std::size_t(rowCount * coefficients))
    {
        for (std::size_t i = 0; i < hi.size(); ++i) {
            size[i] = magnitude(phi[i]);
            split(phi[i], hi[i], lo[i]);
        }
    }
};

// sums' exact pass.
template <int NC, typename T>
inline void exactSums(const SplitBasis& basis, int background, const T* y, int stride, const T* c, T& rss,
                      T& signal)
{
    const int nc = NC > 0 ? NC : basis.nc;
    T cHi[16], cLo[16];
    for (int k = 0; k < nc; ++k)
        split(c[k], cHi[k], cLo[k]);
    rss = zeroOf(y[0]);
    signal = rss;
    for (int j = 0; j < basis.rows; ++j) {
        const double* hi = basis.hi.data() + j * nc;
        const double* lo = basis.lo.data() + j * nc;
        Running<T> r(y[j * stride]);
        for (int k = background; k < nc; ++k)
            r.subtract(hi[k], lo[k], c[k], cHi[k], cLo[k]);
        const T d = r.value();
        for (int k = 0; k < background; ++k)
            r.subtract(hi[k], lo[k], c[k], cHi[k], cLo[k]);
        const T v = r.value();
        rss = rss + v * v;
        signal = signal + d * d;
    }
}

// The residual sum of squares of coefficients c over the rows (y[j * stride]
// the data of row j), and the sum of squares of the data less the
// background, the terms from coefficient `background` on: the edge signal the
// R-factor compares the residual with. NC, when given, is basis.nc known to
// the compiler.
//
// A plain pass comes first, with a bound on its rounding: where that bound
// is below 1e-10 of the sum (noise well above the rounding of the data, as
// measured data have), its sums stand; elsewhere, and always without
// plainFirst, the exact pass gives them.
template <int NC = 0, typename T>
inline void sums(const SplitBasis& basis, int background, const T* y, int stride, const T* c, T& rss,
                 T& signal, bool plainFirst = true)
{
    const int nc = NC > 0 ? NC : basis.nc;
    if (!plainFirst) {
        exactSums<NC>(basis, background, y, stride, c, rss, signal);
        return;
    }
    T size[16];
    for (int k = 0; k < nc; ++k)
        size[k] = magnitude(c[k]);
    // Each row's value less its nc terms is rounded nc + 1 times and its
    // products nc times, each by at most 2^-53 of what it adds up; twice that
    // covers the rounding of the bound itself.
    const double gamma = 2.0 * (2 * nc + 2) * 0x1p-53;
    T plainRss = zeroOf(y[0]);
    T plainSignal = plainRss;
    T bound = plainRss;
    for (int j = 0; j < basis.rows; ++j) {
        const double* phi = basis.whole.data() + j * nc;
        const double* phiSize = basis.size.data() + j * nc;
        const T yj = y[j * stride];
        T r = yj;
        T total = magnitude(yj);
        for (int k = background; k < nc; ++k) {
            r = r - phi[k] * c[k];
            total = total + phiSize[k] * size[k];
        }
        const T d = r;
        for (int k = 0; k < background; ++k) {
            r = r - phi[k] * c[k];
            total = total + phiSize[k] * size[k];
        }
        plainRss = plainRss + r * r;
        plainSignal = plainSignal + d * d;
        const T delta = gamma * total;
        bound = bound + delta * (2.0 * magnitude(r) + delta);
    }
    const auto plainHolds = atMost(bound, 1e-10 * plainRss);
    rss = plainRss;
    signal = plainSignal;
    if (allSet(plainHolds))
        return;
    T exactRss, exactSignal;
    exactSums<NC>(basis, background, y, stride, c, exactRss, exactSignal);
    rss = pick(plainHolds, plainRss, exactRss);
    signal = pick(plainHolds, plainSignal, exactSignal);
}

// The least-square four-points fit models a pixel's value at isosbestic row
// j as (S_j - b0 - b1 E_j) / b2. Its residual there, with the same care, and
// through `signal` the value less the background, T + (b0 + b1 E) / b2.
template <typename T>
inline T fourPointsResidual(T value, double S, double E, T b0, T b1, T b2, T& signal)
{
    double eHi, eLo;
    split(E, eHi, eLo);
    T b1Hi, b1Lo;
    split(b1, b1Hi, b1Lo);
    Running<T> num(zeroOf(value) + S);
    num.subtract(1.0, 0.0, b0, b0, zeroOf(b0));
    num.subtract(eHi, eLo, b1, b1Hi, b1Lo);
    // The quotient as q + its remainder's share: q b2 is formed exactly, and
    // num.s - q b2 is exact because q b2 is num.s to a few ulps.
    const T q = num.s / b2;
    T qHi, qLo, b2Hi, b2Lo;
    split(q, qHi, qLo);
    split(b2, b2Hi, b2Lo);
    const T p = q * b2;
    const T pLost = ((qHi * b2Hi - p) + qHi * b2Lo + qLo * b2Hi) + qLo * b2Lo;
    const T qLow = ((num.s - p) - pLost + num.e) / b2;
    Running<T> r(value);
    r.subtract(1.0, 0.0, q, q, zeroOf(q));
    r.e = r.e - qLow;
    const T residual = r.value();
    signal = residual + S / b2;
    return residual;
}

// The residual sum of squares of the least-square four-points model over
// `points` isosbestic rows (value[j * stride] the pixel's value at row j,
// S[j] = R1 + R2 there, E[j] its energy), and the sum of squares of the
// values less the background. A plain pass with a bound on its rounding
// first, as sums makes it; fourPointsResidual where the bound is too large.
template <typename T>
inline void fourPointsSums(int points, const T* value, int stride, const double* S, const double* E, T b0,
                           T b1, T b2, T& rss, T& signal)
{
    // The numerator is rounded three times, the quotient and the difference
    // once each; twice that covers the bound's own rounding.
    const double gamma = 2.0 * 5.0 * 0x1p-53;
    const T inverseSize = 1.0 / magnitude(b2);
    T plainRss = zeroOf(b2);
    T plainSignal = plainRss;
    T bound = plainRss;
    for (int j = 0; j < points; ++j) {
        const T v = value[j * stride];
        const T q = ((zeroOf(b2) + S[j]) - b0 - b1 * E[j]) / b2;
        const T e = v - q;
        const T d = e + S[j] / b2;
        plainRss = plainRss + e * e;
        plainSignal = plainSignal + d * d;
        const T size =
            (magnitude(b0) + magnitude(b1) * magnitude(E[j]) + magnitude(S[j])) * inverseSize + magnitude(v);
        const T delta = gamma * size;
        bound = bound + delta * (2.0 * magnitude(e) + delta);
    }
    const auto plainHolds = atMost(bound, 1e-10 * plainRss);
    rss = plainRss;
    signal = plainSignal;
    if (allSet(plainHolds))
        return;
    T exactRss = zeroOf(b2);
    T exactSignal = exactRss;
    for (int j = 0; j < points; ++j) {
        T d;
        const T e = fourPointsResidual(value[j * stride], S[j], E[j], b0, b1, b2, d);
        exactRss = exactRss + e * e;
        exactSignal = exactSignal + d * d;
    }
    rss = pick(plainHolds, plainRss, exactRss);
    signal = pick(plainHolds, plainSignal, exactSignal);
}

}  // namespace FitResidual
