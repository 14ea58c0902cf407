/*
 * Reads TIFF pages out of bytes in memory and turns them into frames, with libtiff parsing and
 * decompressing through callbacks that work on a Source. Opening walks the whole chain of pages
 * once, notes for each page why it cannot be read, and takes size and sample type from the first
 * page that passes. Reading a frame selects its page, decodes strips or tiles into one packed
 * buffer and widens that in parallel bands. These steps share the handle's current page, the first
 * error libtiff reported and the damage list, so a stack must be opened before it is read and
 * takes one call at a time.
 */
#include "TiffStack.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "FileBytes.h"
#include "Progress.h"
#include "Parallel.h"
#include "RegularFile.h"

// Carries libtiff's first error from onError to the methods, which clear it before a call whose
// failure they want to explain. The object stays at one address for the stack's life, because
// libtiff holds a pointer to it; openBytes therefore assigns a fresh value and never replaces the
// object.
struct TiffStack::Messages
{
    QString firstError;
};

namespace {

// A strip or tile of a compressed page may not expand beyond this many
// times the bytes of the whole file (deflate stops near 1032, LZW near
// 4096 for runs of one value): a page that claims more lies about its size.
constexpr qint64 MaxExpansion = 4096;
// libtiff allocates its own buffers (strip offsets, compressed strips)
// from the tags; beyond this, or twice the file, a request is refused.
constexpr qint64 LeastAllocationLimit = qint64(64) << 20;
// Values per thread at the least when a frame is widened to doubles.
constexpr qint64 LeastValuesEach = qint64(1) << 18;
// Puts the module in front when libtiff names one: module "LZWDecode" and text "bad code" give
// "LZWDecode: bad code".
QString formatted(const char* module, const char* fmt, va_list ap)
{
    // vsnprintf cuts a longer message to 511 characters and still terminates it, so text that
    // quotes the file cannot overrun the buffer.
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    const QString message = QString::fromLocal8Bit(text).trimmed();
    if (!module || !*module)
        return message;
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(module), message);
}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    // This is the pointer that openBytes registers together with the handler. Only the first error
    // is kept, as later ones in the same call tend to follow from it.
    auto* messages = static_cast<TiffStack::Messages*>(user);
    if (messages->firstError.isEmpty())
        messages->firstError = formatted(module, fmt, ap);
    return 1;  // handled: the library's default handler would print it
}

// What libtiff warns of (unknown tags, odd but readable layouts) changes
// nothing that is read, and no one is shown it.
int onWarning(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero marks the warning as handled, which keeps the library's default handler from
    // printing it.
    return 1;
}

// Calls the library makes without a file handle go to the process-wide
// handlers, whose default prints; nothing of it is for the terminal.
void silenceGlobalHandlers()
{
    // The handlers belong to the whole process, so they are replaced once even when several
    // threads open their first stack together.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
    });
}

// Works like a file read: a request that crosses the end gets what is left, one at the end gets 0.
// With size 100, position 90 and n 20, 10 bytes are copied and the position becomes 100.
tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* s = static_cast<TiffStack::Source*>(h);
    // The position may lie past the end, since seekProc allows that; this test keeps the count
    // below from turning negative.
    if (n <= 0 || s->position >= s->size)
        return 0;
    const qint64 count = qMin<qint64>(n, s->size - s->position);
    std::memcpy(buffer, s->data + s->position, size_t(count));
    s->position += count;
    return tmsize_t(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    // The handle is opened for reading, so any write is answered as a failure.
    return -1;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffStack::Source*>(h);
    // Offsets come from the file and may be anything; they stay positions.
    const qint64 base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size : 0;
    // Compared before adding, so the sum cannot overflow into a negative position. toff_t is
    // unsigned: a negative offset arrives as a huge number and is refused here as well.
    if (offset > toff_t(std::numeric_limits<qint64>::max() - base))
        return toff_t(-1);
    // A position beyond the size is accepted, as with an ordinary file; readProc then returns 0
    // bytes.
    s->position = base + qint64(offset);
    return toff_t(s->position);
}

