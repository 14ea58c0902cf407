#include "TextImage.h"

#include <QDebug>
#include <QThread>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "A2DData.h"
#include "FileBytes.h"
#include "LineFields.h"
#include "NumberRule.h"
#include "Parallel.h"
#include "TextLines.h"

namespace {

// Value columns of the intensity-pair layout, counted after the two
// coordinates from 0, as the "I0" and "I" header lines give them.
struct Columns
{
    qint64 i = 0;
    qint64 i0 = 0;
    bool operator==(const Columns& o) const { return i == o.i && i0 == o.i0; }
    bool operator!=(const Columns& o) const { return !(*this == o); }
};

// One stretch of whole lines. Big files are read in one pass over the
// stretches side by side: each writes its pixels from a place that leaves
// room for every line of the stretches before it that could be a pixel, and
// the pixels are closed up afterwards where some were not. Other files are
// read in two passes: the first counts the pixels and notes the kind of
// every line, the second writes the pixels at their place. Either way the
// stretches are merged in file order.
struct Chunk
{
    qint64 from = 0;
    qint64 to = 0;
    Columns start;
    Columns end;
    qint64 pixelCount = 0;
    qint64 candidates = 0;  // lines that could be pixels, an upper bound
    std::vector<unsigned char> kinds;  // first of two passes: the LineKind of every line
    Pixel2D* outBegin = nullptr;  // where the stretch's pixels go
    Pixel2D* out = nullptr;       // where the next pixel goes
    Pixel2D* outEnd = nullptr;
    QStringList header;
    QStringList energies;
    bool widthSet = false;
    bool heightSet = false;
    int width = 0;
    int height = 0;
};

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
const ByteClasses byteClasses;

qint64 integerAfterColon(const QString& raw)
{
    const int colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    const QChar* b = raw.constData() + colon + 1;
    const QChar* e = raw.constData() + raw.size();
    const LineFields<QChar> f(b, e);
    return f.keptCount() > 0 ? integerFromText(f.begin(0), f.size(0)) : 0;
}

int axisSize(int n)
{
    const qint64 size = qint64(n) + 1;
    return size > INT_MAX ? 0 : int(size);
}

enum class Pass { Count, Store, Both };
enum LineKind : unsigned char { Nothing, PlainPixel, Decoded };

class Parser
{
public:
    Parser(const TextLines& lines, bool pairLayout) : source(lines), pair(pairLayout) {}

    void count(Chunk& chunk) const
    {
        chunk.pixelCount = 0;
        chunk.header.clear();
        chunk.energies.clear();
        chunk.widthSet = chunk.heightSet = false;
        run<Pass::Count>(chunk);
    }

    void store(Chunk& chunk) const { run<Pass::Store>(chunk); }

