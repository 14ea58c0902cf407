// Mouse events go through the window system path, as a real mouse does:
// mouse tracking, implicit grabs and double-click detection all apply.
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

#include "DispABase.h"
#include "DispArea.h"
#include "PopBase.h"
#include "ScreenFit.h"

#include <cmath>
#include <limits>

namespace {

// QImage::pixel() returns the alpha byte too. qRgb() sets it to 255, so these constants compare
// equal only to opaque pixels.
const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);

// A graph frame with a drawer that behaves like the system's graphs: fit the
// frame, fill the area, fix the natural range, optionally draw the frame.
struct Graph
{
    // The draw handler captures this Graph's address, so a Graph must stay where it was built; the
    // tests keep each one as a local and never copy it.
    DispABase frame;
    int paints = 0;
    QRectF natural{100, -1, 100, 4};  // x 100..200, y -1..3
    QColor fill = Qt::white;
    bool withFrame = false;
    // Read only when withFrame is set, since it is just passed on to drawFrame().
    bool clearOutside = true;
    bool hasData = true;
    QString xTitle, yTitle;

    // The lambda runs on each draw signal. Its connection has the frame as context object, so it
    // ends together with the frame.
    Graph()
    {
        frame.resize(500, 440);
        QObject::connect(&frame, &DispABase::draw, &frame, [this](QStylePainter* p) {
            ChCoord& c = frame.coord();
            c.fitFrame();
            frame.setXYTitle(xTitle, yTitle);
            // The fill covers the margins as well, so it has to come before drawFrame(), which may
            // blank them again.
            p->fillRect(frame.area()->rect(), fill);
            // Counted before the early return, so that show() also succeeds for a graph without
            // data.
            ++paints;
            if (!hasData) {
                c.drawTitles = false;
                return;
            }
            // QRectF's top() is the smaller y, which serves here as the lower end: the default
            // rectangle passes 100, -1, 200, 3. This call is repeated on each paint, and the zoom
            // tests rely on it leaving a zoomed range alone.
            frame.setScale(natural.left(), natural.top(), natural.right(), natural.bottom());
            if (withFrame)
                frame.area()->drawFrame(p, clearOutside);
        });
    }

    DispArea* area() const { return frame.area(); }
    ChCoord& coord() { return frame.coord(); }

    // An exposed window may not have been painted yet, and the drawer sets up frame and range only
    // while painting. Waiting for the first paint lets callers use coord() straight away. False
    // means one of the two waits timed out.
    bool show()
    {
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame))
            return false;
        return QTest::qWaitFor([this] { return paints > 0; });
    }

    // The mean of the edges is truncated to whole pixels, so this point need not map to the exact
    // middle of the range. Tests therefore convert the returned pixel with toRealX() and
    // toRealY().
    QPoint frameCentre()
    {
        const ChCoord& c = coord();
        return QPoint(int((c.frameX0 + c.frameX1) / 2), int((c.frameY0 + c.frameY1) / 2));
    }
};

// Qt drops a move to where the cursor already is, so step beside the target first.
void moveTo(QWidget* w, const QPoint& pos)
{
    QTest::mouseMove(w, pos + QPoint(1, 1));
    QTest::mouseMove(w, pos);
}

