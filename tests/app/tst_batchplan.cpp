/*
 * Asks ostra-batch for an energy plan on a demo session and reads the answer as tab-separated
 * lines. initTestCase() writes the session once and the tests share it, which works because
 * planning must leave the folder as it was; the first test checks just that. batch() runs the
 * program to its end and returns exit code, output lines and error text.
 */
#include <QtTest>
#include <QDir>
#include <QTemporaryDir>

#include "DemoFixture.h"

// ostra-batch --plan-energies on the demo session, as a script reads it.
class TestBatchPlan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void printsThePlanAndWritesNothing();
    void refusalsExit2_data();
    void refusalsExit2();

private:
    QTemporaryDir dir;
    QString session;
};

namespace {

struct Run
{
    // Stays -1 when the process does not finish in time, which fails the comparisons with 0 and 2.
    int code = -1;
    QStringList out;
    QString err;
};

Run batch(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(OSTRA_BATCH_EXE), arguments);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitCode();
    // Dropping empty parts removes the piece after the last newline, so the size of the list is
    // the number of lines printed.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace

void TestBatchPlan::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeDemo(dir.path()));
    session = dir.filePath(QStringLiteral("demo.ostra"));
}

void TestBatchPlan::printsThePlanAndWritesNothing()
{
    // Names alone would miss a session rewritten in place, so its bytes are kept as well.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    const QByteArray sessionBytes = fileBytes(session);
    const Run r = batch({QStringLiteral("--plan-energies"), QStringLiteral("6"), session});
    QCOMPARE(r.code, 0);
    // Six energies and one line for the predicted deviation.
    QCOMPARE(r.out.size(), 7);
    double last = 0;
    for (int k = 0; k < 6; ++k) {
        const QStringList f = r.out[k].split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 2);
        QCOMPARE(f[0], QStringLiteral("energy"));
        // Text that is no number gives 0 and fails the lower limit. Comparing with the last value
        // demands rising energies without repeats.
        const double e = f[1].toDouble();
        // The demo's references are measured from 8200 to 8600 eV.
        QVERIFY2(e >= 8200 && e <= 8600 && e > last, qPrintable(r.out[k]));
        last = e;
    }
    const QStringList sd = r.out[6].split(QLatin1Char('\t'));
    QCOMPARE(sd.size(), 3);
    QCOMPARE(sd[0], QStringLiteral("predicted SD of valence"));
    QVERIFY(sd[1].toDouble() > 0);
    QVERIFY2(sd[1].toDouble() < sd[2].toDouble(), qPrintable(r.out[6]));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), before);
    QCOMPARE(fileBytes(session), sessionBytes);
}

void TestBatchPlan::refusalsExit2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("too few energies") << QStringList{"--plan-energies", "3"} << "choose from 5 to 8";
    QTest::newRow("too many energies") << QStringList{"--plan-energies", "9"} << "choose from 5 to 8";
    QTest::newRow("counts not a number")
        << QStringList{"--plan-energies", "6", "--counts", "lots"} << "\"lots\"";
}

void TestBatchPlan::refusalsExit2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // The session goes last, after the options of the row.
    const Run r = batch(arguments << session);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestBatchPlan)
#include "tst_batchplan.moc"
