#include "NumberRule.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

constexpr qsizetype LongField = qsizetype(1) << 24;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

double numberFromText(const QString& text)
{
    return text.toDouble();
}

bool isFiniteNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v);
}

double numberFromText(const char* text, qsizetype length)
{
    const char* begin = text;
    const char* end = text + length;
    double v = 0.0;
    const char* stop = nullptr;
    if (readShortDecimal(begin, end, v, stop) && stop == end)
        return v;
    // Next, from_chars, only for what it and Qt surely read alike: an
    // optional sign, then digits or a point (so never inf, nan or hex, which
    // the two treat differently), the whole field consumed, and a normal or
    // zero result (they differ on overflow and underflow).
    if (length > 0 && length <= 64) {
        const char* body = begin;
        if (*body == '+' || *body == '-')
            ++body;
        if (body < end && (isDigit(*body) || *body == '.')) {
            const std::from_chars_result r = std::from_chars(*begin == '+' ? begin + 1 : begin, end, v);
            if (r.ec == std::errc() && r.ptr == end) {
                const int kind = std::fpclassify(v);
                if (kind == FP_NORMAL || kind == FP_ZERO)
                    return v;
            }
        }
    }
    if (length > LongField) {
        // Qt reads no text of this length but a plain decimal, which
        // from_chars reads as exactly; spares a QString of the whole field.
        const std::from_chars_result r = std::from_chars(*text == '+' ? text + 1 : text, end, v);
        return (r.ec == std::errc() && r.ptr == end) ? v : 0.0;
    }
    return QString::fromLatin1(text, int(length)).toDouble();
}

double numberFromText(const QChar* text, qsizetype length)
{
    return QString::fromRawData(text, int(length)).toDouble();
}

int integerFromText(const QString& text)
{
    return text.toInt();
}

int integerFromText(const char* text, qsizetype length)
{
    // Signed digits are read here, with Qt's answer for them: the value, or
    // 0 when it does not fit an int. Anything else goes to Qt.
    const char* p = text;
    const char* end = text + length;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    while (p < end && isDigit(*p))
        ++p;
    if (p == end && digits < end) {
        while (digits < end - 1 && *digits == '0')
            ++digits;
        if (end - digits > 10)
            return 0;
        qint64 v = 0;
        for (const char* q = digits; q < end; ++q)
            v = v * 10 + (*q - '0');
        if (negative)
            v = -v;
        return (v < INT_MIN || v > INT_MAX) ? 0 : int(v);
    }
    if (length > LongField)
        return 0;  // not signed digits, and too long to be anything else Qt reads
    return QString::fromLatin1(text, int(length)).toInt();
}

int integerFromText(const QChar* text, qsizetype length)
{
    return QString::fromRawData(text, int(length)).toInt();
}
