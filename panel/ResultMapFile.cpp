#include "ResultMapFile.h"

#include "MapResult.h"

#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Whole numbers below a million print as their digits in the 'g' format with
// six significant digits; pixel coordinates nearly always are such numbers.
int smallInteger(double v, char* out)
{
    char digits[8];
    long n = long(v);
    const bool negative = n < 0;
    if (negative)
        n = -n;
    int k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    int len = 0;
    if (negative)
        out[len++] = '-';
    while (k > 0)
        out[len++] = digits[--k];
    return len;
}

// Collects the text and hands it to the device in large pieces.
class Buffer
{
public:
    explicit Buffer(QIODevice& out) : out(out), data(kSize) {}

    // Room for one line of up to `need` characters.
    bool reserve(int need)
    {
        if (pos + need <= kSize)
            return true;
        return flush();
    }
    bool flush()
    {
        if (pos > 0 && out.write(data.data(), pos) != pos)
            return false;
        pos = 0;
        return true;
    }
    void put(char c) { data[size_t(pos++)] = c; }
    void put(const char* s, int n)
    {
        std::memcpy(data.data() + pos, s, size_t(n));
        pos += n;
    }
    void put(const QByteArray& s) { put(s.constData(), s.size()); }
    void number10(double v) { pos += ResultMapFile::number10(v, data.data() + pos); }

private:
    static constexpr int kSize = 4 << 20;
    QIODevice& out;
    std::vector<char> data;
    int pos = 0;
};

} // namespace

namespace ResultMapFile {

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
    // Shortest-free %g in the "C" locale, whatever LC_NUMERIC the
    // application has set.
    const std::to_chars_result r =
        std::to_chars(out, out + kMaxNumberLength, v, std::chars_format::general, 6);
    return int(r.ptr - out);
}

int number10(double v, char* out)
{
    char text[kMaxNumberLength];
    const int len = numberG6(v, text);
    const int pad = len < 10 ? 10 - len : 0;
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, text, size_t(len));
    return pad + len;
}

bool write(QIODevice& out, const MapResult& result, const Columns& columns)
{
    Buffer b(out);
    const QByteArray identification("# ostrel result map V1.0\n");
    if (!b.reserve(identification.size()))
        return false;
    b.put(identification);
    for (const QString& line : result.header) {
        const QByteArray text = line.toLocal8Bit();
        if (!b.reserve(text.size() + 1))
            return false;
        b.put(text);
        b.put('\n');
    }
    if (!b.reserve(1))
        return false;
    b.put('\n');

    const qint64 W = qMax(result.width, 0);
    const qint64 H = qMax(result.height, 0);
    const qint64 stored = result.pixels.size();
    const ResultPixel* pixels = result.pixels.constData();
    const ResultPixel missing;

    if (!result.nonEquiv) {
        const int lineLength = 5 * (kMaxNumberLength + 1) + 4 + 1;
        for (qint64 y = 0; y < H; ++y) {
            for (qint64 x = 0; x < W; ++x) {
                const qint64 i = y * W + x;
                const ResultPixel& p = i < stored ? pixels[i] : missing;
                const double valence =
                    columns.withValence ? columns.valence1 * p.a + columns.valence2 * (1 - p.a) : 0.0;
                if (!b.reserve(lineLength))
                    return false;
                b.put(' ');
                b.number10(p.x);
                b.put(' ');
                b.number10(p.y);
                b.put("    ", 4);
                b.number10(p.a);
                b.put(' ');
                b.number10(valence);
                b.put(' ');
                b.number10(p.t);
                b.put('\n');
            }
            if (!b.reserve(1))
                return false;
            b.put('\n');
        }
        return b.flush();
    }

    QByteArray title("# y x");
    for (const QString& name : columns.recordedNames)
        title += ' ' + name.toLatin1();
    title += '\n';
    if (!b.reserve(title.size()))
        return false;
    b.put(title);

    const int kinds = columns.recorded.size();
    const int lineLength = (2 + kinds) * (kMaxNumberLength + 1) + 1;
    for (qint64 y = 0; y < H; ++y) {
        for (qint64 x = 0; x < W; ++x) {
            const qint64 i = y * W + x;
            const ResultPixel& p = i < stored ? pixels[i] : missing;
            if (!b.reserve(lineLength))
                return false;
            b.put(' ');
            b.number10(p.x);
            b.put(' ');
            b.number10(p.y);
            for (int k : columns.recorded) {
                b.put(' ');
                b.number10(k < p.values.size() ? p.values[k] : 0.0);
            }
            b.put('\n');
        }
        if (!b.reserve(1))
            return false;
        b.put('\n');
    }
    return b.flush();
}

} // namespace ResultMapFile
