#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// A Qt Linguist catalogue as lupdate writes it, read only as far as the
// program's catalogue upkeep needs: which texts it holds and in what state.
namespace TsCatalogue {

struct Entry
{
    QString context;
    QString source;
    QString comment;  // lupdate's disambiguation; part of what names a text
    QString type;     // the translation's type: empty, "unfinished", "vanished", "obsolete"
    QString translation;
    int begin = 0;  // the message element in the text, as character offsets
    int end = 0;
};

struct Read
{
    QVector<Entry> entries;
    QString error;  // empty when the text is a well-formed catalogue
};

Read read(const QString& text);

// What names a text across catalogues: context, source and comment.
QString keyOf(const Entry& e);
QSet<QString> keysOf(const QVector<Entry>& entries);

// The text without the messages whose key is in `drop`, and without the
// contexts that are left with none. Every other character stays as it was,
// so the result reads like lupdate's own output.
QString without(const QString& text, const Read& parsed, const QSet<QString>& drop);

// One line per entry that is not finished or whose text the sources no
// longer have.
QStringList problems(const QVector<Entry>& entries);

}  // namespace TsCatalogue
