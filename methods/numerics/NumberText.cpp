#include "NumberText.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// "00" to "99", for writing digits two at a time.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Whole numbers below a million print as their digits in the 'g' format with
// six significant digits; pixel coordinates nearly always are such numbers.
int smallInteger(double v, char* out)
{
    char digits[16];
    long n = long(v);
    const bool negative = n < 0;
    if (negative)
        n = -n;
    int k = 8;  // digits[k ..] hold the digits, two at a time
    while (n >= 100) {
        k -= 2;
        std::memcpy(digits + k, DigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        k -= 2;
        std::memcpy(digits + k, DigitPairs + 2 * n, 2);
    } else {
        digits[--k] = char('0' + n);
    }
    int len = 0;
    if (negative)
        out[len++] = '-';
    std::memcpy(out + len, digits + k, 8);
    return len + 8 - k;
}

// Powers of ten for scaling a number to six digits before its point.
constexpr int kMaxPower = 300;

const double* powersOfTen()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(2 * kMaxPower + 1);
        for (int k = -kMaxPower; k <= kMaxPower; ++k)
            t[size_t(k + kMaxPower)] = std::pow(10.0, k);
        return t;
    }();
    return table.data() + kMaxPower;
}

// %g with six significant digits by scaling: s = |v| 10^(5 - X) lies in
// [1e5, 1e6) and its rounding gives the digits. The scaled value is off by a
// few units in the last place at most (some 1e-9 at this size), so it decides
// the rounding unless its fraction lies within 1e-6 of one half; then, and
// for magnitudes beyond the table, it gives up (false).
bool sixDigits(double v, char* out, int& len)
{
    const double a = std::fabs(v);
    // The decimal exponent X, the largest with 10^X <= a, without a
    // logarithm: a lies in [2^(b-1), 2^b), so b - 1 binary digits times
    // log10(2) is X or one less, and one comparison with the table decides.
    // b comes from the exponent bits; numbers below the normal range are
    // beyond the table anyway.
    quint64 bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int field = int(bits >> 52);
    if (field == 0)
        return false;
    const int b = field - 1022;
    int X = int(std::floor((b - 1) * 0.30102999566398120));
    if (X < -kMaxPower + 5 || X > kMaxPower - 7)
        return false;
    const double* p10 = powersOfTen();
    if (a >= p10[X + 1])
        ++X;
    double s = a * p10[5 - X];
    if (s < 1e5) {
        --X;
        s = a * p10[5 - X];
    } else if (s >= 1e6) {
        ++X;
        s = a * p10[5 - X];
    }
    const double whole = std::floor(s);
    const double fraction = s - whole;
    if (std::fabs(fraction - 0.5) < 1e-6)
        return false;
    unsigned n = unsigned(whole) + (fraction > 0.5 ? 1 : 0);
    if (n >= 1000000) {
        n /= 10;
        ++X;
    }
    // The six digits two at a time.
    char d[6];
    const unsigned low4 = n % 10000;
    std::memcpy(d, DigitPairs + 2 * (n / 10000), 2);
    std::memcpy(d + 2, DigitPairs + 2 * (low4 / 100), 2);
    std::memcpy(d + 4, DigitPairs + 2 * (low4 % 100), 2);
    int last = 5;  // last digit kept: trailing zeros go
    while (last > 0 && d[last] == '0')
        --last;

    // Whole blocks of digits are copied and the end set back to the last
    // one kept: every form fits in kMaxNumberLength so.
    char* o = out;
    if (v < 0)
        *o++ = '-';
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
    len = int(o - out);
    return true;
}

} // namespace

namespace NumberText {

int numberG6(double v, char* out)
{
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v < 0) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    if (v == 0.0) {
        out[0] = '0';  // also for -0, as QString::arg writes it
        return 1;
    }
    if (std::fabs(v) < 1e6 && v == std::trunc(v))
        return smallInteger(v, out);
    int len = 0;
    if (!sixDigits(v, out, len)) {
        // Beyond the table, or too near a rounding tie to decide by scaling
        // (QString rounds exact ties away from zero, where C's %g rounds them
        // to even): QString's own text.
        const QByteArray text = QString::number(v, 'g', 6).toLatin1();
        len = qMin(text.size(), kMaxNumberLength);
        std::memcpy(out, text.constData(), size_t(len));
    }
    return len;
}

int number10(double v, char* out)
{
    // The number after blanks, and the ten characters that end with it:
    // copies of a fixed size, which take no call of their own.
    char text[16 + kMaxNumberLength];
    std::memset(text, ' ', 16);
    const int len = numberG6(v, text + 16);
    if (len <= 10) {
        std::memcpy(out, text + 6 + len, 10);
        return 10;
    }
    std::memcpy(out, text + 16, kMaxNumberLength);
    return len;
}

} // namespace NumberText
