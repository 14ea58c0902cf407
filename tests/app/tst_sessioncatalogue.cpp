/*
 * Checks a Qt translation catalogue from three sides: against the compiled form embedded in the
 * program, against a second catalogue it must not overlap, and against the string literals in the
 * C++ sources. The helpers turn the XML catalogue into a list of entries and pull translatable
 * literals out of source text with regular expressions. The tests then compare these by one key,
 * the context and source text joined by a slash. No state passes between tests, since the
 * catalogue is read afresh for each run.
 */
#include <QtTest>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One message of the catalogue. The type is the attribute of the translation element and is empty
// for a finished message.
struct Entry
{
    QString context;
    QString source;
    QString translation;
    QString type;
};

// Sets the error only on failure, so callers start with an empty string and test it afterwards. A
// file that cannot be opened gives an empty list; malformed XML gives the entries read before the
// fault.
QVector<Entry> readCatalogue(QString& error, const QString& path = QStringLiteral(OSTRA_SESSION_TS_FILE))
{
    QVector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    // One entry is reused for the whole file because a context's name appears once, ahead of its
    // messages. The context therefore carries over from message to message, while source and
    // translation are overwritten.
    Entry e;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            e.context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            e.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute must be taken first: readElementText moves the reader on to the end
            // tag, where the attributes are gone. It also raises an XML error on a child element,
            // so a translation holding plural forms ends the reading.
            e.type = xml.attributes().value(QLatin1String("type")).toString();
            e.translation = xml.readElementText();
            entries << e;
        }
    }
    if (xml.hasError())
        error = xml.errorString();
    return entries;
}

// Sorting lets a translation change the word order: "%2 of %1" and "%1: %2" both give %1, %2.
// Repeats are kept, so a marker used twice in the source must occur twice in the translation.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Every translatable literal of one source file as context and text.
QVector<QPair<QString, QString>> sourceTexts(const QString& path, const QString& trContext)
{
    // An unreadable file gives an empty list, which the calling test treats as a failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString code = QString::fromUtf8(file.readAll());
    // A literal: quote, then characters other than quote and backslash or
    // escaped ones, then quote.
    const QString literal = QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"");
    // The formatter may break a call after its opening parenthesis.
    const QRegularExpression tr(QStringLiteral("\\btr\\(\\s*") + literal);
    // Here the call names its own context, so the first capture is the context and the second the
    // text. For tr() the context is not in the call and comes from the caller.
    const QRegularExpression translate(QStringLiteral("translate\\(\\s*\"(\\w+)\",\\s*") + literal);
    const auto unescape = [](QString s) { return s.replace(QStringLiteral("\\\""), QStringLiteral("\"")); };
    QVector<QPair<QString, QString>> texts;
    for (auto it = tr.globalMatch(code); it.hasNext();)
        texts.append({trContext, unescape(it.next().captured(1))});
    for (auto it = translate.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        texts.append({m.captured(1), unescape(m.captured(2))});
    }
    return texts;
}

}  // namespace

class TestSessionCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void everyEntryTranslatedAndEmbedded();
    void holdsNoOriginalText();
    void namesReferencesAsThePanelDoes();
    // Qt Test runs this before the test of the same name without the suffix, and then runs that
    // test once for each row.
    void everySourceTextHasAnEntry_data();
    void everySourceTextHasAnEntry();
};

void TestSessionCatalogue::everyEntryTranslatedAndEmbedded()
{
    QString error;
    const QVector<Entry> entries = readCatalogue(error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!entries.isEmpty());
    QTranslator translator;
    // The resource path makes this fail if the compiled catalogue was not built into the
    // executable. The translator is asked directly below and never installed.
    QVERIFY(translator.load(QStringLiteral(":/ostra_session_ja_JP.qm")));
    QSet<QString> seen;
    for (const Entry& e : entries) {
        const QString id = e.context + QLatin1Char('/') + e.source;
        // A repeated context and source pair would make the lookup ambiguous.
        QVERIFY2(!seen.contains(id), qPrintable(id));
        seen << id;
        // lrelease leaves unfinished entries out, and a vanished one is a
        // text the sources lost.
        QVERIFY2(e.type.isEmpty(), qPrintable(e.type + QStringLiteral(": ") + id));
        QVERIFY2(!e.translation.isEmpty(), qPrintable(id));
        QCOMPARE(placeholders(e.translation), placeholders(e.source));
        // Compares the compiled catalogue with the XML, so an embedded file built from older
        // translations fails here.
        QCOMPARE(translator.translate(e.context.toUtf8().constData(), e.source.toUtf8().constData()),
                 e.translation);
    }
}

