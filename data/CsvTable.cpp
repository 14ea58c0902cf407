#include "CsvTable.h"

#include "AtomicFile.h"

#include <QFile>

#include "RegularFile.h"

namespace {

// The length of the UTF-8 sequence at p (at most n bytes there), 0 if none
// starts there: no overlong forms, no surrogates, nothing past U+10FFFF.
int sequenceAt(const unsigned char* p, qint64 n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0)
            low = 0xa0;
        else if (c == 0xed)
            high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0)
            low = 0x90;
        else if (c == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xbf)
            return 0;
    return length;
}

// Why the bytes are not text, naming the line (LF, CRLF or CR end one), or
// nothing.
QString notText(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 n = bytes.size();
    int line = 1;
    for (qint64 i = 0; i < n;) {
        if (p[i] == 0)
            return CsvTable::tr("line %1 holds a NUL byte: this is no text table").arg(line);
        if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')))
            ++line;
        const int length = sequenceAt(p + i, n - i);
        if (length == 0)
            return CsvTable::tr("line %1 holds bytes that are not UTF-8 text").arg(line);
        i += length;
    }
    return QString();
}

}  // namespace

bool CsvTable::parse(const QByteArray& bytes, QVector<QStringList>& records, QString& error)
{
    error = notText(bytes);
    if (!error.isEmpty())
        return false;
    // Not the QByteArray overload, which stops at a NUL under Qt 5.
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);

    QVector<QStringList> out;
    QStringList record;
    QString field;
    int lineNumber = 1;
    int recordLine = 1;      // where the record being read began, for messages
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field had quotes, so nothing may follow them
    const auto endRecord = [&]() -> bool {
        if (record.isEmpty() && field.isEmpty() && !wasQuoted)
            return true;  // a blank line
        record << field;
        field.clear();
        wasQuoted = false;
        if (!out.isEmpty() && record.size() != out.first().size()) {
            error = tr("line %1 has %2 fields, the header has %3")
                        .arg(recordLine)
                        .arg(record.size())
                        .arg(out.first().size());
            return false;
        }
        out << record;
        record.clear();
        return true;
    };

    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++lineNumber;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!endRecord())
                return false;
            recordLine = ++lineNumber;
        } else if (c == QLatin1Char('"')) {
            if (wasQuoted || !field.isEmpty()) {
                error = tr("line %1: a quote inside a field that does not start with one").arg(lineNumber);
                return false;
            }
            quoted = wasQuoted = true;
        } else if (wasQuoted) {
            error = tr("line %1: text after a closing quote").arg(lineNumber);
            return false;
        } else {
            field += c;
        }
    }
    if (quoted) {
        error = tr("line %1: a quoted field is not closed").arg(recordLine);
        return false;
    }
    // Text after the last line break is a last record without one.
    if (!record.isEmpty() || !field.isEmpty() || wasQuoted) {
        if (!endRecord())
            return false;
    }
    records = out;
    return true;
}

bool CsvTable::read(const QString& path, QVector<QStringList>& records, QString& error)
{
    error = RegularFile::special(path);
    if (!error.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Read one byte past the limit: a file that grows while it is read says
    // nothing true of its size beforehand.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        error = tr("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    QString why;
    if (!parse(bytes, records, why)) {
        error = path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

QByteArray CsvTable::line(const QStringList& fields)
{
    // A lone empty field unquoted would be a blank line, which reads as no
    // record at all.
    if (fields.size() == 1 && fields.first().isEmpty())
        return QByteArrayLiteral("\"\"\r\n");
    QByteArray out;
    for (int k = 0; k < fields.size(); ++k) {
        if (k > 0)
            out += ',';
        const QString& f = fields[k];
        // A leading byte-order mark at the start of a file would be dropped
        // by the reader; in quotes it is text.
        const bool quote = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"'))
                           || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))
                           || f.startsWith(QChar(0xfeff));
        if (quote) {
            QString doubled = f;
            doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += '"' + doubled.toUtf8() + '"';
        } else {
            out += f.toUtf8();
        }
    }
    out += "\r\n";
    return out;
}

bool CsvTable::write(const QString& path, const QVector<QStringList>& records, QString& error)
{
    QByteArray text;
    for (const QStringList& r : records)
        text += line(r);
    QString reason;
    if (!AtomicFile::save(path, text, reason)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}