    // count() and store() in one pass, from chunk.outBegin on.
    void countAndStore(Chunk& chunk) const
    {
        chunk.pixelCount = 0;
        chunk.header.clear();
        chunk.energies.clear();
        chunk.widthSet = chunk.heightSet = false;
        chunk.out = chunk.outBegin;
        run<Pass::Both>(chunk);
    }

private:
    template <Pass P>
    void run(Chunk& chunk) const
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
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(textEnd - p)));
            const char* e = nl ? nl : textEnd;
            LineKind kind;
            if (P == Pass::Both) {
                // Read into the next place even when it is not a pixel; the
                // place is taken only by one.
                Pixel2D spare;
                Pixel2D& px = chunk.out < chunk.outEnd ? *chunk.out : spare;
                kind = readPlain(p, e, textEnd, cols, px);
                if (kind == PlainPixel) {
                    ++chunk.pixelCount;
                    if (chunk.out < chunk.outEnd)
                        ++chunk.out;
                }
            } else if (P == Pass::Count) {
                kind = classifyPlain(p, e, cols);
                if (kind == PlainPixel)
                    ++chunk.pixelCount;
                chunk.kinds.push_back(kind);
            } else {
                kind = LineKind(chunk.kinds[line++]);
                if (kind == PlainPixel)
                    storePlain(p, e, cols, chunk);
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

    // classifyPlain and storePlain in one scan of the line, for the pass
    // that does both: the pixel goes to px, which the caller keeps only for
    // PlainPixel.
    LineKind readPlain(const char* b, const char* e, const char* textEnd, const Columns& cols,
                       Pixel2D& px) const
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
            // A column number that points before the line is no column.
            if (iPos < 0 || i0Pos < 0)
                return Nothing;
            needed = qMax(iPos, i0Pos) + 1;
        }
        const qint64 last = qMax(qMax<qint64>(1, iPos), i0Pos);
        // px may hold what an earlier line that was no pixel left, or what a
        // read of the stretch with other columns stored: a pair line of one
        // field (both columns at -2) has no y, which reads as 0.
        px.y = 0.0;
        px.i0 = 1.0;  // plain layout with three fields
        const char* p = b;
        qint64 fields = 0;
        for (; fields <= last; ++fields) {
            while (p < e && cls[static_cast<unsigned char>(*p)] == SpaceByte)
                ++p;
            if (p == e)
                break;
            const qint64 k = fields;
            if (k > 1 && k != iPos && k != i0Pos) {
                while (p < e && cls[static_cast<unsigned char>(*p)] != SpaceByte)
                    ++p;
                continue;
            }
            double v;
            p = wholeFieldValue(p, e, textEnd, v);
            if (k == 0)
                px.x = v;
            else if (k == 1)
                px.y = v;
            if (k == iPos)
                px.i = v;
            if (k == i0Pos)
                px.i0 = v;
        }
        return fields >= needed ? PlainPixel : Nothing;
    }

    // A line the first pass found to be a plain pixel line: fields are
    // read as they are found, and nothing after the last one needed.
    void storePlain(const char* b, const char* e, const Columns& cols, Chunk& chunk) const
    {
        if (chunk.out == chunk.outEnd)
            return;
        while (e > b && e[-1] == '\r')
            --e;
        Pixel2D& px = *chunk.out++;
        const qint64 iPos = pair ? cols.i + 2 : 2;
        const qint64 i0Pos = pair ? cols.i0 + 2 : 3;
        const qint64 last = qMax(qMax<qint64>(1, iPos), i0Pos);
        px.i0 = 1.0;  // plain layout with three fields
        const char* p = b;
        for (qint64 k = 0; k <= last; ++k) {
            while (p < e && byteClasses.c[static_cast<unsigned char>(*p)] == SpaceByte)
                ++p;
            if (p == e)
                break;
            const bool wanted = k <= 1 || k == iPos || k == i0Pos;
            if (!wanted) {
                while (p < e && byteClasses.c[static_cast<unsigned char>(*p)] != SpaceByte)
                    ++p;
                continue;
            }
            double v;
            p = fieldValue(p, e, v);
            if (k == 0)
                px.x = v;
            else if (k == 1)
                px.y = v;
            if (k == iPos)
                px.i = v;
            if (k == i0Pos)
                px.i0 = v;
        }
    }

    // fieldValue for a field of one to eight digits that a blank or the line
    // end follows, eight bytes at a time; anything else, and a field too
    // near the end of the text to load eight bytes, goes to fieldValue. The
    // bytes are plain ASCII here. Such a field is a whole number below 10^8:
    // its value is exact, as fieldValue's.
    static const char* wholeFieldValue(const char* p, const char* e, const char* textEnd, double& value)
    {
        if (textEnd - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, sizeof w);
            const quint64 x = w ^ 0x3030303030303030ULL;  // digits become 0 .. 9
            // The high bit of each byte that is no digit; no byte is above
            // 0x7f, so the sum carries into no neighbour.
            const quint64 other = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
            if (other != 0) {
                const int digits = __builtin_ctzll(other) / 8;
                const char* end = p + digits;
                if (digits > 0 && (end == e || byteClasses.c[static_cast<unsigned char>(*end)] == SpaceByte)) {
                    // The digits moved to the top bytes, then summed in pairs,
                    // fours and eights.
                    quint64 v = x << (8 * (8 - digits));
                    v = (v * 10) + (v >> 8);
                    v = (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL)
                         + (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
                    value = double(qint64(v));
                    return end;
                }
            }
        }
        return fieldValue(p, e, value);
    }

    // The number of the field at p and its end. Plain decimals are read in
    // the same scan that finds the field's end (the shortcut of the number
    // rule, exact), anything else by the number rule itself.
    static const char* fieldValue(const char* p, const char* e, double& value)
    {
        const char* start = p;
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        auto isDigit = [](char c) { return unsigned(c - '0') <= 9; };
        // Leading zeros are skipped apart, so the digit loops have no test
        // beyond the digit itself; a mantissa that wraps past 19 digits is
        // thrown away by the count.
        const char* intStart = p;
        while (p < e && *p == '0')
            ++p;
        const char* significant = p;
        quint64 mantissa = 0;
        while (p < e && isDigit(*p))
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        int digits = int(p - significant);
        bool anyDigit = p > intStart;
        int scale = 0;
        if (p < e && *p == '.') {
            const char* fraction = ++p;
            if (mantissa == 0)
                while (p < e && *p == '0')
                    ++p;
            const char* fractionDigits = p;
            while (p < e && isDigit(*p))
                mantissa = mantissa * 10 + unsigned(*p++ - '0');
            digits += int(p - fractionDigits);
            scale = -int(p - fraction);
            anyDigit = anyDigit || p > fraction;
        }
        if ((p == e || byteClasses.c[static_cast<unsigned char>(*p)] == SpaceByte) && anyDigit && digits <= 15
            && scale >= -22) {
            static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            // 15 digits stay below 2^53: mantissa and power are exact, so
            // one division rounds correctly, as every correct reader does.
            // A whole number needs none (x / 1 is x), and is the common field.
            const double m = double(qint64(mantissa));
            const double v = scale == 0 ? m : m / powers[-scale];
            value = negative ? -v : v;
            return p;
        }
        while (p < e && byteClasses.c[static_cast<unsigned char>(*p)] != SpaceByte)
            ++p;
        value = numberFromText(start, p - start);
        return p;
    }

    template <Pass P, typename Ch>
    static void pixel(Chunk& chunk, const Ch* const* b, const Ch* const* e, bool withI0)
    {
        if (P != Pass::Store)
            ++chunk.pixelCount;
        if (P == Pass::Count)
            return;
        if (chunk.out == chunk.outEnd)
            return;  // both passes see the same pixels; this only guards the bound
        Pixel2D& px = *chunk.out++;
        px.x = numberFromText(b[0], e[0] - b[0]);
        px.y = numberFromText(b[1], e[1] - b[1]);
        px.i = numberFromText(b[2], e[2] - b[2]);
        px.i0 = withI0 ? numberFromText(b[3], e[3] - b[3]) : 1.0;
    }

    // The first pass over a line, straight from the bytes: Decoded when it
    // needs the decoded path (a header, a byte that is not plain ASCII, a CR
    // inside), otherwise whether it gives a pixel.
    LineKind classifyPlain(const char* b, const char* e, const Columns& cols) const
    {
        while (e > b && e[-1] == '\r')
            --e;
        while (b < e && byteClasses.c[static_cast<unsigned char>(*b)] == SpaceByte)
            ++b;
        if (b == e)
            return Nothing;
        if (*b == '#')
            return Decoded;
        // Fields are counted as far as the pixel needs them; the rest of the
        // line is only checked for bytes that need decoding.
        qint64 needed = 3;
        if (pair) {
            const qint64 iPos = cols.i + 2;
            const qint64 i0Pos = cols.i0 + 2;
            // A column number that points before the line is no column: the
            // line is skipped like one that is too short.
            needed = (iPos < 0 || i0Pos < 0) ? -1 : qMax(iPos, i0Pos) + 1;
        }
        const unsigned char* cls = byteClasses.c;
        qint64 fields = 0;
        const char* p = b;
        while (fields < needed || needed < 0) {
            while (p < e && cls[static_cast<unsigned char>(*p)] == SpaceByte)
                ++p;
            if (p == e)
                break;
            while (p < e && cls[static_cast<unsigned char>(*p)] == FieldByte)
                ++p;
            if (p < e && cls[static_cast<unsigned char>(*p)] == OtherByte)
                return Decoded;
            ++fields;
        }
        if (!plainBytes(p, e))
            return Decoded;
        return (needed >= 0 && fields >= needed) ? PlainPixel : Nothing;
    }

    // No byte of [p, e) at or above 0x80 and no CR: eight bytes at a time.
    static bool plainBytes(const char* p, const char* e)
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

    template <Pass P>
    void decodedLine(const QString& raw, Columns& cols, Chunk& chunk) const
    {
        const QChar* b = raw.constData();
        const LineFields<QChar> f(b, b + raw.size());
        if (f.keptCount() == 0)
            return;
        if (isChar(*f.begin(0), '#')) {
            headerLine<P>(raw, f, cols, chunk);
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

    template <Pass P>
    static void headerLine(const QString& raw, const LineFields<QChar>& f, Columns& cols, Chunk& chunk)
    {
        if (P != Pass::Store)
            chunk.header.append(raw);
        if (f.keptCount() < 2)
            return;
        auto integer = [&](int k) { return integerFromText(f.begin(k), f.size(k)); };
        const QString key = fieldText(f.begin(1), f.end(1)).toUpper();
        if (f.atLeast(8) && key == QLatin1String("AXIS")) {
            const int n = integer(7);
            const int axis = integer(2);
            if (axis == 0) {
                chunk.width = axisSize(n);
                chunk.widthSet = true;
            } else if (axis == 1) {
                chunk.height = axisSize(n);
                chunk.heightSet = true;
            }
        } else if (f.atLeast(3) && key == QLatin1String("X-NUM")) {
            chunk.width = integer(2);
            chunk.widthSet = true;
        } else if (f.atLeast(3) && key == QLatin1String("Y-NUM")) {
            chunk.height = integer(2);
            chunk.heightSet = true;
        } else if (f.atLeast(4) && key == QLatin1String("ENERGY")) {
            if (P != Pass::Store)
                chunk.energies.append(fieldText(f.begin(3), f.end(3)));
        } else if (f.atLeast(3) && key == QLatin1String("I0")) {
            cols.i0 = integerAfterColon(raw);
        } else if (f.atLeast(3) && key == QLatin1String("I")) {
            cols.i = integerAfterColon(raw);
        }
    }

    const TextLines& source;
    bool pair;
};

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

using TextImageDetail::Tuning;

int threadsFor(size_t stretches, const Tuning& tuning)
{
    const int most = tuning.threads > 0 ? tuning.threads : QThread::idealThreadCount();
    return int(qBound<qint64>(1, most, qint64(stretches)));
}

// fn(chunk) for every chunk from `first` on, shared among threads; before
// it, this thread runs before() while the others start.
template <typename Fn, typename Before = void (*)()>
void inParallel(std::vector<Chunk>& chunks, size_t first, const Tuning& tuning, Fn fn,
                Before before = [] {})
{
    if (chunks.size() - first <= 1) {
        before();
        for (size_t k = first; k < chunks.size(); ++k)
            fn(chunks[k]);
        return;
    }
    std::atomic<size_t> next(first);
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            fn(chunks[k]);
    };
    const int threads = threadsFor(chunks.size() - first, tuning);
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are take it all
        }
    }
    before();
    work();
    for (std::thread& t : workers)
        t.join();
}

