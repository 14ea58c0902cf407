/*
 * Converts a TDData0 to and from the bytes of a "2dData" file and hands such files on as images.
 * Reading from a path or from memory meets in headerFrom(), which parses the text header, and
 * readFrom(), which checks the claimed sizes against the bytes present before it changes the
 * object. Writing meets in writeTo(), which puts out the padded header from headerText(), then the
 * block of values, then the block of flags. The loaders at the end read into a fresh TDData0 and
 * copy its values to an A2DData.
 */
#include "TDData0.h"

#include "AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <QtEndian>

#include <cstring>

#include "A2DData.h"
#include "FileBytes.h"
#include "ReaderLog.h"
#include "RegularFile.h"
#include "TakeItem.h"

namespace {

const char Magic[] = "2dData";
constexpr int FirstLineLength = 64;
// The block of values must fit a QVector<double>.
constexpr qint64 MaxValues = (qint64(0x7fffffff) - 4096) / qint64(sizeof(double));
// A pixel takes eight bytes in the block of values and one in the block of flags.
constexpr qint64 BytesPerPixel = 8 + 1;

const char DataStructure[] =
    "Header of Size ( HeaderSize: ), Row Double Data Block of pixels ( WIDTH: * HEIGHT ), "
    "Row Bool Valid Flag Block of pixels ( WIDTH: * HEIGHT ) ";
static_assert(sizeof(DataStructure) - 1 == 141, "the fixed DATA_STRUCTURE: text is 141 characters");

// The text up to the first zero byte, within the first 64 bytes. A line feed does not end it, so a
// short first line brings the start of the next one along; callers look only at its leading items.
QString firstLine(const char* data, qint64 size)
{
    const qint64 n = qMin<qint64>(size, FirstLineLength);
    const void* zero = std::memchr(data, '\0', size_t(n));
    const qint64 end = zero ? static_cast<const char*>(zero) - data : n;
    return QString::fromLatin1(data, int(end));
}

void logCannotOpen(const QString& path)
{
    qCDebug(readerLog).noquote() << "can't open" << path;
}

// QFile warns on every attempt to open the empty name (a cleared selector
// hands it on); it names no file, so it is refused before any opening.
bool namesNoFile(const QString& path)
{
    if (!path.isEmpty())
        return false;
    logCannotOpen(path);
    return true;
}

void logNotFormat(const QString& name)
{
    qCDebug(readerLog).noquote() << name << "is not a TDData0 file.";
}

}  // namespace

TDData0::TDData0(QObject* parent)
    : QObject(parent)
{
}

TDData0::TDData0(int w, int h, QObject* parent)
    : QObject(parent)
{
    // The product is taken in 64 bits, as 50000 x 50000 would overflow an int. Sizes that fail the
    // test leave the array empty at 0 x 0.
    if (w > 0 && h > 0 && qint64(w) * h <= MaxValues) {
        width = w;
        height = h;
        values = QVector<double>(w * h, 0.0);
        validFlags = QVector<bool>(w * h, false);
        minVal = maxVal = 0.0;
    }
}

void TDData0::setRegion(QRectF rR)
{
    regionRect = rR;
    regionSet = true;
}

void TDData0::regionCleared()
{
    // The rectangle itself stays, so region() still returns the last one; hasRegion() tells
    // whether it counts.
    regionSet = false;
}

bool TDData0::isFormat(const char* data, qint64 size)
{
    return firstLine(data, size).startsWith(QLatin1String(Magic));
}

// Fields whose key is absent keep what the caller's header held, and a missing WIDTH: or HEIGHT:
// is no failure here. Only a wrong first line returns false.
bool TDData0::headerFrom(const char* data, qint64 size, TDData0Header& header)
{
    const QString first = firstLine(data, size);
    if (!first.startsWith(QLatin1String(Magic)))
        return false;
    QString item;
    // The size is the third item: "2dData-V0.0 HeaderSize: 512" gives "2dData-V0.0", "HeaderSize:"
    // and then "512". Text that is no number gives 0, and then no header line is read below.
    QString rest = takeItem(first, item);
    rest = takeItem(rest, item);
    takeItem(rest, item);
    header.headerSize = item.toLongLong();
    header.ok = true;

    // Never more than the file holds, whatever the size item claims.
    const qint64 n = qBound(qint64(0), header.headerSize, qint64(size));
    const char* p = data;
    const char* end = data + n;
    while (p < end) {
        // A last line without a line feed ends where the header ends. The first line passes
        // through here too, but its key matches none of those below.
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        const char* e = nl ? static_cast<const char*>(nl) : end;
        const QString line = QString::fromLatin1(p, int(e - p));
        p = nl ? e + 1 : end;

        QString key;
        // takeItem() leaves the separating blank on the rest, and mid(1) drops just that one:
        // "WIDTH: 640" gives the value "640", and a DATA_ID: keeps the blanks inside it.
        const QString value = takeItem(line, key).mid(1);
        if (key == QLatin1String("WIDTH:"))
            header.width = value.toInt();
        else if (key == QLatin1String("HEIGHT:"))
            header.height = value.toInt();
        else if (key == QLatin1String("DATA_ID:"))
            header.dataId = value;
        else if (key == QLatin1String("MIN_VAL:"))
            header.minVal = value.toDouble();
        else if (key == QLatin1String("MAX_VAL:"))
            header.maxVal = value.toDouble();
        // DATA_STRUCTURE:, SIZE_OF_DOUBLE:, SIZE_OF_BOOL:, END_OF_HEADER:
        // and anything else are not needed to read the file.
    }
    return true;
}

