/*
 * Checks how Histgram and HistBins sort values into bins, count those that fall outside, and write
 * the counts to a text file. A Fields object supplies the bounds and the number of boxes as text;
 * reset() turns them into a bin width and a first edge, and add() then counts against these. The
 * order matters, because reset() also clears whatever was added before it. Merging is tried on
 * HistBins directly, with no fields involved.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "Histgram.h"

// Answers with plain strings where Histgram expects input fields. The strings are public so that a
// test can change one between two calls of reset(). Histgram goes back to this object on a later
// reset(), so declare it before the Histgram and let it live longer.
class Fields : public HistgramFields
{
public:
    Fields(QString f, QString t, QString b)
        : from(f)
        , to(t)
        , boxes(b)
    {
    }
    QString fromText() const override { return from; }
    QString toText() const override { return to; }
    QString boxesText() const override { return boxes; }
    bool isAuto() const override { return false; }
    QString from, to, boxes;
};

class TestHistgram : public QObject
{
    Q_OBJECT
private slots:
    void newHistogramIsEmpty();
    void bins_data();
    void bins();
    void boxesAreClamped_data();
    void boxesAreClamped();
    void resetEmptiesAndRereads();
    void degenerateRangeStaysDefined();
    void mergeAddsCounts();
    void writtenFile();
    void fileNames_data();
    void fileNames();
    void emptyAndUnwritable();
};

void TestHistgram::newHistogramIsEmpty()
{
    Histgram h;
    QCOMPARE(h.boxes, 0);
    QVERIFY(h.counts.isEmpty());
    QCOMPARE(h.under, 0);
    QCOMPARE(h.over, 0);
    QCOMPARE(h.maxCount, 0);
    h.reset();  // no fields bound: stays empty
    QCOMPARE(h.boxes, 0);
}

void TestHistgram::bins_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("bin");  // -1 under, 11 over

    // From 2, To 3, Boxes 11: width 0.1, bins centred on 2.0 .. 3.0.
    QTest::newRow("1.96 in bin 0") << 1.96 << 0;
    // (1.9 - 1.95) / 0.1 is -0.5, which truncates towards zero to 0, so bin 0 also takes values up
    // to one width below its edge. 1.84 gives -1.1, truncated to -1, and counts as under.
    QTest::newRow("1.9 truncates into bin 0") << 1.9 << 0;
    QTest::newRow("1.84 under") << 1.84 << -1;
    QTest::newRow("2.0 in bin 0") << 2.0 << 0;
    QTest::newRow("2.5 in bin 5") << 2.5 << 5;
    QTest::newRow("3.04 in bin 10") << 3.04 << 10;
    QTest::newRow("3.2 over") << 3.2 << 11;
    // The quotients of 1e300 and of the infinity fit no int, so the range has to be decided before
    // any conversion to a bin index.
    QTest::newRow("huge over") << 1e300 << 11;
    QTest::newRow("-inf under") << -std::numeric_limits<double>::infinity() << -1;
}

void TestHistgram::bins()
{
    QFETCH(double, value);
    QFETCH(int, bin);
    Fields f("2", "3", "11");
    Histgram h(&f);
    h.reset();
    QCOMPARE(h.boxes, 11);
    // The outer bins are centred on the bounds, so 11 boxes span 10 widths: (3 - 2) / 10 = 0.1.
    // The stored from is the lower edge of bin 0, half a width below the typed bound: 2 - 0.05 =
    // 1.95.
    QVERIFY(std::fabs(h.width - 0.1) < 1e-15);
    QVERIFY(std::fabs(h.from - 1.95) < 1e-15);
    h.add(value);
    QCOMPARE(h.under, bin == -1 ? 1 : 0);
    QCOMPARE(h.over, bin == 11 ? 1 : 0);
    // For an expected -1 or 11 no k matches, so every bin must stay at zero and the value may show
    // up only in under or over.
    for (int k = 0; k < 11; ++k)
        QCOMPARE(h.counts[k], k == bin ? 1 : 0);
    QCOMPARE(h.maxCount, (bin >= 0 && bin < 11) ? 1 : 0);
}

void TestHistgram::boxesAreClamped_data()
{
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<int>("expected");
    QTest::newRow("1 would give an infinite width") << "1" << 2;
    QTest::newRow("0") << "0" << 2;
    QTest::newRow("negative") << "-5" << 2;
    QTest::newRow("not a number") << "abc" << 2;
    QTest::newRow("nan") << "nan" << 2;
    QTest::newRow("truncated") << "7.9" << 7;
    // 1e12 is beyond the range of a 32-bit int, so the upper limit must apply to the number as
    // parsed, before it becomes a count.
    QTest::newRow("absurd") << "1e12" << HistBins::MaxBoxes;
    QTest::newRow("inf") << "inf" << HistBins::MaxBoxes;
}

void TestHistgram::boxesAreClamped()
{
    QFETCH(QString, boxes);
    QFETCH(int, expected);
    Fields f("0", "1", boxes);
    Histgram h(&f);
    h.reset();
    QCOMPARE(h.boxes, expected);
    QCOMPARE(h.counts.size(), expected);
    QVERIFY(std::isfinite(h.width) && h.width > 0);
}

void TestHistgram::resetEmptiesAndRereads()
{
    Fields f("0", "1", "3");
    Histgram h(&f);
    h.reset();
    // With three boxes the width is 0.5 and the first edge -0.25, so these values go to bin 0,
    // under and over: each kind of tally is nonzero before the second reset().
    h.add(0.0);
    h.add(-5);
    h.add(5);
    f.boxes = "5";
    h.reset();
    QCOMPARE(h.boxes, 5);
    QCOMPARE(h.counts, QVector<int>(5, 0));
    QCOMPARE(h.under + h.over + h.maxCount, 0);
}

void TestHistgram::degenerateRangeStaysDefined()
{
    // Equal bounds give a zero width: values land in under or over (never
    // in a bin index made from an infinite quotient), NaN nowhere.
    Fields f("1", "1", "10");
    Histgram h(&f);
    h.reset();
    h.add(2);
    h.add(0);
    // A value equal to both bounds makes the quotient 0 / 0, which is NaN, so it is left out just
    // like the NaN added next.
    h.add(1);
    h.add(std::nan(""));
    QCOMPARE(h.over, 1);
    QCOMPARE(h.under, 1);
    int inBins = 0;
    for (int c : h.counts)
        inBins += c;
    QCOMPARE(inBins, 0);
}

void TestHistgram::mergeAddsCounts()
{
    HistBins a, b;
    // Bounds 0 and 9 with 10 boxes give a width of 1 and a first edge of -0.5, so the value 1
    // falls in bin 1. Both sides are set up alike, so that bin k means the same interval in each.
    a.resetTo(0, 9, 10);
    b.resetTo(0, 9, 10);
    a.add(1);
    a.add(-10);
    b.add(1);
    b.add(1);
    b.add(50);
    a.merge(b);
    QCOMPARE(a.counts[1], 3);
    QCOMPARE(a.maxCount, 3);
    QCOMPARE(a.under, 1);
    QCOMPARE(a.over, 1);
}

void TestHistgram::writtenFile()
{
    QTemporaryDir dir;
    Fields f("1.5", "3.5", "51");
    Histgram h(&f);
    h.reset();
    QVERIFY(std::fabs(h.width - 0.04) < 1e-15);
    QVERIFY(std::fabs(h.from - 1.48) < 1e-15);
    h.add(1.0);
    h.add(1.0);
    h.add(1.5);
    h.add(9.0);

    const QString map = dir.filePath("run1.dat");
    QVERIFY(h.writeFile(map, "HGAlpha"));
    QFile file(dir.filePath("run1_HGAlpha.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 53 + 1);  // 53 lines, each ended by a line feed
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines[0], QByteArray("1.44 1.46 1.48  2"));
    QCOMPARE(lines[1], QByteArray("1.48 1.5 1.52  1"));
    QCOMPARE(lines[2], QByteArray("1.52 1.54 1.56  0"));
    QCOMPARE(lines[52], QByteArray("3.52 3.54 3.56  1"));
}

void TestHistgram::fileNames_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("name");
    QTest::newRow("suffix") << "run1.dat"
                            << "run1_HGThick.dat";
    // The dot is written even when there is no suffix to follow it.
    QTest::newRow("no suffix ends in a dot") << "result"
                                             << "result_HGThick.";
    QTest::newRow("two dots") << "a.b.txt"
                              << "a.b_HGThick.txt";
}

void TestHistgram::fileNames()
{
    QFETCH(QString, map);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = Histgram::fileNameFor(dir.filePath(map), "HGThick");
    QCOMPARE(QFileInfo(path).fileName(), name);
    // absolutePath() leaves links as they are while canonicalFilePath() resolves them, so where
    // the temporary folder is reached through a link, the returned path must already be the
    // resolved one.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).canonicalFilePath());
}

void TestHistgram::emptyAndUnwritable()
{
    QTemporaryDir dir;
    Histgram empty;  // never reset: a defined two-line file
    QVERIFY(empty.writeFile(dir.filePath("m.dat"), "HGAlpha"));
    QFile written(dir.filePath("m_HGAlpha.dat"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("0 0 0  0\n0 0 0  0\n"));
    written.close();

    // A folder that does not exist is not created, and an empty map name gives no file: both are
    // reported by false.
    QVERIFY(!empty.writeFile(dir.filePath("missing/m.dat"), "HGAlpha"));
    QVERIFY(!empty.writeFile(QString(), "HGAlpha"));
}

QTEST_APPLESS_MAIN(TestHistgram)
#include "tst_histgram.moc"