// Fresh memory costs a page fault per page at its first touch, which for a
// big image weighs as much as the parse: the reserved block is touched from
// several threads before the vector constructs its pixels in order.
using Parallel::adviseHugePages;
using Parallel::touchInParallel;

std::vector<Chunk> splitLines(const TextLines& lines, const Tuning& tuning)
{
    const qint64 begin = lines.textBegin();
    const qint64 end = lines.textEnd();
    int count = 1;
    if (lines.bytewise() && end - begin >= tuning.parallelFrom)
        count = int(qBound<qint64>(1, (end - begin) / qMax<qint64>(1, tuning.bytesPerStretch),
                                   qMax(1, tuning.maxStretches)));
    std::vector<Chunk> chunks;
    qint64 from = begin;
    for (int k = 0; k < count; ++k) {
        const qint64 to = (k == count - 1) ? end : lines.lineStartFrom(begin + (end - begin) * (k + 1) / count);
        if (to <= from && k != count - 1)
            continue;
        Chunk c;
        c.from = from;
        c.to = to;
        chunks.push_back(std::move(c));
        from = to;
    }
    return chunks;
}

// The columns of the pair layout after the header lines at the top of the
// file, where the "I0" and "I" lines normally stand: where every stretch is
// first assumed to start.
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

// The lines of the stretch that could give a pixel: every line with a field
// whose first field does not begin with "#", and in the plain layout only
// lines of five bytes or more (three fields and two blanks). Counting them
// takes a look at the start of each line only.
qint64 candidateLines(const TextLines& lines, const Chunk& chunk, bool pair)
{
    const char* data = lines.data();
    const char* p = data + chunk.from;
    const char* end = data + chunk.to;
    const char* textEnd = data + lines.textEnd();
    const qint64 shortest = pair ? 1 : 5;
    qint64 n = 0;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(textEnd - p)));
        const char* e = nl ? nl : textEnd;
        if (e - p >= shortest) {
            // CR counts as a blank here: text mode drops it.
            const char* q = p;
            while (q < e && (byteClasses.c[static_cast<unsigned char>(*q)] == SpaceByte || *q == '\r'))
                ++q;
            if (q < e && *q != '#')
                ++n;
        }
        p = nl ? nl + 1 : textEnd;
    }
    return n;
}