// All checks come before the first assignment to a member, so a refused file leaves the object
// unchanged.
bool TDData0::readFrom(const char* data, qint64 size, const QString& name)
{
    TDData0Header header;
    if (!headerFrom(data, size, header)) {
        logNotFormat(name);
        return false;
    }
    // A header that claims more pixels than the file holds (or sizes that
    // cannot be) is treated as not this format: filling from a short file
    // would hand out pixels the file never had.
    const qint64 count = qint64(header.width) * header.height;
    // Each size is tested for its sign because two negative ones would give a positive product.
    // The limit on count also makes the int conversions below exact.
    const bool sizesPossible = header.width >= 0 && header.height >= 0 && count <= MaxValues;
    // Dividing the bytes left avoids multiplying a count from a hostile-sized header, which could
    // overflow even 64 bits. For 100 x 50 pixels and a header of 512 bytes, the file needs at
    // least 512 + 5000 * 9 = 45512 bytes; surplus bytes at the end are accepted.
    const bool fileHoldsThem = count == 0
                               || (header.headerSize >= 0 && header.headerSize <= size
                                   && (size - header.headerSize) / BytesPerPixel >= count);
    if (!sizesPossible || !fileHoldsThem) {
        logNotFormat(name);
        return false;
    }

    minVal = header.minVal;
    width = header.width;
    height = header.height;
    maxVal = header.maxVal;
    dataId = header.dataId;
    values.resize(int(count));
    validFlags.resize(int(count));
    // With no pixels the header size may be anything at all (even negative),
    // and no pointer into the file is formed from it.
    if (count == 0)
        return true;

    const char* v = data + header.headerSize;
    double* out = values.data();
    for (qint64 k = 0; k < count; ++k) {
        // The header size need not be a multiple of 8, so a value may start at any address.
        // Reading it as little-endian bytes and copying the bits works for any alignment and byte
        // order.
        const quint64 bits = qFromLittleEndian<quint64>(v + 8 * k);
        std::memcpy(&out[k], &bits, sizeof(double));
    }
    // The flags follow the whole block of values: for 5000 pixels they start 40000 bytes after it
    // begins.
    const char* f = v + 8 * count;
    bool* flags = validFlags.data();
    for (qint64 k = 0; k < count; ++k)
        flags[k] = f[k] != 0;
    return true;
}

bool TDData0::isTDData0File(const QString& path)
{
    if (namesNoFile(path))
        return false;
    QFile file(path);
    if (!RegularFile::is(path) || !file.open(QIODevice::ReadOnly)) {
        logCannotOpen(path);
        return false;
    }
    // The first line is enough to recognise the format, so a large file is not read in full.
    const QByteArray head = file.read(FirstLineLength);
    return isFormat(head.constData(), head.size());
}

bool TDData0::readHeader(const QString& path, TDData0Header& header)
{
    if (namesNoFile(path))
        return false;
    FileBytes file;
    if (!file.open(path)) {
        logCannotOpen(path);
        return false;
    }
    return headerFrom(file.data(), file.size(), header);
}

bool TDData0::read(const QString& path)
{
    FileBytes file;
    if (path.isEmpty() || !file.open(path)) {
        logCannotOpen(path);
        logNotFormat(path);
        return false;
    }
    return readFrom(file.data(), file.size(), path);
}

bool TDData0::isTDData0Data(const QByteArray& data)
{
    return isFormat(data.constData(), data.size());
}

bool TDData0::readHeaderData(const QByteArray& data, TDData0Header& header)
{
    return headerFrom(data.constData(), data.size(), header);
}

bool TDData0::readData(const QByteArray& data)
{
    return readFrom(data.constData(), data.size(), QStringLiteral("(data)"));
}

