#include <QtTest>

#include "A2DData.h"
#include "FuzzBodies.h"
#include "SessionFile.h"
#include "TDData0.h"
#include "TextImage.h"

// Every seed and every input that once made a reader fault, through the
// same bodies the fuzzers run. A body checks the reader against a plain
// reader and against what any input must leave, so a row fails on a wrong
// answer as well as on a crash (the sanitizer build catches the faults that
// do not crash).
class TestFuzzRegressions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyHarnessHasSeeds_data();
    void everyHarnessHasSeeds();
    void emptyInput_data();
    void emptyInput();
    void scriptRunsEveryHarness();
    void dictionaries_data();
    void dictionaries();
    void keptInputs_data();
    void keptInputs();
    void processedImageFaults_data();
    void processedImageFaults();
    void carriageReturnInsideSequence();
    void showMapBeyondInt_data();
    void showMapBeyondInt();
};

namespace {

const QString inputRoot = QStringLiteral(OSTRA_FUZZ_INPUTS);

QStringList filesIn(const QString& dir)
{
    QStringList files;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files, QDir::Name))
        files << d.filePath(name);
    return files;
}

}  // namespace

void TestFuzzRegressions::initTestCase()
{
    fuzz::setUp();
}

void TestFuzzRegressions::everyHarnessHasSeeds_data()
{
    QTest::addColumn<QString>("dir");
    for (const fuzz::Harness& h : fuzz::harnesses())
        QTest::newRow(h.name) << inputRoot + QStringLiteral("/corpus/") + QLatin1String(h.name);
}

// Guards against a moved folder turning every other row into a silent pass.
void TestFuzzRegressions::everyHarnessHasSeeds()
{
    QFETCH(QString, dir);
    QVERIFY2(!filesIn(dir).isEmpty(), qPrintable(dir));
}

void TestFuzzRegressions::emptyInput_data()
{
    QTest::addColumn<int>("harness");
    for (int k = 0; k < int(fuzz::harnesses().size()); ++k)
        QTest::newRow(fuzz::harnesses()[size_t(k)].name) << k;
}

// The fuzzer's first input is an empty one; undefined behaviour there (an
// empty image once handed a null block to memset) stops the whole run.
void TestFuzzRegressions::emptyInput()
{
    QFETCH(int, harness);
    static const uint8_t none = 0;
    QVERIFY(fuzz::harnesses()[size_t(harness)].body(&none, 0));
}