// The event carries the widget's centre as its position, wherever the cursor was moved before. A
// zoom about another point must thus come from the position the area recorded on the last move. A
// delta of 120 is one notch of an ordinary wheel.
void wheel(QWidget* w, int delta)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, QPointF(w->mapToGlobal(pos.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Puts realY0 at the top and realY1 at the bottom, the same layout as Graph::natural, so the two
// can be compared directly.
QRectF realRange(const ChCoord& c)
{
    return QRectF(QPointF(c.realX0, c.realY0), QPointF(c.realX1, c.realY1));
}

// The tolerance is relative to a but never below 1e-9: for a = 100 it is 1e-7, for a = 0.5 it is
// 1e-9. A NaN on either side gives false, so it fails the check.
bool close(double a, double b)
{
    return std::fabs(a - b) < 1e-9 * std::max(1.0, std::fabs(a));
}

// Counts the pixels of an image region that are not white.
int inkIn(const QImage& img, const QRect& r)
{
    int n = 0;
    // Clipping keeps pixel() inside the image. If nothing overlaps, bottom() is less than top(),
    // the loop does not run and the result is 0.
    const QRect clipped = r & img.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += img.pixel(x, y) != white;
    return n;
}

}  // namespace

// Lets the data table of drags() carry these two types through addColumn() and QFETCH.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestDispArea : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void cursorReadoutWithoutButton();
    void wheelZoomsAboutCursor_data();
    void wheelZoomsAboutCursor();
    void wheelOnDegenerateRange();
    void drags_data();
    void drags();
    void doubleClickResetsOnNextPaint();
    void clearScaleRefitsOnNextPaint();
    void drawFrameClearsMargins_data();
    void drawFrameClearsMargins();
    void drawFrameSurvivesDegenerateViews_data();
    void drawFrameSurvivesDegenerateViews();
    void axisTitles_data();
    void axisTitles();
    void popOutAndDock_data();
    void popOutAndDock();
    void poppedOutFrameDoesNotRepaintItself();
    void closingHiddenPopWindowKeepsContent();
};

// Runs after each test function and each data row, when the local Graph is already gone.
// topLevelWidgets() lists hidden windows too, so a pop window that outlives its frame fails here
// even if it was never shown.
void TestDispArea::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestDispArea::cursorReadoutWithoutButton()
{
    Graph g;
    QVERIFY(g.show());
    QSignalSpy spy(g.area(), &DispArea::nowPos);
    auto* xPos = g.frame.findChild<QLineEdit*>("XPos");
    auto* yPos = g.frame.findChild<QLineEdit*>("YPos");
    QVERIFY(xPos && yPos);
    for (const QPoint& pos : {QPoint(57, 80), QPoint(200, 150)}) {
        moveTo(g.area(), pos);
        QTRY_VERIFY(!spy.isEmpty());
        const double rx = g.coord().toRealX(pos.x()), ry = g.coord().toRealY(pos.y());
        QCOMPARE(spy.last().at(0).toDouble(), rx);
        QCOMPARE(spy.last().at(1).toDouble(), ry);
        QCOMPARE(xPos->text(), QString::number(rx, 'g', 6));
        QCOMPARE(yPos->text(), QString::number(ry, 'g', 6));
        // With the edit's cursor at 0, a text too long for the field shows its leading digits
        // rather than its tail.
        QCOMPARE(xPos->cursorPosition(), 0);
        QCOMPARE(yPos->cursorPosition(), 0);
        // Without this, the signals of the first position would satisfy the wait for the second
        // one.
        spy.clear();
    }
}

void TestDispArea::wheelZoomsAboutCursor_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("xChanges");
    QTest::addColumn<bool>("yChanges");
    QTest::newRow("middle, forward") << "middle" << 120 << true << true;
    QTest::newRow("middle, backward") << "middle" << -120 << true << true;
    QTest::newRow("left margin: y only") << "left" << 120 << false << true;
    QTest::newRow("bottom margin: x only") << "bottom" << 120 << true << false;
    QTest::newRow("corner: both") << "corner" << 120 << true << true;
}

