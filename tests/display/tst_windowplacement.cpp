#include <QtTest>

#include "ScreenFit.h"
#include "WindowPlacement.h"

// The outer rectangle a window manager gives a window placed so.
static QRect outer(const QRect& place)
{
    return QRect(place.topLeft(), place.size() + ScreenFit::frameAllowance());
}

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void besideThePanel_data();
    void besideThePanel();
    void sameWhicheverIsFirst();
};

// The graph window and the two map windows as the panel opens them: the
// sizes they would like and their least.
static const QVector<QSize> kWanted{{1341, 853}, {578, 528}, {615, 528}};
static const QVector<QSize> kLeast{{74, 74}, {545, 111}, {615, 111}};

void TestWindowPlacement::besideThePanel_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QString>("where");  // per window: r(ight), a(bove), b(elow), s(creen)

    // A wide screen leaves room to the right of the panel for the graphs;
    // the maps go above the table, side by side.
    QTest::newRow("1920 x 1080") << QRect(0, 27, 1920, 1053) << QRect(0, 27, 1302, 768)
                                 << QRect(10, 460, 1270, 300) << "raa";
    // A laptop: no room beside the panel; above its table, stacked.
    QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1302, 768)
                                << QRect(13, 360, 1318, 243) << "aaa";
    // The table near the top: below it is the larger room.
    // Beside a narrower panel (the Japanese one) a strip too narrow for
    // the graphs to show anything: they are stacked above the table too.
    QTest::newRow("1366 x 768, a narrow strip beside")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1224, 768) << QRect(13, 360, 1190, 243) << "aaa";
    QTest::newRow("table at the top")
        << QRect(0, 0, 1366, 768) << QRect(0, 0, 1302, 768) << QRect(13, 40, 1318, 200) << "bbb";
    // No room anywhere for a map: the screen's right edge, over the table.
    QTest::newRow("no room at all") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600)
                                    << QRect(0, 60, 1024, 480) << "sss";
    // Nothing to keep clear (the panel not shown yet).
    QTest::newRow("nothing kept clear")
        << QRect(0, 0, 2560, 1440) << QRect(0, 0, 1302, 768) << QRect() << "rrr";
}

void TestWindowPlacement::besideThePanel()
{
    QFETCH(QRect, available);
    QFETCH(QRect, panel);
    QFETCH(QRect, keepClear);
    QFETCH(QString, where);

    const QVector<QRect> places = WindowPlacement::beside(available, panel, keepClear, kWanted, kLeast);
    QCOMPARE(places.size(), kWanted.size());
    for (int k = 0; k < places.size(); ++k) {
        const QRect o = outer(places[k]);
        const QString what = QStringLiteral("window %1 at %2,%3 %4 x %5")
                                 .arg(k)
                                 .arg(o.x())
                                 .arg(o.y())
                                 .arg(o.width())
                                 .arg(o.height());
        // Never smaller than the window can be, its title bar on the screen.
        QVERIFY2(places[k].width() >= kLeast[k].width() && places[k].height() >= kLeast[k].height(),
                 qPrintable(what));
        QVERIFY2(available.contains(o.topLeft()), qPrintable(what));
        QVERIFY2(places[k].width() <= kWanted[k].width() && places[k].height() <= kWanted[k].height(),
                 qPrintable(what));
        switch (where[k].toLatin1()) {
        case 'r':
            QVERIFY2(o.left() > panel.right() && available.contains(o), qPrintable(what));
            break;
        case 'a':
            QVERIFY2(o.bottom() < keepClear.top() && available.contains(o), qPrintable(what));
            break;
        case 'b':
            QVERIFY2(o.top() > keepClear.bottom() && available.contains(o), qPrintable(what));
            break;
        default:
            QVERIFY2(o.right() == available.right() || o.left() == available.left(), qPrintable(what));
        }
        // Windows in one region overlap only as a stack does, leaving each
        // one's title bar free of the next one's top left corner.
        for (int j = 0; j < k; ++j) {
            const QRect p = outer(places[j]);
            if (where[j] != where[k] || where[k] == QLatin1Char('s') || !p.intersects(o))
                continue;
            QVERIFY2(o.top() - p.top() >= WindowPlacement::StackStep, qPrintable(what));
        }
    }
}

// The panel places its three windows as one arrangement, each taking its
// own place: the order in which they are shown must not matter, so the
// places depend only on the inputs.
void TestWindowPlacement::sameWhicheverIsFirst()
{
    const QRect available(0, 0, 1366, 768);
    const QRect panel(0, 0, 1302, 768);
    const QRect clear(13, 360, 1318, 243);
    const QVector<QRect> once = WindowPlacement::beside(available, panel, clear, kWanted, kLeast);
    QCOMPARE(WindowPlacement::beside(available, panel, clear, kWanted, kLeast), once);
    // Each window stands a step from the one before: all three reachable.
    QCOMPARE(once[1].top() - once[0].top(), WindowPlacement::StackStep);
    QCOMPARE(once[2].top() - once[1].top(), WindowPlacement::StackStep);
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
