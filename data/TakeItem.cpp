/*
 * Splits a line into items one call at a time: each call skips leading white space, takes a bare
 * or quoted item and returns the rest for the next call.
 */
#include "TakeItem.h"

#include "ReaderLog.h"

namespace {

// What \s of QRegularExpression takes (without Unicode properties).
bool isItemSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

}  // namespace

QString takeItem(const QString& line, QString& item)
{
    item.clear();
    const int n = line.size();
    int p = 0;
    while (p < n && isItemSpace(line.at(p)))
        ++p;
    // An empty or blank line gives an empty item and an empty rest.
    if (p == n)
        return QString();

    if (line.at(p) == QLatin1Char('"')) {
        const int q = line.indexOf(QLatin1Char('"'), p + 1);
        if (q < 0) {
            qCDebug(readerLog).noquote()
                << QStringLiteral("In a line [%1] item is started from quote but not ended by quote")
                       .arg(line);
            item = line.mid(p + 1);
            return QString();
        }
        // The quotes are dropped: "a b" c in the line gives the item a b and a rest that begins
        // with the blank before c.
        item = line.mid(p + 1, q - p - 1);
        return line.mid(q + 1);
    }

    int w = p;
    while (w < n && !isItemSpace(line.at(w)))
        ++w;
    item = line.mid(p, w - p);
    if (item.endsWith(QLatin1Char('"')))
        qCDebug(readerLog).noquote()
            << QStringLiteral("In a line [%1] item is started from not quote but ended by quote").arg(line);
    // The rest keeps its leading white space, which the next call skips.
    return line.mid(w);
}
