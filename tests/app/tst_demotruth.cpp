#include <QtTest>
#include <QTemporaryDir>

#include <cmath>

#include <QProcess>
#include "TDData0.h"

// The demo writes the maps it drew its images from. A fault anywhere between
// its images and the result file (a reader, a fit, the writer's columns or
// rows) shows as a map that differs from them by more than the counting noise
// of the images. The noise is measured, not assumed: two demos that differ
// only in their noise seed differ by sqrt(2) times it, pixel by pixel.
class TestDemoTruth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mapsAgreeWithTheTruthWithinTheNoise_data();
    void mapsAgreeWithTheTruthWithinTheNoise();

private:
    static constexpr int side = 64;
    QTemporaryDir dir;
    // Per seed: the result file's columns by name, each side * side values
    // indexed column + side * row; NaN where a pixel is missing.
    QMap<QString, QVector<double>> maps[2];
    QVector<double> fraction, thickness;
};

namespace {

bool runBatch(const QString& session, const QString& result)
{
    QProcess batch;
    batch.start(QStringLiteral(OSTRA_BATCH_EXE), {QStringLiteral("--write"), result, session});
    return batch.waitForFinished(60000) && batch.exitStatus() == QProcess::NormalExit
           && batch.exitCode() == 0;
}

bool readResult(const QString& path, int side, QMap<QString, QVector<double>>& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QStringList columns;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (line.startsWith(QLatin1String("# x y "))) {
            columns = line.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (int k = 2; k < columns.size(); ++k)
                out[columns[k]] = QVector<double>(side * side, std::nan(""));
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList v = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (v.size() != columns.size())
            return false;
        const int x = v[0].toInt(), y = v[1].toInt();
        if (x < 0 || y < 0 || x >= side || y >= side)
            return false;
        for (int k = 2; k < columns.size(); ++k)
            out[columns[k]][x + side * y] = v[k].toDouble();
    }
    return !columns.isEmpty();
}

double rms(const QVector<double>& a, const QVector<double>& b, double scaleOfB = 1.0)
{
    double sum = 0;
    int n = 0;
    for (int k = 0; k < a.size(); ++k) {
        const double d = a[k] - scaleOfB * b[k];
        if (std::isfinite(d)) {
            sum += d * d;
            ++n;
        }
    }
    return n > 0 ? std::sqrt(sum / n) : std::nan("");
}

}  // namespace

void TestDemoTruth::initTestCase()
{
    QVERIFY(dir.isValid());
    for (int s = 0; s < 2; ++s) {
        const QString demo = dir.filePath(QStringLiteral("seed%1").arg(s + 1));
        QProcess p;
        p.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), QString::number(side),
                                                 QStringLiteral("--seed"), QString::number(s + 1), demo});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        const QString result = demo + QStringLiteral("/result.dat");
        QVERIFY(runBatch(demo + QStringLiteral("/demo.ostra"), result));
        QVERIFY(readResult(result, side, maps[s]));
    }
    TDData0 f, t;
    QVERIFY(f.read(dir.filePath(QStringLiteral("seed1/truth_fraction.2dd"))));
    QVERIFY(t.read(dir.filePath(QStringLiteral("seed1/truth_thickness.2dd"))));
    QCOMPARE(f.width, side);
    QCOMPARE(f.height, side);
    fraction = f.values;
    thickness = t.values;
}

void TestDemoTruth::mapsAgreeWithTheTruthWithinTheNoise_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("valence") << QStringLiteral("Valence");
    QTest::newRow("edge step") << QStringLiteral("Total-dMut");
}

void TestDemoTruth::mapsAgreeWithTheTruthWithinTheNoise()
{
    QFETCH(QString, column);
    QVERIFY2(maps[0].contains(column) && maps[1].contains(column), qPrintable(column));
    // The demo's references have valences 2 and 3, and its fraction is that
    // of the valence-2 one; its thickness is the pixel's edge jump.
    QVector<double> truth(side * side);
    for (int k = 0; k < truth.size(); ++k)
        truth[k] = column == QLatin1String("Valence") ? 3.0 - fraction[k] : thickness[k];
    const double noise = rms(maps[0][column], maps[1][column]) / std::sqrt(2.0);
    const double error = rms(maps[0][column], truth);
    QVERIFY2(noise > 0, qPrintable(column));
    // 1.1: a systematic error of half the noise would already reach it, while
    // 4096 pixels measure the ratio to about 1 %.
    QVERIFY2(error <= 1.1 * noise,
             qPrintable(QStringLiteral("%1: rms error %2, noise %3").arg(column).arg(error).arg(noise)));
}

QTEST_GUILESS_MAIN(TestDemoTruth)
#include "tst_demotruth.moc"
