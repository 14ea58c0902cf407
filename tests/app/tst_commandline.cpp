#include <QtTest>

#include "CommandLine.h"

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void language_data();
    void language();
};

void TestCommandLine::language_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("japanese");

    QTest::newRow("no arguments") << QStringList{"ostra"} << true;
    QTest::newRow("-e") << QStringList{"ostra", "-e"} << false;
    QTest::newRow("-j") << QStringList{"ostra", "-j"} << true;
    QTest::newRow("-e then -j") << QStringList{"ostra", "-e", "x", "-j"} << true;
    QTest::newRow("-j then -e") << QStringList{"ostra", "-j", "-e"} << false;
    QTest::newRow("upper case -E ignored") << QStringList{"ostra", "-E"} << true;
    QTest::newRow("doubled dash ignored") << QStringList{"ostra", "--e"} << true;
    QTest::newRow("bare e ignored") << QStringList{"ostra", "e"} << true;
    QTest::newRow("-e with trailing blank ignored") << QStringList{"ostra", "-e "} << true;
    // The program name itself is never taken as a switch.
    QTest::newRow("program called -e") << QStringList{"-e"} << true;
}

void TestCommandLine::language()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, japanese);
    QCOMPARE(CommandLine::parse(arguments).japanese, japanese);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
