#include "NumberText.h"

#include <QByteArray>
#include <QString>
#include <QtAlgorithms>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// "00" to "99", for writing digits two at a time.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^-22 .. 10^22, each the double nearest to it: 10^k is exact up to
// k = 22, and one division of exact numbers rounds correctly. A constant
// table, so the numbers most written take no guard of a static on each call.
constexpr int kExactPower = 22;
struct ExactPowers
{
    double p[2 * kExactPower + 1];
};
constexpr ExactPowers makeExactPowers()
{
    ExactPowers t{};
    double x = 1.0;
    for (int k = 0; k <= kExactPower; ++k) {
        t.p[kExactPower + k] = x;
        t.p[kExactPower - k] = 1.0 / x;
        x *= 10.0;
    }
    return t;
}
constexpr ExactPowers kExactPowers = makeExactPowers();
static_assert(kExactPowers.p[0] == 1e-22 && kExactPowers.p[kExactPower - 1] == 0.1
                  && kExactPowers.p[kExactPower - 3] == 0.001 && kExactPowers.p[2 * kExactPower] == 1e22,
              "the powers of ten are the nearest doubles, as the literals are");

// Powers of ten for the magnitudes beyond the exact table.
constexpr int kMaxPower = 300;

const double* widePowersOfTen()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(2 * kMaxPower + 1);
        for (int k = -kMaxPower; k <= kMaxPower; ++k)
            t[size_t(k + kMaxPower)] = std::pow(10.0, k);
        return t;
    }();
    return table.data() + kMaxPower;
}

// floor(e log10(2)) in integers, exact for |e| <= 1100 (checked over all of
// them), so the double exponents take no call of floor.
constexpr int floorLog10Pow2(int e)
{
    return (e * 78913) >> 18;
}

// %g with six significant digits by scaling: s = a 10^(5 - X) lies in
// [1e5, 1e6) and its rounding gives the digits n (100000 .. 999999) of a,
// whose decimal exponent is X. a lies in [2^e, 2^(e + 1)), so X is
// floorLog10Pow2(e) or one more, and one comparison with the table decides.
// The scaled value is off by a few units in the last place at most (some
// 1e-9 at this size), so it decides the rounding unless its fraction lies
// within 1e-6 of one half; then it gives up (false).
// With the powers each the nearest double, the comparison misses 10^X only
// for a equal to a power held below its value; then, and when s rounds to
// one of its ends, s lies within units of the last place of 1e5 or 1e6 and
// rounds to the digits 100000 all the same. A wider table, whose powers are
// off by more, needs s checked and X mended.
template <bool NearestPowers>
Q_ALWAYS_INLINE bool sixDigits(double a, int e, const double* p10, unsigned& n, int& exponent)
{
    int X = floorLog10Pow2(e);
    if (a >= p10[X + 1])
        ++X;
    double s = a * p10[5 - X];
    if (!NearestPowers) {
        if (s < 1e5) {
            --X;
            s = a * p10[5 - X];
        } else if (s >= 1e6) {
            ++X;
            s = a * p10[5 - X];
        }
    }
    // Rounding half up by truncating s + 1/2, whose fraction lies near 0 or
    // near 1 at a tie.
    const double up = s + 0.5;
    n = unsigned(up);
    if (std::fabs(up - double(n) - 0.5) > 0.5 - 1e-6)
        return false;
    if (n == 1000000) {
        n = 100000;
        ++X;
    }
    exponent = X;
    return true;
}

// Two bytes of text as the low bytes of a word, in the byte order memory has.
inline quint64 pairAt(unsigned k)
{
    quint16 pair = 0;
    std::memcpy(&pair, DigitPairs + 2 * k, 2);
    return pair;
}

// The highest byte of a word that is not zero.
inline int highestByte(quint64 word)
{
#if defined(__GNUC__)
    return (63 - __builtin_clzll(word)) / 8;
#else
    return (63 - int(qCountLeadingZeroBits(word))) / 8;
#endif
}