int closeProc(thandle_t)
{
    // The bytes belong to the FileBytes object or to the caller of openData, so closing the handle
    // releases nothing.
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    return toff_t(static_cast<TiffStack::Source*>(h)->size);
}

// Offers the bytes as if they were a mapped file, so libtiff can use them in place without
// readProc. They must therefore neither move nor go away while the handle is open.
int mapProc(thandle_t h, void** base, toff_t* size)
{
    auto* s = static_cast<TiffStack::Source*>(h);
    *base = const_cast<char*>(s->data);
    *size = toff_t(s->size);
    return 1;
}

// Nothing to undo: mapProc only passed on a pointer.
void unmapProc(thandle_t, void*, toff_t) {}

QString sampleText(SampleKind kind, int bits)
{
    // Float leaves the switch for the return below it. Without a default case, the compiler can
    // still warn when an enumerator is added and not handled.
    switch (kind) {
    case SampleKind::Unsigned:
        return TiffStack::tr("%1-bit unsigned integer").arg(bits);
    case SampleKind::Signed:
        return TiffStack::tr("%1-bit signed integer").arg(bits);
    case SampleKind::Float:
        break;
    }
    return TiffStack::tr("%1-bit floating-point").arg(bits);
}

}  // namespace

TiffStack::TiffStack()
    : messages(new Messages)
{
}

// Defined here because the unique_ptr members need FileBytes and Messages to be complete types
// when they are destroyed.
TiffStack::~TiffStack()
{
    close();
}

// Returns the stack to its empty state and may be called again on an empty one. The file name
// stays, so selectPage can still name the file when it finds no handle; the progress pointer stays
// too.
void TiffStack::close()
{
    // The handle goes first: closing it may still call the callbacks, which use source and the
    // bytes that file owns.
    if (handle)
        TIFFClose(handle);
    handle = nullptr;
    file.reset();
    source = Source();
    frames = framesFrom = frameWidth = frameHeight = sampleBits = 0;
    damage.clear();
    chainEnd.clear();
    sampleKind = SampleKind::Unsigned;
}

bool TiffStack::open(const QString& path, QString& error)
{
    close();
    // Any text here is a refusal, given before the file is opened; an empty one lets the opening
    // go on.
    error = RegularFile::special(path);
    if (!error.isEmpty())
        return false;
    file.reset(new FileBytes);
    if (!file->open(path)) {
        file.reset();
        error = tr("%1 cannot be opened").arg(path);
        return false;
    }
    // The FileBytes object stays a member because source and libtiff point into its data until
    // close.
    return openBytes(file->data(), file->size(), path, error);
}

bool TiffStack::openData(const QByteArray& bytes, const QString& name, QString& error)
{
    close();
    return openBytes(bytes.constData(), bytes.size(), name, error);
}

// Only meaningful straight after a failed library call. The general text covers calls that fail
// without reporting an error.
QString TiffStack::libraryError() const
{
    return messages->firstError.isEmpty() ? tr("the file is damaged") : messages->firstError;
}