void TestDispArea::wheelZoomsAboutCursor()
{
    QFETCH(QString, where);
    QFETCH(int, delta);
    QFETCH(bool, xChanges);
    QFETCH(bool, yChanges);
    Graph g;
    QVERIFY(g.show());
    const ChCoord& c = g.coord();
    const QPoint mid = g.frameCentre();
    // Halfway between the area's left edge at 0 and the frame, and halfway between the frame's
    // lower edge and the area's. Pixel y grows downwards, so frameY0 is the larger of the frame's
    // two y values.
    const int leftX = int(c.frameX0 / 2), bottomY = int((c.frameY0 + c.areaY0) / 2);
    const QPoint pos = where == "middle"   ? mid
                       : where == "left"   ? QPoint(leftX, mid.y())
                       : where == "bottom" ? QPoint(mid.x(), bottomY)
                                           : QPoint(leftX, bottomY);
    moveTo(g.area(), pos);
    // The wheel event does not carry this position, so the area must have recorded it before the
    // wheel turns.
    QTRY_COMPARE(g.area()->mouse.curPos, pos);
    // Taken before the zoom: the value under the cursor is the fixed point and must still be at
    // the same pixel afterwards.
    const double rx = c.toRealX(pos.x()), ry = c.toRealY(pos.y());
    const int paints = g.paints;
    wheel(g.area(), delta);
    QTRY_VERIFY(g.paints > paints);  // repainted, and the drawer's setScale did not undo the zoom
    // One notch forward shrinks the x range from 100 to 100 / 1.1, about 90.9, and one backward
    // widens it to 110. The y range of 4 becomes about 3.64 or 4.4.
    const double f = delta < 0 ? 1.1 : 1 / 1.1;
    if (xChanges) {
        QVERIFY(close(c.realX1 - c.realX0, 100 * f));
        QVERIFY(close(c.toRealX(pos.x()), rx));
    } else {
        QCOMPARE(c.realX0, 100.0);
        QCOMPARE(c.realX1, 200.0);
    }
    if (yChanges) {
        QVERIFY(close(c.realY1 - c.realY0, 4 * f));
        QVERIFY(close(c.toRealY(pos.y()), ry));
    } else {
        QCOMPARE(c.realY0, -1.0);
        QCOMPARE(c.realY1, 3.0);
    }
    QVERIFY(g.area()->scaleSet);
}

// A drawer whose data have no extent fixes an empty range: wheel, cursor and
// paint must keep working on it.
void TestDispArea::wheelOnDegenerateRange()
{
    Graph g;
    // Makes the drawer call setScale(5, 1, 5, 1), so both axes have zero extent.
    g.natural = QRectF(5, 1, 0, 0);
    g.withFrame = true;
    QVERIFY(g.show());
    moveTo(g.area(), g.frameCentre());
    QTRY_COMPARE(g.area()->mouse.curPos, g.frameCentre());
    const int paints = g.paints;
    wheel(g.area(), 120);
    wheel(g.area(), -240);
    QTRY_VERIFY(g.paints > paints);
    // Scaling a zero extent leaves it zero, so both ends must still be exactly 5 and not NaN. The
    // readout shows 5 for the same reason, whatever the pixel.
    QCOMPARE(g.coord().realX0, 5.0);
    QCOMPARE(g.coord().realX1, 5.0);
    QCOMPARE(g.frame.findChild<QLineEdit*>("XPos")->text(), QString("5"));
}

// The last three columns are expected signal counts. A plain left drag with two moves gives 1
// press, 2 drags and 1 release. With a modifier or the right button only the release is reported,
// so a receiver of mReleased cannot count on an mPressed before it.
void TestDispArea::drags_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("pans");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("dragging");
    QTest::addColumn<int>("released");
    QTest::newRow("plain left") << Qt::LeftButton << Qt::KeyboardModifiers() << false << 1 << 2 << 1;
    QTest::newRow("shift left pans") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                     << 0 << 0 << 1;
    QTest::newRow("control left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                  << 0 << 0 << 1;
    QTest::newRow("shift control left")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << false << 0 << 0
        << 1;
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << false << 0 << 0 << 1;
}

