#include "FuzzBodies.h"

#include <QDir>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "A2DData.h"
#include "AMutE.h"
#include "CsvTable.h"
#include "ReferenceReaders.h"
#include "SessionFile.h"
#include "TDData0.h"
#include "TakeItem.h"
#include "TextImage.h"
#include "TiffStack.h"

namespace fuzz {

namespace {

bool broken(const char* harness, const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "%s: %s%s%s\n", harness, what, detail.isEmpty() ? "" : ": ",
                 detail.toLocal8Bit().constData());
    return false;
}

// The readers take bytes they do not own: no copy, so that a read past the
// end of the input is a read past the end of the fuzzer's buffer.
QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
}

// NaN is a value the readers pass on like any other: compared by its bits.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value the reader computes from two others that are both NaN is either
// one's NaN, as the compiler orders the operands: any NaN matches any NaN.
bool sameComputed(double a, double b)
{
    return sameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

QString pointText(int k, const MutPoint& p)
{
    return QStringLiteral("point %1 (%2, %3, %4)")
        .arg(k)
        .arg(p.angle, 0, 'g', 17)
        .arg(p.energy, 0, 'g', 17)
        .arg(p.mu, 0, 'g', 17);
}

// The 9809 layout reads the angle and computes the energy and mu; the
// column layout reads the energy and mu and computes the angle.
bool samePoints(const char* harness, const QVector<MutPoint>& got, const QVector<MutPoint>& expected,
                bool layout9809)
{
    if (got.size() != expected.size())
        return broken(harness, "number of points differs from the plain reader",
                      QStringLiteral("%1, expected %2").arg(got.size()).arg(expected.size()));
    for (int k = 0; k < got.size(); ++k) {
        const MutPoint& a = got[k];
        const MutPoint& b = expected[k];
        const bool same =
            layout9809
                ? sameBits(a.angle, b.angle) && sameComputed(a.energy, b.energy) && sameComputed(a.mu, b.mu)
                : sameComputed(a.angle, b.angle) && sameBits(a.energy, b.energy) && sameBits(a.mu, b.mu);
        if (!same)
            return broken(harness, "a point differs from the plain reader",
                          pointText(k, a) + QStringLiteral(", expected ") + pointText(k, b));
    }
    return true;
}

// What a successful read must leave: valid, and extents that are those of
// its points, widened in file order the way the model widens them.
bool spectrumState(const char* harness, const AMutE& m, bool ok)
{
    if (m.valid != ok)
        return broken(harness, "valid differs from the result of the read");
    if (ok == m.points.isEmpty())
        return broken(harness, "the result of the read does not follow the points");
    if (!ok)
        return true;
    double ext[6] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    for (const MutPoint& p : m.points) {
        const double v[3] = {p.angle, p.energy, p.mu};
        for (int k = 0; k < 3; ++k) {
            if (v[k] < ext[2 * k])
                ext[2 * k] = v[k];
            if (v[k] > ext[2 * k + 1])
                ext[2 * k + 1] = v[k];
        }
    }
    const double got[6] = {m.angleMin, m.angleMax, m.energyMin, m.energyMax, m.muMin, m.muMax};
    for (int k = 0; k < 6; ++k)
        if (!sameBits(got[k], ext[k]))
            return broken(harness, "an extent is not that of the points");
    return true;
}

// Everything the panel asks of a spectrum it has read, at energies inside,
// at and outside the data and at values no energy should have. Only the
// index of the interpolation segment has a promise to check; the rest must
// simply not fault, whatever NaN or infinity the file brought.
bool useSpectrum(const char* harness, AMutE& m)
{
    const int n = m.points.size();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edge = m.findEdge();
    const double probes[] = {edge,
                             m.energyMin,
                             m.energyMax,
                             n ? m.points[0].energy : 1.0,
                             n ? m.points[n - 1].energy : 2.0,
                             n > 2 ? m.points[n / 2].energy : 3.0,
                             n > 2 ? (m.points[1].energy + m.points[2].energy) / 2 : 4.0,
                             0.0,
                             -1.0,
                             8333.0,
                             inf,
                             -inf,
                             nan};
    // The bisection for ascending energies must find the segment the walk
    // finds, equal energies and all.
    const bool ascending = m.energiesAscend();
    for (double e : probes) {
        const int s = m.segmentIndex(e);
        if (n >= 2 && (s < 0 || s > n - 2))
            return broken(harness, "segmentIndex outside the points", QString::number(s));
        if (ascending && m.segmentIndex(e, true) != s)
            return broken(
                harness, "the bisection found another segment than the walk",
                QStringLiteral("at %1: %2, walk %3").arg(e, 0, 'g', 17).arg(m.segmentIndex(e, true)).arg(s));
        for (int mode = -1; mode <= 5; ++mode) {
            const double v = m.valueAt(mode, e);
            if (ascending && !sameBits(m.valueAt(mode, e, true), v))
                return broken(harness, "the value by bisection differs from the walk's");
            double lo = 1e300;
            double hi = -1e300;
            m.valueRange(mode, e - 50, e + 50, lo, hi);
        }
        double out = 0.0;
        m.bgSubtractedAt(e, false, out);
        m.bgSubtractedAt(e, true, out);
    }
    for (int mode = -1; mode <= 5; ++mode)
        for (int i = -1; i <= n; ++i)
            m.valueAtIndex(mode, i);
    m.edge = edge;
    m.preEdgeEnd = edge - 50;
    m.postEdgeStart = edge + 100;
    m.fitLines();
    m.edgeJump();
    m.dE = 5.0;
    m.findEdge();
    m.valueAt(ByTwoLines, edge);
    return true;
}

bool spectrum(const char* harness, const QByteArray& bytes, bool layout9809)
{
    if (AMutE::is9809Data(bytes) != reference::is9809(bytes))
        return broken(harness, "the layout test differs from the plain reader");
    AMutE m;
    const bool ok = layout9809 ? m.read9809Data(bytes) : m.readColumnData(bytes);
    const QVector<MutPoint> expected =
        layout9809 ? reference::points9809(bytes) : reference::columnPoints(bytes);
    return samePoints(harness, m.points, expected, layout9809) && spectrumState(harness, m, ok)
           && useSpectrum(harness, m);
}

QString pixelText(int k, double x, double y, double mu)
{
    return QStringLiteral("pixel %1 (%2, %3, mu %4)")
        .arg(k)
        .arg(x, 0, 'g', 17)
        .arg(y, 0, 'g', 17)
        .arg(mu, 0, 'g', 17);
}

QString pixelText(const A2DData& image, int k)
{
    return pixelText(k, image.pixelX(k), image.pixelY(k), image.absorbanceAt(k));
}

bool samePixel(const A2DData& a, const A2DData& b, int k)
{
    return sameBits(a.pixelX(k), b.pixelX(k)) && sameBits(a.pixelY(k), b.pixelY(k))
           && sameBits(a.absorbanceAt(k), b.absorbanceAt(k));
}

// An image that holds something, for the reads that must replace it.
void fillEarlier(A2DData& image, int n)
{
    QVector<Pixel2D> records(n);
    for (Pixel2D& p : records)
        p.x = p.y = p.i = p.i0 = 7.0;
    image.setPixels(records);
}

// Where two lists of lines part, with the lines escaped for the terminal.
QString firstDifference(const QStringList& got, const QStringList& expected)
{
    const auto escaped = [](const QString& t) {
        QString out;
        for (QChar c : t)
            out += (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                       ? QString(c)
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return out;
    };
    for (int k = 0; k < qMax(got.size(), expected.size()); ++k)
        if (got.value(k) != expected.value(k) || k >= got.size() || k >= expected.size())
            return QStringLiteral("line %1 [%2], expected [%3]")
                .arg(k)
                .arg(escaped(got.value(k)), escaped(expected.value(k)));
    return QString();
}

bool splitReadAgrees(const char* harness, const QByteArray& bytes);

bool textImage(const char* harness, const QByteArray& bytes)
{
    // Whatever an earlier image left must go.
    A2DData image;
    image.headerLines << QStringLiteral("# earlier");
    fillEarlier(image, 3);
    image.width = 7;
    image.height = 9;
    const TextImageLoad got = loadTextImageData(bytes, image);
    const reference::Image expected = reference::textImage(bytes);

    if (!got.opened)
        return broken(harness, "bytes in memory did not count as opened");
    if (image.headerLines != expected.headerLines)
        return broken(harness, "header lines differ from the plain reader",
                      firstDifference(image.headerLines, expected.headerLines));
    if (got.energyTexts != expected.energyTexts)
        return broken(harness, "energy texts differ from the plain reader");
    if (image.width != expected.width || image.height != expected.height)
        return broken(harness, "size differs from the plain reader",
                      QStringLiteral("%1 x %2, expected %3 x %4")
                          .arg(image.width)
                          .arg(image.height)
                          .arg(expected.width)
                          .arg(expected.height));
    if (image.pixelCount() != expected.pixels.size())
        return broken(harness, "number of pixels differs from the plain reader",
                      QStringLiteral("%1, expected %2").arg(image.pixelCount()).arg(expected.pixels.size()));
    for (int k = 0; k < image.pixelCount(); ++k) {
        const Pixel2D& b = expected.pixels[k];
        const double mu = A2DData::absorbanceOf(b);
        if (!sameBits(image.pixelX(k), b.x) || !sameBits(image.pixelY(k), b.y)
            || !sameBits(image.absorbanceAt(k), mu))
            return broken(harness, "a pixel differs from the plain reader",
                          pixelText(image, k) + QStringLiteral(", expected ") + pixelText(k, b.x, b.y, mu));
    }
    if (got.loaded != expected.loaded)
        return broken(harness, "loaded differs from the plain reader");
    // Big files are read in parallel: the same text split into stretches
    // must give the same image.
    return splitReadAgrees(harness, bytes);
}

struct ImageRead
{
    A2DData image;
    TextImageLoad load;
};

ImageRead readTextImage(const QByteArray& bytes, const TextImageDetail::Tuning& tuning)
{
    ImageRead r;
    // Whatever an earlier image left must go, and its room must not show.
    r.image.headerLines << QStringLiteral("# earlier");
    fillEarlier(r.image, 40);
    r.image.width = 7;
    r.image.height = 9;
    r.load = TextImageDetail::loadBytes(bytes.constData(), bytes.size(), r.image, tuning);
    return r;
}

// Every part of a read, bit for bit; how is the name of the read that
// differs from the one on the calling thread.
bool sameRead(const char* harness, const QString& how, const ImageRead& got, const ImageRead& expected)
{
    const A2DData& a = got.image;
    const A2DData& b = expected.image;
    if (got.load.opened != expected.load.opened || got.load.loaded != expected.load.loaded)
        return broken(harness, "what the load reports differs", how);
    if (a.headerLines != b.headerLines)
        return broken(harness, "header lines differ",
                      how + QStringLiteral(": ") + firstDifference(a.headerLines, b.headerLines));
    if (got.load.energyTexts != expected.load.energyTexts)
        return broken(harness, "energy texts differ",
                      how + QStringLiteral(": ")
                          + firstDifference(got.load.energyTexts, expected.load.energyTexts));
    if (a.width != b.width || a.height != b.height)
        return broken(harness, "size differs",
                      how
                          + QStringLiteral(": %1 x %2, expected %3 x %4")
                                .arg(a.width)
                                .arg(a.height)
                                .arg(b.width)
                                .arg(b.height));
    if (a.pixelCount() != b.pixelCount())
        return broken(harness, "number of pixels differs",
                      how + QStringLiteral(": %1, expected %2").arg(a.pixelCount()).arg(b.pixelCount()));
    for (int k = 0; k < a.pixelCount(); ++k) {
        if (!samePixel(a, b, k))
            return broken(harness, "a pixel differs",
                          how + QStringLiteral(": ") + pixelText(a, k) + QStringLiteral(", expected ")
                              + pixelText(b, k));
    }
    return true;
}

// FNV-1a: the splits of a read are chosen by it.
quint32 hashOf(const QByteArray& bytes)
{
    quint32 hash = 2166136261u;
    for (char c : bytes)
        hash = (hash ^ quint8(c)) * 16777619u;
    return hash;
}

// The text split into stretches of a few bytes and read in one pass and in
// two, by one thread and by several, against the read of the whole text on
// the calling thread. The splits come from the bytes, so that a kept input
// splits the same way again.
bool threadedReadsAgree(const char* harness, const QByteArray& bytes)
{
    using TextImageDetail::Tuning;
    Tuning alone;
    alone.parallelFrom = std::numeric_limits<qint64>::max();
    const ImageRead expected = readTextImage(bytes, alone);
    const quint32 hash = hashOf(bytes);
    struct Split
    {
        Tuning::OnePass onePass;
        int threads;
        qint64 stretch;
        int maxStretches;
    };
    // One thread takes the stretches in order, which is quick and finds
    // what depends on the split alone; several (each started thread costs
    // more than the read) make the pipeline of the one pass wait for itself.
    // A stretch of one byte with few stretches allowed gives stretches of
    // many lines, and lines of many stretches' worth of bytes.
    const Split splits[] = {
        {Tuning::OnePass::Never, 1, 1 + qint64(hash % 48), 512},
        {Tuning::OnePass::Never, 1, 1, 2 + int((hash >> 4) % 7)},
        {Tuning::OnePass::Always, 1, 1 + qint64((hash >> 8) % 48), 512},
        {Tuning::OnePass::Always, 1, 1, 2 + int((hash >> 12) % 7)},
        {Tuning::OnePass::Always, 3, 1 + qint64((hash >> 16) % 48), 3 + int((hash >> 24) % 30)},
    };
    for (const Split& s : splits) {
        Tuning t;
        t.parallelFrom = 0;
        t.bytesPerStretch = s.stretch;
        t.maxStretches = s.maxStretches;
        t.threads = s.threads;
        t.onePass = s.onePass;
        const QString how =
            QStringLiteral("%1 pass, %2 threads, stretches of %3 bytes, at most %4")
                .arg(s.onePass == Tuning::OnePass::Always ? QStringLiteral("one") : QStringLiteral("two"))
                .arg(s.threads)
                .arg(s.stretch)
                .arg(s.maxStretches);
        if (!sameRead(harness, how, readTextImage(bytes, t), expected))
            return false;
    }
    return true;
}

// One split of the reads above, for the harnesses whose main check is
// against the plain reader.
bool splitReadAgrees(const char* harness, const QByteArray& bytes)
{
    using TextImageDetail::Tuning;
    Tuning alone;
    alone.parallelFrom = std::numeric_limits<qint64>::max();
    Tuning split;
    split.parallelFrom = 0;
    split.bytesPerStretch = 1 + qint64(hashOf(bytes) % 64);
    split.threads = 1;
    split.onePass = Tuning::OnePass::Always;
    const QString how = QStringLiteral("one pass, stretches of %1 bytes").arg(split.bytesPerStretch);
    return sameRead(harness, how, readTextImage(bytes, split), readTextImage(bytes, alone));
}

bool sameTDData0(const TDData0& a, const TDData0& b)
{
    if (a.width != b.width || a.height != b.height || a.dataId != b.dataId
        || a.values.size() != b.values.size() || a.validFlags != b.validFlags)
        return false;
    return a.values.isEmpty()
           || std::memcmp(a.values.constData(), b.values.constData(),
                          size_t(a.values.size()) * sizeof(double))
                  == 0;
}

}  // namespace

bool columnSpectrum(const uint8_t* data, size_t size)
{
    return spectrum("columnspectrum", bytesOf(data, size), false);
}

bool spectrum9809(const uint8_t* data, size_t size)
{
    return spectrum("spectrum9809", bytesOf(data, size), true);
}

bool plainImage(const uint8_t* data, size_t size)
{
    return textImage("plainimage", bytesOf(data, size));
}

// Mutations soon break the first line that selects the intensity-pair
// layout; it is put back so that every input exercises that layout.
bool pairImage(const uint8_t* data, size_t size)
{
    QByteArray bytes = bytesOf(data, size);
    const int bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.mid(bom, 9) != "# 2003901")
        bytes = QByteArray("# 2003901\n") + bytes;
    return textImage("pairimage", bytes);
}

