/*
 * Builds a TIFF through libtiff in a growing byte buffer, then hands the finished bytes to
 * AtomicFile::save. The read, write, seek and size callbacks share one MemoryFile and its single
 * position. For each frame in turn, writePage sets the tags, packs the samples into the page's
 * type, writes them as tiles or strips and ends the directory. A page that fails stops the loop,
 * and the first libtiff error goes into the message the caller gets.
 */
#include "TiffWriter.h"

#include <QCoreApplication>
#include <QFile>
#include "AtomicFile.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct WriteMessages
{
    QString first;
};

int onWriteError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* m = static_cast<WriteMessages*>(user);
    // Only the first message is kept, so a later error cannot replace it; vsnprintf cuts it at 511
    // characters.
    if (m->first.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->first = QString::fromLocal8Bit(text);
    }
    // A nonzero return tells libtiff that the message is handled, so its global handler is not
    // called as well.
    return 1;
}

int onWriteWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct MemoryFile
{
    QByteArray bytes;
    qint64 position = 0;
};

tmsize_t memoryRead(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<MemoryFile*>(h);
    // The count is clamped to what is left: with 100 bytes held and the position at 90, a request
    // for 20 gives 10. A position past the end gives 0 rather than a negative count.
    const qint64 count = qBound(qint64(0), qint64(m->bytes.size() - m->position), qint64(n));
    std::memcpy(buffer, m->bytes.constData() + m->position, size_t(count));
    m->position += count;
    return tmsize_t(count);
}

tmsize_t memoryWrite(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<MemoryFile*>(h);
    // The buffer is resized with an int, so a write that would pass this limit fails with -1
    // before the size is narrowed.
    if (m->position + n > qint64(INT_MAX - 64))
        return -1;
    // The buffer grows only when a write runs past its end; a write further back, after a seek,
    // overwrites bytes in place and keeps the size.
    if (m->position + n > m->bytes.size())
        m->bytes.resize(int(m->position + n));
    std::memcpy(m->bytes.data() + m->position, buffer, size_t(n));
    m->position += n;
    return n;
}

toff_t memorySeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(h);
    const qint64 base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes.size() : 0;
    // The position may land beyond the end, since the buffer is not resized until something is
    // written there.
    m->position = base + qint64(offset);
    return toff_t(m->position);
}

int memoryClose(thandle_t)
{
    return 0;
}

toff_t memorySize(thandle_t h)
{
    return toff_t(static_cast<MemoryFile*>(h)->bytes.size());
}

template <class T>
void narrow(const Samples& in, std::vector<unsigned char>& out)
{
    out.resize(in.size() * sizeof(T));
    for (size_t k = 0; k < in.size(); ++k) {
        // The value is copied as bytes in the machine's own order; libtiff swaps them when the
        // file's order differs.
        const T v = T(in[k]);
        std::memcpy(out.data() + k * sizeof(T), &v, sizeof(T));
    }
}

void packed(const DetectorFrame& f, std::vector<unsigned char>& out)
{
    // The last branch of each integer kind takes any other width as 32 bits, and that of Float as
    // 64, so bits must agree with the type chosen here: writePage computes its offsets from bits.
    switch (f.kind) {
    case SampleKind::Unsigned:
        if (f.bits == 8)
            narrow<uint8_t>(f.samples, out);
        else if (f.bits == 16)
            narrow<uint16_t>(f.samples, out);
        else
            narrow<uint32_t>(f.samples, out);
        return;
    case SampleKind::Signed:
        if (f.bits == 8)
            narrow<int8_t>(f.samples, out);
        else if (f.bits == 16)
            narrow<int16_t>(f.samples, out);
        else
            narrow<int32_t>(f.samples, out);
        return;
    case SampleKind::Float:
        if (f.bits == 32)
            narrow<float>(f.samples, out);
        else
            narrow<double>(f.samples, out);
        return;
    }
}

