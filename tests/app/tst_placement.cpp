#include <QtTest>
#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include "Body.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "PanelAreas.h"
#include "ScreenFit.h"
#include "Translations.h"

namespace {

// Every window is fitted to a laptop's screen while one lives.
struct Laptop
{
    Laptop() { ScreenFit::setAvailable(QRect(0, 0, 1366, 768)); }
    ~Laptop() { ScreenFit::setAvailable(QRect()); }
};

QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The outer rectangle a window manager would give the window.
QRect outer(const QWidget* w)
{
    return QRect(w->frameGeometry().topLeft(), w->size() + ScreenFit::frameAllowance());
}

// The energy rows whose energy field and file selector are wholly in sight.
int rowsInSight(const FourPs& panel)
{
    const auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("CLayout"));
    const auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("tableScroll"));
    if (!grid || !scroll)
        return -1;
    const QRect view = globalRect(scroll->viewport());
    int rows = 0;
    for (int r = 0; r < 8; ++r) {
        QLayoutItem* energy = grid->itemAtPosition(r + 2, 4);
        if (energy && energy->widget() && view.contains(globalRect(energy->widget())))
            ++rows;
    }
    return rows;
}

}  // namespace

// On a laptop's screen the panel keeps its energy rows in sight, and the
// graph and map windows open where they cover none of them.
class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void share_data();
    void share();
    void laptopScreen_data();
    void laptopScreen();
};

void TestPlacement::share_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("settings");
    QTest::addColumn<int>("tableWhole");
    QTest::addColumn<int>("tableLeast");
    QTest::addColumn<int>("logWanted");
    QTest::addColumn<int>("logLeast");
    QTest::addColumn<QVector<int>>("heights");

    // Room for all: the table's area takes what is spare.
    QTest::newRow("tall screen") << 1200 << 450 << 600 << 250 << 130 << 70 << QVector<int>{450, 620, 130};
    // The log gives way first, only as far as it must.
    QTest::newRow("log gives way") << 1150 << 450 << 600 << 250 << 130 << 70 << QVector<int>{450, 600, 100};
    // Then the settings scroll, so that the table keeps its least.
    QTest::newRow("laptop") << 640 << 450 << 600 << 250 << 130 << 70 << QVector<int>{320, 250, 70};
    // The settings keep what the table does not need.
    QTest::newRow("settings keep the rest")
        << 800 << 450 << 600 << 250 << 130 << 70 << QVector<int>{450, 280, 70};
    // Too little for the table's least: the log keeps its own, the table the rest.
    QTest::newRow("tiny") << 200 << 450 << 600 << 250 << 130 << 70 << QVector<int>{0, 130, 70};
    QTest::newRow("nothing") << 0 << 450 << 600 << 250 << 130 << 70 << QVector<int>{0, 0, 70};
}

void TestPlacement::share()
{
    QFETCH(int, total);
    QFETCH(int, settings);
    QFETCH(int, tableWhole);
    QFETCH(int, tableLeast);
    QFETCH(int, logWanted);
    QFETCH(int, logLeast);
    QFETCH(QVector<int>, heights);
    const PanelAreas::Heights h =
        PanelAreas::share(total, settings, tableWhole, tableLeast, logWanted, logLeast);
    QCOMPARE((QVector<int>{h.settings, h.table, h.log}), heights);
}

void TestPlacement::laptopScreen_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TestPlacement::laptopScreen()
{
    QFETCH(bool, japanese);
    const Translations language(japanese);
    const Laptop laptop;
    Body body;
    FourPs* panel = body.panel();
    QVERIFY(!panel->findChild<QCheckBox*>(QStringLiteral("DispCondsB"))->isChecked());
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    const QRect available(0, 0, 1366, 768);
    QVERIFY(available.contains(outer(&body)));
    QVERIFY2(rowsInSight(*panel) >= PanelAreas::RowsInSight,
             qPrintable(QString::number(rowsInSight(*panel))));
    auto* log = panel->findChild<QTextEdit*>(QStringLiteral("Message"));
    QVERIFY(log->height() >= 3 * log->fontMetrics().lineSpacing());

    const QRect table = panel->panelAreas()->tableShown();
    QVERIFY(!table.isEmpty());
    QList<QWidget*> windows;
    for (const char* button : {"ShowDAB", "ShowMap", "ShowDMap"})
        panel->findChild<QPushButton*>(QLatin1String(button))->click();
    windows << panel->displayWindow() << panel->resultMapWindow() << panel->dataMapWindow();
    for (QWidget* w : qAsConst(windows)) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect o = outer(w);
        const QString where = QStringLiteral("%1 at %2,%3 %4 x %5 over the table at %6,%7 %8 x %9")
                                  .arg(w->windowTitle())
                                  .arg(o.x())
                                  .arg(o.y())
                                  .arg(o.width())
                                  .arg(o.height())
                                  .arg(table.x())
                                  .arg(table.y())
                                  .arg(table.width())
                                  .arg(table.height());
        QVERIFY2(!o.intersects(table), qPrintable(where));
        QVERIFY2(available.contains(o), qPrintable(where));
    }
    // Showing them did not cost the table its rows.
    QCOMPARE(panel->panelAreas()->tableShown(), table);
    for (QWidget* w : qAsConst(windows))
        w->close();
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