// Every input in both layouts: as it is, and as the intensity-pair layout
// when it is not that already.
bool parallelImage(const uint8_t* data, size_t size)
{
    const char* h = "parallelimage";
    const QByteArray bytes = bytesOf(data, size);
    if (!threadedReadsAgree(h, bytes))
        return false;
    const int bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return bytes.mid(bom, 9) == "# 2003901" || threadedReadsAgree(h, QByteArray("# 2003901\n") + bytes);
}

bool tdData0(const uint8_t* data, size_t size)
{
    const char* h = "tddata0";
    const QByteArray bytes = bytesOf(data, size);

    TDData0Header header;
    const bool headerRead = TDData0::readHeaderData(bytes, header);
    if (headerRead != TDData0::isTDData0Data(bytes) || header.ok != headerRead)
        return broken(h, "the header read disagrees with the magic test");

    TDData0 before(2, 1);
    before.values = {7.0, -8.0};
    before.validFlags = {true, false};
    before.dataId = QStringLiteral("before");
    TDData0 d(2, 1);
    d.values = before.values;
    d.validFlags = before.validFlags;
    d.dataId = before.dataId;
    const bool ok = d.readData(bytes);

    A2DData image;
    image.width = 5;
    fillEarlier(image, 2);
    if (loadProcessedImageData(bytes, image) != ok)
        return broken(h, "the processed image read disagrees with the 2dData read");

    if (!ok) {
        if (!sameTDData0(d, before))
            return broken(h, "a failed read changed the object");
        if (image.width != 0 || image.height != 0 || !image.isEmpty() || !image.headerLines.isEmpty())
            return broken(h, "a failed read left an image behind");
        return true;
    }

    if (!headerRead)
        return broken(h, "a file without a header was read");
    const qint64 count = qint64(d.width) * d.height;
    if (d.width < 0 || d.height < 0 || d.values.size() != count || d.validFlags.size() != count)
        return broken(h, "the arrays do not have width x height entries",
                      QStringLiteral("%1 x %2").arg(d.width).arg(d.height));
    if (d.width != header.width || d.height != header.height || d.dataId != header.dataId)
        return broken(h, "the object differs from its header");
    if (count > 0) {
        if (header.headerSize < 0 || header.headerSize > qint64(size)
            || (qint64(size) - header.headerSize) / 9 < count)
            return broken(h, "read more pixels than the file holds");
        const uint8_t* v = data + header.headerSize;
        for (qint64 k = 0; k < count; ++k) {
            quint64 bits = 0;
            for (int b = 7; b >= 0; --b)
                bits = (bits << 8) | v[8 * k + b];
            double value;
            std::memcpy(&value, &bits, sizeof value);
            if (!sameBits(d.values[int(k)], value) || d.validFlags[int(k)] != (v[8 * count + k] != 0))
                return broken(h, "a pixel is not the one in the file", QString::number(k));
        }
    }
    if (image.width != d.width || image.height != d.height || image.pixelCount() != count
        || !image.headerLines.isEmpty())
        return broken(h, "the processed image does not have the file's size");
    for (int k = 0; k < count; ++k) {
        if (image.pixelX(k) != k % d.width || image.pixelY(k) != k / d.width
            || !sameBits(image.absorbanceAt(k), d.values[k]))
            return broken(h, "a processed pixel is not its value", QString::number(k));
    }

    // What was read must survive being written and read back.
    const QByteArray again = d.toData();
    TDData0Header written;
    if (!TDData0::readHeaderData(again, written) || written.headerSize % 256 != 0
        || written.headerSize + 9 * count != again.size())
        return broken(h, "the written file does not have the layout's size");
    TDData0 e;
    if (!e.readData(again) || !sameTDData0(d, e))
        return broken(h, "a written file does not read back the same");
    return true;
}

