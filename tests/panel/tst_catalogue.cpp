/*
 * Checks the Japanese catalogue in two forms: the compiled .qm embedded in the resources and the
 * .ts source named by OSTRA_TS_FILE. Set-up installs the first in the application and parses the
 * second into a list of entries, and both stay in place for the whole run. Some tests ask the
 * application for hand-picked texts, some count or hash the source, and the last turns each parsed
 * entry into a row and asks the compiled catalogue for it. Set-up has to come first, because that
 * last table is built from the parsed entries.
 */
#include <QtTest>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One message of the .ts file with the context it stood under. The type is the attribute of the
// translation element and is empty when the attribute is absent, which everyEntryCompiled
// requires.
struct Entry
{
    QString context;
    QString source;
    QString translation;
    QString type;
};

// A non-empty error means that the file could not be opened or that its XML broke off; the entries
// are then only those read before that point.
struct Catalogue
{
    QString language;
    QVector<Entry> entries;
    QString error;
};

// Walks the XML once and reacts to start tags only. An entry is stored when its translation
// element is met, so the source has to stand before the translation, and a message with no
// translation element leaves no entry.
Catalogue readCatalogue()
{
    Catalogue cat;
    QFile file(QStringLiteral(OSTRA_TS_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        cat.error = QStringLiteral("cannot open ") + file.fileName();
        return cat;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            cat.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from empty texts, so a message without a source cannot inherit the previous
            // one's.
            entry = Entry{context, QString(), QString(), QString()};
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute is read first: readElementText() moves the reader on to the end tag,
            // where no attributes are left.
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            cat.entries.append(entry);
        }
    }
    // A parse error also makes atEnd() true, so the loop ends early and the error is picked up
    // here.
    if (xml.hasError())
        cat.error = xml.errorString();
    return cat;
}

// Returns the source itself when no installed translator knows the pair, which is what stayEnglish
// relies on.
QString translated(const QString& context, const QString& source)
{
    return QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
}

// Sorting lets a translation reorder its markers, while repeats still count: "%2 of %1" and "%1 /
// %2" both give %1, %2, but "%1 %1" gives %1 twice.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList found;
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

}  // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadsTheWayTheProgramDoes();
    void tellingRows_data();
    void tellingRows();
    void stayEnglish_data();
    void stayEnglish();

    void entriesPerContext();
    void originalIsUntouched();
    void everyEntryCompiled_data();
    void everyEntryCompiled();

private:
    QTranslator translator;
    Catalogue catalogue;
};

// If a check fails here, QtTest runs none of the test functions, so they can count on the
// installed translator and the parsed entries.
void TestCatalogue::initTestCase()
{
    QVERIFY(translator.load(QStringLiteral(":/ostrel_ja_JP.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    catalogue = readCatalogue();
    QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
}

void TestCatalogue::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&translator);
}

// The entry point asks for ":ostrel_ja_JP" with a search directory and relies
// on the default ".qm" suffix to find the embedded file.
void TestCatalogue::loadsTheWayTheProgramDoes()
{
    QTranslator t;
    QVERIFY(t.load(QStringLiteral(":ostrel_ja_JP"), QCoreApplication::applicationDirPath()));
    QVERIFY(!t.isEmpty());
    QCOMPARE(t.language(), QStringLiteral("ja_JP"));
}

void TestCatalogue::tellingRows_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("japanese");

    QTest::newRow("FourPs Valence") << "FourPs"
                                    << "Valence" << QString::fromUtf8("価数");
    QTest::newRow("FourPs Target") << "FourPs"
                                   << "Target" << QString::fromUtf8("未知試料");
    QTest::newRow("FourPs Calc.") << "FourPs"
                                  << "Calc." << QString::fromUtf8("計算");
    QTest::newRow("FourPs Write") << "FourPs"
                                  << "Write" << QString::fromUtf8("作成");
    QTest::newRow("FourPs Result Map") << "FourPs"
                                       << "Result Map" << QString::fromUtf8("解析結果マップ");
    QTest::newRow("FourPs open failure")
        << "FourPs"
        << "Can't open the file [%1]" << QString::fromUtf8("ファイル[%1]が開けません。");
    QTest::newRow("ARefFile Use") << "ARefFile"
                                  << "Use" << QString::fromUtf8("使用");
    QTest::newRow("AFileSelect dE") << "AFileSelect"
                                    << "dE[eV]" << QString::fromUtf8("ΔE0[eV]");
    QTest::newRow("AEPoint energy, blanks kept") << "AEPoint"
                                                 << "  Energy(eV)" << QString::fromUtf8("  エネルギー[eV]");
    QTest::newRow("Displays valence histogram") << "Displays"
                                                << "Histgram of a" << QString::fromUtf8("価数分布");
}