QString TDData0::headerText(qint64& headerSize) const
{
    // 64 blanks hold the place of the first line, which states a header size that is known only
    // once the rest of the text is written.
    QString text(FirstLineLength, QLatin1Char(' '));
    {
        QTextStream s(&text, QIODevice::Append);
        // MIN_VAL and MAX_VAL in the stream's own notation: the shorter of
        // fixed and scientific, 6 significant digits.
        s << '\n'
          << "WIDTH: " << width << '\n'
          << "HEIGHT: " << height << '\n'
          << "DATA_ID: " << dataId << '\n'
          << "DATA_STRUCTURE: " << DataStructure << '\n'
          << "SIZE_OF_DOUBLE: " << 8 << '\n'
          << "SIZE_OF_BOOL: " << 1 << '\n'
          << "MIN_VAL: " << minVal << '\n'
          << "MAX_VAL: " << maxVal << '\n'
          << "END_OF_HEADER:" << '\n';
    }
    // Rounds up to a multiple of 256 and adds a full 256 when the text already is one: 300
    // characters give 512, and 512 give 768. At least one zero byte therefore follows the text.
    headerSize = (text.size() / 256 + 1) * 256;
    const QString sizeLine = QStringLiteral("%1%2 %3 %4")
                                 .arg(QLatin1String(Magic), QStringLiteral("-V0.0"),
                                      QStringLiteral("HeaderSize:"), QString::number(headerSize));
    // Overwrites as many blanks as the line is long, so the text keeps the length from which
    // headerSize was computed.
    text.replace(0, sizeLine.size(), sizeLine);
    return text;
}

bool TDData0::writeTo(QIODevice& out) const
{
    qint64 headerSize = 0;
    // Latin-1 gives one byte per character, so the length in bytes is the one headerText()
    // counted. Characters of dataId outside Latin-1 do not survive.
    QByteArray header = headerText(headerSize).toLatin1();
    header.append(QByteArray(int(headerSize) - header.size(), '\0'));  // the gap reads back as zeros
    if (out.write(header) != header.size())
        return false;

    // Exactly width x height entries, as the header says, whatever the
    // vectors hold.
    const qint64 count = (width > 0 && height > 0) ? qint64(width) * height : 0;
    // Values go out in blocks of up to 65536, or 512 KiB, rather than one write per pixel. The
    // inner loop advances k, so the outer one has no step of its own.
    constexpr int Block = 1 << 16;
    QByteArray block;
    block.reserve(Block * 8);
    for (qint64 k = 0; k < count;) {
        block.clear();
        for (int j = 0; j < Block && k < count; ++j, ++k) {
            // width and values are public and may disagree; pixels beyond the end of the vector
            // are written as 0.0, and flags beyond theirs as 0.
            const double v = k < values.size() ? values[int(k)] : 0.0;
            quint64 bits;
            std::memcpy(&bits, &v, sizeof(double));
            char le[8];
            qToLittleEndian(bits, le);
            block.append(le, 8);
        }
        if (out.write(block) != block.size())
            return false;
    }
    for (qint64 k = 0; k < count;) {
        block.clear();
        for (int j = 0; j < Block && k < count; ++j, ++k)
            block.append((k < validFlags.size() && validFlags[int(k)]) ? '\1' : '\0');
        if (out.write(block) != block.size())
            return false;
    }
    return true;
}

QByteArray TDData0::toData() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTo(buffer);
    return bytes;
}

bool TDData0::save(const QString& path) const
{
    qint64 headerSize = 0;
    // This text serves only the log message; writeTo() builds its own.
    const QString header = headerText(headerSize);
    qCDebug(readerLog).noquote() << "2dData save:" << header << header.size();

    AtomicFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        qCDebug(readerLog).noquote() << "can't open" << path << "to save 2dData";
        return false;
    }
    // commit() is reached only when every block was written in full.
    const bool written = writeTo(file) && file.commit();
    if (!written)
        qCDebug(readerLog).noquote() << "can't save 2dData" << path << file.reason();
    return written;
}

namespace {

// After a failed read data is still 0 x 0, so the image is emptied by the same call that fills it
// otherwise. The validity flags are not passed on.
bool fillProcessed(bool ok, const TDData0& data, A2DData& image)
{
    image.headerLines.clear();
    const qint64 count = qint64(data.width) * data.height;
    // A header may give a row length of 0 with two billion rows: no pixels,
    // and no walk over the empty rows. More pixels than an image can hold
    // leave it empty with no size.
    image.setAbsorbancePlane(data.width, data.height, data.values.constData());
    // A read that succeeded still counts as failed when the image cannot hold its pixels.
    return count > A2DData::MaxPixels ? false : ok;
}

}  // namespace

bool loadProcessedImage(const QString& path, A2DData& image)
{
    TDData0 data;
    const bool ok = data.read(path);
    return fillProcessed(ok, data, image);
}

bool loadProcessedImageData(const QByteArray& bytes, A2DData& image)
{
    TDData0 data;
    const bool ok = data.readData(bytes);
    return fillProcessed(ok, data, image);
}
