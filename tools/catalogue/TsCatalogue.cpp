/*
 * Turns a catalogue text into entries with their offsets, and cuts unwanted entries out of that
 * same text instead of writing the XML anew. read() records where each message element begins and
 * ends, keyOf() gives the identity that without() looks up, and problems() needs the entries
 * alone. The offsets hold only for the text they were read from, so without() must get that very
 * text together with its parse result.
 */
#include "TsCatalogue.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace TsCatalogue {

namespace {

// The offset of the '<' that starts the element whose start tag ends at `end`:
// a start tag holds no other '<', since markup in attributes is escaped.
int tagStart(const QString& text, qint64 end)
{
    // `end` is one past the closing bracket: for a tag of 9 characters at offset 10 it is 19, and
    // the search runs back from 18 to 10.
    return text.lastIndexOf(QLatin1Char('<'), int(end) - 1);
}

// Widens [begin, end) to whole lines when only blanks share them, so that a
// removed element takes its indentation and line break along.
std::pair<int, int> wholeLines(const QString& text, int begin, int end)
{
    int b = begin;
    while (b > 0 && (text[b - 1] == QLatin1Char(' ') || text[b - 1] == QLatin1Char('\t')))
        --b;
    // Something other than blanks comes first on the line, so the start goes back to the element;
    // the end is settled separately. With a line break at 0 and four blanks before it, an element
    // from 5 to 8 widens to 1 to 9, taking the line break at 8.
    if (b > 0 && text[b - 1] != QLatin1Char('\n'))
        b = begin;
    int e = end;
    while (e < text.size() && (text[e] == QLatin1Char(' ') || text[e] == QLatin1Char('\t')))
        ++e;
    if (e < text.size() && text[e] == QLatin1Char('\n'))
        ++e;
    else if (e < text.size())
        e = end;
    return {b, e};
}

}  // namespace

Read read(const QString& text)
{
    Read r;
    QXmlStreamReader xml(text);
    QString context;
    Entry entry;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();  // a QStringRef in Qt 5, a QStringView in Qt 6
            if (name == QLatin1String("context")) {
                // A context without a name must not inherit the one before it.
                context.clear();
            } else if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                entry = Entry();
                entry.context = context;
                entry.begin = tagStart(text, xml.characterOffset());
            } else if (inMessage && name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (inMessage && name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (inMessage && name == QLatin1String("translation")) {
                // The attributes have to be read first, since readElementText() moves the reader
                // on to the end tag. Child elements, such as plural forms, are joined into the
                // text; by default they would raise an error.
                entry.type = xml.attributes().value(QLatin1String("type")).toString();
                entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            inMessage = false;
            entry.end = int(xml.characterOffset());
            r.entries.append(entry);
        }
    }
    // An error ends the loop, but entries completed before it stay in the result, so callers have
    // to look at the error first.
    if (xml.hasError())
        r.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return r;
}

QString keyOf(const Entry& e)
{
    // The separator is a control character that XML 1.0 does not allow in text. It keeps "ab" +
    // "c" apart from "a" + "bc".
    return e.context + QChar(0x1f) + e.source + QChar(0x1f) + e.comment;
}

QSet<QString> keysOf(const QVector<Entry>& entries)
{
    QSet<QString> keys;
    for (const Entry& e : entries)
        keys.insert(keyOf(e));
    return keys;
}

QString without(const QString& text, const Read& parsed, const QSet<QString>& drop)
{
    // Contexts whose every message goes are cut as a whole, from their start
    // tag to their end tag, which bound the first and last message.
    std::vector<std::pair<int, int>> cuts;
    const QVector<Entry>& all = parsed.entries;
    // Entries come in document order, so each pass handles one run, i up to but not including j,
    // of neighbours with the same context.
    for (int i = 0; i < all.size();) {
        int j = i;
        bool keepsOne = false;
        while (j < all.size() && all[j].context == all[i].context) {
            keepsOne = keepsOne || !drop.contains(keyOf(all[j]));
            ++j;
        }
        if (!keepsOne) {
            const QString open = QStringLiteral("<context>");
            const QString close = QStringLiteral("</context>");
            const int b = text.lastIndexOf(open, all[i].begin);
            const int e = text.indexOf(close, all[j - 1].end);
            // If either tag is not found in exactly this spelling, the messages are cut one by one
            // below.
            if (b >= 0 && e >= 0) {
                cuts.push_back(wholeLines(text, b, e + close.size()));
                i = j;
                continue;
            }
        }
        for (int k = i; k < j; ++k)
            if (drop.contains(keyOf(all[k])))
                cuts.push_back(wholeLines(text, all[k].begin, all[k].end));
        i = j;
    }
    std::sort(cuts.begin(), cuts.end());
    QString out;
    out.reserve(text.size());
    // `at` is the end of the last cut. With 100 characters and cuts 10 to 30 and 50 to 60, the
    // pieces 0 to 10, 30 to 50 and 60 to 100 are copied. This needs the cuts sorted by their
    // start.
    int at = 0;
    for (const auto& cut : cuts) {
        if (cut.first < at)
            continue;  // inside a context already cut whole
        out.append(text.constData() + at, cut.first - at);
        at = cut.second;
    }
    out.append(text.constData() + at, text.size() - at);
    return out;
}

QStringList problems(const QVector<Entry>& entries)
{
    QStringList lines;
    for (const Entry& e : entries) {
        QString state;
        // The type decides before an empty translation does. An unknown type is reported under its
        // own name, and a translated entry without a type leaves the state empty and gives no
        // line.
        if (e.type == QLatin1String("unfinished"))
            state = e.translation.isEmpty() ? QStringLiteral("untranslated") : QStringLiteral("unfinished");
        else if (e.type == QLatin1String("vanished") || e.type == QLatin1String("obsolete"))
            state = QStringLiteral("no longer in the sources");
        else if (!e.type.isEmpty())
            state = e.type;
        else if (e.translation.isEmpty())
            state = QStringLiteral("empty translation");
        if (!state.isEmpty())
            lines << QStringLiteral("%1: %2 \"%3\"").arg(state, e.context, e.source);
    }
    return lines;
}

}  // namespace TsCatalogue
