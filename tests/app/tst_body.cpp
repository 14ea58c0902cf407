#include <QtTest>
#include <QGridLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QTranslator>

#include "Body.h"
#include "FourPs.h"

class TestBody : public QObject
{
    Q_OBJECT
private slots:
    void titleInBothLanguages_data();
    void titleInBothLanguages();
    void panelSitsInBodyLayout();
};

void TestBody::titleInBothLanguages_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TestBody::titleInBothLanguages()
{
    QFETCH(bool, japanese);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(QStringLiteral(":ostrel_ja_JP")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        Body body;
        QCOMPARE(body.windowTitle(), QStringLiteral("ostra"));
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

void TestBody::panelSitsInBodyLayout()
{
    Body body;
    auto* layout = body.findChild<QGridLayout*>(QStringLiteral("bodyLayout"));
    QVERIFY(layout);
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget*>(body.panel()));
    QCOMPARE(body.panel()->parentWidget(), body.centralWidget());
    QVERIFY(body.menuBar()->actions().isEmpty());
    QVERIFY(body.findChild<QStatusBar*>(QStringLiteral("statusbar")));
}

QTEST_MAIN(TestBody)
#include "tst_body.moc"
