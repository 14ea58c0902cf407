#pragma once

#include <QString>
#include <QStringList>

// The lines of a text file as QTextStream::readLine hands them out when the
// file is opened read-only in text mode: every CR dropped (after decoding, so
// one inside a multi-byte sequence cuts it short), a UTF-8 BOM skipped, a
// UTF-16 or UTF-32 BOM honoured, UTF-8 otherwise whatever the locale (as the
// stream decodes in Qt 6, and in Qt 5 under a UTF-8 locale: a file reads the
// same with either), and no empty line after a final line feed. A line of plain ASCII comes out as the bytes
// themselves; only other lines are decoded, so the readers of big files
// create no QString for the common line.
class TextLines
{
public:
    struct Line
    {
        bool plain = true;  // bytes/size hold the line: ASCII, no CR
        const char* bytes = nullptr;
        qsizetype size = 0;
        QString text;  // the decoded line when not plain
    };

    TextLines(const char* data, qint64 size);

    bool next(Line& line);

    // Byte-level access for readers that split the text themselves. Not
    // available when a UTF-16/32 BOM forced decoding the whole text.
    bool bytewise() const { return !wholeDecoded; }
    const char* data() const { return base; }
    qint64 textBegin() const { return first; }  // after a UTF-8 BOM
    qint64 textEnd() const { return last; }
    // Restricts next() to the lines that start in [from, to); both must be
    // line starts (or textEnd()).
    void setRange(qint64 from, qint64 to);
    // The start of the first line that begins at or after pos.
    qint64 lineStartFrom(qint64 pos) const;

    // One raw line (without its line feed) as the stream decodes it.
    QString decode(const char* bytes, qsizetype size, bool lineFeedFollows) const;

private:
    const char* base = nullptr;
    qint64 first = 0;
    qint64 last = 0;
    qint64 pos = 0;
    qint64 stop = 0;
    bool wholeDecoded = false;
    QStringList decodedLines;
    int decodedNext = 0;
};
