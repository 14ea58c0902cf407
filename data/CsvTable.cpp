#include "CsvTable.h"

#include "AtomicFile.h"

#include <QFile>

bool CsvTable::parse(const QByteArray& bytes, QVector<QStringList>& records, QString& error)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);

    QVector<QStringList> out;
    QStringList record;
    QString field;
    int lineNumber = 1;
    int recordLine = 1;  // where the record being read began, for messages
    bool quoted = false;  // inside a quoted field
    bool wasQuoted = false;  // the field had quotes, so nothing may follow them
    const auto endRecord = [&]() -> bool {
        if (record.isEmpty() && field.isEmpty() && !wasQuoted)
            return true;  // a blank line
        record << field;
        field.clear();
        wasQuoted = false;
        if (!out.isEmpty() && record.size() != out.first().size()) {
            error = QStringLiteral("line %1 has %2 fields, the header has %3")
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
                error = QStringLiteral("line %1: a quote inside a field that does not start with one")
                            .arg(lineNumber);
                return false;
            }
            quoted = wasQuoted = true;
        } else if (wasQuoted) {
            error = QStringLiteral("line %1: text after a closing quote").arg(lineNumber);
            return false;
        } else {
            field += c;
        }
    }
    if (quoted) {
        error = QStringLiteral("line %1: a quoted field is not closed").arg(recordLine);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Read one byte past the limit: a pipe or special file says nothing of
    // its size beforehand.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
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