// Expects the state that close leaves behind: damage is appended to and chainEnd filled from
// empty. On failure it closes the stack again, after the reason has been put into error.
bool TiffStack::openBytes(const char* data, qint64 size, const QString& name, QString& error)
{
    silenceGlobalHandlers();
    fileName = name;
    *messages = Messages();
    source.data = data;
    source.size = size;
    source.position = 0;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, messages.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, messages.get());
    // A 10 MiB file gets the fixed limit of 64 MiB, a 100 MiB file gets 200 MiB.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(qMax(LeastAllocationLimit, 2 * size)));
    // The address of source goes to every callback, so it has to be a member that outlives this
    // call. Opening also reads the first page's tags, which is why the loop below can check page 0
    // before it reads any directory.
    handle = TIFFClientOpenExt(name.toLocal8Bit().constData(), "r", &source, readProc, writeProc, seekProc,
                               closeProc, sizeProc, mapProc, unmapProc, options);
    // libtiff has taken over the settings by now, so the options can go whether the open succeeded
    // or not.
    TIFFOpenOptionsFree(options);
    if (!handle) {
        error = tr("%1 is not a TIFF file that can be read (%2)").arg(name, libraryError());
        close();
        return false;
    }
    int index = 0;
    bool found = false;
    // Each turn checks the page the handle is on and then steps to the next. One entry goes into
    // damage per turn, so its index is the page's. A bad page, a good one and a good one of
    // another size give reason, empty, reason, with framesFrom 1 and frames 3.
    for (;;) {
        Page page;
        QString why;
        if (!checkPage(index, page, why)) {
            damage.push_back(why);
        } else if (!found) {
            // The first page that passes becomes the measure for those after it; its own entry in
            // damage is empty.
            found = true;
            framesFrom = index;
            frameWidth = page.width;
            frameHeight = page.height;
            sampleKind = page.kind;
            sampleBits = page.bits;
            damage.emplace_back();
        } else {
            // The entry is added empty and filled only on a mismatch, which keeps damage in step
            // with index.
            damage.emplace_back();
            if (!sameAsFrames(index, page, why))
                damage.back() = why;
        }
        ++index;
        // Cleared so that an error raised while checking this page is not taken for the reason the
        // chain ended.
        messages->firstError.clear();
        // Noted before the next read moves the handle on; cutAfter needs the directory of the last
        // page found.
        const qint64 pageAt = qint64(TIFFCurrentDirOffset(handle));
        // The library returns 0 both at the regular end of the chain and on an error. A reported
        // error tells them apart; without one, cutAfter looks at the bytes themselves.
        if (!TIFFReadDirectory(handle)) {
            chainEnd = !messages->firstError.isEmpty() ? messages->firstError : cutAfter(pageAt);
            break;
        }
    }
    if (!found) {
        // No page to take a frame from: the reason of the first says what
        // kind of file this is.
        error = damage.front();
        // The reason is copied out first, because close clears damage. The list cannot be empty
        // here, as one page is checked before the loop can end.
        close();
        return false;
    }
    // The index has moved past the last page, so it equals the number of pages found, damaged ones
    // included.
    frames = index;
    return true;
}

// The library ends a chain of pages without a word where the last page's
// link to the next one is cut off, or points past the end of the file:
// both are files cut short, not stacks that end there.
QString TiffStack::cutAfter(qint64 at) const
{
    // BigTIFF directories have an 8-byte entry count, 20-byte entries and an 8-byte link; classic
    // ones have 2, 12 and 4 bytes.
    const bool big = TIFFIsBigTIFF(handle);
    const bool bigEndian = TIFFIsBigEndian(handle);
    // Puts a number together byte by byte from the most significant down, so this machine's byte
    // order plays no part: the little-endian bytes 34 12 give 0x1234. Returns false when the
    // number would reach past the end.
    const auto value = [&](qint64 where, int bytes, quint64& out) {
        if (where < 0 || where > source.size - bytes)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(source.data + where);
        out = 0;
        for (int k = 0; k < bytes; ++k)
            out |= quint64(p[bigEndian ? k : bytes - 1 - k]) << (8 * (bytes - 1 - k));
        return true;
    };
    quint64 entries = 0;
    if (!value(at, big ? 8 : 2, entries))
        return QString();
    // The link follows the entries: a classic directory at byte 8 with 10 entries has it at 8 + 2
    // + 120 = 130. The count comes from the file and is capped at 1048576 so that the product
    // cannot overflow.
    const qint64 link = at + (big ? 8 : 2) + qint64(qMin<quint64>(entries, 1u << 20)) * (big ? 20 : 12);
    quint64 next = 0;
    if (!value(link, big ? 8 : 4, next))
        return tr("the file ends inside the link to the next frame");
    // A link of 0 is the regular end of a chain and yields no reason.
    if (next != 0 && next >= quint64(source.size))
        return tr("the next frame lies beyond the end of the file, at byte %1 of %2")
            .arg(next)
            .arg(source.size);
    return QString();
}