// A text of the original catalogue repeated here would be translated twice,
// and which translation shows would depend on the order of the translators.
void TestSessionCatalogue::holdsNoOriginalText()
{
    QString error;
    QSet<QString> original;
    for (const Entry& e : readCatalogue(error, QStringLiteral(OSTRA_TS_FILE)))
        original << e.context + QLatin1Char('/') + e.source;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Pins the number of distinct context and source pairs, so an entry added to or lost from that
    // catalogue fails the test. Duplicates count once, as this is a set.
    QCOMPARE(original.size(), 173);
    for (const Entry& e : readCatalogue(error))
        QVERIFY2(!original.contains(e.context + QLatin1Char('/') + e.source),
                 qPrintable(e.context + QStringLiteral(": ") + e.source));
}

// The Japanese panel labels its reference rows 標準1 ... 標準4; a message
// that says "Ref 1" there names a row the user cannot find.
void TestSessionCatalogue::namesReferencesAsThePanelDoes()
{
    QString error;
    // Matches the source's placeholder form, such as "Ref %1", not a filled-in number.
    const QRegularExpression english(QStringLiteral("\\bRef %\\d"));
    int named = 0;
    for (const Entry& e : readCatalogue(error)) {
        if (!e.source.contains(english))
            continue;
        ++named;
        QVERIFY2(!e.translation.contains(english),
                 qPrintable(e.context + QStringLiteral(": ") + e.translation));
        QVERIFY2(e.translation.contains(QString::fromUtf8("標準")),
                 qPrintable(e.context + QStringLiteral(": ") + e.translation));
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without a matching entry the loop would check nothing and still pass.
    QVERIFY(named > 0);
}

// Paths are relative to the source directory. A new source file with translatable texts is checked
// only once it has a row here.
void TestSessionCatalogue::everySourceTextHasAnEntry_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("trContext");
    QTest::newRow("main window menu") << "app/Body.cpp"
                                      << "Body";
    QTest::newRow("panel sessions") << "panel/PanelSession.cpp"
                                    << "PanelSession";
    QTest::newRow("session files") << "data/SessionFile.cpp"
                                   << "SessionFile";
    QTest::newRow("TIFF stacks") << "data/TiffStack.cpp"
                                 << "TiffStack";
    QTest::newRow("energy lists") << "data/EnergyList.cpp"
                                  << "EnergyList";
    QTest::newRow("TIFF writer") << "data/TiffWriter.cpp"
                                 << "TiffWriter";
    QTest::newRow("HDF5 stacks") << "data/Hdf5Stack.cpp"
                                 << "Hdf5Stack";
    QTest::newRow("HDF5 writer") << "data/Hdf5Writer.cpp"
                                 << "Hdf5Writer";
    QTest::newRow("HDF5 layouts") << "data/Hdf5Layout.cpp"
                                  << "Hdf5Layout";
    QTest::newRow("HDF5 attributes") << "data/Hdf5Attributes.cpp"
                                     << "Hdf5Attributes";
    QTest::newRow("frame absorbance") << "methods/FrameAbsorbance.cpp"
                                      << "FrameAbsorbance";
    QTest::newRow("frame alignment") << "methods/FrameAlign.cpp"
                                     << "FrameAlign";
    QTest::newRow("calculation checks") << "methods/CalcChecks.cpp"
                                        << "CalcChecks";
    // The context need not follow the file name: tr() texts in this file are looked up under
    // CalcChecks, as those of FourPsExport.cpp are under FourPs.
    QTest::newRow("map pixel counts") << "methods/MapTally.cpp"
                                      << "CalcChecks";
    QTest::newRow("image rows") << "data/widgets/AEPoint.cpp"
                                << "AEPoint";
    QTest::newRow("map files") << "data/MapExport.cpp"
                               << "MapExport";
    QTest::newRow("map pictures") << "display/MapImage.cpp"
                                  << "MapImage";
    QTest::newRow("window and frame pictures") << "display/WidgetExport.cpp"
                                               << "WidgetExport";
    QTest::newRow("panel exports") << "panel/FourPsExport.cpp"
                                   << "FourPs";
    QTest::newRow("stack window") << "panel/StackWindow.cpp"
                                  << "StackWindow";
    QTest::newRow("stack window exports") << "panel/StackWindowExport.cpp"
                                          << "StackWindow";
}

void TestSessionCatalogue::everySourceTextHasAnEntry()
{
    QFETCH(QString, file);
    QFETCH(QString, trContext);
    QString error;
    // If the catalogue cannot be read this stays empty, and the first text looked up fails.
    QSet<QString> known;
    for (const Entry& e : readCatalogue(error))
        known << e.context + QLatin1Char('/') + e.source;
    const auto texts = sourceTexts(QStringLiteral(OSTRA_SOURCE_DIR "/") + file, trContext);
    // Guards against a wrong path, or patterns that no longer match the code, passing with nothing
    // checked.
    QVERIFY(!texts.isEmpty());
    for (const auto& t : texts)
        QVERIFY2(known.contains(t.first + QLatin1Char('/') + t.second),
                 qPrintable(t.first + QStringLiteral(": ") + t.second));
}

// A core application without a display is enough, as no widget is created.
QTEST_GUILESS_MAIN(TestSessionCatalogue)
#include "tst_sessioncatalogue.moc"
