/*
 * Checks the conversion between screen pixels and real values done by ChCoord, and the record of
 * presses, moves, releases and double clicks kept by MouseC. The conversion tests that need a
 * frame take it from fitTo400x300, so their expected pixels follow from its numbers. The mouse
 * tests build events by hand and pass them straight to MouseC, with no widget or event loop in
 * between. QtTest calls a slot once for every row of the _data slot of the same name, and each
 * call builds its own objects, so no state passes from one test to the next.
 */
#include <QtTest>
#include <QMouseEvent>

#include "ChCoord.h"
#include "MouseC.h"

#include <cmath>
#include <limits>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The frame of a 400 x 300 drawing area after fitFrame: x 40..380, y 270 (bottom)..15 (top).
void fitTo400x300(ChCoord& c)
{
    // The order is x0, y0, x1, y1 with y0 at the bottom: screen y grows downwards, so the first
    // vertical end is the larger one. The frame leaves 10% free on the left (40 of 400) and at the
    // bottom (30 of 300), and 5% on the right and at the top.
    c.setArea(0, 300, 400, 0);
    c.fitFrame();
}

QMouseEvent mouseEvent(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // The one position serves as local and global position, and the one button also as the set of
    // held buttons, so a release made here still lists its button as held.
    return QMouseEvent(type, pos, pos, button, button, mods);
}

}  // namespace

class TestChCoord : public QObject
{
    Q_OBJECT
private slots:
    void freshConverterIsIdentity();
    void fitFrameFromArea();
    void roundTrip_data();
    void roundTrip();
    void tickStep_data();
    void tickStep();
    void edgeBands_data();
    void edgeBands();
    void wheelZoomKeepsPointUnderCursor_data();
    void wheelZoomKeepsPointUnderCursor();
    void degenerateViewsStayFinite_data();
    void degenerateViewsStayFinite();
    void lineHeightNeverFails_data();
    void lineHeightNeverFails();
    void toPixelSaturates_data();
    void toPixelSaturates();

    void mouseRounding_data();
    void mouseRounding();
    void mouseSequence();
    void doubleClickLeavesPressState();
};

void TestChCoord::freshConverterIsIdentity()
{
    // With no area and no range set, screen and real values coincide. QCOMPARE allows doubles a
    // relative error, which shrinks to nothing at 0, so the first value has to come back exactly.
    ChCoord c;
    for (double v : {0.0, 0.25, 1.0}) {
        QCOMPARE(c.toScreenX(v), v);
        QCOMPARE(c.toScreenY(v), v);
        QCOMPARE(c.toRealX(v), v);
        QCOMPARE(c.toRealY(v), v);
    }
}

void TestChCoord::fitFrameFromArea()
{
    ChCoord c;
    fitTo400x300(c);
    QCOMPARE(c.areaY0, 300.0);
    QCOMPARE(c.frameX0, 40.0);
    QCOMPARE(c.frameX1, 380.0);
    QCOMPARE(c.frameY0, 270.0);
    QCOMPARE(c.frameY1, 15.0);
    // The step from line to line is negative because the top of the frame has the smaller y;
    // lineHeight() gives the same distance as a positive whole number.
    QCOMPARE(c.textLine(), -12.0);
    QCOMPARE(c.lineHeight(), 12);
}

void TestChCoord::roundTrip_data()
{
    QTest::addColumn<double>("r0");
    QTest::addColumn<double>("r1");
    QTest::addColumn<double>("r");
    QTest::newRow("unit") << 0.0 << 1.0 << 0.3;
    // The first end may be the larger one: the scale then changes its sign, and the way back has
    // to undo that too.
    QTest::newRow("reversed") << 5.0 << -5.0 << 1.7;
    QTest::newRow("energies") << 8950.0 << 9100.0 << 8979.25;
    QTest::newRow("tiny span") << 1.0 << 1.0 + 1e-9 << 1.0 + 3e-10;
    // Values outside the range are extrapolated, not clamped: -7.5 lies at x = 40 - 7.5 * 340 =
    // -2510 and must still come back as -7.5.
    QTest::newRow("outside the range") << 0.0 << 1.0 << -7.5;
}

