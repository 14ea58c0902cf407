#pragma once

#include <QChar>
#include <QString>

// The fields of one line: the pieces that QString::simplified() followed by
// a split at blanks would give, found in place without copying. Works on
// plain ASCII bytes (the white space of QChar::isSpace below 0x80) and on
// decoded text alike, so a reader is written once for both.
template <typename Ch>
class LineFields
{
public:
    static constexpr int Kept = 8;

    LineFields(const Ch* begin, const Ch* end)
        : lineBegin(begin)
        , lineEnd(end)
    {
        scan();
    }

    // At least n fields on the line.
    bool atLeast(qint64 n) const
    {
        if (n <= kept)
            return true;
        if (!more)
            return false;
        const Ch* b;
        const Ch* e;
        return fieldAt(n - 1, b, e);
    }
    // Field k (0-based) of the line; false when the line is shorter.
    bool fieldAt(qint64 k, const Ch*& b, const Ch*& e) const
    {
        if (k < 0)
            return false;
        if (k < kept) {
            b = begins[k];
            e = ends[k];
            return true;
        }
        if (!more)
            return false;
        const Ch* p = ends[Kept - 1];
        for (qint64 i = Kept - 1; i < k;) {
            if (!nextField(p, b, e))
                return false;
            ++i;
            p = e;
        }
        return true;
    }
    int keptCount() const { return kept; }
    const Ch* begin(int k) const { return begins[k]; }
    const Ch* end(int k) const { return ends[k]; }
    qsizetype size(int k) const { return ends[k] - begins[k]; }

    // Walks every field from the first; for keyword searches on long lines.
    template <typename F>
    void forEach(F f) const
    {
        const Ch* p = lineBegin;
        const Ch* b;
        const Ch* e;
        while (nextField(p, b, e)) {
            if (!f(b, e))
                return;
            p = e;
        }
    }

    bool nextField(const Ch* p, const Ch*& b, const Ch*& e) const
    {
        while (p < lineEnd && isSpace(*p))
            ++p;
        if (p == lineEnd)
            return false;
        b = p;
        while (p < lineEnd && !isSpace(*p))
            ++p;
        e = p;
        return true;
    }

    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isSpace(QChar c) { return c.isSpace(); }

private:
    void scan()
    {
        const Ch* p = lineBegin;
        const Ch* b;
        const Ch* e;
        while (kept < Kept && nextField(p, b, e)) {
            begins[kept] = b;
            ends[kept] = e;
            ++kept;
            p = e;
        }
        more = kept == Kept && nextField(p, b, e);
    }

    const Ch* lineBegin;
    const Ch* lineEnd;
    const Ch* begins[Kept] = {};
    const Ch* ends[Kept] = {};
    int kept = 0;
    bool more = false;
};

// Whether a field is exactly the given ASCII word.
inline bool fieldIs(const char* b, const char* e, const char* word)
{
    for (; b < e; ++b, ++word)
        if (*word == '\0' || *b != *word)
            return false;
    return *word == '\0';
}

inline bool fieldIs(const QChar* b, const QChar* e, const char* word)
{
    for (; b < e; ++b, ++word)
        if (*word == '\0' || b->unicode() != static_cast<unsigned char>(*word))
            return false;
    return *word == '\0';
}

inline bool isChar(char c, char w)
{
    return c == w;
}

inline bool isChar(QChar c, char w)
{
    return c.unicode() == static_cast<unsigned char>(w);
}

inline QString fieldText(const char* b, const char* e)
{
    return QString::fromLatin1(b, int(e - b));
}

inline QString fieldText(const QChar* b, const QChar* e)
{
    return QString(b, int(e - b));
}