bool writePage(TIFF* tif, const DetectorFrame& f, const TiffLayout& layout, int page, int pages)
{
    const int bytes = f.bits / 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(f.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(f.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(f.bits));
    // Readers take samples as unsigned integers when this tag is absent, so signed and
    // floating-point pages depend on it.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT,
                 uint16_t(f.kind == SampleKind::Float    ? SAMPLEFORMAT_IEEEFP
                          : f.kind == SampleKind::Signed ? SAMPLEFORMAT_INT
                                                         : SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION,
                 uint16_t(layout.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE));
    if (pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        // Page numbers count from 0: the second of three pages is written as 1 and 3.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
    }
    std::vector<unsigned char> raw;
    packed(f, raw);
    // Held in 64 bits so that the row offsets below, y0 times this, do not overflow an int on
    // large frames.
    const qint64 rowBytes = qint64(f.width) * bytes;
    if (layout.tiled) {
        const int t = layout.tileSize;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(t));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(t));
        std::vector<unsigned char> tile(size_t(qint64(t) * t * bytes));
        for (int y0 = 0; y0 < f.height; y0 += t)
            for (int x0 = 0; x0 < f.width; x0 += t) {
                // Edge tiles are filled only in part, and the buffer is reused, so without this
                // they would carry pixels of the tile before. With a width of 20 and tiles of 16,
                // the second tile has 4 image columns and 12 of zeros.
                std::fill(tile.begin(), tile.end(), 0);
                const int rows = qMin(t, f.height - y0);
                const int columns = qMin(t, f.width - x0);
                for (int r = 0; r < rows; ++r)
                    std::memcpy(tile.data() + qint64(r) * t * bytes,
                                raw.data() + (y0 + r) * rowBytes + qint64(x0) * bytes,
                                size_t(columns) * size_t(bytes));
                if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, uint32_t(x0), uint32_t(y0), 0, 0),
                                         tile.data(), tmsize_t(tile.size()))
                    < 0)
                    return false;
            }
    } else {
        // The last strip may be shorter: a height of 10 with 4 rows per strip gives strips of 4, 4
        // and 2 rows.
        const int rows = layout.rowsPerStrip > 0 ? qMin(layout.rowsPerStrip, f.height) : f.height;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
        for (int y0 = 0, s = 0; y0 < f.height; y0 += rows, ++s) {
            const int n = qMin(rows, f.height - y0);
            if (TIFFWriteEncodedStrip(tif, uint32_t(s), raw.data() + y0 * rowBytes, tmsize_t(n * rowBytes))
                < 0)
                return false;
        }
    }
    // Ends this page and leaves libtiff with a fresh directory, which is why every tag is set
    // again for each frame.
    return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

bool writeTiffStack(const QString& path, const std::vector<DetectorFrame>& frames, const TiffLayout& layout,
                    QString& error)
{
    // libtiff reads back what it wrote while it links the pages, which a
    // save file cannot do: the file is made in memory and written whole.
    MemoryFile memory;
    WriteMessages messages;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onWriteError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWriteWarning, nullptr);
    // The mode's second letter sets the byte order, and m turns memory mapping off, in keeping
    // with the null map callbacks.
    TIFF* tif = TIFFClientOpenExt(QFile::encodeName(path).constData(), layout.bigEndian ? "wbm" : "wlm",
                                  &memory, memoryRead, memoryWrite, memorySeek, memoryClose, memorySize,
                                  nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    // An empty list of frames counts as a failure; with no libtiff message to quote, the error
    // then names just the path.
    bool ok = tif != nullptr && !frames.empty();
    for (size_t k = 0; ok && k < frames.size(); ++k)
        ok = writePage(tif, frames[k], layout, int(k), int(frames.size()));
    // Closed on failure too, and before the save, because libtiff may still write to the buffer
    // while closing and uses it until then.
    if (tif)
        TIFFClose(tif);
    QString reason;
    if (ok && !AtomicFile::save(path, memory.bytes, reason)) {
        error = QCoreApplication::translate("TiffWriter", "%1 cannot be written: %2").arg(path, reason);
        return false;
    }
    if (!ok)
        error = messages.first.isEmpty()
                    ? QCoreApplication::translate("TiffWriter", "%1 cannot be written").arg(path)
                    : QCoreApplication::translate("TiffWriter", "%1 cannot be written (%2)")
                          .arg(path, messages.first);
    return ok;
}