void TestChCoord::roundTrip()
{
    QFETCH(double, r0);
    QFETCH(double, r1);
    QFETCH(double, r);
    ChCoord c;
    fitTo400x300(c);
    c.setRealRange(r0, r0, r1, r1);
    // The allowed error grows with the value, about 9e-6 for 8979.25, but does not fall below 1e-9
    // for values smaller than 1, such as 0.3.
    const double tol = 1e-9 * std::max(1.0, std::fabs(r));
    QVERIFY(std::fabs(c.toRealX(c.toScreenX(r)) - r) < tol);
    QVERIFY(std::fabs(c.toRealY(c.toScreenY(r)) - r) < tol);
}

void TestChCoord::tickStep_data()
{
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("expected");
    // 0.1 gives 10 px and 0.2 exactly 20 px: neither is more than 20.
    QTest::newRow("100 px per unit") << 100.0 << 0.1 << 0.5;
    QTest::newRow("1000 px per unit") << 1000.0 << 0.1 << 0.1;
    // The steps go 1, 2, 5 through the decades: 0.1 to 1 give at most 10 px and 2 gives exactly
    // 20, so 5 with its 50 px is the first that is wide enough.
    QTest::newRow("next decade") << 10.0 << 0.1 << 5.0;
    // The base sets where the series starts: 10 gives 5 px, 20 gives 10 and 50 gives 25.
    QTest::newRow("count axis") << 0.5 << 10.0 << 50.0;
    // With a negative scale no step ever becomes wider than 20 px, so the search must end at a
    // cap, 1e8 times the base, instead of running on.
    QTest::newRow("reversed range") << -100.0 << 0.1 << 0.1 * 1e8;
    QTest::newRow("no scale at all") << 0.0 << 0.1 << 0.1 * 1e8;
}

void TestChCoord::tickStep()
{
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, base);
    QFETCH(double, expected);
    ChCoord c;
    fitTo400x300(c);  // 340 px wide
    // The range follows from the wanted scale: 100 px per unit over 340 px needs 0 .. 3.4. A scale
    // of 0 would divide by zero here, so that row takes equal ends instead.
    if (pixelsPerUnit == 0)
        c.setRealXRange(2, 2);
    else
        c.setRealXRange(0, 340 / pixelsPerUnit);
    c.setRealYRange(0, 1e6);  // the vertical scale must not matter
    if (pixelsPerUnit == 0)
        c.frameX1 = c.frameX0;  // 0 / 0: NaN scale, every comparison false
    // The error is relative to the expected step because the steps run from 0.1 to 1e7.
    QVERIFY(std::fabs(c.tickStep(base, 20) - expected) < 1e-9 * expected);
}

void TestChCoord::edgeBands_data()
{
    QTest::addColumn<bool>("xAxis");
    QTest::addColumn<double>("s");
    QTest::addColumn<bool>("inBand");
    // x frame 40..380, band 34 px; y frame 15..270, band 25.5 px.
    QTest::newRow("x at lo + d") << true << 74.0 << false;
    // The band is a tenth of the frame, and its inner border is not part of it: 40 + 34 = 74 is
    // outside, 73 inside.
    QTest::newRow("x one pixel less") << true << 73.0 << true;
    QTest::newRow("x at hi - d") << true << 346.0 << false;
    QTest::newRow("x one pixel more") << true << 347.0 << true;
    QTest::newRow("x outside") << true << -5.0 << true;
    QTest::newRow("x centre") << true << 210.0 << false;
    QTest::newRow("y at lo + d") << false << 40.5 << false;
    QTest::newRow("y one pixel less") << false << 39.5 << true;
    QTest::newRow("y at hi - d") << false << 244.5 << false;
    QTest::newRow("y one pixel more") << false << 245.5 << true;
    QTest::newRow("y below the frame") << false << 290.0 << true;
}

void TestChCoord::edgeBands()
{
    QFETCH(bool, xAxis);
    QFETCH(double, s);
    QFETCH(bool, inBand);
    ChCoord c;
    fitTo400x300(c);
    QCOMPARE(xAxis ? c.inFrameXEdge(s) : c.inFrameYEdge(s), inBand);
}