void mergeChunks(const std::vector<Chunk>& chunks, A2DData& image, TextImageLoad& result)
{
    for (const Chunk& c : chunks) {
        image.headerLines += c.header;
        result.energyTexts += c.energies;
        if (c.widthSet)
            image.width = c.width;
        if (c.heightSet)
            image.height = c.height;
    }
}

// The pair layout's columns are those the header at the top leaves; a later
// header line that moves them makes the stretches after it read again.
// first() runs on this thread before it joins the others in reading.
template <typename Read, typename First = void (*)()>
void readStretches(std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser,
                   bool pair, const Tuning& tuning, Read read, First first = [] {})
{
    if (pair && chunks.size() > 1) {
        const Columns assumed = leadingColumns(lines, parser, chunks[1].from);
        for (size_t k = 1; k < chunks.size(); ++k)
            chunks[k].start = assumed;
    }
    inParallel(chunks, 0, tuning, read, first);
    for (size_t k = 1; k < chunks.size(); ++k) {
        if (chunks[k].start != chunks[k - 1].end) {
            chunks[k].start = chunks[k - 1].end;
            read(chunks[k]);
        }
    }
}

// Room for `count` pixels, constructed in order on this thread after many
// threads have faulted its pages in.
void makeRoom(A2DData& image, qint64 count, size_t stretches, const Tuning& tuning)
{
    image.pixels.reserve(int(count));
    if (stretches > 1)
        touchInParallel(image.pixels.data(), size_t(count) * sizeof(Pixel2D), threadsFor(stretches, tuning));
    image.pixels.resize(int(count));
}

