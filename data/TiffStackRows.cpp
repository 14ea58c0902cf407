/*
 * Copies a band of rows of one frame into the caller's buffer without decoding the rest of the
 * frame. After the same page selection as for a whole frame, it decodes the tiles that touch the
 * band, copies uncompressed strips straight from the file's bytes, or decodes strips one by one.
 * Each way puts row y at (y - firstRow) * rowBytes, so the buffer needs rows * rowBytes bytes.
 * Selecting moves the handle shared with readFrame, so the two must not run at once on one stack.
 */
#include "TiffStack.h"

#include <tiffio.h>

#include <cstring>

namespace {

// Reverses each sample in place: the bytes 01 02 03 04 become 04 03 02 01.
void swapSamples(unsigned char* p, qint64 count, int bytes)
{
    for (qint64 i = 0; i < count; ++i, p += bytes)
        for (int a = 0, b = bytes - 1; a < b; ++a, --b)
            std::swap(p[a], p[b]);
}

}  // namespace

bool TiffStack::readRows(int index, int firstRow, int rows, unsigned char* out, QString& error)
{
    if (!selectPage(index, error))
        return false;
    if (firstRow < 0 || rows < 1 || firstRow + rows > frameHeight) {
        error = tr("%1 has no rows %2 to %3; its frames have %4")
                    .arg(fileName)
                    .arg(firstRow)
                    .arg(firstRow + rows - 1)
                    .arg(frameHeight);
        return false;
    }
    const int sampleBytes = sampleBits / 8;
    const qint64 rowBytes = qint64(frameWidth) * sampleBytes;
    // Returns false so that a failed decode can set the message and leave in one statement. Rows
    // copied before the failure stay in the buffer.
    const auto failed = [&] {
        error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryError());
        return false;
    };
    if (TIFFIsTiled(handle)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(handle, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(handle, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileBytes = TIFFTileSize(handle);
        // The copy below relies on rows of exactly tileWidth * sampleBytes within a tile.
        if (tileWidth == 0 || tileHeight == 0
            || tileBytes != tmsize_t(qint64(tileWidth) * tileHeight * sampleBytes)) {
            error = tr("%1: frame %2 has tiles of no or of an impossible size").arg(fileName).arg(index);
            return false;
        }
        std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
        // Starts at the tile row that holds firstRow: with tiles 64 high, rows 100 to 149 need
        // those at 64 and 128.
        for (qint64 y0 = qint64(firstRow) / tileHeight * tileHeight; y0 < firstRow + rows; y0 += tileHeight)
            for (qint64 x0 = 0; x0 < frameWidth; x0 += tileWidth) {
                const uint32_t t = TIFFComputeTile(handle, uint32_t(x0), uint32_t(y0), 0, 0);
                if (TIFFReadEncodedTile(handle, t, tile.data(), tileBytes) != tileBytes)
                    return failed();
                const qint64 columns = qMin<qint64>(tileWidth, frameWidth - x0);
                // Copies only where tile and band overlap: in that example rows 100 to 127 from
                // the first tile, 128 to 149 from the second.
                for (qint64 y = qMax<qint64>(y0, firstRow);
                     y < qMin<qint64>(y0 + tileHeight, firstRow + rows); ++y)
                    std::memcpy(out + (y - firstRow) * rowBytes + x0 * sampleBytes,
                                tile.data() + (y - y0) * qint64(tileWidth) * sampleBytes,
                                size_t(columns * sampleBytes));
            }
        return true;
    }
    uint32_t rowsPerStrip = 0;
    uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(handle, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(handle, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(handle, TIFFTAG_FILLORDER, &fillOrder);
    const qint64 stripRows = rowsPerStrip == 0 ? frameHeight : qMin<qint64>(rowsPerStrip, frameHeight);
    const qint64 strips = (frameHeight + stripRows - 1) / stripRows;
    if (qint64(TIFFNumberOfStrips(handle)) < strips) {
        error = tr("%1: frame %2 lacks some of its strips").arg(fileName).arg(index);
        return false;
    }
    // Uncompressed rows lie in the file as they are: copied from there, the
    // rest of their strips untouched.
    if (compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB && source.data) {
        // Goes row by row because strips may lie anywhere in the file, in any order.
        for (qint64 y = firstRow; y < firstRow + rows; ++y) {
            const uint32_t s = uint32_t(y / stripRows);
            int err = 0;
            const qint64 offset = qint64(TIFFGetStrileOffsetWithErr(handle, s, &err));
            const qint64 bytes = qint64(TIFFGetStrileByteCountWithErr(handle, s, &err));
            // With 32 rows per strip, row 70 is in strip 2, 70 - 64 = 6 rows from its start.
            const qint64 within = (y - qint64(s) * stripRows) * rowBytes;
            // The row must fit the strip's own byte count and the file. The offset comes from the
            // file, so it is compared with a difference, as adding to it could overflow.
            if (err || offset < 0 || within + rowBytes > bytes || offset > source.size - within - rowBytes) {
                error = tr("%1: frame %2 has a strip beyond the file's end").arg(fileName).arg(index);
                return false;
            }
            unsigned char* to = out + (y - firstRow) * rowBytes;
            std::memcpy(to, source.data + offset + within, size_t(rowBytes));
            // libtiff swaps bytes when it decodes, which this path bypasses; single bytes have no
            // order to change.
            if (TIFFIsByteSwapped(handle) && sampleBytes > 1)
                swapSamples(to, frameWidth, sampleBytes);
        }
        return true;
    }
    // Compressed strips and those with another fill order need libtiff's decoding. The buffer fits
    // a full strip and is used for each in turn.
    std::vector<unsigned char> strip(size_t(stripRows * rowBytes));
    for (qint64 s = firstRow / stripRows; s * stripRows < firstRow + rows; ++s) {
        const qint64 from = s * stripRows;
        const qint64 count = qMin<qint64>(stripRows, frameHeight - from);
        // The last strip may hold fewer rows, and asking for a full one would make a good strip
        // look short.
        const tmsize_t want = tmsize_t(count * rowBytes);
        if (TIFFReadEncodedStrip(handle, uint32_t(s), strip.data(), want) != want)
            return failed();
        for (qint64 y = qMax<qint64>(from, firstRow); y < qMin<qint64>(from + count, firstRow + rows); ++y)
            std::memcpy(out + (y - firstRow) * rowBytes, strip.data() + (y - from) * rowBytes,
                        size_t(rowBytes));
    }
    return true;
}