void TestDispArea::drags()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, pans);
    QFETCH(int, pressed);
    QFETCH(int, dragging);
    QFETCH(int, released);
    Graph g;
    QVERIFY(g.show());
    QSignalSpy pressSpy(&g.frame, &DispABase::mPressed);
    QSignalSpy dragSpy(&g.frame, &DispABase::mDragging);
    QSignalSpy releaseSpy(&g.frame, &DispABase::mReleased);
    const ChCoord& c = g.coord();
    const QPoint a = g.frameCentre(), b = a + QPoint(30, -20), end = a + QPoint(60, -40);
    const double rx = c.toRealX(a.x()), ry = c.toRealY(a.y());
    const QRectF before = realRange(c);

    QTest::mousePress(g.area(), button, modifiers, a);
    // The moves pass no modifiers, unlike the press and the release, yet a pan begun with shift is
    // expected to go on through them.
    QTest::mouseMove(g.area(), b);
    QTest::mouseMove(g.area(), end);
    QTest::mouseRelease(g.area(), button, modifiers, end);

    // A failed QCOMPARE leaves the function, so first() below is not reached with an empty spy.
    QCOMPARE(pressSpy.count(), pressed);
    QCOMPARE(dragSpy.count(), dragging);
    QCOMPARE(releaseSpy.count(), released);
    MouseC* m = releaseSpy.first().at(0).value<MouseC*>();
    // The signal hands out the area's own mouse object, not a copy. A receiver that keeps the
    // pointer sees later events change it.
    QCOMPARE(m, &g.area()->mouse);
    QCOMPARE(m->releaseButton, int(button));
    QCOMPARE(m->releasePos, end);
    if (pans) {
        // The data follow the mouse: what was under the press is under the release.
        QVERIFY(close(c.toRealX(end.x()), rx));
        QVERIFY(close(c.toRealY(end.y()), ry));
        // A pan shifts both ends by the same amount, so the extent stays 100.
        QVERIFY(close(c.realX1 - c.realX0, 100));
    } else {
        QCOMPARE(realRange(c), before);
    }
}

void TestDispArea::doubleClickResetsOnNextPaint()
{
    Graph g;
    QVERIFY(g.show());
    QSignalSpy dclickSpy(&g.frame, &DispABase::mDClicked);
    moveTo(g.area(), g.frameCentre());
    wheel(g.area(), 120);
    wheel(g.area(), 120);
    // One notch gives about 90.9 and two give 100 / 1.21, about 82.6. Being below 90 thus proves
    // that both took effect.
    QTRY_VERIFY(g.coord().realX1 - g.coord().realX0 < 90);
    QTest::mouseDClick(g.area(), Qt::LeftButton, Qt::NoModifier, g.frameCentre());
    QCOMPARE(dclickSpy.count(), 1);
    QCOMPARE(dclickSpy.first().at(0).value<MouseC*>()->dClickPos, g.frameCentre());
    // The range is reset only when the drawer's setScale() runs in the next paint, hence the
    // waiting compare.
    QTRY_COMPARE(realRange(g.coord()), g.natural);
}

void TestDispArea::clearScaleRefitsOnNextPaint()
{
    Graph g;
    QVERIFY(g.show());
    g.coord().setRealRange(0, 0, 7, 7);
    // repaint() paints before it returns, so the range can be checked without waiting. The drawer
    // has called setScale() with the natural range by then and must not have replaced 0..7.
    g.area()->repaint();
    QCOMPARE(g.coord().realX1, 7.0);  // fixed range survives the paint
    g.frame.clearScale();
    QVERIFY(!g.area()->scaleSet);
    g.area()->repaint();
    QCOMPARE(realRange(g.coord()), g.natural);
}

void TestDispArea::drawFrameClearsMargins_data()
{
    QTest::addColumn<bool>("clearOutside");
    QTest::newRow("clear outside") << true;
    QTest::newRow("keep outside") << false;
}

