/*
 * Checks that TextLines splits a block of bytes into the lines a text stream would give. A helper
 * runs the reader over the bytes and turns every line into a string; the resulting list is
 * compared with results written out by hand and with what a QTextStream reads back from a
 * temporary file. The last two tests drive the reader directly, to see which lines come out
 * undecoded and how byte offsets map to line starts.
 */
#include <QtTest>

#include "TextLines.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

namespace {

// A plain line carries its content in bytes and size, other lines in text, so both are brought to
// QString here. Latin-1 turns each byte into one character, which shows a plain line's bytes
// unchanged.
QStringList allLines(const QByteArray& bytes)
{
    QStringList got;
    TextLines lines(bytes.constData(), bytes.size());
    TextLines::Line line;
    while (lines.next(line))
        got << (line.plain ? QString::fromLatin1(line.bytes, int(line.size)) : line.text);
    return got;
}

}  // namespace

// The readers promise the lines a QTextStream gives for a file opened in
// text mode; the stream over a real file is the reference.
class TestTextLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameWithEitherQt_data();
    void sameWithEitherQt();
    void sameLinesAsTextStream_data();
    void sameLinesAsTextStream();
    void plainLinesAreNotDecoded();
    void rangesCoverWholeLines();
};

// Qt Test calls this slot once before the first test, so the codec is in place before any stream
// is created.
void TestTextLines::initTestCase()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // A Qt 5 stream decodes in the locale's codec, Qt 6's always in UTF-8 as
    // the reader does: the reference must not depend on the machine's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(106));
#endif
}

// Written out, not taken from a stream: a file must give the same header
// text whichever Qt the program was built with, and the streams of the two
// differ in how they pick an encoding.
void TestTextLines::sameWithEitherQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // The replacement character; in the rows below one stands for each byte that cannot be
    // decoded.
    const QString bad(QChar(0xFFFD));
    QTest::newRow("utf-8 bom is skipped") << QByteArray("\xEF\xBB\xBF# caf\xC3\xA9\n1 2\n")
                                          << QStringList({QStringLiteral("# caf\u00E9"), "1 2"});
    // The mark itself is no content, so a file of nothing else has no lines, not one empty line.
    QTest::newRow("utf-8 bom alone") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("bom after the start is a character") << QByteArray("a\n\xEF\xBB\xBF"
                                                                      "b\n")
                                                        << QStringList({"a", QStringLiteral("\uFEFFb")});
    // The length is given because the literal holds NUL bytes: 2 for the mark and 2 for each of
    // six characters make 14.
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE"
                                                "#\0 \0\xE9\0\r\0\n\0"
                                                "1\0",
                                                14)
                                  << QStringList({QStringLiteral("# \u00E9"), "1"});
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0#\0 \x30\xA8\0\n\0"
                                                "1",
                                                12)
                                  << QStringList({QStringLiteral("# \u30A8"), "1"});
    // This mark begins with the same FF FE as the UTF-16 one, so the two zero bytes after it must
    // be looked at before choosing.
    QTest::newRow("utf-32le bom") << QByteArray("\xFF\xFE\0\0"
                                                "a\0\0\0\n\0\0\0"
                                                "b\0\0\0",
                                                16)
                                  << QStringList({"a", "b"});
    // The literal is split before the C because a hex escape takes in every hex digit that follows
    // it.
    QTest::newRow("latin-1 header") << QByteArray("# \xE9nergie 25\xB0"
                                                  "C\n1 2\n")
                                    << QStringList({"# " + bad + "nergie 25" + bad + "C", "1 2"});
    // The last byte, 0x7B, is an ASCII brace and survives, while the three before it are each
    // replaced.
    QTest::newRow("shift_jis header")
        << QByteArray("# \x93\xFA\x96\x7B\n") << QStringList({"# " + bad + bad + bad + "{"});
    // E3 opens a three-byte sequence, but the line feed comes after two: both bytes are replaced
    // and the line still ends there.
    QTest::newRow("sequence cut by a line feed")
        << QByteArray("x\xE3\x81\ny\n") << QStringList({"x" + bad + bad, "y"});
    // The same two bytes at the end of the input yield nothing, so the last line is just "b".
    QTest::newRow("sequence cut by the end") << QByteArray("a\nb\xE3\x81") << QStringList({"a", "b"});
    QTest::newRow("overlong and surrogate forms")
        << QByteArray("\xC0\xAF|\xED\xA0\x80\n") << QStringList({bad + bad + "|" + bad + bad + bad});
}

void TestTextLines::sameWithEitherQt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(allLines(bytes), expected);
}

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
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                             "9809 a\nb\n");
    QTest::newRow("bom in the middle stays") << QByteArray("a\n\xEF\xBB\xBF"
                                                           "b\n");
    QTest::newRow("utf-8 text") << QByteArray("# \xC3\xA9nergie\n1\xC2\xA0"
                                              "2\n");
    QTest::newRow("cut sequence before line feed") << QByteArray("\xE3\nx\xE3\x81\n");
    QTest::newRow("cut sequence at the end") << QByteArray("a\n\xE3\x81");
    QTest::newRow("invalid bytes") << QByteArray("c\xFF"
                                                 "d\n\x80\x80\n");
    // The seventh byte is the literal's own terminator, so the data ends in a line of one NUL
    // without a line feed.
    QTest::newRow("nul bytes") << QByteArray("a\0b\n\0\n", 7);
    QTest::newRow("eof character") << QByteArray("1 2\n\x1A\n");
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE"
                                                "a\0\n\0b\0",
                                                8);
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
    // Asking atEnd() first gives an empty file no lines at all.
    while (!stream.atEnd())
        expected << stream.readLine();

    QCOMPARE(allLines(bytes), expected);
}

void TestTextLines::plainLinesAreNotDecoded()
{
    // The first line's size must leave out both the carriage return and the line feed, and the
    // carriage return alone must not make it a decoded line.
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
    // Lines start at 0, 3, 7 and 12 in 13 bytes. An offset that is a start maps to itself, one
    // inside a line to the next start, and the end to itself.
    QCOMPARE(lines.lineStartFrom(0), qint64(0));
    QCOMPARE(lines.lineStartFrom(1), qint64(3));
    QCOMPARE(lines.lineStartFrom(3), qint64(3));
    QCOMPARE(lines.lineStartFrom(8), qint64(12));
    QCOMPARE(lines.lineStartFrom(13), qint64(13));

    // The end is exclusive: the line starting at 12 is left to the next range, so adjoining ranges
    // share no line.
    lines.setRange(3, 12);
    TextLines::Line line;
    QStringList got;
    while (lines.next(line))
        got << QString::fromLatin1(line.bytes, int(line.size));
    QCOMPARE(got, QStringList({"bbb", "cccc"}));
}

QTEST_APPLESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