bool takeItemWalk(const uint8_t* data, size_t size)
{
    const char* h = "takeitem";
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QString rest = line;
    // Each item shortens the rest, so the walk ends within size + 1 steps.
    for (int step = 0; step <= line.size() + 1; ++step) {
        QString item;
        QString expectedItem;
        const QString next = takeItem(rest, item);
        const QString expectedNext = reference::takeItem(rest, expectedItem);
        if (item != expectedItem || next != expectedNext)
            return broken(
                h, "an item differs from the regular-expression splitter",
                QStringLiteral("[%1] [%2], expected [%3] [%4]").arg(item, next, expectedItem, expectedNext));
        if (rest.isEmpty())
            return true;
        if (next.size() >= rest.size())
            return broken(h, "the rest did not shrink");
        rest = next;
    }
    return broken(h, "the walk did not end");
}

bool sessionFile(const uint8_t* data, size_t size)
{
    const char* h = "sessionfile";
    // A folder that does not exist: the reader must not need the files.
    const QString base = QStringLiteral("/nonexistent-ostra-fuzz/sessions");
    const QByteArray bytes = bytesOf(data, size);

    SessionFile s;
    s.output = QStringLiteral("/earlier/result.txt");
    s.showMap = 2;
    const QByteArray before = s.toJson(base);
    QString error;
    if (!SessionFile::parse(bytes, base, s, error)) {
        if (error.isEmpty())
            return broken(h, "a failure without a reason");
        if (s.toJson(base) != before)
            return broken(h, "a failed read changed the session");
        return true;
    }
    if (s.references.size() > SessionFile::referenceRows
        || s.energyPoints.size() > SessionFile::energyPointRows)
        return broken(h, "more rows than the panel has");
    if (s.showMap && (*s.showMap < 1 || *s.showMap > SessionFile::energyPointRows))
        return broken(h, "showMap is no row", QString::number(*s.showMap));
    QStringList paths = s.inputFiles();
    if (s.output && !s.output->isEmpty())
        paths << *s.output;
    for (const QString& p : paths)
        if (!QDir::isAbsolutePath(p) || QDir::cleanPath(p) != p)
            return broken(h, "a path in memory is not absolute and clean", p);

    // A session the program writes must read back as itself.
    const QByteArray json = s.toJson(base);
    SessionFile again;
    QString againError;
    if (!SessionFile::parse(json, base, again, againError))
        return broken(h, "the written session does not read", againError);
    if (again.toJson(base) != json)
        return broken(h, "the written session reads back different", QString::fromUtf8(json));
    return true;
}