void TestCatalogue::tellingRows()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, japanese);
    QCOMPARE(translated(context, source), japanese);
}

void TestCatalogue::stayEnglish_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");

    // The catalogue holds the graph's older title "LCF vs 4PS", so the title
    // the program shows has no entry.
    QTest::newRow("graph title LCF vs MPS") << "Displays"
                                            << "LCF vs MPS";
    // A text is looked up in its own context only.
    QTest::newRow("Displays text asked in FourPs") << "FourPs"
                                                   << "Histgram of a";
    // FourPs does have "Valence", as tellingRows shows, so only the context can make this lookup
    // miss.
    QTest::newRow("FourPs text asked in AFileSelect") << "AFileSelect"
                                                      << "Valence";
    QTest::newRow("unknown context") << "NoSuchClass"
                                     << "Valence";
    QTest::newRow("unknown text") << "FourPs"
                                  << "Valence map of nothing";
}

void TestCatalogue::stayEnglish()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QCOMPARE(translated(context, source), source);
}

void TestCatalogue::entriesPerContext()
{
    QCOMPARE(catalogue.language, QStringLiteral("ja_JP"));

    QMap<QString, int> counts;
    QSet<QString> keys;
    for (const Entry& e : catalogue.entries) {
        ++counts[e.context];
        // The newline keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give
        // different keys.
        const QString key = e.context + QLatin1Char('\n') + e.source;
        QVERIFY2(!keys.contains(key), qPrintable("twice: " + e.context + " / " + e.source));
        keys.insert(key);
    }

    const QMap<QString, int> expected{
        {"FourPs", 118},  {"Displays", 12},   {"AEPoint", 9},   {"ARefFile", 7},
        {"DispABase", 7}, {"AFileSelect", 6}, {"DispMBase", 6}, {"AXafsFileSelect", 4},
        {"Body", 1},      {"DispArea", 1},    {"PopBase", 1},   {"cBar", 1},
    };
    // Maps compare as a whole, so an unexpected context fails just as a wrong count does. The
    // counts listed add up to the 173 checked next.
    QCOMPARE(counts, expected);
    QCOMPARE(catalogue.entries.size(), 173);
}

// The catalogue came with the program and no tool may rewrite it (new texts
// go into the program's own catalogue): any change to a byte of it fails here.
void TestCatalogue::originalIsUntouched()
{
    QFile file(QStringLiteral(OSTRA_TS_FILE));
    // Opened without the Text flag, so line endings reach the hash as they are on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(),
             QByteArray("49238e970e0d028638812670a0c2fa183e1947e8fccfbb3457778ae3ccdf2345"));
}

void TestCatalogue::everyEntryCompiled_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("type");

    for (const Entry& e : catalogue.entries)
        QTest::addRow("%s / \"%s\"", qPrintable(e.context), qPrintable(e.source))
            << e.context << e.source << e.translation << e.type;
}

// Catches an entry lrelease would leave out (unfinished, empty) and a
// translation that lost or invented a placeholder, which would garble the
// messages built with arg().
void TestCatalogue::everyEntryCompiled()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, type);

    QVERIFY(type.isEmpty());
    QVERIFY(!translation.isEmpty());
    QCOMPARE(placeholders(translation), placeholders(source));
    // Asks the translator itself, which gives an empty string for an unknown text.
    // QCoreApplication::translate() would give the source instead and hide a missing entry whose
    // translation equals its source.
    QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), translation);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