void TestChCoord::wheelZoomKeepsPointUnderCursor_data()
{
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("xChanges");
    QTest::addColumn<bool>("yChanges");
    QTest::newRow("centre, forward") << 200.0 << 150.0 << 120 << 1 / 1.1 << true << true;
    QTest::newRow("centre, backward") << 200.0 << 150.0 << -120 << 1.1 << true << true;
    QTest::newRow("no steps zooms in") << 200.0 << 150.0 << 0 << 1 / 1.1 << true << true;
    // x = 20 is less than 74 and so in the edge band of the x axis, while y = 150 is in the
    // middle: the axis beside the cursor zooms alone. In a corner both bands are hit, and both
    // axes zoom.
    QTest::newRow("left band: y only") << 20.0 << 150.0 << 120 << 1 / 1.1 << false << true;
    QTest::newRow("bottom band: x only") << 200.0 << 290.0 << 120 << 1 / 1.1 << true << false;
    QTest::newRow("corner: both") << 20.0 << 290.0 << 120 << 1 / 1.1 << true << true;
}

void TestChCoord::wheelZoomKeepsPointUnderCursor()
{
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(int, delta);
    QFETCH(double, factor);
    QFETCH(bool, xChanges);
    QFETCH(bool, yChanges);
    ChCoord c;
    fitTo400x300(c);
    c.setRealRange(100, -1, 200, 3);
    // Read before the zoom, since wheelZoom() changes the range that toRealX() and toRealY() work
    // with.
    const double rx = c.toRealX(sx), ry = c.toRealY(sy);
    c.wheelZoom(sx, sy, delta);
    if (xChanges) {
        QVERIFY(std::fabs(c.toRealX(sx) - rx) < 1e-9);
        // One step forward shrinks the span from 100 to 100 / 1.1 = 90.91, and the vertical one
        // below from 4 to 3.64. The fixed point alone would not show a wrong factor.
        QVERIFY(std::fabs((c.realX1 - c.realX0) - 100 * factor) < 1e-9);
    } else {
        QCOMPARE(c.realX0, 100.0);
        QCOMPARE(c.realX1, 200.0);
    }
    if (yChanges) {
        QVERIFY(std::fabs(c.toRealY(sy) - ry) < 1e-9);
        QVERIFY(std::fabs((c.realY1 - c.realY0) - 4 * factor) < 1e-9);
    } else {
        QCOMPARE(c.realY0, -1.0);
        QCOMPARE(c.realY1, 3.0);
    }
}

void TestChCoord::degenerateViewsStayFinite_data()
{
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("frameWidth");
    QTest::newRow("equal real ends") << 5.0 << 5.0 << 340.0;
    QTest::newRow("zero-width frame") << 0.0 << 1.0 << 0.0;
    QTest::newRow("both") << 5.0 << 5.0 << 0.0;
}

// Zoom and pan of a view that cannot be converted must leave a usable range,
// not NaN that every later paint would have to survive.
void TestChCoord::degenerateViewsStayFinite()
{
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(double, frameWidth);
    ChCoord c;
    fitTo400x300(c);
    c.frameX1 = c.frameX0 + frameWidth;
    c.setRealRange(x0, 0, x1, 1);
    // Each call starts from the range the one before has left, so a NaN made by the first zoom
    // would still be there at the end.
    c.wheelZoom(100, 150, 120);
    c.wheelZoom(100, 150, -120);
    c.pan(100, 150, 130, 160);
    QVERIFY(std::isfinite(c.realX0) && std::isfinite(c.realX1));
    QVERIFY(std::isfinite(c.realY0) && std::isfinite(c.realY1));
}

void TestChCoord::lineHeightNeverFails_data()
{
    QTest::addColumn<int>("textLines");
    QTest::addColumn<double>("frameY0");
    QTest::addColumn<int>("expected");
    QTest::newRow("no text lines") << 0 << 270.0 << 0;
    QTest::newRow("NaN frame") << 20 << notANumber << 0;
    QTest::newRow("infinite frame") << 20 << -infinity << 0;
    // The sign of the count is dropped: 255 px over 20 lines are 12.75, cut to 12.
    QTest::newRow("negative line count") << -20 << 270.0 << 12;
}

void TestChCoord::lineHeightNeverFails()
{
    QFETCH(int, textLines);
    QFETCH(double, frameY0);
    QFETCH(int, expected);
    ChCoord c;
    fitTo400x300(c);
    c.textLines = textLines;
    c.frameY0 = frameY0;
    QCOMPARE(c.lineHeight(), expected);
}

