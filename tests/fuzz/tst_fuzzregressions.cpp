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
                const QString row = QStringLiteral("%1/%2/%3")
                                        .arg(QLatin1String(all[k].name), QLatin1String(kind),
                                             QFileInfo(path).fileName());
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
    QTest::newRow("huge header size, no pixels") << "tddata0/huge-header-size-no-pixels.2dd" << true << 0 << 0;
    QTest::newRow("no columns, two billion rows") << "tddata0/no-columns-max-rows.2dd" << true << 0 << 2147483647;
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