// Data drawn beyond the frame (here: everything red) disappear in the margins.
void TestDispArea::drawFrameClearsMargins()
{
    QFETCH(bool, clearOutside);
    Graph g;
    g.fill = Qt::red;
    g.withFrame = true;
    g.clearOutside = clearOutside;
    QVERIFY(g.show());
    // grab() renders the area through the drawer. Using widget coordinates as image coordinates
    // holds for a device pixel ratio of 1.
    const QImage img = g.area()->grab().toImage();
    const ChCoord& c = g.coord();
    const int fx0 = int(c.frameX0), fx1 = int(c.frameX1), fy0 = int(c.frameY0), fy1 = int(c.frameY1);
    const int w = g.area()->width(), h = g.area()->height();
    const QRgb outside = clearOutside ? white : red;
    QCOMPARE(img.pixel(fx0 / 2, h / 2), outside);            // left band, above the labels
    QCOMPARE(img.pixel(w - 2, h / 2), outside);              // right band
    QCOMPARE(img.pixel((fx0 + fx1) / 2, fy1 / 2), outside);  // top band
    QCOMPARE(img.pixel((fx0 + fx1) / 2, h - 1), outside);    // bottom band
    QCOMPARE(img.pixel((fx0 + fx1) / 2, (fy0 + fy1) / 2), red);
    // The grey frame line lies on the left and top edges, and is expected whether or not the
    // margins are cleared.
    QCOMPARE(img.pixel(fx0, (fy0 + fy1) / 2), qRgb(150, 150, 150));
    QCOMPARE(img.pixel((fx0 + fx1) / 2, fy1), qRgb(150, 150, 150));
    // With the margins kept they are red, which inkIn() counts as ink, so the label checks would
    // pass without any label.
    if (clearOutside) {
        // The four range labels: two left of the frame, two below it.
        const int l = c.lineHeight();
        QVERIFY(inkIn(img, QRect(0, fy1, fx0, l)) > 0);
        QVERIFY(inkIn(img, QRect(0, fy0 - l, fx0, l)) > 0);
        // Starts one pixel below the frame line so that the line itself is not counted. Looking at
        // the left and right thirds separately keeps one label from passing for both.
        QVERIFY(inkIn(img, QRect(fx0, fy0 + 1, (fx1 - fx0) / 3, l)) > 0);
        QVERIFY(inkIn(img, QRect(fx1 - (fx1 - fx0) / 3, fy0 + 1, (fx1 - fx0) / 3, l)) > 0);
    }
}

// C++ leaves the conversion of NaN or -1e300 to int undefined, so such values have to be caught
// before they become pixel positions. The first three rows spoil the range, the others the text
// lines or the frame's upper edge.
void TestDispArea::drawFrameSurvivesDegenerateViews_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("realX0");
    QTest::addColumn<double>("realX1");
    QTest::addColumn<double>("frameY1");
    QTest::addColumn<int>("textLines");
    QTest::newRow("equal ends") << 3.0 << 3.0 << 15.0 << 20;
    QTest::newRow("NaN range") << nan << nan << 15.0 << 20;
    QTest::newRow("infinite range") << -inf << inf << 15.0 << 20;
    QTest::newRow("no text lines") << 0.0 << 1.0 << 15.0 << 0;
    QTest::newRow("NaN frame") << 0.0 << 1.0 << nan << 20;
    QTest::newRow("huge frame") << 0.0 << 1.0 << -1e300 << 20;
}

void TestDispArea::drawFrameSurvivesDegenerateViews()
{
    QFETCH(double, realX0);
    QFETCH(double, realX1);
    QFETCH(double, frameY1);
    QFETCH(int, textLines);
    // The area is never shown; drawFrame() paints straight into an image, so the view can be set
    // up by hand with no drawer to correct it.
    DispArea area;
    area.coord.setArea(0, 300, 400, 0);
    area.coord.fitFrame();
    area.coord.setRealRange(realX0, 0, realX1, 1);
    // Set after fitFrame(), which works out the frame and would overwrite the value.
    area.coord.frameY1 = frameY1;
    area.coord.textLines = textLines;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    area.drawFrame(&p, true);
    p.end();
    QCOMPARE(img.pixel(200, 150), white);  // whatever else, the frame's inside is untouched
}

void TestDispArea::axisTitles_data()
{
    QTest::addColumn<bool>("inGraph");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("in the graph") << true << true << true;
    QTest::newRow("in the graph, no data") << true << false << false;
    QTest::newRow("in the header") << false << true << false;
}