// A stack opened from any bytes either names the file in its refusal or
// has frames of a size it can hold; every frame then reads to that size or
// is refused by name, without touching the others.
bool tiffStack(const uint8_t* data, size_t size)
{
    const char* harness = "tiffstack";
    const QByteArray bytes = bytesOf(data, size);
    const QString name = QStringLiteral("input.tif");
    TiffStack stack;
    QString error;
    if (!stack.openData(bytes, name, error)) {
        if (!error.startsWith(name))
            return broken(harness, "a refusal does not name the file", error);
        return true;
    }
    const qint64 pixels = qint64(stack.width()) * stack.height();
    if (stack.frameCount() < 1 || stack.width() < 1 || stack.height() < 1 || pixels > MaxFramePixels)
        return broken(harness, "an opened stack has no frames or impossible sizes");
    const int last = stack.frameCount() - 1;
    for (int k : {0, 1, 2, last, 0}) {
        if (k > last)
            continue;
        DetectorFrame frame;
        error.clear();
        if (!stack.readFrame(k, frame, error)) {
            if (!error.startsWith(name))
                return broken(harness, "a frame's refusal does not name the file", error);
            continue;
        }
        if (frame.width != stack.width() || frame.height != stack.height()
            || qint64(frame.samples.size()) != pixels || frame.kind != stack.kind()
            || frame.bits != stack.bits())
            return broken(harness, "a frame read is not of the stack's size and samples");
    }
    return true;
}