// Checks the page the handle is on by itself: the tags every frame must
// have and pixel data the file can hold.
bool TiffStack::checkPage(int index, Page& page, QString& error)
{
    // TIFFGetField leaves its target alone when a tag is missing, so a page without a width or
    // height keeps 0 and is refused below. The other tags are asked for with their defaults.
    uint32_t w = 0;
    uint32_t h = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(handle, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(handle, TIFFTAG_COMPRESSION, &compression);

    if (w == 0 || h == 0) {
        error = tr("%1: frame %2 has no pixels").arg(fileName).arg(index);
        return false;
    }
    if (qint64(w) * qint64(h) > MaxFramePixels) {
        error = tr("%1: frame %2 claims %3 x %4 pixels, more than a frame can have")
                    .arg(fileName)
                    .arg(index)
                    .arg(w)
                    .arg(h);
        return false;
    }
    if (samplesPerPixel != 1) {
        error = tr("%1: frame %2 has %3 samples per pixel; only frames of one sample are read")
                    .arg(fileName)
                    .arg(index)
                    .arg(samplesPerPixel);
        return false;
    }
    SampleKind kind = SampleKind::Unsigned;
    bool supported = false;
    if (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) {
        kind = format == SAMPLEFORMAT_UINT ? SampleKind::Unsigned : SampleKind::Signed;
        // The accepted widths are whole bytes, so bits / 8 is the exact sample size wherever
        // buffers are measured.
        supported = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32;
    } else if (format == SAMPLEFORMAT_IEEEFP) {
        kind = SampleKind::Float;
        supported = bitsPerSample == 32 || bitsPerSample == 64;
    }
    if (!supported) {
        error =
            tr("%1: frame %2 holds samples of %3 bits in sample format %4; only 8-, 16- and 32-bit integers and 32- and 64-bit floating point are read")
                .arg(fileName)
                .arg(index)
                .arg(bitsPerSample)
                .arg(format);
        return false;
    }
    // The set of codecs depends on how libtiff was built, so the library is asked instead of a
    // fixed list.
    if (!TIFFIsCODECConfigured(compression)) {
        error = tr("%1: frame %2 is compressed in a way that cannot be read (compression %3)")
                    .arg(fileName)
                    .arg(index)
                    .arg(compression);
        return false;
    }
    // Checked before readFrame allocates by these numbers. A 1000 x 1000 frame of 16 bits needs
    // 2000000 bytes: uncompressed, the file must have that many; compressed, 489 bytes are enough,
    // as 489 * 4096 = 2002944.
    const qint64 pixelBytes = qint64(w) * qint64(h) * (bitsPerSample / 8);
    const qint64 room = compression == COMPRESSION_NONE ? source.size : source.size * MaxExpansion;
    if (pixelBytes > room) {
        error = tr("%1: frame %2 claims %3 x %4 pixels, more than the file's %5 bytes can hold")
                    .arg(fileName)
                    .arg(index)
                    .arg(w)
                    .arg(h)
                    .arg(source.size);
        return false;
    }
    if (TIFFIsTiled(handle)) {
        // A tile is decoded whole, also where it lies beyond the frame.
        const qint64 tileBytes = qint64(TIFFTileSize64(handle));
        // Small frames may have tiles far larger than themselves, up to 64 MiB; for frames above
        // 16 MiB the limit is four times their pixel bytes.
        if (tileBytes <= 0 || tileBytes > qMax<qint64>(4 * pixelBytes, LeastAllocationLimit)) {
            error = tr("%1: frame %2 has tiles of no or of an impossible size").arg(fileName).arg(index);
            return false;
        }
    }
    // The page is filled in only once every check has passed.
    page.width = int(w);
    page.height = int(h);
    page.kind = kind;
    page.bits = bitsPerSample;
    return true;
}

// Needed because the readers size their buffers by the stack's width, height and bits, not by
// those of the page at hand. Valid once a first good page has set these.
bool TiffStack::sameAsFrames(int index, const Page& page, QString& error) const
{
    if (page.width != frameWidth || page.height != frameHeight) {
        error = tr("%1: frame %2 is %3 x %4 pixels, frame %5 is %6 x %7")
                    .arg(fileName)
                    .arg(index)
                    .arg(page.width)
                    .arg(page.height)
                    .arg(framesFrom)
                    .arg(frameWidth)
                    .arg(frameHeight);
        return false;
    }
    // Both must match: signed and unsigned 16-bit samples have the same size but stand for
    // different values.
    if (page.kind != sampleKind || page.bits != sampleBits) {
        error = tr("%1: frame %2 holds %3 samples, frame %4 %5")
                    .arg(fileName)
                    .arg(index)
                    .arg(sampleText(page.kind, page.bits))
                    .arg(framesFrom)
                    .arg(sampleText(sampleKind, sampleBits));
        return false;
    }
    return true;
}

QString TiffStack::endError() const
{
    if (chainEnd.isEmpty())
        return QString();
    // Frames count from 0, so the page count is also the first missing index: with 5 pages found,
    // the text says from 5 on.
    return tr("%1: the frames from %2 on cannot be read (%3)").arg(fileName).arg(frames).arg(chainEnd);
}

// Stands before every read of pixels. When it returns true, the handle is on the page asked for.
bool TiffStack::selectPage(int index, QString& error)
{
    if (!handle) {
        error = tr("%1 is not open").arg(fileName);
        return false;
    }
    // Comes before the range check, so that a frame lost to a broken chain is reported with the
    // reason and not as an index that never existed.
    if (index >= frames && !chainEnd.isEmpty()) {
        error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(chainEnd);
        return false;
    }
    if (index < 0 || index >= frames) {
        error = tr("%1 has no frame %2; its frames are 0 to %3").arg(fileName).arg(index).arg(frames - 1);
        return false;
    }
    // A page that could not be decoded when the file was opened spoils its
    // frame only, in bands of rows as in whole frames.
    if (size_t(index) < damage.size() && !damage[size_t(index)].isEmpty()) {
        error = damage[size_t(index)];
        return false;
    }
    // Spares reading the tags again when one frame is read in several bands of rows.
    if (TIFFCurrentDirectory(handle) == tdir_t(index))
        return true;
    // An error left from an earlier call would otherwise be reported as the reason for this one.
    messages->firstError.clear();
    if (!TIFFSetDirectory(handle, tdir_t(index))) {
        error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryError());
        return false;
    }
    // A page read again must still be the one checked when the file was opened.
    Page page;
    QString changed;
    if (!checkPage(index, page, changed) || !sameAsFrames(index, page, changed)) {
        error = changed.isEmpty()
                    ? tr("%1: frame %2 changed since the file was opened").arg(fileName).arg(index)
                    : changed;
        TIFFSetDirectory(handle, 0);
        return false;
    }
    return true;
}

