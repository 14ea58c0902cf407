#include "MapExport.h"

#include "AtomicFile.h"
#include "DetectorFrame.h"
#include "Progress.h"

#include <QCoreApplication>

#include <charconv>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

bool usable(const MapPlane& map, const QString& path, QString& error)
{
    if (map.values && map.width > 0 && map.height > 0 && qint64(map.width) * map.height <= MaxFramePixels)
        return true;
    error = QCoreApplication::translate("MapExport", "%1: there is no map to write").arg(path);
    return false;
}

bool stopped(Progress* progress, QString& error)
{
    if (!progress || !progress->cancelled())
        return false;
    error = Progress::cancelledText();
    return true;
}

}  // namespace

namespace MapExport {

bool writeTiff(const QString& path, const MapPlane& map, QString& error, Progress* progress)
{
    if (!usable(map, path, error))
        return false;
    // The floats are converted into one block at a time, each written as it
    // fills and its writing to disk started at once: the general page
    // writer's copies (to samples, to the page's type, to libtiff's memory
    // file) and a fresh buffer of the whole file cost more than the disk,
    // and the sync then waits for the last block only. The layout is the
    // one writeTiffStack gives one uncompressed little-endian strip, byte
    // for byte: the header, the samples, then the directory.
    const quint32 width = quint32(map.width), height = quint32(map.height);
    const quint64 dataBytes = quint64(width) * height * sizeof(float);
    constexpr int kEntries = 11;
    constexpr size_t kDirectoryBytes = 2 + 12 * kEntries + 4;
    const quint64 directory = 8 + dataBytes;
    constexpr size_t kBlockBytes = size_t(1) << 21;
    std::vector<unsigned char> block(kBlockBytes);
    size_t used = 0;
    qint64 sent = 0;
    if (progress)
        progress->setTotal(height + 1);
    AtomicFile written(path);
    bool ok = written.open(QIODevice::WriteOnly);
    const auto send = [&] {
        ok = ok && written.write(reinterpret_cast<const char*>(block.data()), qint64(used)) == qint64(used);
        if (ok)
            written.startWriteBack(sent, sent + qint64(used));
        sent += qint64(used);
        used = 0;
    };
    const auto put16 = [](unsigned char* at, quint32 v) {
        at[0] = uchar(v);
        at[1] = uchar(v >> 8);
    };
    const auto put32 = [](unsigned char* at, quint32 v) {
        for (int b = 0; b < 4; ++b)
            at[b] = uchar(v >> (8 * b));
    };
    block[0] = block[1] = 'I';
    put16(block.data() + 2, 42);
    put32(block.data() + 4, quint32(directory));
    used = 8;
    for (quint32 r = 0; r < height && ok; ++r) {
        const quint32 row = map.rows == RowOrder::TopDown ? r : height - 1 - r;
        const double* from = map.values + qint64(row) * width;
        for (quint32 x = 0; x < width;) {
            const quint32 n = quint32(std::min<quint64>(width - x, (kBlockBytes - used) / sizeof(float)));
            unsigned char* to = block.data() + used;
            for (quint32 k = 0; k < n; ++k) {
                const float v = float(from[x + k]);
                std::memcpy(to + size_t(k) * sizeof(float), &v, sizeof v);
            }
            used += size_t(n) * sizeof(float);
            x += n;
            if (kBlockBytes - used < sizeof(float))
                send();
        }
        if (progress)
            progress->advance();
        if (stopped(progress, error))
            return false;  // the temporary file goes with `written`
    }
    if (kBlockBytes - used < kDirectoryBytes)
        send();
    enum : quint16 { Short = 3, Long = 4 };
    unsigned char* entry = block.data() + used;
    put16(entry, kEntries);
    entry += 2;
    // Tags in ascending order, each value in its entry; a count above what
    // a short holds is a long, as libtiff writes it.
    const auto tag = [&entry, &put16, &put32](quint16 id, quint16 type, quint32 value) {
        put16(entry, id);
        put16(entry + 2, type);
        put32(entry + 4, 1);
        put32(entry + 8, 0);
        if (type == Short)
            put16(entry + 8, value);
        else
            put32(entry + 8, value);
        entry += 12;
    };
    const auto shortOrLong = [](quint32 v) { return v <= 0xffff ? quint16(Short) : quint16(Long); };
    tag(256, shortOrLong(width), width);    // image width
    tag(257, shortOrLong(height), height);  // image length
    tag(258, Short, 32);                    // bits per sample
    tag(259, Short, 1);                     // no compression
    tag(262, Short, 1);                     // black is zero
    tag(273, Long, 8);                      // the strip's offset
    tag(277, Short, 1);                     // samples per pixel
    tag(278, shortOrLong(height), height);  // rows per strip: one strip
    tag(279, Long, quint32(dataBytes));     // the strip's bytes
    tag(284, Short, 1);                     // samples contiguous
    tag(339, Short, 3);                     // IEEE floating point
    put32(entry, 0);                        // no next page
    used += kDirectoryBytes;
    send();
    if (progress)
        progress->advance();
    if (!ok || !written.commit()) {
        error =
            QCoreApplication::translate("TiffWriter", "%1 cannot be written: %2").arg(path, written.reason());
        return false;
    }
    return true;
}

bool writeCsv(const QString& path, const MapPlane& map, QString& error, Progress* progress)
{
    if (!usable(map, path, error))
        return false;
    if (progress)
        progress->setTotal(map.height);
    AtomicFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    // Written in blocks: one write call per line would cost more than the
    // numbers' text.
    std::vector<char> block;
    block.reserve(1 << 20);
    auto flush = [&] {
        if (ok && !block.empty())
            ok = out.write(block.data(), qint64(block.size())) == qint64(block.size());
        block.clear();
    };
    const char header[] = "x,y,value\n";
    block.insert(block.end(), header, header + sizeof header - 1);
    char text[96];
    for (int r = 0; ok && r < map.height; ++r) {
        for (int c = 0; c < map.width; ++c) {
            const double v = map.values[qint64(r) * map.width + c];
            char* const end = text + sizeof text;
            block.insert(block.end(), text, std::to_chars(text, end, c).ptr);
            block.push_back(',');
            block.insert(block.end(), text, std::to_chars(text, end, r).ptr);
            block.push_back(',');
            // A pixel without a value is an empty cell, as spreadsheets and
            // data frames read a missing one.
            if (v == v)
                block.insert(block.end(), text, std::to_chars(text, end, v).ptr);
            block.push_back('\n');
        }
        if (block.size() > (1 << 20) - 4096)
            flush();
        if (progress) {
            progress->advance();
            if (progress->cancelled())
                break;
        }
    }
    if (stopped(progress, error))
        return false;  // the temporary file goes with `out`
    flush();
    ok = ok && out.commit();
    if (!ok)
        error = QCoreApplication::translate("MapExport", "%1 cannot be written: %2").arg(path, out.reason());
    return ok;
}

}  // namespace MapExport
