#include <QtTest>

#include "TextLines.h"

// The readers promise the lines a QTextStream gives for a file opened in
// text mode; the stream over a real file is the reference.
class TestTextLines : public QObject
{
    Q_OBJECT
private slots:
    void sameLinesAsTextStream_data();
    void sameLinesAsTextStream();
    void plainLinesAreNotDecoded();
    void rangesCoverWholeLines();
};

void TestTextLines::sameLinesAsTextStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line feed") << QByteArray("\n");
    QTest::newRow("no final line feed") << QByteArray("a\nb");
    QTest::newRow("final line feed") << QByteArray("a\nb\n");
    QTest::newRow("empty lines") << QByteArray("\n\na\n\n");
    QTest::newRow("crlf") << QByteArray("a b\r\nc d\r\n");
    QTest::newRow("cr inside is dropped") << QByteArray("1\r2 3\n\re\n");
    QTest::newRow("cr only last line") << QByteArray("x\n\r");
    QTest::newRow("double cr") << QByteArray("x\r\r\ny\n");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" "9809 a\nb\n");
    QTest::newRow("bom in the middle stays") << QByteArray("a\n\xEF\xBB\xBF" "b\n");
    QTest::newRow("utf-8 text") << QByteArray("# \xC3\xA9nergie\n1\xC2\xA0" "2\n");
    QTest::newRow("cut sequence before line feed") << QByteArray("\xE3\nx\xE3\x81\n");
    QTest::newRow("cut sequence at the end") << QByteArray("a\n\xE3\x81");
    QTest::newRow("invalid bytes") << QByteArray("c\xFF" "d\n\x80\x80\n");
    QTest::newRow("nul bytes") << QByteArray("a\0b\n\0\n", 7);
    QTest::newRow("eof character") << QByteArray("1 2\n\x1A\n");
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE" "a\0\n\0b\0", 8);
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0a\0\n\0b", 8);
    QTest::newRow("binary") << QByteArray::fromHex("00ff10200a0d0a7f80c0e1ffee0a0a0b0c0dff");
}

void TestTextLines::sameLinesAsTextStream()
{
    QFETCH(QByteArray, bytes);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(bytes);
    file.close();
    QVERIFY(file.open());
    file.close();
    QFile text(file.fileName());
    QVERIFY(text.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream stream(&text);
    QStringList expected;
    while (!stream.atEnd())
        expected << stream.readLine();

    QStringList got;
    TextLines lines(bytes.constData(), bytes.size());
    TextLines::Line line;
    while (lines.next(line))
        got << (line.plain ? QString::fromLatin1(line.bytes, int(line.size)) : line.text);
    QCOMPARE(got, expected);
}

void TestTextLines::plainLinesAreNotDecoded()
{
    const QByteArray bytes("1 2 3\r\n# h\xC3\xA9\n4 5 6");
    TextLines lines(bytes.constData(), bytes.size());
    TextLines::Line line;
    QVERIFY(lines.next(line));
    QVERIFY(line.plain);
    QCOMPARE(QByteArray(line.bytes, int(line.size)), QByteArray("1 2 3"));
    QVERIFY(lines.next(line));
    QVERIFY(!line.plain);
    QCOMPARE(line.text, QString::fromUtf8("# h\xC3\xA9"));
    QVERIFY(lines.next(line));
    QVERIFY(line.plain);
    QVERIFY(!lines.next(line));
}

void TestTextLines::rangesCoverWholeLines()
{
    const QByteArray bytes("aa\nbbb\ncccc\nd");
    TextLines lines(bytes.constData(), bytes.size());
    QCOMPARE(lines.lineStartFrom(0), qint64(0));
    QCOMPARE(lines.lineStartFrom(1), qint64(3));
    QCOMPARE(lines.lineStartFrom(3), qint64(3));
    QCOMPARE(lines.lineStartFrom(8), qint64(12));
    QCOMPARE(lines.lineStartFrom(13), qint64(13));

    lines.setRange(3, 12);
    TextLines::Line line;
    QStringList got;
    while (lines.next(line))
        got << QString::fromLatin1(line.bytes, int(line.size));
    QCOMPARE(got, QStringList({"bbb", "cccc"}));
}

QTEST_APPLESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