// The frame passed in is written only after all pixels are decoded, so a failed or cancelled read
// leaves it as it was.
bool TiffStack::readFrame(int index, DetectorFrame& frame, QString& error)
{
    if (!selectPage(index, error))
        return false;
    messages->firstError.clear();
    const int w = frameWidth;
    const int h = frameHeight;
    const SampleKind k = sampleKind;
    const int b = sampleBits;
    const qint64 count = qint64(w) * qint64(h);
    std::vector<unsigned char> raw;
    // Holds the samples packed row after row without padding, in this machine's byte order: 2048 x
    // 2048 samples of 16 bits take 8388608 bytes.
    raw.resize(size_t(count * (b / 8)));
    if (!(TIFFIsTiled(handle) ? readTiles(index, raw, error) : readStrips(index, raw, error)))
        return false;
    frame.width = w;
    frame.height = h;
    frame.kind = k;
    frame.bits = b;
    sizeSamples(frame.samples, count);
    const int bands = Parallel::threadsFor(count, LeastValuesEach);
    // The bands write separate parts of the samples and only read raw, so they need no lock.
    Parallel::inBands(bands, [&](int t) {
        // Computing both bounds by the same formula makes the bands meet without gap or overlap:
        // 10 values in 3 bands give 0 to 3, 3 to 6 and 6 to 10.
        const qint64 from = count * t / bands;
        const qint64 to = count * (t + 1) / bands;
        widenSamples(k, b, raw.data() + from * (b / 8), to - from, frame.samples.data() + from);
    });
    return true;
}

