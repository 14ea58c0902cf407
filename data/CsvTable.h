#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// Comma-separated tables as RFC 4180 has them: fields in double quotes may
// hold commas, line breaks and doubled quotes; lines end in CRLF or LF. Both
// the members lists people write in spreadsheets and the summaries the batch
// writes go through here, so a summary reads back as it was written.
class CsvTable
{
    Q_DECLARE_TR_FUNCTIONS(CsvTable)
public:
    // Far above any real list or summary (a line is some hundred bytes);
    // a mistaken huge file is not read, as its fields would take ten times
    // its size in memory.
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    // UTF-8 text (a leading byte-order mark is dropped) into records. Every
    // record must have as many fields as the first; a final line break is
    // optional and blank lines are skipped (spreadsheets leave them at the
    // end). A NUL byte or bytes that are not UTF-8 refuse the whole text
    // (a spreadsheet's binary file, a file cut off inside a character): no
    // record is taken from a text that is not what it seems. On failure
    // error says what and on which line, and records is left unchanged.
    static bool parse(const QByteArray& text, QVector<QStringList>& records, QString& error);
    static bool read(const QString& path, QVector<QStringList>& records, QString& error);

    // One record with its CRLF; a field is quoted only when it has to be.
    static QByteArray line(const QStringList& fields);
    // Atomic: a failed write leaves the previous file as it was.
    static bool write(const QString& path, const QVector<QStringList>& records, QString& error);
};