bool csvTable(const uint8_t* data, size_t size)
{
    const char* h = "csvtable";
    const QByteArray bytes = bytesOf(data, size);
    QVector<QStringList> records{{QStringLiteral("earlier")}};
    QString error;
    const bool read = CsvTable::parse(bytes, records, error);
    // Text is read whole or not at all: a NUL or a byte that is not UTF-8
    // once ended the text there without a word.
    // The decoder drops a leading byte-order mark.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const bool text =
        !bytes.contains('\0') && QString::fromUtf8(bytes.constData(), bytes.size()).toUtf8() == body;
    if (read && !text)
        return broken(h, "read bytes that are not UTF-8 text");
    if (!read) {
        if (error.isEmpty())
            return broken(h, "a failure without a reason");
        if (records != QVector<QStringList>{{QStringLiteral("earlier")}})
            return broken(h, "a failed read changed the records");
        return true;
    }
    for (const QStringList& r : records) {
        if (r.size() != records.first().size())
            return broken(h, "records of different lengths", QString::number(r.size()));
    }
    // What is written reads back as it was: summaries are merged that way.
    QByteArray written;
    for (const QStringList& r : records)
        written += CsvTable::line(r);
    QVector<QStringList> back;
    if (!CsvTable::parse(written, back, error))
        return broken(h, "its own output refused", error);
    if (back != records)
        return broken(h, "its own output read back otherwise");
    return true;
}

const std::vector<Harness>& harnesses()
{
    static const std::vector<Harness> all = {
        {"columnspectrum", columnSpectrum},
        {"spectrum9809", spectrum9809},
        {"plainimage", plainImage},
        {"pairimage", pairImage},
        {"tddata0", tdData0},
        {"takeitem", takeItemWalk},
        {"sessionfile", sessionFile},
        {"parallelimage", parallelImage},
        {"tiffstack", tiffStack},
        {"csvtable", csvTable},
        {"hdf5layouts", hdf5Layouts},
    };
    return all;
}

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void setUp()
{
    qInstallMessageHandler(silent);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // The reference readers' streams decode as the readers do; Qt 6's always do.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
#endif
}

}  // namespace fuzz