void TestDispArea::axisTitles()
{
    QFETCH(bool, inGraph);
    QFETCH(bool, hasData);
    QFETCH(bool, drawn);
    Graph g;
    g.xTitle = "Eng.[eV]";
    g.yTitle = "mut";
    g.hasData = hasData;
    // Must be set before the window is shown, because the first paint already hands the titles to
    // setXYTitle().
    g.frame.xTitleInGraph = g.frame.yTitleInGraph = inGraph;
    QVERIFY(g.show());
    // The drawer sets the titles before it looks at hasData, so the header labels are the same
    // with and without data.
    QCOMPARE(g.frame.findChild<QLabel*>("XTitle")->text(), inGraph ? QString() : g.xTitle);
    QCOMPARE(g.frame.findChild<QLabel*>("YTitle")->text(), inGraph ? QString() : g.yTitle);
    // The drawer paints only white here and withFrame is off, so there are no tick labels or frame
    // lines. Any ink found below comes from the titles.
    const QImage img = g.area()->grab().toImage();
    const ChCoord& c = g.coord();
    const int l = c.lineHeight();
    // The x title takes the line below the tick labels.
    const QRect underFrame(int(c.frameX0), int(c.frameY0) + l + 1, int(c.frameX1 - c.frameX0), l);
    const QRect leftStrip(0, 0, 2 * l, g.area()->height());
    QCOMPARE(inkIn(img, underFrame) > 0, drawn);
    QCOMPARE(inkIn(img, leftStrip) > 0, drawn);
}

void TestDispArea::popOutAndDock_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("P/D button") << false;
    QTest::newRow("closing the window") << true;
}

void TestDispArea::popOutAndDock()
{
    QFETCH(bool, byClosing);
    Graph g;
    QVERIFY(g.show());
    // The content frame moves between the two windows, so its window() tells which of them holds
    // it at the moment.
    auto* content = g.frame.findChild<QFrame*>("DispABFrame");
    auto* button = g.frame.findChild<QPushButton*>("PopDockB");
    PopBase* pop = g.frame.popWindow();
    QVERIFY(content && button && pop);
    QCOMPARE(pop->size(), QSize(800, 600));

    const int paints = g.paints;
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!g.frame.docked);
    QVERIFY(pop->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(pop));
    QCOMPARE(content->window(), static_cast<QWidget*>(pop));
    // 800 x 600 is more than the offscreen screen has room for.
    const QSize room = pop->screen()->availableGeometry().size() - ScreenFit::frameAllowance();
    // boundedTo() takes the smaller value for width and height separately: a room of 790 x 900
    // would give 790 x 600.
    QCOMPARE(pop->size(), QSize(800, 600).boundedTo(room));
    QTRY_VERIFY(g.paints > paints);  // the graph is drawn in its new window
    // The docked frame is only 500 wide, so a width above 700 shows that the area has grown with
    // its new window.
    QTRY_VERIFY(g.area()->width() > 700);

    if (byClosing)
        pop->close();
    else
        QTest::mouseClick(button, Qt::LeftButton);
    // Either way back must leave the same state. The click at the end would dock instead of
    // popping out if closing the window had not updated docked.
    QVERIFY(g.frame.docked);
    QVERIFY(!pop->isVisible());
    QCOMPARE(content->window(), static_cast<QWidget*>(&g.frame));
    QTRY_VERIFY(content->isVisible());
    QTRY_VERIFY(g.area()->width() < 520);

    QTest::mouseClick(button, Qt::LeftButton);  // and out again
    QVERIFY(!g.frame.docked);
    QVERIFY(pop->isVisible());
}

// A paint of the popped-out graph must not schedule another one.
void TestDispArea::poppedOutFrameDoesNotRepaintItself()
{
    Graph g;
    QVERIFY(g.show());
    const int docked = g.paints;
    g.frame.popDock();
    QVERIFY(QTest::qWaitForWindowExposed(g.frame.popWindow()));
    QTRY_VERIFY(g.paints > docked);
    // Lets the paints caused by showing and resizing the new window run out before the count is
    // taken.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const int settled = g.paints;
    // A paint that asked for another would raise the count again and again in these rounds.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(g.paints, settled);
}

void TestDispArea::closingHiddenPopWindowKeepsContent()
{
    Graph g;
    QVERIFY(g.show());
    // Qt delivers a close event even to a window that is not visible. Handling it as a plain
    // toggle would move the content into the hidden pop window.
    g.frame.popWindow()->close();
    QVERIFY(g.frame.docked);
    QVERIFY(!g.frame.popWindow()->isVisible());
    QCOMPARE(g.frame.findChild<QFrame*>("DispABFrame")->window(), static_cast<QWidget*>(&g.frame));
}

// Creates the application object and runs the private slots. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDispArea)
#include "tst_disparea.moc"
