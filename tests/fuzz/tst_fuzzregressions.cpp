#include <QtTest>

#include "FuzzBodies.h"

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

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
