/*
 * Checks how a catalogue text is read, filtered against a set of original keys and turned into
 * problem lines. Small builders nest strings from message() through context() to catalogue(), so
 * input and expected output share one layout and can be compared character for character. Two
 * tests take their cases from data rows, and the filter test drops the keys that originalKeys()
 * reads from a fixed catalogue.
 */
#include <QtTest>

#include "TsCatalogue.h"

namespace {

const char* const kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                          "<TS version=\"2.1\" language=\"ja_JP\">\n";
const char* const kTail = "</TS>\n";

// Source and translation go in as given, so the caller has to escape them. An empty type or
// comment leaves out its attribute or element.
QString message(const QString& source, const QString& translation, const QString& type = QString(),
                const QString& comment = QString())
{
    QString m = QStringLiteral("    <message>\n        <source>%1</source>\n").arg(source);
    if (!comment.isEmpty())
        m += QStringLiteral("        <comment>%1</comment>\n").arg(comment);
    const QString typeAttr = type.isEmpty() ? QString() : QStringLiteral(" type=\"%1\"").arg(type);
    // arg() works on its own literal here, not on m, and fills both places in one pass. A %1 in
    // the source or the translation therefore survives: "Loading %1" reaches the catalogue
    // unchanged.
    return m
           + QStringLiteral("        <translation%1>%2</translation>\n    </message>\n")
                 .arg(typeAttr, translation);
}

QString context(const QString& name, const QString& messages)
{
    return QStringLiteral("<context>\n    <name>%1</name>\n%2</context>\n").arg(name, messages);
}

QString catalogue(const QString& contexts)
{
    return QLatin1String(kHead) + contexts + QLatin1String(kTail);
}

// The original catalogue of these tests: two texts of FourPs, one of them
// with an apostrophe as lupdate escapes it, and one of Body.
QSet<QString> originalKeys()
{
    // The reader resolves the escaped apostrophe, so the key holds the plain text Can't. Three
    // messages give three keys.
    const QString text = catalogue(
        context("FourPs", message("Calc.", "計算") + message("Can&apos;t open the file [%1]", "開けません"))
        + context("Body", message("Frame", "フレーム")));
    const TsCatalogue::Read r = TsCatalogue::read(text);
    return TsCatalogue::keysOf(r.entries);
}

}  // namespace

class TestTsCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void readsEntries();
    void keepsOnlyTheProgramsOwn_data();
    void keepsOnlyTheProgramsOwn();
    void problems_data();
    void problems();
    void brokenCatalogue();
};

void TestTsCatalogue::readsEntries()
{
    const QString text =
        catalogue(context("FourPs", message("A &amp; B &lt;1&gt;", "エー", "unfinished", "map")));
    const TsCatalogue::Read r = TsCatalogue::read(text);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.entries.size(), 1);
    const TsCatalogue::Entry& e = r.entries[0];
    QCOMPARE(e.context, QStringLiteral("FourPs"));
    QCOMPARE(e.source, QStringLiteral("A & B <1>"));
    QCOMPARE(e.comment, QStringLiteral("map"));
    QCOMPARE(e.type, QStringLiteral("unfinished"));
    QCOMPARE(e.translation, QString::fromUtf8("エー"));
    // begin is the offset of the opening bracket and end is one past the closing one, both counted
    // in the raw text with its entities unresolved. without() cuts by these offsets.
    QVERIFY(QStringView(text).mid(e.begin).startsWith(QLatin1String("<message>")));
    QVERIFY(QStringView(text).left(e.end).endsWith(QLatin1String("</message>")));
}