namespace {

QStringList harnessNames()
{
    QStringList names;
    for (const fuzz::Harness& h : fuzz::harnesses())
        names << QLatin1String(h.name);
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

// The campaign script names its harnesses itself; one it leaves out is
// never fuzzed, one the build does not make stops the whole campaign.
void TestFuzzRegressions::scriptRunsEveryHarness()
{
    QFile file(inputRoot + QStringLiteral("/run-fuzzers.sh"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString script = QString::fromUtf8(file.readAll());
    const QRegularExpression list(QStringLiteral("^harnesses=\\(([^)]*)\\)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = list.match(script);
    QVERIFY2(m.hasMatch(), "no line harnesses=(...) in run-fuzzers.sh");
    const QStringList inScript = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(sorted(inScript), harnessNames());
    const QStringList built = QStringLiteral(OSTRA_FUZZ_TARGETS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(sorted(built), harnessNames());
}

void TestFuzzRegressions::dictionaries_data()
{
    QTest::addColumn<QString>("path");
    for (const fuzz::Harness& h : fuzz::harnesses())
        QTest::newRow(h.name) << inputRoot + QStringLiteral("/dict/") + QLatin1String(h.name)
                                     + QStringLiteral(".dict");
}

// The fuzzer exits at its start on a dictionary it cannot read or parse,
// and with it the harness's share of the campaign. Each line is blank, a
// comment, or one quoted entry: printable bytes and the escapes \\, \" and
// \xAB.
void TestFuzzRegressions::dictionaries()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + QStringLiteral(" is missing")));
    const QRegularExpression entry(QStringLiteral(
        "^\\s*([A-Za-z0-9_]+=)?\"(\\\\\\\\|\\\\\"|\\\\x[0-9A-Fa-f]{2}|[ !#-\\[\\]-~])+\"\\s*$"));
    int entries = 0;
    int number = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++number;
        const QString line = QString::fromLatin1(raw);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QVERIFY2(entry.match(line).hasMatch(),
                 qPrintable(QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(line)));
        ++entries;
    }
    QVERIFY2(entries > 0, qPrintable(path + QStringLiteral(" has no entries")));
}

void TestFuzzRegressions::keptInputs_data()
{
    QTest::addColumn<int>("harness");
    QTest::addColumn<QString>("path");
    const std::vector<fuzz::Harness>& all = fuzz::harnesses();
    for (int k = 0; k < int(all.size()); ++k)
        for (const char* kind : {"corpus", "regressions"}) {
            const QString dir = inputRoot + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/')
                                + QLatin1String(all[k].name);
            for (const QString& path : filesIn(dir)) {
                const QString row =
                    QStringLiteral("%1/%2/%3")
                        .arg(QLatin1String(all[k].name), QLatin1String(kind), QFileInfo(path).fileName());
                QTest::newRow(qPrintable(row)) << k << path;
            }
        }
}

void TestFuzzRegressions::keptInputs()
{
    QFETCH(int, harness);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const fuzz::Harness& h = fuzz::harnesses()[size_t(harness)];
    QVERIFY(h.body(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

QByteArray regression(const QString& name)
{
    QFile file(inputRoot + QStringLiteral("/regressions/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFuzzRegressions::processedImageFaults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The processed image keeps the file's sizes; only the pixels are absent.
    QTest::newRow("claims more pixels than it holds") << "tddata0/claims-more-pixels.2dd" << false << 0 << 0;
    QTest::newRow("negative header size, no pixels")
        << "tddata0/negative-header-size-no-pixels.2dd" << true << 0 << 0;
    QTest::newRow("huge header size, no pixels")
        << "tddata0/huge-header-size-no-pixels.2dd" << true << 0 << 0;
    QTest::newRow("no columns, two billion rows")
        << "tddata0/no-columns-max-rows.2dd" << true << 0 << 2147483647;
}

// Each once faulted: a pointer formed from a negative or huge header size,
// and a walk over two billion empty rows that hung the energy-point row.
void TestFuzzRegressions::processedImageFaults()
{
    QFETCH(QString, file);
    QFETCH(bool, reads);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray bytes = regression(file);
    QVERIFY(!bytes.isEmpty());
    TDData0 data;
    QCOMPARE(data.readData(bytes), reads);
    A2DData image;
    QCOMPARE(loadProcessedImageData(bytes, image), reads);
    QCOMPARE(image.width, width);
    QCOMPARE(image.height, height);
    QVERIFY(image.isEmpty());
}

// The stream drops a carriage return only after decoding, so one inside a
// UTF-8 sequence cuts it short; dropping it first once joined the sequence.
void TestFuzzRegressions::carriageReturnInsideSequence()
{
    A2DData image;
    const TextImageLoad load = loadTextImageData(regression("plainimage/cr-inside-utf8-sequence.txt"), image);
    QVERIFY(load.loaded);
    QCOMPARE(image.headerLines.size(), 4);
    const QChar replacement(0xFFFD);
    QCOMPARE(image.headerLines[2], QStringLiteral("# caf") + replacement + replacement);
    QCOMPARE(image.headerLines[3], QStringLiteral("# end ") + replacement);
}

void TestFuzzRegressions::showMapBeyondInt_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("far above") << "sessionfile/showmap-beyond-int.ostra";
    QTest::newRow("far below") << "sessionfile/showmap-far-below-int.ostra";
}

// A row number beyond int was once converted to int before its range was
// checked: undefined behaviour, which a clang sanitizer build reports here
// (gcc's -fsanitize=undefined leaves float conversions unchecked). It must
// simply not be a row.
void TestFuzzRegressions::showMapBeyondInt()
{
    QFETCH(QString, file);
    const QByteArray bytes = regression(file);
    QVERIFY(!bytes.isEmpty());
    SessionFile session;
    QString error;
    QVERIFY(!SessionFile::parse(bytes, QStringLiteral("/sessions"), session, error));
    QVERIFY2(error.contains(QLatin1String("showMap")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
