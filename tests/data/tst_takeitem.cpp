/*
 * Pins down takeItem, which splits the first item off a line, stores it in its second argument and
 * returns the rest, so that a header can be read by feeding each rest back in. A table covers
 * blanks, quotes and the debug traces for unbalanced quotes. Two further tests walk a whole header
 * line and compare the separators, character by character, with a regular expression.
 */
#include <QtTest>
#include <QLoggingCategory>

#include "TakeItem.h"

class TestTakeItem : public QObject
{
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void walkTheSizeLine();
    void whiteSpaceIsThatOfTheRegularExpression();
};

void TestTakeItem::items_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("blanks") << "   \t "
                            << ""
                            << ""
                            << "";
    // Blanks before the item are dropped, but the rest keeps its own leading blank, which the next
    // call skips.
    QTest::newRow("plain then rest") << "  WIDTH: 2"
                                     << "WIDTH:"
                                     << " 2"
                                     << "";
    QTest::newRow("plain to the end") << "abc"
                                      << "abc"
                                      << ""
                                      << "";
    QTest::newRow("quoted with blank") << "\"a b\" word"
                                       << "a b"
                                       << " word"
                                       << "";
    // The item is empty while the rest is not, so an empty item alone does not mean that the line
    // is used up.
    QTest::newRow("empty quotes") << "\"\" x"
                                  << ""
                                  << " x"
                                  << "";
    // The closing quote ends the item even with no blank after it, and the rest starts right
    // behind the quote.
    QTest::newRow("quote followed by text") << "\"a\"bc d"
                                            << "a"
                                            << "bc d"
                                            << "";
    QTest::newRow("tab separates") << "a\tb"
                                   << "a"
                                   << "\tb"
                                   << "";
    // The opening quote is dropped and the item runs to the end of the line, blanks included; only
    // the trace tells this from a closed quote.
    QTest::newRow("unclosed quote")
        << "\"abc def"
        << "abc def"
        << ""
        << "In a line [\"abc def] item is started from quote but not ended by quote";
    // Without an opening quote the closing one is kept as part of the item.
    QTest::newRow("plain ending in quote at the end")
        << "ab\""
        << "ab\""
        << ""
        << "In a line [ab\"] item is started from not quote but ended by quote";
    QTest::newRow("plain ending in quote then blank")
        << "ab\" c"
        << "ab\""
        << " c"
        << "In a line [ab\" c] item is started from not quote but ended by quote";
    // A quote in the middle of a plain item is ordinary text and leaves no trace.
    QTest::newRow("quote inside plain item") << "a\"b c"
                                             << "a\"b"
                                             << " c"
                                             << "";
    // QChar::isSpace would accept U+00A0, so a splitter built on it would return "a" here.
    QTest::newRow("no-break space is no separator") << QString("a\u00A0b c") << QString("a\u00A0b") << " c"
                                                    << "";
}

void TestTakeItem::items()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QFETCH(QString, line);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    QFETCH(QString, message);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    // Preset so that the rows expecting an empty item show that takeItem overwrites what was
    // there.
    QString got = "stale";
    const QString left = takeItem(line, got);
    QCOMPARE(got, item);
    QCOMPARE(left, rest);
}

void TestTakeItem::walkTheSizeLine()
{
    QString item;
    QString rest = takeItem("2dData-V0.0 HeaderSize: 512", item);
    QCOMPARE(item, QString("2dData-V0.0"));
    rest = takeItem(rest, item);
    QCOMPARE(item, QString("HeaderSize:"));
    rest = takeItem(rest, item);
    QCOMPARE(item, QString("512"));
    // A used-up line gives an empty item and an empty rest, which is where a walk can stop.
    rest = takeItem(rest, item);
    QCOMPARE(item, QString());
    QCOMPARE(rest, QString());
}

void TestTakeItem::whiteSpaceIsThatOfTheRegularExpression()
{
    // Without the Unicode option \s matches ASCII white space only, so U+00A0 and U+3000 must not
    // separate.
    const QRegularExpression space("\\s");
    // The range ends with U+3000, the ideographic space, and so takes in the Unicode spaces around
    // U+2000 too.
    for (int c = 1; c < 0x3001; ++c) {
        const QString one{QChar(ushort(c))};
        if (QChar(ushort(c)) == QLatin1Char('"'))
            continue;
        // A tab between the letters gives the item "x", while U+00A0 gives all three characters.
        const QString line = QString("x") + one + "y";
        QString item;
        takeItem(line, item);
        const bool separates = item == QLatin1String("x");
        // On failure the character's code is shown in hexadecimal.
        QVERIFY2(separates == space.match(one).hasMatch(), qPrintable(QString::number(c, 16)));
    }
}

QTEST_APPLESS_MAIN(TestTakeItem)
#include "tst_takeitem.moc"
