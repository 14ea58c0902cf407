// fuzz_tiff_seeds DIR: writes the TIFF stack fuzzer's seeds into DIR, one
// small file for every compression this libtiff can write and for the
// layouts a detector file may have (BigTIFF, tiles, planes, byte orders,
// predictors), so that mutations start inside every decoder. The seeds are
// kept in the repository; run this again when the set should change.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Describes one seed file. The defaults already make a two-page file of 16-bit unsigned grey
// strips, so a layout sets only what differs, and writePage() turns the fields into tags.
struct Layout
{
    std::string name;
    const char* mode = "w";  // "8" BigTIFF, "b" big-endian
    uint16_t compression = COMPRESSION_NONE;
    uint16_t bits = 16;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t predictor = 0;  // 0: not set
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint32_t width = 16, height = 12;
    // Tiles are square, and TIFF wants the side to be a multiple of 16. When it is set,
    // rowsPerStrip is not used.
    uint32_t tile = 0;  // tile side, 0 for strips
    // With 12 rows this gives strips of 5, 5 and 2 rows, so the last one is short.
    uint32_t rowsPerStrip = 5;
    int pages = 2;
    // When not empty this replaces compression and is indexed by page, so it needs at least as
    // many entries as pages.
    std::vector<uint16_t> pageCompressions;  // one per page where pages differ
};

// A smooth pattern with some detail, as a detector frame has; every sample
// type gets values of its own range.
double sampleAt(uint32_t x, uint32_t y, uint16_t s, int page)
{
    // The sine part runs from 10 to 70 and the steps add 0 to 28, so values stay between 10 and
    // 98; the scaling in putSample() relies on that. The sample number s shifts the steps, which
    // makes the planes differ.
    return 40.0 + 30.0 * std::sin(0.4 * x + 0.3 * y + page) + 7.0 * ((x * 7 + y * 3 + s) % 5);
}

// Counts k in samples of T, not in bytes, and copies because a byte buffer promises no alignment
// for T. The value stays in the machine's own byte order; libtiff swaps it when the file wants the
// other.
template <typename T>
void put(std::vector<unsigned char>& row, size_t k, double v)
{
    const T t = T(v);
    std::memcpy(row.data() + k * sizeof(T), &t, sizeof(T));
}

void putSample(std::vector<unsigned char>& row, size_t k, const Layout& l, double v)
{
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (l.bits == 64)
            put<double>(row, k, v);
        else
            put<float>(row, k, v);
    } else if (l.format == SAMPLEFORMAT_INT) {
        // Taking 60 off gives about -50 to 38, so both signs occur and even 8 bits hold the value.
        if (l.bits == 32)
            put<int32_t>(row, k, v - 60);
        else if (l.bits == 16)
            put<int16_t>(row, k, v - 60);
        else
            put<int8_t>(row, k, v - 60);
    } else if (l.bits == 32) {
        // Reaches up to 98000, past what 16 bits hold, so the upper bytes are used too.
        put<uint32_t>(row, k, v * 1000);
    } else if (l.bits == 16) {
        // At most 9800, well inside 16 bits.
        put<uint16_t>(row, k, v * 100);
    } else {
        put<uint8_t>(row, k, v);
    }
}

// The bytes of one row (contiguous) or of one plane's row (separate).
std::vector<unsigned char> rowOf(const Layout& l, uint32_t y, int page, int plane)
{
    const uint16_t perPixel = l.planar == PLANARCONFIG_CONTIG ? l.samples : 1;
    // Bilevel pixels are packed eight to a byte, highest bit first, and the byte count is rounded
    // up. Pixel 10 is bit 0x20 of byte 1.
    if (l.bits == 1) {
        std::vector<unsigned char> row((l.width + 7) / 8, 0);
        for (uint32_t x = 0; x < l.width; ++x)
            if (sampleAt(x, y, 0, page) > 50)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        return row;
    }
    std::vector<unsigned char> row(size_t(l.width) * perPixel * (l.bits / 8));
    // For contiguous data plane is 0 and s runs over the samples; for separate planes s stays 0.
    // Either way plane + s is the sample's number. With three contiguous samples, x = 2 and s = 1
    // land at index 7.
    for (uint32_t x = 0; x < l.width; ++x)
        for (uint16_t s = 0; s < perPixel; ++s)
            putSample(row, size_t(x) * perPixel + s, l, sampleAt(x, y, uint16_t(plane + s), page));
    return row;
}

