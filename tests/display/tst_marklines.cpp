/*
 * Tests how marker lines over a graph are picked, dragged and let go, first on the set alone and
 * then through mouse events on a drawing area. Each line takes its position from a text field, so
 * the tests press, move, and read back the field texts, the grabbed index and the counts of the
 * moving and newPos signals. Both fixtures share one view, so expected values follow from pixel
 * positions by addition. The macro must be defined before QtTest is included, because that header
 * reads it.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>
#include <QLineEdit>

#include "ChCoord.h"
#include "DispArea.h"
#include "MarkLine.h"
#include "MarkLines.h"
#include "MouseC.h"

#include <limits>

namespace {

// The edge line and a pre-edge line relative to it, in a graph with one
// pixel per eV: screen x = 40 + (E - 7000), screen y = 270 - (y value).
struct Markers
{
    QLineEdit edgeE{"7100"};
    QLineEdit preEEndDE{"-20"};
    QLineEdit level{"100"};
    MarkLines set;
    ChCoord coord;
    MouseC mouse;

    Markers()
    {
        add(new MarkLine(&edgeE, 0, &set));
        MarkLine* pre = add(new MarkLine(&preEEndDE, 0, &set));
        pre->relative = true;
        pre->refIndex = 0;
        add(new MarkLine(&level, 1, &set));
        coord.setArea(0, 300, 400, 0);
        coord.fitFrame();
        // The frame is 340 by 255 pixels, so these ranges give one pixel per unit: 7340 falls on x
        // 380 and 255 on y 15.
        coord.setRealRange(7000, 0, 7340, 255);
    }
    MarkLine* add(MarkLine* line)
    {
        // Taken before the append, while the size of the list is still the position the line will
        // get. The lines become 0, 1 and 2, the numbers that refIndex and the expected grabs use.
        line->index = set.lines.size();
        set.lines.append(line);
        return line;
    }
    void pressAt(int x, int y)
    {
        mouse.pressPos = mouse.curPos = QPoint(x, y);
        set.pick(coord, mouse);
    }
    void dragTo(int x, int y)
    {
        mouse.curPos = QPoint(x, y);
        set.drag(coord, mouse);
    }
};

// A drawing area in a window with the markers attached and the same view.
struct MarkedGraph
{
    DispArea area;
    Markers m;
    MarkedGraph()
    {
        area.resize(400, 300);
        area.markLines = &m.set;
        area.coord.setRealRange(7000, 0, 7340, 255);
        area.scaleSet = true;
        // The plain proportional frame, whose pixel distances the rows name.
        area.coord.minLinePixels = 0;
        QObject::connect(&area, &DispArea::draw, &area, [this](QStylePainter*) { area.coord.fitFrame(); });
    }
    bool show()
    {
        // The frame is fitted at each draw, so its start is checked after exposure. With a left
        // margin other than 40, a press at x 141 would no longer mean 7101.
        area.show();
        return QTest::qWaitForWindowExposed(&area) && area.coord.frameX0 == 40;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Qt::MouseButton)

class TestMarkLines : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void pickDistance_data();
    void pickDistance();
    void earlierLineWinsTie();
    void relativeLineDragsItsOffset();
    void dragNeedsGrab();
    void degenerateViewKeepsField();
    void pickWhileMovingFinishesFirst();
    void clearForgetsLines();
    void ownFieldWithoutEdit();

    void pressPicksAndReleaseFinishesOnce_data();
    void pressPicksAndReleaseFinishesOnce();
    void farPressStillReported();
    void shiftDragPansAndMovesNoMarker();
};

// Runs after each test function and each data row. topLevelWidgets() lists hidden widgets too, so
// a parentless field that outlives its test fails here even if never shown.
void TestMarkLines::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestMarkLines::pickDistance_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("grabbed");
    // The edge line at x 140, the pre-edge line at x 120, the level line at y 170.
    QTest::newRow("19 px right of the edge line") << QPoint(159, 20) << 0;
    // The reach ends just short of 20 pixels: 159 - 140 = 19 grabs, 160 - 140 = 20 does not.
    QTest::newRow("20 px right of the edge line") << QPoint(160, 20) << -1;
    QTest::newRow("on the pre-edge line") << QPoint(120, 20) << 1;
    QTest::newRow("19 px left of the pre-edge line") << QPoint(101, 20) << 1;
    QTest::newRow("20 px left of the pre-edge line") << QPoint(100, 20) << -1;
    // For the horizontal line only the vertical distance counts: 170 - 151 = 19 grabs, though x
    // 300 is far from both vertical lines.
    QTest::newRow("19 px above the level line") << QPoint(300, 151) << 2;
    QTest::newRow("20 px below the level line") << QPoint(300, 190) << -1;
}

void TestMarkLines::pickDistance()
{
    QFETCH(QPoint, press);
    QFETCH(int, grabbed);
    Markers m;
    m.pressAt(press.x(), press.y());
    QCOMPARE(m.set.grabbed, grabbed);
    QCOMPARE(m.set.isMoving, grabbed >= 0);
}

void TestMarkLines::earlierLineWinsTie()
{
    Markers m;
    m.preEEndDE.setText("0");  // both vertical lines at 7100
    // Both lines are 5 pixels away, so distance cannot decide and the lower index is taken.
    m.pressAt(145, 20);
    QCOMPARE(m.set.grabbed, 0);
}

void TestMarkLines::relativeLineDragsItsOffset()
{
    Markers m;
    QSignalSpy moving(&m.set, &MarkLines::moving);
    // Both vertical lines are in reach, 1 and 19 pixels away; the nearer one is taken although the
    // edge line has the lower index.
    m.pressAt(121, 20);  // the pre-edge line at 7080
    QCOMPARE(m.set.grabbed, 1);
    // The line goes to the pointer itself: x 128 is 7088, and 7088 - 7100 = -12 is written as the
    // offset. Shifting the line by the 7 pixels moved would have given -13.
    m.dragTo(128, 20);  // 7088
    QCOMPARE(m.preEEndDE.text(), QString("-12"));
    QCOMPARE(m.edgeE.text(), QString("7100"));
    QCOMPARE(m.preEEndDE.cursorPosition(), 0);
    QCOMPARE(moving.count(), 1);

    // Dragging the edge line moves the relative line with it.
    m.set.letGo();
    m.pressAt(140, 20);
    m.dragTo(150, 20);
    QCOMPARE(m.edgeE.text(), QString("7110"));
    QCOMPARE(m.set.absoluteValue(1), 7098.0);
}

void TestMarkLines::dragNeedsGrab()
{
    Markers m;
    QSignalSpy moving(&m.set, &MarkLines::moving);
    m.dragTo(200, 20);
    // The set holds indexes 0 to 2, so the drag has to check the index as well as isMoving.
    m.set.grabbed = 7;  // not a line of the set
    m.set.isMoving = true;
    m.dragTo(200, 20);
    QCOMPARE(moving.count(), 0);
    QCOMPARE(m.edgeE.text(), QString("7100"));
}

// A view that cannot be converted gives no position; the field keeps the user's value.
void TestMarkLines::degenerateViewKeepsField()
{
    Markers m;
    m.pressAt(140, 20);
    // The frame loses its width only after the press, so a line is already grabbed and the drag
    // itself must notice that x has no energy.
    m.coord.frameX1 = m.coord.frameX0;
    QSignalSpy moving(&m.set, &MarkLines::moving);
    m.dragTo(150, 20);
    QCOMPARE(m.edgeE.text(), QString("7100"));
    QCOMPARE(moving.count(), 0);
}

void TestMarkLines::pickWhileMovingFinishesFirst()
{
    Markers m;
    QSignalSpy newPos(&m.set, &MarkLines::newPos);
    m.pressAt(140, 20);
    QCOMPARE(newPos.count(), 0);
    m.pressAt(120, 20);
    QCOMPARE(newPos.count(), 1);
    QCOMPARE(m.set.grabbed, 1);
    m.pressAt(300, 20);  // near nothing: the grab stays
    QCOMPARE(newPos.count(), 1);
    QCOMPARE(m.set.grabbed, 1);
}

void TestMarkLines::clearForgetsLines()
{
    Markers m;
    m.pressAt(140, 20);
    m.set.clear();
    QVERIFY(m.set.lines.isEmpty());
    QCOMPARE(m.set.grabbed, -1);
    QVERIFY(!m.set.isMoving);
}

void TestMarkLines::ownFieldWithoutEdit()
{
    auto* line = new MarkLine(nullptr, 0);
    QVERIFY(line->edit);
    QVERIFY(!line->edit->isVisible());
    line->edit->setText("12.5");
    QCOMPARE(line->fieldValue(), 12.5);
    delete line;  // takes its field along: cleanup() finds no window left
}

void TestMarkLines::pressPicksAndReleaseFinishesOnce_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<Qt::MouseButton>("releaseButton");
    QTest::addColumn<int>("newPosCount");
    QTest::addColumn<QString>("edge");
    // The press is 1 pixel from the edge line, and the drag to x 160 gives 7000 + (160 - 40) =
    // 7120.
    QTest::newRow("grab, drag, release") << 141 << Qt::LeftButton << 1 << "7120";
    QTest::newRow("released with the right button") << 141 << Qt::RightButton << 1 << "7120";
    QTest::newRow("no grab") << 250 << Qt::LeftButton << 0 << "7100";
}

void TestMarkLines::pressPicksAndReleaseFinishesOnce()
{
    QFETCH(int, pressX);
    QFETCH(Qt::MouseButton, releaseButton);
    QFETCH(int, newPosCount);
    QFETCH(QString, edge);
    MarkedGraph g;
    QVERIFY(g.show());
    QSignalSpy newPos(&g.m.set, &MarkLines::newPos);
    QSignalSpy moving(&g.m.set, &MarkLines::moving);
    QTest::mousePress(&g.area, Qt::LeftButton, Qt::NoModifier, QPoint(pressX, 50));
    QTest::mouseMove(&g.area, QPoint(160, 50));
    QTest::mouseRelease(&g.area, releaseButton, Qt::NoModifier, QPoint(160, 50));
    QCOMPARE(newPos.count(), newPosCount);
    QCOMPARE(g.m.edgeE.text(), edge);
    QCOMPARE(moving.count(), newPosCount ? 2 : 0);  // the move and the release
    QCOMPARE(g.m.set.grabbed, -1);
    QVERIFY(!g.m.set.isMoving);
}

void TestMarkLines::farPressStillReported()
{
    MarkedGraph g;
    QVERIFY(g.show());
    QSignalSpy pressed(&g.area, &DispArea::mPressed);
    QTest::mousePress(&g.area, Qt::LeftButton, Qt::NoModifier, QPoint(160, 50));
    QCOMPARE(g.m.set.grabbed, -1);
    QCOMPARE(pressed.count(), 1);
    QTest::mouseRelease(&g.area, Qt::LeftButton, Qt::NoModifier, QPoint(160, 50));
}

void TestMarkLines::shiftDragPansAndMovesNoMarker()
{
    MarkedGraph g;
    QVERIFY(g.show());
    QSignalSpy newPos(&g.m.set, &MarkLines::newPos);
    // The press is exactly on the edge line, so only Shift keeps it from being grabbed. Dragging
    // 30 pixels right moves the view's start to 7000 - 30 = 6970.
    QTest::mousePress(&g.area, Qt::LeftButton, Qt::ShiftModifier, QPoint(140, 50));
    QTest::mouseMove(&g.area, QPoint(170, 50));
    QTest::mouseRelease(&g.area, Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 50));
    QCOMPARE(g.m.edgeE.text(), QString("7100"));
    QCOMPARE(newPos.count(), 0);
    QCOMPARE(g.area.coord.realX0, 6970.0);
}

QTEST_MAIN(TestMarkLines)
#include "tst_marklines.moc"
