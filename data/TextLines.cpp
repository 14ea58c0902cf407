#include "TextLines.h"

#include <QBuffer>
#include <QTextStream>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#else
#include <QTextCodec>
#endif

#include <climits>

#include <cstring>

namespace {

constexpr int Utf8Mib = 106;

enum class ByteOrderMark { None, Utf8, Wide };

ByteOrderMark byteOrderMarkOf(const char* data, qint64 size)
{
    const int head = int(qMin<qint64>(size, 16));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const auto encoding = QStringConverter::encodingForData(QByteArrayView(data, head));
    if (!encoding)
        return ByteOrderMark::None;
    return *encoding == QStringConverter::Utf8 ? ByteOrderMark::Utf8 : ByteOrderMark::Wide;
#else
    const QTextCodec* utf = QTextCodec::codecForUtfText(QByteArray::fromRawData(data, head), nullptr);
    if (!utf)
        return ByteOrderMark::None;
    return utf->mibEnum() == Utf8Mib ? ByteOrderMark::Utf8 : ByteOrderMark::Wide;
#endif
}

// A byte-order mark is a character here: the one at the start of the file
// never comes this far. A sequence cut short by the end of `raw` is dropped.
QString decodeUtf8(const QByteArray& raw)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(raw);
#else
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForMib(Utf8Mib)->toUnicode(raw.constData(), raw.size(), &state);
#endif
}
// A longer line that is not plain ASCII is decoded only this far, so that a
// binary file without line feeds cannot make a QString several times its size.
constexpr qsizetype MaxDecodedLine = qsizetype(1) << 26;

bool needsDecoding(const char* b, const char* e)
{
    for (; b < e; ++b) {
        const unsigned char c = static_cast<unsigned char>(*b);
        if (c >= 0x80 || c == '\r')
            return true;
    }
    return false;
}

}  // namespace

TextLines::TextLines(const char* data, qint64 size)
    : base(data)
    , first(0)
    , last(size)
    , pos(0)
    , stop(size)
{
    if (size <= 0) {
        last = pos = stop = 0;
        return;
    }
    const ByteOrderMark bom = byteOrderMarkOf(data, size);
    if (bom == ByteOrderMark::Wide) {
        // UTF-16/32: rare enough to let the stream itself do it all.
        wholeDecoded = true;
        QByteArray bytes = QByteArray::fromRawData(data, int(qMin<qint64>(size, INT_MAX)));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&buffer);
        while (!stream.atEnd())
            decodedLines.append(stream.readLine());
        return;
    }
    if (bom == ByteOrderMark::Utf8)
        first = pos = 3;
}

void TextLines::setRange(qint64 from, qint64 to)
{
    pos = qBound(first, from, last);
    stop = qBound(pos, to, last);
}

qint64 TextLines::lineStartFrom(qint64 p) const
{
    if (p <= first)
        return first;
    if (p >= last)
        return last;
    if (base[p - 1] == '\n')
        return p;
    const void* nl = std::memchr(base + p, '\n', size_t(last - p));
    return nl ? (static_cast<const char*>(nl) - base) + 1 : last;
}

QString TextLines::decode(const char* bytes, qsizetype size, bool lineFeedFollows) const
{
    size = qMin(size, MaxDecodedLine);
    QByteArray raw(bytes, int(size));
    // The stream decodes across the line feed: a sequence cut short by it
    // becomes a replacement character, one cut short by the end of the file
    // is dropped.
    if (lineFeedFollows)
        raw.append('\n');
    QString text = decodeUtf8(raw);
    if (lineFeedFollows && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // The stream drops carriage returns after decoding, so one inside a
    // multi-byte sequence still cuts that sequence short.
    text.remove(QLatin1Char('\r'));
    return text;
}

bool TextLines::next(Line& line)
{
    if (wholeDecoded) {
        if (decodedNext >= decodedLines.size())
            return false;
        line.plain = false;
        line.bytes = nullptr;
        line.size = 0;
        line.text = decodedLines.at(decodedNext++);
        return true;
    }
    while (pos < stop) {
        const char* b = base + pos;
        const void* nl = std::memchr(b, '\n', size_t(last - pos));
        const char* e = nl ? static_cast<const char*>(nl) : base + last;
        pos = (e - base) + (nl ? 1 : 0);

        const char* trimmed = e;
        while (trimmed > b && trimmed[-1] == '\r')
            --trimmed;
        if (needsDecoding(b, trimmed)) {
            line.plain = false;
            line.bytes = nullptr;
            line.size = 0;
            line.text = decode(b, e - b, nl != nullptr);
            if (!nl && line.text.isEmpty())
                return false;  // the stream ends without a line here
        } else {
            line.plain = true;
            line.bytes = b;
            line.size = trimmed - b;
            line.text.clear();
            if (!nl && line.size == 0)
                return false;
        }
        return true;
    }
    return false;
}
