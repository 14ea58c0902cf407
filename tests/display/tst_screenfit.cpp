/*
 * Tests that a window's size and position are brought within the free area of a screen, first as
 * plain rectangle arithmetic and then on real windows. The expected values are built from
 * frameAllowance(), the room kept for the window frame, so they hold whatever that allowance is.
 * For real windows the fitting is requested before show() and takes effect during the first one.
 */
#include <QtTest>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ScreenFit.h"

class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
    void placed_data();
    void placed();
    void windowShrinksOnFirstShowOnly();
    void anchoredWindowUsesTheAnchorsScreen();
};

void TestScreenFit::fitted_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("expected");

    const QSize allowance = ScreenFit::frameAllowance();
    const QRect laptop(0, 0, 1366, 768);
    QTest::newRow("fits already") << QSize(600, 400) << QSize() << laptop << QSize(600, 400);
    // Width and height are limited separately: 850 fits and stays, while 853 is cut to 768 less
    // the allowance.
    QTest::newRow("graph window on a laptop")
        << QSize(850, 853) << QSize(300, 200) << laptop << QSize(850, 768 - allowance.height());
    QTest::newRow("too wide and too tall")
        << QSize(3000, 2000) << QSize() << laptop << laptop.size() - allowance;
    // A desktop bar takes part of the screen: the free area counts, not the screen.
    QTest::newRow("free area below a bar")
        << QSize(1000, 1200) << QSize() << QRect(0, 27, 1920, 1053) << QSize(1000, 1053 - allowance.height());
    // The height stays at its minimum of 800 although the area is only 480 high; the width, whose
    // minimum is smaller, is still cut to the area.
    QTest::newRow("minimum wins over the screen")
        << QSize(900, 900) << QSize(500, 800) << QRect(0, 0, 640, 480) << QSize(640 - allowance.width(), 800);
}

void TestScreenFit::fitted()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, available);
    QFETCH(QSize, expected);
    QCOMPARE(ScreenFit::fitted(wanted, minimum, available), expected);
}

void TestScreenFit::placed_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QSize a = ScreenFit::frameAllowance();
    const QRect screen(0, 0, 1366, 768);
    QTest::newRow("inside stays") << QRect(100, 50, 400, 300) << screen << QPoint(100, 50);
    // The right and bottom edges are pulled in with the frame counted: x becomes 966 and y 468,
    // each less the allowance.
    QTest::newRow("off the right and bottom edges")
        << QRect(1200, 700, 400, 300) << screen << QPoint(1366 - 400 - a.width(), 768 - 300 - a.height());
    QTest::newRow("above a bar") << QRect(10, 0, 400, 300) << QRect(0, 27, 1366, 741) << QPoint(10, 27);
    QTest::newRow("on a screen to the left") << QRect(-1500, 10, 400, 300) << screen << QPoint(0, 10);
    // Aligning the right edge would put x at 1366 - 2000 = -634 or less, so the left and top
    // limits must be applied last.
    QTest::newRow("larger than the screen keeps its corner in it")
        << QRect(50, 50, 2000, 1000) << screen << QPoint(0, 0);
}

void TestScreenFit::placed()
{
    QFETCH(QRect, geometry);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenFit::placed(geometry, available), expected);
}

// A window larger than the screen opens within it; a size the user gives it
// afterwards is kept when it is shown again.
void TestScreenFit::windowShrinksOnFirstShowOnly()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QFrame window;
    window.resize(available.width() * 2, available.height() * 2);
    ScreenFit::fitOnFirstShow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), available.size() - ScreenFit::frameAllowance());

    window.hide();
    // Wider than the free area on purpose: a second fitting would cut the width and so show up in
    // the comparison.
    window.resize(available.width() + 100, 300);
    window.show();
    QCOMPARE(window.size(), QSize(available.width() + 100, 300));
}

void TestScreenFit::anchoredWindowUsesTheAnchorsScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QFrame anchor;
    QFrame window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QFrame);
    window.resize(5000, 100);
    // The window starts beyond the right edge of the primary screen, so its own position cannot be
    // what leads it back there.
    window.move(available.right() + 500, available.top());
    int asked = 0;
    // The lambda holds a reference to a local counter, which must still exist when show() calls
    // it.
    ScreenFit::fitOnFirstShow(&window, &anchor, [&asked] {
        ++asked;
        return QSize(4000, 4000);
    });
    window.show();
    QCOMPARE(asked, 1);
    // The allowance is added because the frame has to fit on the screen too, not just the
    // contents.
    QVERIFY(available.contains(QRect(window.pos(), window.size() + ScreenFit::frameAllowance())));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
