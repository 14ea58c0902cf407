#include <QtTest>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>

#include "Body.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QLineEdit* edgeField(const Body& body)
{
    return body.panel()->findChild<QLineEdit*>(QStringLiteral("EdgeE"));
}

} // namespace

class TestBody : public QObject
{
    Q_OBJECT
private slots:
    void titleInBothLanguages_data();
    void titleInBothLanguages();
    void panelSitsInBodyLayout();
    void fileMenu_data();
    void fileMenu();
    void openedSessionReplacesThePanel();
    void sessionSavedAndReopened();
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
    QVERIFY(body.findChild<QStatusBar*>(QStringLiteral("statusbar")));
}

void TestBody::fileMenu_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("texts");  // menu title, then its three items
    QTest::newRow("English") << false
                             << QStringList{"File", "Open Session...", "Save Session...", "Quit"};
    QTest::newRow("Japanese") << true
                              << QStringList{"ファイル", "セッションを開く...", "セッションを保存...", "終了"};
}

void TestBody::fileMenu()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, texts);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(QStringLiteral(":/ostra_session_ja_JP.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        Body body;
        const QList<QAction*> menus = body.menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0]->text(), texts[0]);
        QList<QAction*> items;
        for (QAction* a : menus[0]->menu()->actions()) {
            if (!a->isSeparator())
                items << a;
        }
        QCOMPARE(items.size(), 3);
        const QStringList keys{"Ctrl+O", "Ctrl+S", "Ctrl+Q"};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(items[k]->text(), texts[k + 1]);
            QCOMPARE(items[k]->shortcut().toString(QKeySequence::PortableText), keys[k]);
        }
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

void TestBody::openedSessionReplacesThePanel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("edge.ostra"));
    QVERIFY(writeBytes(path, R"({"ostraSession": 1, "fields": {"EdgeE": "8333"},
                                "checks": {"MapWGrid": true}})"));
    Body body;
    FourPs* old = body.panel();
    edgeField(body)->setText(QStringLiteral("8000"));

    QVERIFY(body.openSession(path));
    QVERIFY(body.panel() != old);
    QCOMPARE(body.panel()->parentWidget(), body.centralWidget());
    QCOMPARE(body.findChild<QGridLayout*>(QStringLiteral("bodyLayout"))->count(), 1);
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8333"));
    // A session that does not say which windows were open shows the results.
    QVERIFY(body.panel()->displayWindow()->isVisible());
    QVERIFY(body.panel()->resultMapWindow()->isVisible());
    QVERIFY(!body.panel()->dataMapWindow()->isVisible());
}

void TestBody::sessionSavedAndReopened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ostra"));
    Body body;
    edgeField(body)->setText(QStringLiteral("8111"));
    body.panel()->dataMapWindow()->show();
    QVERIFY(body.saveSession(path));

    QVERIFY(body.openSession(path));
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8111"));
    // Saved with its windows: only the data map was open.
    QVERIFY(body.panel()->dataMapWindow()->isVisible());
    QVERIFY(!body.panel()->displayWindow()->isVisible());
}

QTEST_MAIN(TestBody)
#include "tst_body.moc"
