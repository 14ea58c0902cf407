/*
 * Checks the parsing of CSV bytes into records, the refusal of malformed or non-text input, and
 * the writing and reading back of files. The tables feed literal byte strings to CsvTable::parse,
 * while the file tests go through read and write in a temporary folder. Refusals are checked for
 * two things: a message that tells the reason, mostly with a line, and an output list left as it
 * was.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "CsvTable.h"

using Records = QVector<QStringList>;
// Lets a QVariant hold Records, which addColumn and QFETCH need to carry them from the table to
// the test.
Q_DECLARE_METATYPE(Records)

class TestCsvTable : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void notTextNamesFileAndLine();
    void writeReadsBack();
    void unwritableFolderSaysSo();
    void tooLargeIsNotRead();
};

void TestCsvTable::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Records>("records");

    QTest::newRow("plain, LF") << QByteArray("name,row1\na,b.dat\n")
                               << Records{{"name", "row1"}, {"a", "b.dat"}};
    QTest::newRow("CRLF") << QByteArray("name,row1\r\na,b.dat\r\n")
                          << Records{{"name", "row1"}, {"a", "b.dat"}};
    QTest::newRow("no final line break") << QByteArray("n,r\na,b") << Records{{"n", "r"}, {"a", "b"}};
    // Two commas make three fields even with nothing after them; dropping the trailing empty ones
    // would leave the record shorter than its header, which is refused.
    QTest::newRow("empty fields") << QByteArray("n,r,t\na,,\n") << Records{{"n", "r", "t"}, {"a", "", ""}};
    QTest::newRow("quoted comma") << QByteArray("n,r\n\"a,b\",c\n") << Records{{"n", "r"}, {"a,b", "c"}};
    // The field is written as "say ""hi""": inside quotes a doubled quote stands for one, so of
    // the three at the end the first two give a quote and the last closes the field.
    QTest::newRow("doubled quotes") << QByteArray("n,r\n\"say \"\"hi\"\"\",c\n")
                                    << Records{{"n", "r"}, {"say \"hi\"", "c"}};
    // Line breaks inside quotes belong to the field and stay as they are; CRLF is not turned into
    // LF.
    QTest::newRow("embedded CRLF and LF") << QByteArray("n,r\r\n\"one\r\ntwo\nthree\",c\r\n")
                                          << Records{{"n", "r"}, {"one\r\ntwo\nthree", "c"}};
    QTest::newRow("quoted empty field last") << QByteArray("n,r\na,\"\"") << Records{{"n", "r"}, {"a", ""}};
    QTest::newRow("blank lines skipped")
        << QByteArray("n,r\n\na,b\r\n\r\n\n") << Records{{"n", "r"}, {"a", "b"}};
    // The mark is dropped, or the first header would not equal "n". A \x escape takes in every hex
    // digit after it; the literal works because n is not one, and a name starting with a to f
    // would need a split string.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfn,r\na,b\n")
                                     << Records{{"n", "r"}, {"a", "b"}};
    QTest::newRow("UTF-8 text") << QByteArray("n\n\xc3\xa9t\xc3\xa9\n")
                                << Records{{"n"}, {QString::fromUtf8("\xc3\xa9t\xc3\xa9")}};
    QTest::newRow("blanks kept") << QByteArray("n,r\n a , b \n") << Records{{"n", "r"}, {" a ", " b "}};
    // An empty text is a success with no records, not an error.
    QTest::newRow("empty text") << QByteArray() << Records{};
}

void TestCsvTable::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(Records, records);
    Records got;
    QString error;
    QVERIFY2(CsvTable::parse(text, got, error), qPrintable(error));
    QCOMPARE(got, records);
}

void TestCsvTable::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("says");

    QTest::newRow("short record") << QByteArray("n,r\na\n") << "line 2 has 1 fields, the header has 2";
    // The test looks for the expected text anywhere in the message, so a row may give only its
    // telling part.
    QTest::newRow("long record") << QByteArray("n,r\na,b,c\n") << "line 2 has 3";
    // The record's first line is named, not the line where it ended.
    QTest::newRow("short record after a quoted line break")
        << QByteArray("n,r\n\"a\nb\",c\nd\n") << "line 4 has 1";
    QTest::newRow("unclosed quote") << QByteArray("n,r\n\"a,b\n") << "line 2: a quoted field is not closed";
    QTest::newRow("quote inside a field") << QByteArray("n,r\na\"b,c\n") << "line 2: a quote inside";
    QTest::newRow("text after a closing quote") << QByteArray("n,r\n\"a\"b,c\n") << "line 2: text after";
    // Once the first NUL silently ended the text: the members after it
    // were never run, and the run said nothing.
    const auto raw = [](const char* text, int size) { return QByteArray(text, size); };
    // The size is passed because a QByteArray made from a bare char pointer ends at the first NUL.
    // It must match the literal: 4 + 6 + 4 = 14 bytes here.
    QTest::newRow("NUL byte") << raw("n,r\na,b\0c\nd,e\n", 14) << "line 2 holds a NUL byte";
    QTest::newRow("NUL byte after a quoted line break")
        << raw("n,r\n\"a\nb\",c\n\0", 13) << "line 4 holds a NUL";
    QTest::newRow("NUL byte after CR line ends") << raw("n\ra\r\0", 5) << "line 3 holds a NUL";
    QTest::newRow("UTF-16 text") << raw("n\0,\0r\0\n\0", 8) << "line 1 holds a NUL";
    QTest::newRow("Latin-1 text") << QByteArray("n\ncaf\xe9\n") << "line 2 holds bytes that are not UTF-8";
    QTest::newRow("lone continuation byte") << QByteArray("n,r\na,\x80\n") << "line 2 holds bytes";
    // These rows hold sequences that UTF-8 forbids although their bit patterns could be decoded: a
    // slash in two bytes, the surrogate U+D800 and U+110000, one past the last code point.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf,r\n") << "line 1 holds bytes";
    QTest::newRow("surrogate") << QByteArray("n\n\xed\xa0\x80\n") << "line 2 holds bytes";
    QTest::newRow("beyond U+10FFFF") << QByteArray("n\n\xf4\x90\x80\x80\n") << "line 2 holds bytes";
    QTest::newRow("cut inside a character") << QByteArray("n,r\na,\xe3\x81") << "line 2 holds bytes";
}

void TestCsvTable::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, says);
    // Filled beforehand to show that a failed parse neither clears the list nor leaves half a
    // table in it.
    Records got{{"kept"}};
    QString error;
    QVERIFY(!CsvTable::parse(text, got, error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QCOMPARE(got, Records{{"kept"}});
}

// The message of a file names the file as well as the line.
void TestCsvTable::notTextNamesFileAndLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("members.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The 38 bytes are 10 + 9 + 10 + 9 for the four lines, the NUL included; a smaller count would
    // cut the text short.
    f.write(QByteArray("name,row1\ns1,a.dat\ns2,b\0.dat\ns3,c.dat\n", 38));
    f.close();
    Records records{{"kept"}};
    QString error;
    QVERIFY(!CsvTable::read(path, records, error));
    QCOMPARE(error, path + ": line 3 holds a NUL byte: this is no text table");
    QCOMPARE(records, Records{{"kept"}});
}

void TestCsvTable::writeReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    // Each record holds something that plain joining with commas would lose: a comma, a line break
    // with quotes, an empty first field, text beyond ASCII, and a CR that would touch the CRLF
    // ending the record.
    const Records records{{"name", "message"},
                          {"a,b", "line one\nline \"two\""},
                          {"", QString::fromUtf8("\xe4\xbe\xa1\xe6\x95\xb0")},
                          {"x", "ends with CR\r"}};
    QString error;
    QVERIFY2(CsvTable::write(path, records, error), qPrintable(error));
    Records back;
    QVERIFY2(CsvTable::read(path, back, error), qPrintable(error));
    QCOMPARE(back, records);
    QCOMPARE(CsvTable::line({"a", "b"}), QByteArray("a,b\r\n"));
    // A one-column table with an empty field keeps that record.
    QVERIFY(CsvTable::write(path, {{"name"}, {""}, {"x"}}, error));
    // Blank lines are skipped on reading, so an empty field written bare would vanish and leave
    // two records instead of three.
    QVERIFY(CsvTable::read(path, back, error));
    QCOMPARE(back, (Records{{"name"}, {""}, {"x"}}));
}

void TestCsvTable::unwritableFolderSaysSo()
{
    QTemporaryDir dir;
    QString error;
    // The folders no/such do not exist and write does not make them; the message must name the
    // path that failed.
    QVERIFY(!CsvTable::write(dir.filePath("no/such/t.csv"), {{"a"}}, error));
    QVERIFY(error.contains("no/such/t.csv"));
}

// A file over the limit is refused before it is parsed, whatever its
// content; one just under it would be read.
void TestCsvTable::tooLargeIsNotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Resizing gives the file its length without building the content in memory. The added bytes
    // are zeros, which parsing would refuse as NULs, so the words "larger than" show that the size
    // was checked first.
    QVERIFY(f.resize(CsvTable::maxBytes + 1));
    f.close();
    Records records{{"kept"}};
    QString error;
    QVERIFY(!CsvTable::read(path, records, error));
    QVERIFY2(error.contains("larger than"), qPrintable(error));
    QCOMPARE(records, Records{{"kept"}});
}

// No application object is made, so the code under test has to work without one.
QTEST_APPLESS_MAIN(TestCsvTable)
#include "tst_csvtable.moc"