// Sets the tags first and writes the pixels after, because libtiff fixes the layout of a page at
// its first data write. Returns false at the first failed write, and write() then drops the whole
// file.
bool writePage(TIFF* t, const Layout& l, int page)
{
    const uint16_t compression =
        l.pageCompressions.empty() ? l.compression : l.pageCompressions[size_t(page)];
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, l.format);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    // Setting the compression also brings in the codec's own tags. The JPEG quality, the SGILOG
    // data format and the predictor are known to libtiff only afterwards, so they must follow this
    // call.
    if (!TIFFSetField(t, TIFFTAG_COMPRESSION, compression))
        return false;
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 90);
    // Tells the codec that rows arrive as floats, as rowOf() makes them for this layout.
    if (compression == COMPRESSION_SGILOG)
        TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (l.predictor)
        TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "ENERGY = 7121.5 eV");
    if (l.pages > 1) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(l.pages));
    }
    // Separate planes are written one after another, each with its own strips or tiles; contiguous
    // data counts as one plane.
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        // The size follows from the tags set above: a 16 x 16 tile of one 64-bit sample takes 2048
        // bytes. With separate planes it covers one plane.
        const tmsize_t bytes = TIFFTileSize(t);
        std::vector<unsigned char> tile(static_cast<size_t>(bytes));
        // Needs samples of whole bytes; one-bit samples would give 0 here, so bilevel layouts use
        // strips.
        const size_t sampleBytes = l.bits / 8;
        const uint16_t perPixel = l.planar == PLANARCONFIG_CONTIG ? l.samples : 1;
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t y0 = 0; y0 < l.height; y0 += l.tile)
                for (uint32_t x0 = 0; x0 < l.width; x0 += l.tile) {
                    // Tiles at the right and bottom edges are stored at full size. Clearing first
                    // keeps the previous tile's pixels out of their padding.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t r = 0; r < l.tile && y0 + r < l.height; ++r) {
                        const std::vector<unsigned char> row = rowOf(l, y0 + r, page, plane);
                        const size_t pixelBytes = sampleBytes * perPixel;
                        // For a width of 40 and tiles of 16 this is 16, 16 and then 8.
                        const uint32_t n = std::min(l.tile, l.width - x0);
                        // Rows in the buffer lie a full tile width apart even when only n pixels
                        // are copied.
                        std::memcpy(tile.data() + size_t(r) * l.tile * pixelBytes,
                                    row.data() + x0 * pixelBytes, n * pixelBytes);
                    }
                    if (TIFFWriteTile(t, tile.data(), x0, y0, 0, uint16_t(plane)) < 0)
                        return false;
                }
    } else {
        // JPEG works in blocks of 8 rows, so strips of 5 would be refused; 16 puts all 12 rows in
        // one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? 16u : l.rowsPerStrip);
        for (int plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < l.height; ++y) {
                // A fresh row for each call, since libtiff may swap bytes in the buffer it is
                // given. Rows go in order because compressed strips can only be written in
                // sequence.
                std::vector<unsigned char> row = rowOf(l, y, page, plane);
                if (TIFFWriteScanline(t, row.data(), y, uint16_t(plane)) < 0)
                    return false;
            }
    }
    // Ends this page and starts an empty directory, which is why every page sets all its tags
    // again.
    return TIFFWriteDirectory(t) != 0;
}

