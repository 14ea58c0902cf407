#include "TextImageParser.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "LineFields.h"
#include "NumberRule.h"
#include "TextFieldScan.h"
#include "TextLines.h"

namespace TextImageDetail {

namespace {

template <Pass P, typename Ch>
void pixel(Chunk& chunk, const Ch* const* b, const Ch* const* e, bool withI0)
{
    if (P != Pass::Store)
        ++chunk.pixelCount;
    if (P == Pass::Count)
        return;
    if (chunk.out == chunk.outEnd)
        return;  // both passes see the same pixels; this only guards the bound
    ParsedPixel px;
    px.x = numberFromText(b[0], e[0] - b[0]);
    px.y = numberFromText(b[1], e[1] - b[1]);
    px.i = numberFromText(b[2], e[2] - b[2]);
    px.i0 = withI0 ? numberFromText(b[3], e[3] - b[3]) : 1.0;
    chunk.put(px);
}

}  // namespace

template <Pass P>
void Parser::run(Chunk& chunk) const
{
    Columns cols = chunk.start;
    if (!source.bytewise()) {
        TextLines lines = source;
        TextLines::Line line;
        while (lines.next(line))
            decodedLine<P>(line.text, cols, chunk);
        chunk.end = cols;
        return;
    }
    const char* data = source.data();
    const char* p = data + chunk.from;
    const char* end = data + chunk.to;
    const char* textEnd = data + source.textEnd();
    if (P == Pass::Count)
        chunk.kinds.clear();
    size_t line = 0;
    double v[4];
    while (p < end) {
        // The common line needs neither the search for its end nor the
        // general walk; the first pass only looks at the kind of a line.
        const char* nl = (pair || P == Pass::Count) ? nullptr : fourWholeFields(p, textEnd, v);
        if (nl) {
            if (P == Pass::Store)
                ++line;
            else
                ++chunk.pixelCount;
            // Both passes see the same pixels; this only guards the bound.
            if (chunk.out < chunk.outEnd)
                chunk.put(ParsedPixel{v[0], v[1], v[2], v[3]});
            p = nl + 1;
            continue;
        }
        nl = static_cast<const char*>(std::memchr(p, '\n', size_t(textEnd - p)));
        const char* e = nl ? nl : textEnd;
        LineKind kind;
        if (P == Pass::Both) {
            ParsedPixel px;
            kind = plainLine(p, e, textEnd, cols, &px);
            if (kind == PlainPixel) {
                ++chunk.pixelCount;
                if (chunk.out < chunk.outEnd)
                    chunk.put(px);
            }
        } else if (P == Pass::Count) {
            kind = plainLine(p, e, textEnd, cols, nullptr);
            if (kind == PlainPixel)
                ++chunk.pixelCount;
            chunk.kinds.push_back(kind);
        } else {
            kind = LineKind(chunk.kinds[line++]);
            // Both passes see the same pixels; this only guards the bound.
            if (kind == PlainPixel && chunk.out != chunk.outEnd) {
                ParsedPixel px;
                plainLine(p, e, textEnd, cols, &px);
                chunk.put(px);
            }
        }
        if (kind == Decoded) {
            const QString text = source.decode(p, e - p, nl != nullptr);
            if (nl || !text.isEmpty())
                decodedLine<P>(text, cols, chunk);
        }
        p = nl ? nl + 1 : textEnd;
    }
    chunk.end = cols;
}

// The one walk over the fields of a plain data line, straight from the
// bytes, for every pass: Decoded when it needs the decoded path (a header, a
// byte that is not plain ASCII, a CR inside), otherwise whether it gives a
// pixel. With px, the pixel's fields go there too; the caller keeps it only
// for PlainPixel. Fields are read as far as the pixel needs them.
LineKind Parser::plainLine(const char* b, const char* e, const char* textEnd, const Columns& cols,
                           ParsedPixel* px) const
{
    const unsigned char* cls = byteClasses.c;
    while (e > b && e[-1] == '\r')
        --e;
    while (b < e && cls[static_cast<unsigned char>(*b)] == SpaceByte)
        ++b;
    if (b == e)
        return Nothing;
    if (*b == '#')
        return Decoded;
    // The whole line first, eight bytes at a time: the fields below then
    // hold no byte that needs decoding.
    if (!plainBytes(b, e))
        return Decoded;
    qint64 iPos = 2, i0Pos = 3, needed = 3;
    if (pair) {
        iPos = cols.i + 2;
        i0Pos = cols.i0 + 2;
        // A column number that points before the line is no column: the
        // line is skipped like one that is too short.
        if (iPos < 0 || i0Pos < 0)
            return Nothing;
        needed = qMax(iPos, i0Pos) + 1;
    }
    const qint64 last = qMax(qMax<qint64>(1, iPos), i0Pos);
    if (px) {
        // A pair line of one field (both columns at -2) has no y, which
        // reads as 0.
        px->y = 0.0;
        px->i0 = 1.0;  // plain layout with three fields
    }
    const char* p = b;
    qint64 fields = 0;
    for (; fields <= last; ++fields) {
        while (p < e && cls[static_cast<unsigned char>(*p)] == SpaceByte)
            ++p;
        if (p == e)
            break;
        const qint64 k = fields;
        if (!px || (k > 1 && k != iPos && k != i0Pos)) {
            while (p < e && cls[static_cast<unsigned char>(*p)] != SpaceByte)
                ++p;
            continue;
        }
        double v;
        p = wholeFieldValue(p, e, textEnd, v);
        if (k == 0)
            px->x = v;
        else if (k == 1)
            px->y = v;
        if (k == iPos)
            px->i = v;
        if (k == i0Pos)
            px->i0 = v;
    }
    return fields >= needed ? PlainPixel : Nothing;
}

template <Pass P>
void Parser::decodedLine(const QString& raw, Columns& cols, Chunk& chunk) const
{
    const QChar* b = raw.constData();
    const LineFields<QChar> f(b, b + raw.size());
    if (f.keptCount() == 0)
        return;
    if (isChar(*f.begin(0), '#')) {
        readHeaderLine(raw, f, cols, chunk.facts, P != Pass::Store);
        return;
    }
    const QChar* pb[4] = {f.begin(0), f.keptCount() > 1 ? f.begin(1) : nullptr, nullptr, nullptr};
    const QChar* pe[4] = {f.end(0), f.keptCount() > 1 ? f.end(1) : nullptr, nullptr, nullptr};
    if (!pair) {
        if (!f.atLeast(3))
            return;
        pb[2] = f.begin(2);
        pe[2] = f.end(2);
        const bool withI0 = f.atLeast(4);
        if (withI0) {
            pb[3] = f.begin(3);
            pe[3] = f.end(3);
        }
        pixel<P>(chunk, pb, pe, withI0);
        return;
    }
    // A column number that points before the line is no column (see
    // plainDataLine); fieldAt refuses it.
    if (f.fieldAt(cols.i + 2, pb[2], pe[2]) && f.fieldAt(cols.i0 + 2, pb[3], pe[3]))
        pixel<P>(chunk, pb, pe, true);
}

void Parser::count(Chunk& chunk) const
{
    chunk.pixelCount = 0;
    chunk.facts.lines.clear();
    chunk.facts.energies.clear();
    chunk.facts.widthSet = chunk.facts.heightSet = false;
    run<Pass::Count>(chunk);
}

void Parser::store(Chunk& chunk) const
{
    run<Pass::Store>(chunk);
}

void Parser::countAndStore(Chunk& chunk) const
{
    chunk.pixelCount = 0;
    chunk.facts.lines.clear();
    chunk.facts.energies.clear();
    chunk.facts.widthSet = chunk.facts.heightSet = false;
    chunk.out = chunk.outBegin;
    chunk.raster.restart();
    chunk.rasterOut = false;
    run<Pass::Both>(chunk);
}

bool startsPairLayout(const TextLines& proto)
{
    TextLines lines = proto;
    TextLines::Line line;
    if (!lines.next(line))
        return false;
    static const char Tag[] = "# 2003901";
    const int n = int(sizeof(Tag) - 1);
    if (line.plain)
        return line.size >= n && std::memcmp(line.bytes, Tag, n) == 0;
    return line.text.startsWith(QLatin1String(Tag));
}

Columns leadingColumns(const TextLines& lines, const Parser& parser, qint64 end)
{
    const char* data = lines.data();
    qint64 p = lines.textBegin();
    while (p < end) {
        qint64 q = p;
        while (q < end && (data[q] == ' ' || data[q] == '\t'))
            ++q;
        if (q == end || data[q] != '#')
            break;
        p = lines.lineStartFrom(q + 1);
    }
    Chunk header;
    header.from = lines.textBegin();
    header.to = p;
    parser.count(header);
    return header.end;
}

qint64 candidateLines(const TextLines& lines, const Chunk& chunk)
{
    const char* data = lines.data();
    const char* p = data + chunk.from;
    // The lines after the first start after a line feed before the last
    // byte of the stretch.
    const char* last = data + chunk.to - 1;
    if (p > last)
        return 0;
    // An exact count for the usual file keeps the pixels of every stretch
    // where they were read: nothing to close up.
    auto starts = [](char feed, char next) { return feed == '\n' && next != '\n' && next != '#'; };
    qint64 n = starts('\n', *p) ? 1 : 0;  // the first line
#ifdef __SSE2__
    // Sixteen bytes at a time, with the sixteen after each, for the look at
    // what follows a line feed; the end of the text lies after last.
    // Each byte of a counter counts the starts at its place, for up to 255
    // blocks; then the counter is summed.
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i hash = _mm_set1_epi8('#');
    while (last - p >= 16) {
        __m128i counts = _mm_setzero_si128();
        for (int k = 0; k < 255 && last - p >= 16; ++k, p += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i no = _mm_or_si128(_mm_cmpeq_epi8(next, feed), _mm_cmpeq_epi8(next, hash));
            // A start is -1 in its byte.
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(no, _mm_cmpeq_epi8(here, feed)));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        n += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; p < last; ++p)
        n += starts(p[0], p[1]) ? 1 : 0;
    return n;
}

}  // namespace TextImageDetail
