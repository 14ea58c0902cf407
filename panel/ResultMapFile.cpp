#include "ResultMapFile.h"

#include "MapResult.h"

#include <QIODevice>
#include <QString>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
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
    int X = int(std::floor(std::log10(a)));
    if (X < -kMaxPower + 6 || X > kMaxPower - 6)
        return false;
    const double* p10 = powersOfTen();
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
    long n = long(whole) + (fraction > 0.5 ? 1 : 0);
    if (n >= 1000000) {
        n /= 10;
        ++X;
    }
    char d[6];
    for (int k = 5; k >= 0; --k) {
        d[k] = char('0' + n % 10);
        n /= 10;
    }
    int last = 5;  // last digit kept: trailing zeros go
    while (last > 0 && d[last] == '0')
        --last;

    char* o = out;
    if (v < 0)
        *o++ = '-';
    if (X < -4 || X >= 6) {
        *o++ = d[0];
        if (last > 0) {
            *o++ = '.';
            for (int k = 1; k <= last; ++k)
                *o++ = d[k];
        }
        *o++ = 'e';
        *o++ = X < 0 ? '-' : '+';
        const int e = X < 0 ? -X : X;
        if (e >= 100)
            *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
    } else if (X >= 0) {
        for (int k = 0; k <= X; ++k)
            *o++ = d[k];
        if (last > X) {
            *o++ = '.';
            for (int k = X + 1; k <= last; ++k)
                *o++ = d[k];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int k = -1; k > X; --k)
            *o++ = '0';
        for (int k = 0; k <= last; ++k)
            *o++ = d[k];
    }
    len = int(o - out);
    return true;
}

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
    char text[kMaxNumberLength];
    const int len = numberG6(v, text);
    const int pad = len < 10 ? 10 - len : 0;
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, text, size_t(len));
    return pad + len;
}

} // namespace ResultMapFile

namespace {

constexpr int kNumberRoom = ResultMapFile::kMaxNumberLength + 1;  // a number and its blank

// The longest line of one pixel, with the empty line that may follow it.
int maxPixelText(const MapResult& r, const ResultMapFile::Columns& c)
{
    const int numbers = r.nonEquiv ? 2 + c.recorded.size() : 5;
    return numbers * kNumberRoom + 3 + 2;  // the "    " after y, two line breaks
}

bool put(QIODevice& out, const char* data, qint64 size)
{
    return size == 0 || out.write(data, size) == size;
}

// The lines of pixels i0 .. i1 - 1 in image order, each image row followed by
// an empty line, into `out`, which has room for maxPixelText per pixel.
// Returns the number of characters.
qint64 formatPixels(const MapResult& r, const ResultMapFile::Columns& c, qint64 i0, qint64 i1,
                    char* out)
{
    using ResultMapFile::number10;
    const qint64 W = r.width;
    const qint64 stored = r.count();
    const int kinds = r.valueCount();
    char* o = out;
    qint64 x = i0 % W;
    for (qint64 i = i0; i < i1; ++i) {
        const bool have = i < stored;
        *o++ = ' ';
        o += number10(have ? r.x(i) : 0.0, o);
        *o++ = ' ';
        o += number10(have ? r.y(i) : 0.0, o);
        if (!r.nonEquiv) {
            const double a = have ? r.a(i) : 0.0;
            const double valence = c.withValence ? c.valence1 * a + c.valence2 * (1 - a) : 0.0;
            std::memcpy(o, "    ", 4);
            o += 4;
            o += number10(a, o);
            *o++ = ' ';
            o += number10(valence, o);
            *o++ = ' ';
            o += number10(have ? r.t(i) : 0.0, o);
        } else {
            for (int k : c.recorded) {
                *o++ = ' ';
                o += number10(have && k >= 0 && k < kinds ? r.value(i, k) : 0.0, o);
            }
        }
        *o++ = '\n';
        if (++x == W) {
            *o++ = '\n';
            x = 0;
        }
    }
    return o - out;
}

} // namespace

namespace ResultMapFile {

bool write(QIODevice& out, const MapResult& result, const Columns& columns)
{
    QByteArray head("# ostrel result map V1.0\n");
    for (const QString& line : result.header)
        head += line.toLocal8Bit() + '\n';
    head += '\n';
    if (result.nonEquiv) {
        head += "# y x";
        for (const QString& name : columns.recordedNames)
            head += ' ' + name.toLatin1();
        head += '\n';
    }
    if (!put(out, head.constData(), head.size()))
        return false;
    if (result.width <= 0 || result.height <= 0)
        return true;
    const qint64 total = qint64(result.width) * result.height;

    // Pieces of a few megabytes are formatted side by side and written in
    // order, each round formatted while the one before is being written;
    // the file is the same for any number of threads, and the memory taken
    // does not grow with the image.
    const qint64 room = maxPixelText(result, columns);
    const qint64 piece = qMax<qint64>(1, (qint64(4) << 20) / room);
    const int threads = int(qBound<qint64>(1, std::thread::hardware_concurrency(),
                                           qMin<qint64>(16, (total + piece - 1) / piece)));
    const qint64 round = piece * threads;
    // Not initialised: every piece is written before it is read, by the
    // thread that formats it, which also takes the page faults.
    std::unique_ptr<char[]> texts[2] = {std::unique_ptr<char[]>(new char[size_t(round * room)]),
                                        std::unique_ptr<char[]>(new char[size_t(round * room)])};
    std::vector<qint64> sizes[2] = {std::vector<qint64>(size_t(threads)), std::vector<qint64>(size_t(threads))};
    auto formatRound = [&](qint64 start, int b) {
        auto format = [&, start, b](int t) {
            const qint64 i0 = qMin(total, start + t * piece);
            const qint64 i1 = qMin(total, i0 + piece);
            sizes[b][size_t(t)] = formatPixels(result, columns, i0, i1, texts[b].get() + t * piece * room);
        };
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(format, t);
        format(0);
        for (std::thread& w : workers)
            w.join();
    };
    formatRound(0, 0);
    int b = 0;
    for (qint64 start = 0; start < total; start += round, b ^= 1) {
        std::thread next;
        if (start + round < total)
            next = std::thread(formatRound, start + round, b ^ 1);
        bool ok = true;
        for (int t = 0; t < threads && ok; ++t)
            ok = put(out, texts[b].get() + t * piece * room, sizes[b][size_t(t)]);
        if (next.joinable())
            next.join();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace ResultMapFile
