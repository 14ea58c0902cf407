/*
 * Turns the counts of one exposure into a text file, and its absorbance or a true map into a
 * 2dData file. For text, formatRows gives every block of rows its own string and formats each
 * pixel through putFields, then writeText puts out the header and the strings in row order. The
 * bytes are therefore the same for any number of threads. The processed layout fills its array in
 * parallel and ends in writeMap, which leaves the file format to TDData0.
 */
#include "DemoImageFiles.h"

#include "DemoExposure.h"
#include "DemoParallel.h"
#include "TDData0.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

// x, y and two counts, four fields of at most ten digits each.
constexpr int maxLineBytes = 4 * 11;

// Returns one string per block, in row order. demoParallel runs no more blocks than there are
// rows, so with 64 threads and 32 rows the last 32 strings stay empty and add nothing to the file.
template <typename Line>
std::vector<std::string> formatRows(const DemoExposure& exposure, int threads, Line line)
{
    const int blocks = demoThreads(threads);
    std::vector<std::string> text(std::size_t(std::max(1, blocks)));
    demoParallel(exposure.height, blocks, [&](int first, int last, int block) {
        std::string& out = text[std::size_t(block)];
        // Room for the longest possible lines, so that p can run on without growing the string: 8
        // rows of 256 pixels take 8 * 256 * 44 = 90112 bytes.
        out.resize(std::size_t(last - first) * std::size_t(exposure.width) * maxLineBytes);
        char* p = out.data();
        char* const end = p + out.size();
        for (int r = first; r < last; ++r)
            for (int c = 0; c < exposure.width; ++c)
                p = line(p, end, c, r, c + exposure.width * r);
        // Cut the unused tail, or its zero bytes would land in the file between two blocks.
        out.resize(std::size_t(p - out.data()));
    });
    return text;
}

// The caller must leave room for a whole line of maxLineBytes, since the separators are stored
// without a look at end. Returns the place where the next pixel's line begins.
char* putFields(char* p, char* end, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    p = std::to_chars(p, end, a).ptr;
    *p++ = ' ';
    p = std::to_chars(p, end, b).ptr;
    *p++ = ' ';
    p = std::to_chars(p, end, c).ptr;
    *p++ = ' ';
    p = std::to_chars(p, end, d).ptr;
    *p++ = '\n';
    return p;
}

bool writeText(const QString& path, const QString& header, const std::vector<std::string>& blocks,
               QString& error)
{
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray head = header.toUtf8();
    ok = ok && file.write(head) == head.size();
    // Once a write fails or comes up short, ok stays false and the remaining blocks are skipped.
    for (const std::string& block : blocks)
        ok = ok && file.write(block.data(), qint64(block.size())) == qint64(block.size());
    if (!ok)
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return ok;
}

}  // namespace

namespace DemoImageFiles {

QString energyText(double energy)
{
    return QString::number(energy, 'g', 10);
}

bool writePlain(const QString& path, const DemoExposure& exposure, double energy, int threads, QString& error)
{
    const QString header =
        QStringLiteral("# ostra demo image, plain layout: x y i i0 per pixel (counts), rows outer\n"
                       "# X-NUM %1\n# Y-NUM %2\n# ENERGY = %3\n")
            .arg(exposure.width)
            .arg(exposure.height)
            .arg(energyText(energy));
    const auto text = formatRows(exposure, threads, [&](char* p, char* end, int x, int y, int k) {
        return putFields(p, end, std::uint32_t(x), std::uint32_t(y), exposure.i[k], exposure.i0[k]);
    });
    return writeText(path, header, text, error);
}

bool writePair(const QString& path, const DemoExposure& exposure, double energy, int threads, QString& error)
{
    const QString header =
        QStringLiteral(
            "# 2003901 ostra demo image, intensity pairs: x y i0 i per pixel (counts), rows outer\n"
            "# ENERGY = %1\n# I0 counts : 0\n# I counts : 1\n")
            .arg(energyText(energy));
    // The value order i0, i has to match the column numbers 0 and 1 in the header above.
    const auto text = formatRows(exposure, threads, [&](char* p, char* end, int x, int y, int k) {
        return putFields(p, end, std::uint32_t(x), std::uint32_t(y), exposure.i0[k], exposure.i[k]);
    });
    return writeText(path, header, text, error);
}

bool writeProcessed(const QString& path, const DemoExposure& exposure, double energy, int threads,
                    QString& error)
{
    QVector<double> mut(exposure.width * exposure.height);
    // Taken once before the threads start, so that they write through a plain pointer and none of
    // them can make the vector detach.
    double* out = mut.data();
    demoParallel(exposure.height, demoThreads(threads), [&](int first, int last, int) {
        for (int p = first * exposure.width; p < last * exposure.width; ++p)
            out[p] = exposure.absorbance(p);
    });
    return writeMap(path, mut, exposure.width, exposure.height,
                    QStringLiteral("ostra demo absorbance at %1 eV").arg(energyText(energy)), error);
}

bool writeMap(const QString& path, const QVector<double>& values, int width, int height,
              const QString& dataId, QString& error)
{
    TDData0 data;
    data.dataId = dataId;
    data.width = width;
    data.height = height;
    data.values = values;
    data.validFlags = QVector<bool>(values.size(), true);
    // Both bounds start beyond any expected value, so the first one replaces them. A NaN fails the
    // comparisons and leaves them as they are.
    data.minVal = 1e300;
    data.maxVal = -1e300;
    for (double v : values) {
        data.minVal = std::min(data.minVal, v);
        data.maxVal = std::max(data.maxVal, v);
    }
    if (!data.save(path)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace DemoImageFiles
