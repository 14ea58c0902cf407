/*
 * Runs each of four readers twice on input that makes it write a trace: once under the logging
 * rules the process starts with, once with the ostra.readers debug category switched on. A message
 * handler gathers the text in a shared list, so the first run can be checked for silence and the
 * second for the expected line.
 */
#include <QtTest>
#include <QLoggingCategory>

#include "A2DData.h"
#include "AMutE.h"
#include "ReaderLog.h"
#include "TDData0.h"
#include "TakeItem.h"
#include "TextImage.h"

namespace {

// Global because a Qt message handler is a bare function with no user data to carry a target.
QStringList caught;

void catchAll(QtMsgType, const QMessageLogContext&, const QString& text)
{
    caught << text;
}

// One read of each reader that leaves a trace.
void readThatTraces(int which)
{
    switch (which) {
    case 0: {
        AMutE m;
        m.readColumnFile(QStringLiteral("/nonexistent/x.dat"));
        break;
    }
    case 1: {
        TDData0 d;
        d.read(QStringLiteral("/nonexistent/x.2d"));
        break;
    }
    case 2: {
        A2DData image;
        loadTextImageData("# X-NUM 2\n# Y-NUM 1\n0 0 1\n1 0 2\n", image);
        break;
    }
    default: {
        QString item;
        takeItem(QStringLiteral("\"open"), item);
        break;
    }
    }
}

}  // namespace

// A program that is run from a terminal prints nothing of its readers'
// workings unless Qt's logging rules ask for them.
class TestReaderLog : public QObject
{
    Q_OBJECT
private slots:
    void quietUnlessAsked_data();
    void quietUnlessAsked();
};

void TestReaderLog::quietUnlessAsked_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("trace");
    QTest::newRow("spectrum file") << 0 << "Can't open a XAFS file /nonexistent/x.dat";
    QTest::newRow("2dData file") << 1 << "can't open /nonexistent/x.2d";
    QTest::newRow("text image") << 2 << "size 2 1";
    QTest::newRow("item splitter") << 3
                                   << "In a line [\"open] item is started from quote but not ended by quote";
}

void TestReaderLog::quietUnlessAsked()
{
    QFETCH(int, which);
    QFETCH(QString, trace);
    // Rules from this variable override those given to setFilterRules, so neither run would be
    // under the test's control.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QSKIP("the environment sets its own logging rules");

    caught.clear();
    const QtMessageHandler before = qInstallMessageHandler(catchAll);
    readThatTraces(which);
    const QStringList byDefault = caught;
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    caught.clear();
    readThatTraces(which);
    const QStringList asked = caught;
    // An empty rule set brings back the defaults that the next row's first run relies on.
    QLoggingCategory::setFilterRules(QString());
    // Restored before the checks: a failing check returns at once and would leave catchAll
    // swallowing later messages.
    qInstallMessageHandler(before);

    QCOMPARE(byDefault, QStringList());
    QVERIFY2(asked.contains(trace), qPrintable(asked.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestReaderLog)
#include "tst_readerlog.moc"