void TestChCoord::toPixelSaturates_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("isPixel");
    QTest::newRow("truncates toward zero") << -3.7 << -3 << true;
    // The 0 returned for NaN is also an ordinary pixel, so only isPixel() tells the two apart.
    QTest::newRow("NaN") << notANumber << 0 << false;
    // A double beyond the range of int has no defined conversion, so the value must be limited to
    // 1e9 before the cast.
    QTest::newRow("huge") << 1e300 << 1000000000 << false;
    QTest::newRow("minus infinity") << -infinity << -1000000000 << false;
}

void TestChCoord::toPixelSaturates()
{
    QFETCH(double, v);
    QFETCH(int, expected);
    QFETCH(bool, isPixel);
    QCOMPARE(ChCoord::toPixel(v), expected);
    QCOMPARE(ChCoord::isPixel(v), isPixel);
}

void TestChCoord::mouseRounding_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QPoint>("stored");
    QTest::newRow("halves upwards") << QPointF(10.5, -3.5) << QPoint(11, -3);
    QTest::newRow("just below a half") << QPointF(10.49, 2.51) << QPoint(10, 3);
    // Halves go towards plus infinity, as floor(x + 0.5) does: -0.5 becomes 0 and -1.5 becomes -1,
    // where rounding away from zero would give -1 and -2.
    QTest::newRow("negative half") << QPointF(-0.5, -1.5) << QPoint(0, -1);
}

void TestChCoord::mouseRounding()
{
    QFETCH(QPointF, pos);
    QFETCH(QPoint, stored);
    MouseC m;
    QMouseEvent e = mouseEvent(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::NoModifier);
    m.press(&e);
    QCOMPARE(m.pressPos, stored);
    QCOMPARE(m.curPos, stored);
}

void TestChCoord::mouseSequence()
{
    // The three events differ in position, button and modifiers, so a value stored in the field of
    // another event shows up in the comparisons.
    MouseC m;
    QMouseEvent press =
        mouseEvent(QEvent::MouseButtonPress, QPointF(5, 6), Qt::LeftButton, Qt::ShiftModifier);
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(7, 8), Qt::NoButton, Qt::ControlModifier);
    QMouseEvent release =
        mouseEvent(QEvent::MouseButtonRelease, QPointF(9, 10), Qt::RightButton, Qt::AltModifier);
    m.press(&press);
    QVERIFY(m.pressed);
    QCOMPARE(m.pressButton, int(Qt::LeftButton));
    QCOMPARE(m.pressModifiers, int(Qt::ShiftModifier));
    QVERIFY(m.shiftPress());
    QVERIFY(!m.plainPress());
    m.move(&move);
    // Each event moves the current position into prevPos before storing its own: the move leaves
    // the press point there, the release the point of the move. pressPos stays put meanwhile.
    QCOMPARE(m.prevPos, QPoint(5, 6));
    QCOMPARE(m.curPos, QPoint(7, 8));
    QCOMPARE(m.moveModifiers, int(Qt::ControlModifier));
    QCOMPARE(m.pressPos, QPoint(5, 6));
    m.release(&release);
    QVERIFY(!m.pressed);
    QCOMPARE(m.prevPos, QPoint(7, 8));
    QCOMPARE(m.releasePos, QPoint(9, 10));
    QCOMPARE(m.releaseButton, int(Qt::RightButton));
    QCOMPARE(m.releaseModifiers, int(Qt::AltModifier));
}

void TestChCoord::doubleClickLeavesPressState()
{
    MouseC m;
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(5, 6), Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(7, 8), Qt::NoButton, Qt::NoModifier);
    QMouseEvent dclick =
        mouseEvent(QEvent::MouseButtonDblClick, QPointF(20.5, 30), Qt::LeftButton, Qt::ShiftModifier);
    m.press(&press);
    m.move(&move);
    m.dClick(&dclick);
    // A double click writes only its own fields. The press and move before it give the other
    // fields values that would visibly change if it touched them.
    QVERIFY(m.pressed);
    QCOMPARE(m.prevPos, QPoint(5, 6));
    QCOMPARE(m.curPos, QPoint(7, 8));
    QCOMPARE(m.dClickPos, QPoint(21, 30));
    QCOMPARE(m.dClickButton, int(Qt::LeftButton));
    QCOMPARE(m.dClickModifiers, int(Qt::ShiftModifier));
}

// Supplies main() with an application object. The moc output is included after it because a
// Q_OBJECT class defined in a .cpp file has no header for it to be built from.
QTEST_MAIN(TestChCoord)
#include "tst_chcoord.moc"