void TestTsCatalogue::keepsOnlyTheProgramsOwn_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("own");

    // Type and translation are not part of the key, so these empty, unfinished messages still
    // match the finished ones in originalKeys().
    const QString calc = message("Calc.", "", "unfinished");
    const QString open = message("Can&apos;t open the file [%1]", "", "unfinished");
    const QString frame = message("Frame", "", "unfinished");
    const QString refused = message("Refused: %1", "拒否: %1");
    const QString loading = message("Loading %1", "読み込み中: %1");

    QTest::newRow("new text in an original context stays, the original ones go")
        << catalogue(context("FourPs", calc + refused + open)) << catalogue(context("FourPs", refused));
    QTest::newRow("a context of original texts only goes whole")
        << catalogue(context("Body", frame) + context("BusyWork", loading))
        << catalogue(context("BusyWork", loading));
    QTest::newRow("nothing original: unchanged")
        << catalogue(context("BusyWork", loading) + context("FourPs", refused))
        << catalogue(context("BusyWork", loading) + context("FourPs", refused));
    QTest::newRow("the same text told apart by a comment is the program's own")
        << catalogue(context("FourPs", message("Calc.", "", "unfinished", "tool tip")))
        << catalogue(context("FourPs", message("Calc.", "", "unfinished", "tool tip")));
    QTest::newRow("the same text in another context is the program's own")
        << catalogue(context("Body", calc)) << catalogue(context("Body", calc));
    // Both contexts are cut whole, so just the head and the tail remain.
    QTest::newRow("only original texts: an empty catalogue")
        << catalogue(context("FourPs", calc + open) + context("Body", frame)) << catalogue(QString());
}

// Catches a filter that writes original texts into the program's catalogue
// (which would then shadow or duplicate them), drops the program's own, or
// leaves the file in another form than lupdate's.
void TestTsCatalogue::keepsOnlyTheProgramsOwn()
{
    QFETCH(QString, scanned);
    QFETCH(QString, own);
    const TsCatalogue::Read r = TsCatalogue::read(scanned);
    QVERIFY(r.error.isEmpty());
    // The comparison is exact: indentation or a blank line left behind by a cut fails it.
    QCOMPARE(TsCatalogue::without(scanned, r, originalKeys()), own);
}

void TestTsCatalogue::problems_data()
{
    // The rows hold bare messages. problems() wraps them in a BusyWork context, hence that name in
    // the expected lines.
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("finished") << message("Loading %1", "読み込み中: %1") << QStringList();
    QTest::newRow("new, untranslated")
        << message("Saved", "", "unfinished") << QStringList{"untranslated: BusyWork \"Saved\""};
    QTest::newRow("guessed by lupdate")
        << message("Saved", "保存", "unfinished") << QStringList{"unfinished: BusyWork \"Saved\""};
    QTest::newRow("vanished") << message("Gone", "消えた", "vanished")
                              << QStringList{"no longer in the sources: BusyWork \"Gone\""};
    // The type is judged before the translation, so an obsolete text without one is not reported
    // as an empty translation.
    QTest::newRow("obsolete") << message("Gone", "", "obsolete")
                              << QStringList{"no longer in the sources: BusyWork \"Gone\""};
    QTest::newRow("empty, not marked")
        << message("Blank", "") << QStringList{"empty translation: BusyWork \"Blank\""};
}

void TestTsCatalogue::problems()
{
    QFETCH(QString, messages);
    QFETCH(QStringList, expected);
    const TsCatalogue::Read r = TsCatalogue::read(catalogue(context("BusyWork", messages)));
    QVERIFY(r.error.isEmpty());
    QCOMPARE(TsCatalogue::problems(r.entries), expected);
}

void TestTsCatalogue::brokenCatalogue()
{
    // The head takes 89 characters, so a cut at 120 falls inside the closing tag of the context's
    // name. The XML ends there, before any message begins.
    const QString text = catalogue(context("FourPs", message("Calc.", "計算"))).left(120);
    QVERIFY(!TsCatalogue::read(text).error.isEmpty());
}

// The tests work on strings alone and need no application object. The moc output is included
// because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestTsCatalogue)
#include "tst_tscatalogue.moc"
