#pragma once

#include <QString>
#include <QtGlobal>

class QChar;

// Every reader turns a field of text into a number exactly as
// QString::toDouble would, 0 when the field is not a number, and never
// reports an error. Integer fields follow QString::toInt (base 10) the same
// way. The byte forms take Latin-1 text; on plain decimals they skip the
// QString and give the identical bits.
double numberFromText(const QString& text);
double numberFromText(const char* text, qsizetype length);
double numberFromText(const QChar* text, qsizetype length);

// The text reads as a number by the rule above and that number is finite:
// "nan" and "inf" read as numbers there, but no calculation can use them.
// Empty text is not a number.
bool isFiniteNumber(const QString& text);

int integerFromText(const QString& text);
int integerFromText(const char* text, qsizetype length);
int integerFromText(const QChar* text, qsizetype length);

// The exact shortcut of the byte forms, shared with the readers that find a
// field's end as they read it: [sign] digits [. digits] [e [sign] digits]
// from p, up to the first byte that cannot continue it (at most limit),
// where stop is left. True when the text read is a decimal of at most 19
// significant digits below 2^53 and a power of ten from 1e-22 to 1e22: both
// are exact doubles, so one IEEE multiply or divide gives the correctly
// rounded value, the same bits every correct conversion (Qt's included)
// gives. The field is that number only when it ends at stop.
inline bool readShortDecimal(const char* p, const char* limit, double& value, const char*& stop)
{
    const auto isDigit = [](char c) { return unsigned(c - '0') <= 9; };
    bool negative = false;
    if (p < limit && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // Leading zeros are skipped apart, so the digit loops have no test
    // beyond the digit itself; a mantissa that wraps past 19 digits is
    // thrown away by the count.
    const char* intStart = p;
    while (p < limit && *p == '0')
        ++p;
    const char* significant = p;
    quint64 mantissa = 0;
    while (p < limit && isDigit(*p))
        mantissa = mantissa * 10 + unsigned(*p++ - '0');
    int digits = int(p - significant);
    bool anyDigit = p > intStart;
    int scale = 0;  // power of ten the mantissa is to be multiplied by
    if (p < limit && *p == '.') {
        const char* fraction = ++p;
        if (mantissa == 0)
            while (p < limit && *p == '0')
                ++p;
        const char* fractionDigits = p;
        while (p < limit && isDigit(*p))
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        digits += int(p - fractionDigits);
        scale = -int(p - fraction);
        anyDigit = anyDigit || p > fraction;
    }
    if (!anyDigit || digits > 19)
        return false;
    if (p < limit && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < limit && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char* exponentStart = p;
        int exponent = 0;
        while (p < limit && isDigit(*p) && p - exponentStart < 5)
            exponent = exponent * 10 + (*p++ - '0');
        if (p == exponentStart || p - exponentStart > 4)
            return false;
        scale += negativeExponent ? -exponent : exponent;
    }
    stop = p;
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (mantissa > (quint64(1) << 53) || scale < -22 || scale > 22)
        return false;
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // A whole number needs no division (x / 1 is x), and is the common field.
    const double m = double(mantissa);
    const double v = scale == 0 ? m : scale < 0 ? m / powers[-scale] : m * powers[scale];
    value = negative ? -v : v;
    return true;
}