// The text of six digits n with the decimal exponent X in the 'g' form.
// The text is built in words and stored whole, never read back from memory
// in pieces (which would cost a stall each time); the end is then set back
// to the last digit kept. Every form fits in kMaxNumberLength so. The words
// are in little-endian order; other machines take the byte by byte form.
Q_ALWAYS_INLINE int writeSixDigits(bool negative, unsigned n, int X, char* out)
{
    char* o = out;
    *o = '-';
    o += negative ? 1 : 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr quint64 zeros = 0x3030303030303030ull;
    // The six digits in bytes 0 .. 5, '0' in 6 and 7. The pairs come one
    // after the other from the fraction n / 10^4 in 32 bits, times 100 each
    // time (exact for every n below 10^6, checked over all of them).
    const quint64 t1 = quint64(n) * 429497u;
    const quint64 t2 = (t1 & 0xffffffffu) * 100u;
    const quint64 t3 = (t2 & 0xffffffffu) * 100u;
    const quint64 digits = pairAt(unsigned(t1 >> 32)) | pairAt(unsigned(t2 >> 32)) << 16
                           | pairAt(unsigned(t3 >> 32)) << 32 | (zeros & 0xffff000000000000ull);
    // The last digit kept (trailing zeros go): the highest byte that is no
    // '0'. The first digit never is.
    const int last = highestByte(digits ^ zeros);
    if (X < -4 || X >= 6) {
        const quint64 text = (digits & 0xff) | quint64('.') << 8 | (digits >> 8) << 16;
        std::memcpy(o, &text, 8);
        o += last > 0 ? last + 2 : 1;
        *o++ = 'e';
        *o++ = X < 0 ? '-' : '+';
        const int e = X < 0 ? -X : X;
        if (e >= 100)
            *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
        return int(o - out);
    }
    // X >= 0: the point after X + 1 digits. X < 0: "0." and -X - 1 zeros
    // before the digits, as two overlapping stores.
    if (X >= 0) {
        const int shift = 8 * (X + 1);
        const quint64 lowMask = (quint64(1) << shift) - 1;
        const quint64 text = (digits & lowMask) | quint64('.') << shift | (digits & ~lowMask) << 8;
        std::memcpy(o, &text, 8);
        o += last > X ? last + 2 : X + 1;
        return int(o - out);
    }
    const quint64 head = (zeros & ~quint64(0xff00)) | quint64('.') << 8;
    std::memcpy(o, &head, 8);
    std::memcpy(o + 1 - X, &digits, 8);
    o += 2 - X + last;
    return int(o - out);
#else
    char d[6];
    const unsigned low4 = n % 10000;
    std::memcpy(d, DigitPairs + 2 * (n / 10000), 2);
    std::memcpy(d + 2, DigitPairs + 2 * (low4 / 100), 2);
    std::memcpy(d + 4, DigitPairs + 2 * (low4 % 100), 2);
    int last = 5;
    while (last > 0 && d[last] == '0')
        --last;
    if (X < -4 || X >= 6) {
        *o++ = d[0];
        if (last > 0) {
            *o++ = '.';
            std::memcpy(o, d + 1, 5);
            o += last;
        }
        *o++ = 'e';
        *o++ = X < 0 ? '-' : '+';
        const int e = X < 0 ? -X : X;
        if (e >= 100)
            *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
    } else if (X >= 0) {
        std::memcpy(o, d, 6);
        o += X + 1;
        if (last > X) {
            *o++ = '.';
            std::memcpy(o, d + X + 1, size_t(5 - X));
            o += last - X;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int k = -1; k > X; --k)
            *o++ = '0';
        std::memcpy(o, d, 6);
        o += last + 1;
    }
    return int(o - out);
#endif
}

// Beyond the table, or too near a rounding tie to decide by scaling
// (QString rounds exact ties away from zero, where C's %g rounds them to
// even): QString's own text. Out of line, as are the rare numbers below, so
// the common ones take no stack frame.
Q_NEVER_INLINE int viaQString(double v, char* out)
{
    const QByteArray text = QString::number(v, 'g', 6).toLatin1();
    const int len = qMin(text.size(), NumberText::kMaxNumberLength);
    std::memcpy(out, text.constData(), size_t(len));
    return len;
}

// Zero, the infinities, and the magnitudes beyond the exact table.
Q_NEVER_INLINE int rareG6(double v, char* out)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int field = int(bits >> 52) & 0x7ff;
    if (field == 0x7ff) {
        if (v < 0) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    if ((bits << 1) == 0) {
        out[0] = '0';  // also for -0, as QString::arg writes it
        return 1;
    }
    // Numbers below the normal range are beyond the table anyway.
    const int e = field - 1023;
    const int X0 = floorLog10Pow2(e);
    unsigned n = 0;
    int X = 0;
    if (field != 0 && X0 >= -kMaxPower + 5 && X0 <= kMaxPower - 7
        && sixDigits<false>(std::fabs(v), e, widePowersOfTen(), n, X))
        return writeSixDigits(v < 0, n, X, out);
    return viaQString(v, out);
}

Q_ALWAYS_INLINE int formatG6(double v, char* out)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int e = (int(bits >> 52) & 0x7ff) - 1023;  // |v| lies in [2^e, 2^(e + 1))
    // About 1e-16 to 1e20, where the exact table reaches: the numbers of
    // result files.
    if (e >= -53 && e <= 66) {
        unsigned n = 0;
        int X = 0;
        if (sixDigits<true>(std::fabs(v), e, kExactPowers.p + kExactPower, n, X))
            return writeSixDigits((bits >> 63) != 0, n, X, out);
        return viaQString(v, out);
    }
    // NaN, as masked pixels are written.
    if ((bits << 1) > (0x7ffull << 53)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    return rareG6(v, out);
}

}  // namespace

namespace NumberText {

int numberG6(double v, char* out)
{
    return formatG6(v, out);
}

int number10(double v, char* out)
{
    // The number after blanks, and the ten characters that end with it:
    // copies of a fixed size, which take no call of their own.
    char text[16 + kMaxNumberLength];
    std::memset(text, ' ', 16);
    const int len = formatG6(v, text + 16);
    if (len <= 10) {
        std::memcpy(out, text + 6 + len, 10);
        return 10;
    }
    std::memcpy(out, text + 16, kMaxNumberLength);
    return len;
}

}  // namespace NumberText