bool TiffStack::readStrips(int index, std::vector<unsigned char>& raw, QString& error)
{
    const qint64 rowBytes = qint64(frameWidth) * (sampleBits / 8);
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(handle, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Without the tag the value is the largest 32-bit number, meaning one strip for the whole
    // frame; the cap turns that into the frame's height. A 0 is treated alike, which also keeps
    // the division below from dividing by zero.
    const qint64 stripRows = rowsPerStrip == 0 ? frameHeight : qMin<qint64>(rowsPerStrip, frameHeight);
    // Rounded up for a shorter last strip: 100 rows in strips of 30 make 4, the last with 10 rows.
    const qint64 strips = (frameHeight + stripRows - 1) / stripRows;
    if (qint64(TIFFNumberOfStrips(handle)) < strips) {
        error = tr("%1: frame %2 lacks some of its strips").arg(fileName).arg(index);
        return false;
    }
    if (measure)
        measure->setTotal(strips);
    for (qint64 s = 0; s < strips; ++s) {
        // Asked between strips, so a cancelled read still finishes the strip it is decoding.
        if (measure && measure->cancelled()) {
            error = Progress::cancelledText();
            return false;
        }
        const qint64 firstRow = s * stripRows;
        const qint64 rows = qMin<qint64>(stripRows, frameHeight - firstRow);
        // For the last strip this is only the rows left in the frame, so decoding cannot write
        // past the end of raw.
        const tmsize_t want = tmsize_t(rows * rowBytes);
        const tmsize_t got =
            TIFFReadEncodedStrip(handle, uint32_t(s), raw.data() + firstRow * rowBytes, want);
        // Catches the -1 of an error as well as a strip that came out short, whose missing rows
        // would otherwise stay zero.
        if (got != want) {
            error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryError());
            return false;
        }
        if (measure)
            measure->advance();
    }
    return true;
}

bool TiffStack::readTiles(int index, std::vector<unsigned char>& raw, QString& error)
{
    const int sampleBytes = sampleBits / 8;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(handle, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(handle, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(handle);
    // The copy below steps through a tile by tileWidth * sampleBytes, which is right only if the
    // library's tile size is exactly that product.
    if (tileWidth == 0 || tileHeight == 0
        || tileBytes != tmsize_t(qint64(tileWidth) * tileHeight * sampleBytes)) {
        error = tr("%1: frame %2 has tiles of no or of an impossible size").arg(fileName).arg(index);
        return false;
    }
    std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
    // Rounded up in both directions: a 100 x 100 frame in tiles of 64 x 64 counts 2 * 2 = 4.
    if (measure)
        measure->setTotal(((frameHeight + tileHeight - 1) / tileHeight)
                          * ((frameWidth + tileWidth - 1) / tileWidth));
    for (qint64 y0 = 0; y0 < frameHeight; y0 += tileHeight)
        for (qint64 x0 = 0; x0 < frameWidth; x0 += tileWidth) {
            if (measure && measure->cancelled()) {
                error = Progress::cancelledText();
                return false;
            }
            if (measure)
                measure->advance();
            // The last two arguments, depth and sample, are 0 because a page has one plane and one
            // sample per pixel.
            const uint32_t t = TIFFComputeTile(handle, uint32_t(x0), uint32_t(y0), 0, 0);
            if (TIFFReadEncodedTile(handle, t, tile.data(), tileBytes) != tileBytes) {
                error = tr("%1: frame %2 cannot be read (%3)").arg(fileName).arg(index).arg(libraryError());
                return false;
            }
            // Tiles on the right and lower edges reach beyond the frame, and only the part inside
            // is copied: at width 100, the tile of width 64 that starts at 64 gives 36 columns.
            const qint64 rows = qMin<qint64>(tileHeight, frameHeight - y0);
            const qint64 columns = qMin<qint64>(tileWidth, frameWidth - x0);
            for (qint64 r = 0; r < rows; ++r)
                std::memcpy(raw.data() + ((y0 + r) * frameWidth + x0) * sampleBytes,
                            tile.data() + r * qint64(tileWidth) * sampleBytes, size_t(columns * sampleBytes));
        }
    return true;
}
