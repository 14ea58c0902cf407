#include "MapExport.h"

#include "AtomicFile.h"
#include "DetectorFrame.h"
#include "Progress.h"
#include "TiffWriter.h"

#include <QCoreApplication>

#include <charconv>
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
    if (progress)
        progress->setTotal(map.height + 1);
    DetectorFrame frame;
    frame.width = map.width;
    frame.height = map.height;
    frame.kind = SampleKind::Float;
    frame.bits = 32;
    sizeSamples(frame.samples, qint64(map.width) * map.height);
    for (int r = 0; r < map.height; ++r) {
        const int row = map.rows == RowOrder::TopDown ? r : map.height - 1 - r;
        const double* from = map.values + qint64(row) * map.width;
        std::copy(from, from + map.width, frame.samples.begin() + qint64(r) * map.width);
        if (progress)
            progress->advance();
    }
    if (stopped(progress, error))
        return false;
    std::vector<DetectorFrame> frames;
    frames.push_back(std::move(frame));
    const bool ok = writeTiffStack(path, frames, TiffLayout(), error);
    if (progress)
        progress->advance();
    return ok;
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