bool write(const std::string& dir, const Layout& l)
{
    const std::string path = dir + "/" + l.name + ".tif";
    TIFF* t = TIFFOpen(path.c_str(), l.mode);
    if (!t)
        return false;
    bool ok = true;
    for (int page = 0; page < l.pages && ok; ++page)
        ok = writePage(t, l, page);
    TIFFClose(t);
    // Removed only after closing, so that no half-written file stays among the seeds.
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

// The sample format stays unsigned whatever bits says; float and signed layouts must set it
// themselves.
Layout codec(const char* name, uint16_t compression, uint16_t bits = 16, uint16_t predictor = 0)
{
    Layout l;
    l.name = std::string("codec-") + name;
    l.compression = compression;
    l.bits = bits;
    l.predictor = predictor;
    return l;
}

// Names must differ, since write() makes the file name from them and a repeated one would
// overwrite an earlier seed.
std::vector<Layout> layouts()
{
    std::vector<Layout> all = {
        codec("none", COMPRESSION_NONE),
        codec("lzw", COMPRESSION_LZW),
        codec("lzw-predictor", COMPRESSION_LZW, 16, PREDICTOR_HORIZONTAL),
        codec("adobe-deflate", COMPRESSION_ADOBE_DEFLATE),
        codec("deflate", COMPRESSION_DEFLATE, 16, PREDICTOR_HORIZONTAL),
        codec("packbits", COMPRESSION_PACKBITS),
        codec("packbits-u8", COMPRESSION_PACKBITS, 8),
        codec("jpeg-u8", COMPRESSION_JPEG, 8),
        codec("lzma", COMPRESSION_LZMA),
        codec("zstd", COMPRESSION_ZSTD, 16, PREDICTOR_HORIZONTAL),
        codec("pixarlog", COMPRESSION_PIXARLOG),
        codec("lerc", COMPRESSION_LERC),
        codec("ccitt-g4-bilevel", COMPRESSION_CCITTFAX4, 1),
        codec("ccitt-g3-bilevel", COMPRESSION_CCITTFAX3, 1),
        codec("ccitt-rle-bilevel", COMPRESSION_CCITTRLE, 1),
    };
    Layout floatPredictor =
        codec("deflate-f32-float-predictor", COMPRESSION_ADOBE_DEFLATE, 32, PREDICTOR_FLOATINGPOINT);
    // The floating-point predictor works on float samples only.
    floatPredictor.format = SAMPLEFORMAT_IEEEFP;
    all.push_back(floatPredictor);
    Layout sgilog = codec("sgilog-f32", COMPRESSION_SGILOG, 32);
    sgilog.format = SAMPLEFORMAT_IEEEFP;
    // The SGILOG codec refuses a plain grey photometric, so the page has to be marked as log
    // luminance.
    sgilog.photometric = PHOTOMETRIC_LOGL;
    all.push_back(sgilog);
    // The WebP codec takes colour only: refused by the reader, still decoded
    // by the library once a mutation makes it one sample.
    Layout webp = codec("webp-rgb-u8", COMPRESSION_WEBP, 8);
    webp.samples = 3;
    webp.photometric = PHOTOMETRIC_RGB;
    all.push_back(webp);

    Layout big = codec("lzw", COMPRESSION_LZW);
    // Without a new name this would overwrite the plain codec-lzw seed.
    big.name = "bigtiff-u16-lzw";
    big.mode = "w8";
    big.pages = 3;
    all.push_back(big);
    Layout bigTiles = codec("deflate", COMPRESSION_ADOBE_DEFLATE, 64);
    bigTiles.name = "bigtiff-big-endian-f64-tiles";
    bigTiles.mode = "w8b";
    bigTiles.format = SAMPLEFORMAT_IEEEFP;
    bigTiles.width = 40;
    bigTiles.height = 20;
    bigTiles.tile = 16;
    all.push_back(bigTiles);
    Layout tiles = codec("lzw", COMPRESSION_LZW, 32, PREDICTOR_HORIZONTAL);
    tiles.name = "tiles-s32-lzw-partial-edges";
    tiles.format = SAMPLEFORMAT_INT;
    // 40 x 20 takes three by two tiles; the last column is 8 pixels wide and the last row 4 high.
    tiles.width = 40;
    tiles.height = 20;
    tiles.tile = 16;
    all.push_back(tiles);
    Layout tilesU8 = codec("packbits", COMPRESSION_PACKBITS, 8);
    tilesU8.name = "tiles-u8-packbits";
    // One pixel more than whole tiles each way, so the edge tiles hold a single column or row.
    tilesU8.width = 33;
    tilesU8.height = 17;
    tilesU8.tile = 16;
    all.push_back(tilesU8);
    Layout separate = codec("none", COMPRESSION_NONE);
    separate.name = "planar-separate-one-sample";
    separate.planar = PLANARCONFIG_SEPARATE;
    all.push_back(separate);
    Layout separate3 = codec("deflate", COMPRESSION_ADOBE_DEFLATE);
    separate3.name = "planar-separate-three-samples";
    separate3.planar = PLANARCONFIG_SEPARATE;
    separate3.samples = 3;
    separate3.photometric = PHOTOMETRIC_RGB;
    all.push_back(separate3);
    Layout contig3 = codec("none", COMPRESSION_NONE, 8);
    contig3.name = "planar-contiguous-three-samples";
    contig3.samples = 3;
    contig3.photometric = PHOTOMETRIC_RGB;
    all.push_back(contig3);
    Layout separateTiles = codec("lzw", COMPRESSION_LZW);
    separateTiles.name = "planar-separate-tiles-two-samples";
    separateTiles.planar = PLANARCONFIG_SEPARATE;
    separateTiles.samples = 2;
    separateTiles.width = 20;
    separateTiles.height = 20;
    separateTiles.tile = 16;
    all.push_back(separateTiles);
    Layout mixed = codec("none", COMPRESSION_NONE);
    mixed.name = "pages-of-four-compressions";
    mixed.pages = 4;
    mixed.pageCompressions = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                              COMPRESSION_PACKBITS};
    all.push_back(mixed);
    Layout i8 = codec("none", COMPRESSION_NONE, 8);
    i8.name = "s8-big-endian";
    i8.mode = "wb";
    i8.format = SAMPLEFORMAT_INT;
    all.push_back(i8);
    Layout oneStrip = codec("deflate", COMPRESSION_ADOBE_DEFLATE, 32);
    oneStrip.name = "u32-one-strip-deflate";
    // Equal to the default height, so the page is one strip.
    oneStrip.rowsPerStrip = 12;
    oneStrip.pages = 1;
    all.push_back(oneStrip);
    return all;
}

// Drops libtiff's warnings; its errors are still printed.
void quiet(const char*, const char*, va_list) {}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    TIFFSetWarningHandler(quiet);
    int failed = 0;
    for (const Layout& l : layouts()) {
        // A layout with a list of its own is not skipped here; if one of its codecs fails, it
        // counts as not written.
        const uint16_t c = l.pageCompressions.empty() ? l.compression : COMPRESSION_NONE;
        if (!TIFFIsCODECConfigured(c)) {
            std::printf("%-40s skipped: this libtiff has no such codec\n", l.name.c_str());
            continue;
        }
        const bool ok = write(argv[1], l);
        std::printf("%-40s %s\n", l.name.c_str(), ok ? "written" : "not written");
        // A failed layout does not stop the rest, but makes the exit code 1. A skipped one does
        // not count.
        failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
