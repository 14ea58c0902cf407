#include <QtTest>

#include <cstring>
#include <random>

#include "NumberRule.h"

namespace {

// Compares representations, not values: as doubles, -0 would equal 0, NaN would differ from
// itself, and QCOMPARE would let small differences pass.
quint64 bits(double d)
{
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace

// The byte reader must give the very bits QString::toDouble gives, NaN
// included, for every field; the QString is the reference.
class TestNumberRule : public QObject
{
    Q_OBJECT
private slots:
    void sameBitsAsQt_data();
    void sameBitsAsQt();
    void randomDecimalsMatchQt();
    void integers_data();
    void integers();
};

void TestNumberRule::sameBitsAsQt_data()
{
    QTest::addColumn<QByteArray>("field");
    // Among the long fields, 9007199254740993 is 2 to the 53rd plus 1, halfway between two
    // doubles, and so is the decimal 1.00000000000000011102..., which is 1 plus 2 to the -53rd.
    // The field after that one has a last digit that tips it upwards, so a reader that drops far
    // digits rounds it wrongly. 1e22 is the largest power of ten a double holds exactly, and 1e23
    // is the first that needs rounding.
    const char* fields[] = {"0",
                            "-0",
                            "+0",
                            "0.0",
                            "-00.0",
                            "5",
                            "+5",
                            "-5",
                            "1e5",
                            "1E5",
                            "1e+5",
                            "1e-5",
                            ".5",
                            "-.5",
                            "+.5",
                            "5.",
                            "-5.",
                            "1.e5",
                            "0012",
                            "00.5",
                            "8148.4182",
                            "85423.0121",
                            "0.1",
                            "123456789012345678",
                            "1234567890123456789",
                            "12345678901234567890",
                            "9007199254740993",
                            "9007199254740992.5",
                            "0.1000000000000000055511151231257827021181583404541015625",
                            "1.00000000000000011102230246251565404236316680908203125",
                            "1.000000000000000111022302462515654042363166809082031250000000000000000001",
                            "1e22",
                            "1e23",
                            "1e-22",
                            "1e-23",
                            "4.35e-21",
                            "1.7976931348623157e308",
                            "1.7976931348623159e308",
                            "2.2250738585072014e-308",
                            "2.2250738585072011e-308",
                            "1e-310",
                            "4.9e-324",
                            "2.4703282292062327e-324",
                            "1e-400",
                            "1e400",
                            "-1e400",
                            "0e400",
                            "0e-99999",
                            "1e0005",
                            "1e00005",
                            "inf",
                            "-inf",
                            "+inf",
                            "INF",
                            "Infinity",
                            "nan",
                            "NaN",
                            "-nan",
                            "5abc",
                            "1,5",
                            "1,000",
                            "0x10",
                            "1e",
                            "e5",
                            ".",
                            "-",
                            "+",
                            "+-5",
                            "--5",
                            "1e+",
                            "1e5.5",
                            "1.2.3",
                            "1d5",
                            "#5",
                            "١٢",
                            "1_0",
                            "\x01",
                            "5\x7f"};
    // The field serves as its own row name, so a failure shows the text that caused it.
    for (const char* f : fields)
        QTest::newRow(f) << QByteArray(f);
}

void TestNumberRule::sameBitsAsQt()
{
    QFETCH(QByteArray, field);
    const double expected = QString::fromLatin1(field).toDouble();
    const double got = numberFromText(field.constData(), field.size());
    QCOMPARE(bits(got), bits(expected));
    QCOMPARE(bits(numberFromText(QString::fromLatin1(field))), bits(expected));
}

void TestNumberRule::randomDecimalsMatchQt()
{
    // Decimals as instruments write them, and long or extreme ones: each
    // path of the reader (exact shortcut, from_chars, Qt) must agree with Qt.
    std::mt19937_64 rng(12345);
    // Up to 25 digits go beyond the 17 that tell any two doubles apart, and exponents to 330
    // either way go past the range of a double at both ends.
    std::uniform_int_distribution<int> digitCount(1, 25);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-330, 330);
    std::uniform_int_distribution<int> shape(0, 5);
    // The fixed seed gives the same numbers on each run with one standard library. The
    // distributions may draw differently in another.
    for (int n = 0; n < 200000; ++n) {
        QByteArray f;
        // Shape 0 has a minus sign, 1 has no decimal point, 2 is plain, 3 has an exponent from -24
        // to 24, and 4 and 5 have one from the full range.
        const int s = shape(rng);
        if (s == 0)
            f += '-';
        const int d = digitCount(rng);
        // The point goes before the digit of this index: 0 gives a form like ".12". With d no
        // point is written, since the loop ends before reaching it.
        const int point = std::uniform_int_distribution<int>(0, d)(rng);
        for (int k = 0; k < d; ++k) {
            if (k == point && s != 1)
                f += '.';
            f += char('0' + digit(rng));
        }
        // The remainder keeps the sign of the exponent, so -330 becomes -5.
        if (s >= 3)
            f += 'e' + QByteArray::number(s == 3 ? exponent(rng) % 25 : exponent(rng));
        const double expected = QString::fromLatin1(f).toDouble();
        const double got = numberFromText(f.constData(), f.size());
        // Reports just the first mismatch, with its text as the message, ready to be added to the
        // table of sameBitsAsQt_data.
        if (bits(got) != bits(expected))
            QFAIL(f.constData());
    }
}

void TestNumberRule::integers_data()
{
    QTest::addColumn<QByteArray>("field");
    // 2147483647 and -2147483648 are the ends of a 32-bit int. One step beyond either end toInt
    // gives 0, not the nearest limit, and the reader has to do the same. Leading zeros must not
    // count towards an overflow, and "5.0" and "1e3" are not integers although their values are
    // whole.
    const char* fields[] = {"0",
                            "7",
                            "-7",
                            "+7",
                            "007",
                            "-0",
                            "2147483647",
                            "2147483648",
                            "-2147483648",
                            "-2147483649",
                            "00000000002147483647",
                            "99999999999999999999",
                            "5.0",
                            "1e3",
                            "0x10",
                            "",
                            "-",
                            "+-1",
                            "12a",
                            "٣"};
    // The empty field cannot serve as a readable row name, so it gets one of its own.
    for (const char* f : fields)
        QTest::newRow(*f ? f : "empty") << QByteArray(f);
}

void TestNumberRule::integers()
{
    QFETCH(QByteArray, field);
    const int expected = QString::fromLatin1(field).toInt();
    // The bytes are passed with their length, which for the empty field is 0: the reader has to
    // give 0 without looking at a first character.
    QCOMPARE(integerFromText(field.constData(), field.size()), expected);
    QCOMPARE(integerFromText(QString::fromLatin1(field)), expected);
}

// Text conversion needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestNumberRule)
#include "tst_numberrule.moc"
