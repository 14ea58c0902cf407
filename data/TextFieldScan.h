#pragma once

#include <QtGlobal>

#include <cstring>

#include "NumberRule.h"

// The fields of a plain data line, straight from its bytes: which bytes
// need the decoded path, where a field ends, and its number.
namespace TextImageDetail {

// Byte classes of plain data lines.
enum : unsigned char { FieldByte = 0, SpaceByte = 1, OtherByte = 2 };

struct ByteClasses
{
    unsigned char c[256];
    ByteClasses()
    {
        for (int k = 0; k < 256; ++k)
            c[k] = k >= 0x80 ? OtherByte : FieldByte;
        c[int(' ')] = c[int('\t')] = c[int('\v')] = c[int('\f')] = SpaceByte;
        c[int('\r')] = c[int('\n')] = OtherByte;  // CR inside a line is dropped by text mode
    }
};
inline const ByteClasses byteClasses;

// No byte of [p, e) at or above 0x80 and no CR: eight bytes at a time.
inline bool plainBytes(const char* p, const char* e)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 High = 0x8080808080808080ULL;
    constexpr quint64 Low = 0x7F7F7F7F7F7F7F7FULL;
    for (; e - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        const quint64 cr = w ^ (Ones * '\r');
        if ((w & High) | (~(((cr & Low) + Low) | cr) & High))
            return false;
    }
    for (; p < e; ++p)
        if (byteClasses.c[static_cast<unsigned char>(*p)] == OtherByte)
            return false;
    return true;
}

// The number of the field at p and its end. Plain decimals are read in
// the same scan that finds the field's end (the shortcut of the number
// rule), anything else by the number rule itself.
inline const char* fieldValue(const char* p, const char* e, double& value)
{
    const char* stop = nullptr;
    if (readShortDecimal(p, e, value, stop)
        && (stop == e || byteClasses.c[static_cast<unsigned char>(*stop)] == SpaceByte))
        return stop;
    const char* end = p;
    while (end < e && byteClasses.c[static_cast<unsigned char>(*end)] != SpaceByte)
        ++end;
    value = numberFromText(p, end - p);
    return end;
}

// The number of a run of one to seven digits at p and the byte after it,
// eight bytes at a time; null where the eight bytes at p do not start with
// such a run (or there are fewer than eight before the end of the text).
// Such a run is a whole number below 10^7: its value is exact, as
// fieldValue's. Any byte may follow the digits, one above 0x7f too.
inline const char* shortDigits(const char* p, const char* textEnd, double& value)
{
    if (textEnd - p < 8)
        return nullptr;
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    const quint64 x = w ^ 0x3030303030303030ULL;  // digits become 0 .. 9
    // The high bit of each byte that is no digit. A sum may carry into the
    // byte above, but only above the first byte that is no digit, which the
    // lowest flag marks all the same.
    const quint64 other = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    if (other == 0)
        return nullptr;
    const int digits = __builtin_ctzll(other) / 8;
    if (digits == 0)
        return nullptr;
    // The digits moved to the top bytes, then summed in pairs, fours and
    // eights.
    quint64 v = x << (8 * (8 - digits));
    v = (v * 10) + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL)
         + (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL))
        >> 32;
    value = double(qint64(v));
    return p + digits;
}

// fieldValue for a field of one to seven digits that a blank or the line
// end follows; anything else, and a field too near the end of the text to
// load eight bytes, goes to fieldValue. The bytes are plain ASCII here.
inline const char* wholeFieldValue(const char* p, const char* e, const char* textEnd, double& value)
{
    const char* end = shortDigits(p, textEnd, value);
    if (end && (end == e || byteClasses.c[static_cast<unsigned char>(*end)] == SpaceByte))
        return end;
    return fieldValue(p, e, value);
}

// The line at p when it is four fields of one to seven digits with one
// space between them and a line feed after, as most images are written:
// its line feed, with the four numbers in v; null for any other line, which
// the general walk then reads. In the plain layout such a line is a pixel
// of these four numbers.
inline const char* fourWholeFields(const char* p, const char* textEnd, double* v)
{
    for (int k = 0; k < 4; ++k) {
        const char* end = shortDigits(p, textEnd, v[k]);
        if (!end || *end != (k == 3 ? '\n' : ' '))
            return nullptr;
        p = end + 1;
    }
    return p - 1;
}

}  // namespace TextImageDetail