// One pass: each stretch writes its pixels after the room its predecessors
// may need, then the pixels are closed up. False, with the image untouched,
// when that room would be out of proportion to the file (many short lines
// that cannot all be pixels): the two passes then read it.
bool readInOnePass(std::vector<Chunk>& chunks, const TextLines& lines, const Parser& parser,
                   bool pair, qint64 size, const Tuning& tuning, A2DData& image, TextImageLoad& result)
{
    inParallel(chunks, 0, tuning, [&](Chunk& c) { c.candidates = candidateLines(lines, c, pair); });
    qint64 room = 0;
    for (const Chunk& c : chunks)
        room += c.candidates;
    if (room > A2DData::MaxPixels
        || (tuning.onePass != Tuning::OnePass::Always && room * qint64(sizeof(Pixel2D)) > 8 * size))
        return false;

    // The room goes through three stages, a stretch at a time: its pages
    // are faulted in by the other threads (as huge pages where the system
    // offers them), then this thread constructs its pixels in order (the
    // vector has the room reserved, so growing it moves nothing), then a
    // thread reads the stretch into it. The stages run side by side over
    // the stretches, and a thread that is ahead waits for the one before.
    image.pixels.reserve(int(room));
    Pixel2D* const base = image.pixels.data();
    adviseHugePages(base, size_t(room) * sizeof(Pixel2D));
    qint64 at = 0;
    for (Chunk& c : chunks) {
        c.outBegin = base + at;
        at += c.candidates;
        c.outEnd = base + at;
    }
    const size_t n = chunks.size();
    std::unique_ptr<std::atomic<bool>[]> touched(new std::atomic<bool>[n]);
    for (size_t k = 0; k < n; ++k)
        touched[k].store(false, std::memory_order_relaxed);
    std::atomic<size_t> nextTouch(0);
    std::atomic<size_t> built(0);  // stretches whose pixels are constructed
    auto waitFor = [](auto&& ready) {
        while (!ready())
            std::this_thread::yield();
    };
    auto touchNext = [&] {
        const size_t k = nextTouch.fetch_add(1, std::memory_order_relaxed);
        if (k >= n)
            return false;
        const size_t bytes = size_t(chunks[k].outEnd - chunks[k].outBegin) * sizeof(Pixel2D);
        if (bytes > 0)
            std::memset(static_cast<void*>(chunks[k].outBegin), 0, bytes);
        touched[k].store(true, std::memory_order_release);
        return true;
    };
    readStretches(chunks, lines, parser, pair, tuning, [&](Chunk& c) {
        while (touchNext()) {
        }
        const size_t k = size_t(&c - chunks.data());
        waitFor([&] { return built.load(std::memory_order_acquire) > k; });
        parser.countAndStore(c);
    }, [&] {
        for (size_t k = 0; k < n; ++k) {
            // Touching stretches itself while there are some to take, so
            // that it waits for no thread that is not there.
            while (!touched[k].load(std::memory_order_acquire)) {
                if (!touchNext())
                    std::this_thread::yield();
            }
            image.pixels.resize(int(chunks[k].outEnd - base));
            built.store(k + 1, std::memory_order_release);
        }
    });
    mergeChunks(chunks, image, result);

    // Closing up moves pixels by their bytes: they are movable, and their
    // lists are all the one shared empty list, which the copies left
    // behind share too.
    Pixel2D* to = image.pixels.data();
    for (const Chunk& c : chunks) {
        const qint64 stored = c.out - c.outBegin;
        if (c.outBegin != to)
            std::memmove(static_cast<void*>(to), c.outBegin, size_t(stored) * sizeof(Pixel2D));
        to += stored;
    }
    const qint64 total = to - image.pixels.data();
    image.pixels.resize(int(total));
    if (total < room - room / 8)
        image.pixels.squeeze();
    return true;
}

}  // namespace

