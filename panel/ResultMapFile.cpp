#include "ResultMapFile.h"

#include "AtomicFile.h"

#include "MapResult.h"
#include "NumberText.h"
#include "Parallel.h"
#include "Progress.h"

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kNumberRoom = NumberText::kMaxNumberLength + 1;  // a number and its blank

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

// Starts the disk writing the bytes from..to of a file (without waiting for
// it), so that the sync when the file is committed waits only for the last
// of a file of hundreds of megabytes. Other devices have nothing to start.
void startWriteBack(QIODevice& out, qint64 from, qint64 to)
{
    if (auto* atomic = qobject_cast<AtomicFile*>(&out)) {
        atomic->startWriteBack(from, to);
        return;
    }
#ifdef Q_OS_LINUX
    auto* file = qobject_cast<QFileDevice*>(&out);
    const int fd = file ? file->handle() : -1;
    if (fd >= 0 && to > from)
        ::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(out);
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

// The ten characters of number10 for the whole numbers 0 .. count - 1,
// formatted once: a grid's x and y are such numbers, two of every line's
// few, and copying them costs a fraction of formatting them.
class WholeTexts
{
public:
    explicit WholeTexts(qint64 count)
        : n(qBound<qint64>(0, count, qint64(1) << 16))
    {
        texts.resize(size_t(n * 10));
        char one[16 + NumberText::kMaxNumberLength];
        for (qint64 k = 0; k < n; ++k) {
            NumberText::number10(double(k), one);
            std::memcpy(texts.data() + k * 10, one, 10);
        }
    }

    // number10(v, o), from the table where v is one of its numbers.
    int put(double v, char* o) const
    {
        if (v >= 0.0 && v < double(n) && !std::signbit(v)) {
            const qint64 k = qint64(v);
            if (double(k) == v) {
                std::memcpy(o, texts.data() + k * 10, 10);
                return 10;
            }
        }
        return NumberText::number10(v, o);
    }

private:
    qint64 n;
    std::vector<char> texts;
};

// The lines of pixels i0 .. i1 - 1 in image order, each image row followed by
// an empty line, into `out`, which has room for maxPixelText per pixel.
// Returns the number of characters.
qint64 formatPixels(const MapResult& r, const ResultMapFile::Columns& c, const WholeTexts& whole, qint64 i0,
                    qint64 i1, char* out)
{
    using NumberText::number10;
    const qint64 W = r.width;
    const qint64 stored = r.count();
    const int kinds = r.valueCount();
    char* o = out;
    const qint64 nanCount = c.nanPixels.size();
    const char* keep = c.nanPixels.constData();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    qint64 x = i0 % W;
    for (qint64 i = i0; i < i1; ++i) {
        const bool have = i < stored;
        const bool masked = i < nanCount && keep[i] == 0;
        *o++ = ' ';
        o += whole.put(have ? r.x(i) : 0.0, o);
        *o++ = ' ';
        o += whole.put(have ? r.y(i) : 0.0, o);
        if (!r.nonEquiv) {
            const double a = masked ? nan : have ? r.a(i) : 0.0;
            const double valence = masked ? nan : c.withValence ? c.valence1 * a + c.valence2 * (1 - a) : 0.0;
            std::memcpy(o, "    ", 4);
            o += 4;
            o += number10(a, o);
            *o++ = ' ';
            o += number10(valence, o);
            *o++ = ' ';
            o += number10(masked ? nan : have ? r.t(i) : 0.0, o);
        } else {
            for (int k : c.recorded) {
                *o++ = ' ';
                o += number10(masked ? nan : have && k >= 0 && k < kinds ? r.value(i, k) : 0.0, o);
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

}  // namespace

namespace ResultMapFile {

bool write(QIODevice& out, const MapResult& result, const Columns& columns, Progress* progress)
{
    QByteArray head("# ostrel result map V1.0\n");
    for (const QString& line : result.header)
        head += line.toLocal8Bit() + '\n';
    head += '\n';
    if (result.nonEquiv) {
        // The columns in the order they are written: x, then y.
        head += "# x y";
        for (const QString& name : columns.recordedNames)
            head += ' ' + name.toLatin1();
        head += '\n';
    }
    if (!put(out, head.constData(), head.size()))
        return false;
    if (result.width <= 0 || result.height <= 0)
        return true;
    const qint64 total = qint64(result.width) * result.height;
    if (progress)
        progress->setTotal(total);

    // Pieces of a few megabytes are formatted side by side and written in
    // order, each round formatted while the one before is being written;
    // the file is the same for any number of threads, and the memory taken
    // does not grow with the image.
    const qint64 room = maxPixelText(result, columns);
    const qint64 piece = qMax<qint64>(1, (qint64(4) << 20) / room);
    const int threads =
        int(qBound(qint64(1), qint64(Parallel::available()), qMin<qint64>(16, (total + piece - 1) / piece)));
    const qint64 round = piece * threads;
    // Not initialised: every piece is written before it is read, by the
    // thread that formats it, which also takes the page faults.
    std::unique_ptr<char[]> texts[2] = {std::unique_ptr<char[]>(new char[size_t(round * room)]),
                                        std::unique_ptr<char[]>(new char[size_t(round * room)])};
    std::vector<qint64> sizes[2] = {std::vector<qint64>(size_t(threads)),
                                    std::vector<qint64>(size_t(threads))};
    const WholeTexts whole(std::max(result.width, result.height));
    auto formatRound = [&](qint64 start, int b) {
        Parallel::inBands(threads, [&, start, b](int t) {
            const qint64 i0 = qMin(total, start + t * piece);
            const qint64 i1 = qMin(total, i0 + piece);
            sizes[b][size_t(t)] =
                formatPixels(result, columns, whole, i0, i1, texts[b].get() + t * piece * room);
        });
    };
    formatRound(0, 0);
    int b = 0;
    for (qint64 start = 0; start < total; start += round, b ^= 1) {
        if (progress && progress->cancelled())
            return false;
        Parallel::Background next;
        if (start + round < total)
            next.start([&formatRound, start, round, b] { formatRound(start + round, b ^ 1); });
        bool ok = true;
        const qint64 from = out.pos();
        for (int t = 0; t < threads && ok; ++t)
            ok = put(out, texts[b].get() + t * piece * room, sizes[b][size_t(t)]);
        if (ok)
            startWriteBack(out, from, out.pos());
        next.wait();
        if (!ok)
            return false;
        if (progress) {
            progress->advance(qMin(round, total - start));
            if (progress->cancelled())
                return false;
        }
    }
    return true;
}

}  // namespace ResultMapFile