TextImageLoad TextImageDetail::loadBytes(const char* data, qint64 size, A2DData& image, const Tuning& tuning)
{
    TextImageLoad result;
    result.opened = true;
    image.headerLines.clear();
    image.pixels.clear();
    image.clearAbsorbance();
    image.width = image.height = 0;

    const TextLines lines(data, size);
    const bool pair = startsPairLayout(lines);
    const Parser parser(lines, pair);
    std::vector<Chunk> chunks = splitLines(lines, tuning);

    // The one pass reserves its room from the bytes of the lines.
    const bool onePass = lines.bytewise()
        && (tuning.onePass == Tuning::OnePass::Always
            || (tuning.onePass == Tuning::OnePass::Auto && chunks.size() > 1));
    if (!onePass || !readInOnePass(chunks, lines, parser, pair, size, tuning, image, result)) {
        // First pass: header lines and the number of pixels of every stretch.
        readStretches(chunks, lines, parser, pair, tuning, [&parser](Chunk& c) { parser.count(c); });
        mergeChunks(chunks, image, result);
        qint64 total = 0;
        for (const Chunk& c : chunks)
            total += c.pixelCount;

        // Second pass: the pixels, each stretch into its own part of the image.
        if (total <= A2DData::MaxPixels) {
            makeRoom(image, total, chunks.size(), tuning);
            Pixel2D* out = image.pixels.data();
            for (Chunk& c : chunks) {
                c.out = out;
                out += c.pixelCount;
                c.outEnd = out;
            }
            inParallel(chunks, 0, tuning, [&parser](Chunk& c) { parser.store(c); });
        }
    }

    if (pair)
        image.sizeFromCoordinates();
    qDebug() << "size" << image.width << image.height;
    result.loaded = image.width > 0 && image.height > 0 && !image.pixels.isEmpty();
    return result;
}

TextImageLoad loadTextImage(const QString& path, A2DData& image)
{
    FileBytes file;
    if (!file.open(path))
        return TextImageLoad();
    return TextImageDetail::loadBytes(file.data(), file.size(), image, TextImageDetail::Tuning());
}

TextImageLoad loadTextImageData(const QByteArray& data, A2DData& image)
{
    return TextImageDetail::loadBytes(data.constData(), data.size(), image, TextImageDetail::Tuning());
}
