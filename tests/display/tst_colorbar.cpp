/*
 * Checks how values become colours: the table of cBar, the rows of its strip, the dragging of its
 * two handles, and the map frame DispMBase that shows the bar with its range fields. Dragging
 * changes indexAtTop and indexAtBottom, the table positions at the ends of the bar, while a typed
 * or set range changes zmin and zmax; both end in the newScale signal, on which the map repaints.
 * The mouse tests need a shown window before they send events. The macro has to stand before the
 * QtTest include, as it selects code in that header.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

#include <cmath>
#include <QLabel>
#include <QLineEdit>

#include "TextRecorder.h"
#include "TypeInto.h"
#include "BarTicks.h"
#include "CColors.h"
#include "ColorScale.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "cBar.h"

#include <limits>

namespace {

// A bar on its own, 30 x 400 pixels, shown and painted.
struct Bar
{
    // Starts with the range 0 .. 1 and the whole table, which the expected indices in the drag
    // tests rely on.
    cBar bar;
    bool show()
    {
        // The fixed size keeps a layout or window system from changing the height: the tests count
        // on 400 rows, so that row 200 is exactly the middle.
        bar.setFixedSize(30, 400);
        bar.show();
        return QTest::qWaitForWindowExposed(&bar);
    }
    // Renders the widget afresh and reads the middle of its 30 columns. The row numbers agree with
    // widget coordinates at a device pixel ratio of 1.
    QRgb row(int y) { return bar.grab().toImage().pixel(15, y); }
    // The value at the centre of row y when the bar spans zmin 0 .. zmax 1.
    static double valueAt(int y) { return (400 - (y + 0.5)) / 400; }
};

}  // namespace

class TestColorBar : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void curveColours_data();
    void curveColours();
    void table_data();
    void table();
    void colorAt_data();
    void colorAt();
    void valuesWithoutNumberAreNoData_data();
    void valuesWithoutNumberAreNoData();
    void anyNoData_data();
    void anyNoData();
    void noDataLegendOnlyWithMissingPixels();
    void newZmaxZmin_data();
    void newZmaxZmin();
    void rowsCoverTheBar_data();
    void rowsCoverTheBar();
    void dragTopHandleToMiddle();
    void dragBottomHandle();
    void pressAwayFromHandlesKeepsLastHandle();
    void doubleClickUndoesStretch();

    void setZRange_data();
    void setZRange();
    void rangeFields_data();
    void rangeFields();
    void mapReadoutAndRelay();
    void dragShowsSpanThenTypedRangeHolds_data();
    void dragShowsSpanThenTypedRangeHolds();
    void barDoubleClickRepaintsMap();
    void ticksAlongTheBar_data();
    void ticksAlongTheBar();
    void barLabelsStandAtTheirColours_data();
    void barLabelsStandAtTheirColours();
};

void TestColorBar::cleanup()
{
    // Runs after every test call, each data row included. A top-level widget that outlives its
    // test would make this fail, so the tests keep theirs on the stack.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestColorBar::curveColours_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("1") << 0 << QColor(0, 0, 0);
    QTest::newRow("2") << 1 << QColor(255, 0, 0);
    QTest::newRow("4") << 3 << QColor(120, 220, 120);
    QTest::newRow("8") << 7 << QColor(160, 0, 0);
    // The row names count from 1 and the index from 0. The 15 colours repeat three times, so index
    // 12 equals index 3 only because the list itself holds that colour twice.
    QTest::newRow("13 repeats 4") << 12 << QColor(120, 220, 120);
    QTest::newRow("15") << 14 << QColor(240, 160, 0);
    QTest::newRow("16 starts the second cycle") << 15 << QColor(0, 0, 0);
    QTest::newRow("45 ends the third") << 44 << QColor(240, 160, 0);
}

void TestColorBar::curveColours()
{
    QFETCH(int, i);
    QFETCH(QColor, colour);
    CColors c;
    QCOMPARE(c.colors.size(), 45);
    QCOMPARE(c.colors[i], colour);
}

void TestColorBar::table_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::newRow("start") << 0 << 0 << 0 << 0;
    QTest::newRow("red rising") << 100 << 100 << 0 << 0;
    QTest::newRow("full red") << 255 << 255 << 0 << 0;
    QTest::newRow("green segment start") << 256 << 255 << 0 << 0;
    // Each channel fills over 256 entries while the ones before it stay full: entry 300 is 300 -
    // 256 = 44 steps into green. The last entry of one segment and the first of the next have the
    // same colour, as 255 and 256 do.
    QTest::newRow("green rising") << 300 << 255 << 44 << 0;
    QTest::newRow("yellow") << 511 << 255 << 255 << 0;
    QTest::newRow("blue segment start") << 512 << 255 << 255 << 0;
    QTest::newRow("white") << 767 << 255 << 255 << 255;
}

void TestColorBar::table()
{
    QFETCH(int, i);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    cBar bar;
    QCOMPARE(bar.count, 768);
    QCOMPARE(bar.table.size(), 768);
    QCOMPARE(bar.topIndex, 768);
    QCOMPARE(bar.indexAtTop, 768.0);
    // Compared at 16 bits a channel, so that a loss of precision shows too. Multiplying by 257
    // maps 0 .. 255 exactly onto 0 .. 65535.
    const QRgba64 c = bar.table[i]->rgba64();
    QCOMPARE(int(c.red()), r * 257);
    QCOMPARE(int(c.green()), g * 257);
    QCOMPARE(int(c.blue()), b * 257);
}

void TestColorBar::colorAt_data()
{
    QTest::addColumn<double>("zmin");
    QTest::addColumn<double>("zmax");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("entry");
    QTest::newRow("zmin is black") << 0.0 << 1.0 << 0.0 << 0;
    // zmax works out at 1.0 * 768 = 768, one past the end, and so has to be clamped to 767.
    QTest::newRow("zmax is the last entry") << 0.0 << 1.0 << 1.0 << 767;
    QTest::newRow("above clamps") << 0.0 << 1.0 << 2.0 << 767;
    QTest::newRow("below clamps") << 0.0 << 1.0 << -1.0 << 0;
    QTest::newRow("middle") << 0.0 << 1.0 << 0.5 << 384;
    // 0.4999 * 768 = 383.9 is cut to 383, not rounded to 384.
    QTest::newRow("truncates") << 0.0 << 1.0 << 0.4999 << 383;
    QTest::newRow("other range") << 2.0 << 4.0 << 3.0 << 384;
    // Equal ends leave nothing to divide by: the value at the range gets the first entry, anything
    // above it the last.
    QTest::newRow("empty range at zmin") << 1.0 << 1.0 << 1.0 << 0;
    QTest::newRow("empty range above") << 1.0 << 1.0 << 1.5 << 767;
    // The index for 1e300 fits no int, so the clamp has to come before the conversion.
    QTest::newRow("huge value") << 0.0 << 1.0 << 1e300 << 767;
}

void TestColorBar::colorAt()
{
    QFETCH(double, zmin);
    QFETCH(double, zmax);
    QFETCH(double, v);
    QFETCH(int, entry);
    cBar bar;
    bar.zmin = zmin;
    bar.zmax = zmax;
    // Compares pointers, so it checks the entry itself: 255 and 256 look alike but are different
    // entries.
    QCOMPARE(bar.colorAt(v), bar.table[entry]);
    QCOMPARE(bar.rgbAt(v), bar.table[entry]->rgb());
}

void TestColorBar::valuesWithoutNumberAreNoData_data()
{
    QTest::addColumn<double>("v");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
}

// A hole in a map once took the bottom colour (black): it read as the
// range's minimum.
void TestColorBar::valuesWithoutNumberAreNoData()
{
    QFETCH(double, v);
    cBar bar;
    // The pointer must be that of the separate noDataColor member, not of a table entry.
    QCOMPARE(bar.colorAt(v), &bar.noDataColor);
    QCOMPARE(bar.rgbAt(v), ColorScale::noData);
    // Outside the scale: no entry of the table and neither end colour.
    for (const QColor* c : bar.table)
        QVERIFY(c->rgb() != ColorScale::noData);
    QVERIFY(bar.aboveColor.rgb() != ColorScale::noData && bar.belowColor.rgb() != ColorScale::noData);
}

void TestColorBar::anyNoData_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QByteArray>("keep");
    QTest::addColumn<bool>("none");
    QTest::newRow("all numbers") << QVector<double>{0, -1e300, 5} << QByteArray() << false;
    QTest::newRow("NaN") << QVector<double>{0, nan, 5} << QByteArray() << true;
    QTest::newRow("-inf last") << QVector<double>{0, 1, -inf} << QByteArray() << true;
    QTest::newRow("all kept") << QVector<double>{0, 1, 2} << QByteArray("\1\1\1", 3) << false;
    // A zero byte in the mask drops its pixel, which then counts as missing although its value is
    // a number. The length is given because the zero would otherwise end the string.
    QTest::newRow("one masked") << QVector<double>{0, 1, 2} << QByteArray("\1\0\1", 3) << true;
    QTest::newRow("no pixels") << QVector<double>{} << QByteArray() << false;
}

void TestColorBar::anyNoData()
{
    QFETCH(QVector<double>, values);
    QFETCH(QByteArray, keep);
    QFETCH(bool, none);
    // Without a mask a null pointer is passed, and only the values decide.
    QCOMPARE(ColorScale::anyNoData(values.constData(), values.size(),
                                   keep.isEmpty() ? nullptr : keep.constData(), keep.size()),
             none);
}

void TestColorBar::noDataLegendOnlyWithMissingPixels()
{
    DispMBase frame;
    QLabel* legend = frame.noDataLabel();
    QVERIFY(legend);
    // isHidden() and not isVisible(): the frame is never shown here, so isVisible() would be false
    // whatever showNoData() did.
    QVERIFY(legend->isHidden());
    QCOMPARE(legend->text(), QStringLiteral("no data"));
    frame.showNoData(true);
    QVERIFY(!legend->isHidden());
    // The legend has to carry the very colour that rgbAt() gives for missing values, or it would
    // explain a colour the map does not use.
    QCOMPARE(legend->palette().color(legend->backgroundRole()).rgb(), ColorScale::noData);
    frame.showNoData(false);
    QVERIFY(legend->isHidden());
}

void TestColorBar::newZmaxZmin_data()
{
    QTest::addColumn<bool>("setMax");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("zmin");
    QTest::addColumn<double>("zmax");
    // A new bar spans 0 .. 1. A maximum of -5 falls below the minimum 0, so the ends trade places
    // and give -5 .. 0; the range is never left upside down.
    QTest::newRow("max below min swaps") << true << -5.0 << -5.0 << 0.0;
    QTest::newRow("max raised") << true << 3.0 << 0.0 << 3.0;
    QTest::newRow("max equal to min") << true << 0.0 << 0.0 << 0.0;
    QTest::newRow("min above max swaps") << false << 2.0 << 1.0 << 2.0;
    QTest::newRow("min lowered") << false << -1.0 << -1.0 << 1.0;
}

void TestColorBar::newZmaxZmin()
{
    QFETCH(bool, setMax);
    QFETCH(double, value);
    QFETCH(double, zmin);
    QFETCH(double, zmax);
    cBar bar;
    QSignalSpy spy(&bar, &cBar::newScale);
    if (setMax)
        bar.newZmax(value);
    else
        bar.newZmin(value);
    QCOMPARE(bar.zmin, zmin);
    QCOMPARE(bar.zmax, zmax);
    // One signal even when the ends are swapped, so listeners do not see a half-changed range.
    QCOMPARE(spy.count(), 1);
}

void TestColorBar::rowsCoverTheBar_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("indexAtTop");
    QTest::addColumn<double>("indexAtBottom");
    QTest::newRow("whole table, several entries a row") << 400 << 768.0 << 0.0;
    QTest::newRow("stretched, several rows an entry") << 400 << 400.0 << 300.0;
    // The index falls from 1536 to 0 over 400 rows, so rows 0 to 199 lie at 768 or more and form a
    // single Above run.
    QTest::newRow("top handle in the middle") << 400 << 1536.0 << 0.0;
    QTest::newRow("table slid up") << 400 << 768.0 << -768.0;
    QTest::newRow("reversed") << 400 << 0.0 << 768.0;
    QTest::newRow("empty stretch") << 400 << 5.0 << 5.0;
}

// Every row of the bar shows the entry at its centre, and the runs are as few
// as the picture allows: never more fills than rows, nor than entries shown.
void TestColorBar::rowsCoverTheBar()
{
    QFETCH(int, height);
    QFETCH(double, indexAtTop);
    QFETCH(double, indexAtBottom);
    const QVector<ColorScale::Run> runs = ColorScale::rows(height, indexAtTop, indexAtBottom, 768, 768);
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.first().first, 0);
    // Together with the check that each run starts right after the one before, this proves that
    // the runs leave no gap and do not overlap.
    QCOMPARE(runs.last().last, height - 1);
    for (int k = 0; k < runs.size(); ++k) {
        if (k > 0) {
            QCOMPARE(runs[k].first, runs[k - 1].last + 1);
            // Neighbouring rows with the same entry must be merged into one run.
            QVERIFY(runs[k].entry != runs[k - 1].entry);
        }
        for (int y = runs[k].first; y <= runs[k].last; ++y) {
            // The index is taken at the centre of the row, hence the 0.5: for the whole table, row
            // 0 gives 768 - 768 * 0.5 / 400 = 767.04, entry 767.
            const double r = indexAtTop + (indexAtBottom - indexAtTop) * (y + 0.5) / height;
            // The test for negative values must come before the cast, which would cut -0.5 to 0
            // and show the first entry instead of Below.
            const int expected = r >= 768 ? ColorScale::Above : r < 0 ? ColorScale::Below : int(r);
            QCOMPARE(runs[k].entry, expected);
        }
    }
    QVERIFY(runs.size() <= height);
    // The 3 leaves room for Above, Below and an entry cut at the end. A stretch of 400 .. 300 may
    // give 103 runs at most, while an empty one still needs its single run.
    QVERIFY(runs.size() <= int(std::abs(indexAtTop - indexAtBottom)) + 3);
}

void TestColorBar::dragTopHandleToMiddle()
{
    Bar b;
    QVERIFY(b.show());
    QSignalSpy spy(&b.bar, &cBar::newScale);
    QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 3));
    // Handle 0 is the top one and 1 the bottom one; a press a few pixels away still takes hold.
    QCOMPARE(b.bar.grabbed, 0);
    QTest::mouseMove(&b.bar, QPoint(15, 100));
    QTest::mouseMove(&b.bar, QPoint(15, 200));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 200));
    // One signal for each of the two moves, none for the press or the release.
    QCOMPARE(spy.count(), 2);
    // The end of the table, 768, now stands at row 200 and 0 still at the bottom. Going on in a
    // straight line, row 0 gets 1536.
    QCOMPARE(b.bar.indexAtTop, 2.0 * 768);
    QCOMPARE(b.bar.indexAtBottom, 0.0);
    // Values above the middle of the range all get the last colour.
    QCOMPARE(b.bar.colorAt(0.6), b.bar.table[767]);
    // 0.25 * 1536 = 384, the entry that 0.5 had before the drag.
    QCOMPARE(b.bar.colorAt(0.25), b.bar.table[384]);
    QCOMPARE(b.row(100), qRgb(255, 255, 255));
    // Each row of the bar shows the colour the map gives the row's value.
    QCOMPARE(b.row(300), b.bar.rgbAt(Bar::valueAt(300)));
    QCOMPARE(b.bar.topHandleY, 200);
    QCOMPARE(b.bar.bottomHandleY, 399);
}

void TestColorBar::dragBottomHandle()
{
    Bar b;
    QVERIFY(b.show());
    QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 395));
    QCOMPARE(b.bar.grabbed, 1);
    QTest::mouseMove(&b.bar, QPoint(15, 200));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 200));
    QCOMPARE(b.bar.indexAtTop, 768.0);
    // The start of the table, 0, moves to row 200 with 768 still at the top, so the line reaches
    // -768 at the bottom. The value 0.4 gets -768 + 0.4 * 1536 = -153.6, which is clamped to entry
    // 0.
    QCOMPARE(b.bar.indexAtBottom, -768.0);
    QCOMPARE(b.row(300), qRgb(0, 0, 0));  // below the table: belowColor
    QCOMPARE(b.bar.colorAt(0.4), b.bar.table[0]);
}

// A press near neither handle leaves the last one selected, so dragging from
// anywhere moves it.
void TestColorBar::pressAwayFromHandlesKeepsLastHandle()
{
    Bar b;
    QVERIFY(b.show());
    QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 2));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 2));
    QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 300));
    QCOMPARE(b.bar.grabbed, 0);
    QTest::mouseMove(&b.bar, QPoint(15, 200));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 200));
    // The handle goes to the row of the cursor. Moved only by the distance from 300 to 200, it
    // would end near row 100 and give another index.
    QCOMPARE(b.bar.indexAtTop, 2.0 * 768);
}

void TestColorBar::doubleClickUndoesStretch()
{
    Bar b;
    QVERIFY(b.show());
    QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 3));
    QTest::mouseMove(&b.bar, QPoint(15, 200));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 200));
    QCOMPARE(b.bar.indexAtTop, 2.0 * 768);
    // Row 300 is far from both handles: the double click works anywhere on the bar.
    QTest::mouseDClick(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(15, 300));
    QCOMPARE(b.bar.indexAtTop, 768.0);
    QCOMPARE(b.bar.indexAtBottom, 0.0);
    QCOMPARE(b.bar.colorAt(1.0), b.bar.table[767]);
    QCOMPARE(b.row(2), b.bar.rgbAt(Bar::valueAt(2)));
    // Row 2 has its centre at the value 397.5 / 400 = 0.99375, and 0.99375 * 768 = 763.2.
    QCOMPARE(b.row(2), b.bar.table[763]->rgb());
}

void TestColorBar::setZRange_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("minText");
    QTest::newRow("in order") << 2.0 << 3.0 << "3"
                              << "2";
    QTest::newRow("reversed") << 3.0 << 2.0 << "3"
                              << "2";
    // The fields show six significant digits, but the range in the bar keeps the full value.
    QTest::newRow("six digits") << -0.1 << 1234567.0 << "1.23457e+06"
                                << "-0.1";
}

// Setting both ends at once gives exactly the range asked for, whatever the
// old range was, and the fields show the bar's own range.
void TestColorBar::setZRange()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, maxText);
    QFETCH(QString, minText);
    DispMBase map;
    // A start that shows up one-by-one setting: newZmin(2) on 0.5 .. 1.5 would swap to 1.5 .. 2,
    // and newZmax(3) would then leave 1.5 .. 3 instead of 2 .. 3.
    map.colorBar()->zmin = 0.5;
    map.colorBar()->zmax = 1.5;
    QSignalSpy spy(map.colorBar(), &cBar::newScale);
    map.setZRange(min, max);
    QCOMPARE(map.colorBar()->zmin, std::min(min, max));
    QCOMPARE(map.colorBar()->zmax, std::max(min, max));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(map.maxEdit()->text(), maxText);
    QCOMPARE(map.minEdit()->text(), minText);
    // With the cursor at the start, a text too long for its field shows its leading digits.
    QCOMPARE(map.maxEdit()->cursorPosition(), 0);
    QCOMPARE(map.minEdit()->cursorPosition(), 0);
}

void TestColorBar::rangeFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("zmin");
    QTest::addColumn<double>("zmax");
    QTest::newRow("new maximum") << "MaxV"
                                 << "5" << 0.0 << 5.0;
    QTest::newRow("maximum below minimum") << "MaxV"
                                           << "-2" << -2.0 << 0.0;
    QTest::newRow("new minimum") << "MinV"
                                 << "-0.5" << -0.5 << 1.0;
    // Text that is no number counts as 0, which is already the minimum, so the range stays 0 .. 1.
    QTest::newRow("not a number reads 0") << "MinV"
                                          << "abc" << 0.0 << 1.0;
}

void TestColorBar::rangeFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, zmin);
    QFETCH(double, zmax);
    DispMBase map;
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    auto* edit = map.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(map.colorBar()->zmin, zmin);
    QCOMPARE(map.colorBar()->zmax, zmax);
}

void TestColorBar::mapReadoutAndRelay()
{
    DispMBase map;
    map.resize(578, 528);
    int draws = 0;
    QObject::connect(&map, &DispMBase::draw, &map, [&](QStylePainter* p) {
        ++draws;
        // The scale is set inside the draw handler, so the coordinates checked below hold only
        // once a paint has happened; hence the wait for the first draw.
        map.setScale(0, 0, 64, 64);
        p->fillRect(map.area()->rect(), Qt::white);
    });
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QTRY_VERIFY(draws > 0);
    QCOMPARE(map.area()->coord.realX1, 64.0);
    QVERIFY(map.colorBar()->width() >= 30);
    QSignalSpy posSpy(&map, &DispMBase::nowPos);
    QSignalSpy pressSpy(&map, &DispMBase::mPressed);
    QSignalSpy dclickSpy(&map, &DispMBase::mDClicked);
    const QPoint pos(map.area()->width() / 4, map.area()->height() / 4);
    // Two different positions, so that the second call is a real move. It may give more than one
    // signal, and only the last belongs to pos.
    QTest::mouseMove(map.area(), pos + QPoint(1, 1));
    QTest::mouseMove(map.area(), pos);
    QTRY_VERIFY(!posSpy.isEmpty());
    const double rx = map.area()->coord.toRealX(pos.x());
    QCOMPARE(posSpy.last().at(0).toDouble(), rx);
    // The read-out names the map pixel under the cursor.
    QCOMPARE(map.findChild<QLineEdit*>("XPos")->text(), QString::number(int(std::floor(rx))));
    QTest::mouseClick(map.area(), Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(pressSpy.count(), 1);
    QTest::mouseDClick(map.area(), Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(dclickSpy.count(), 1);
    // The signal carries the address of the area's own MouseC, so a receiver reads live state and
    // not a copy.
    QCOMPARE(dclickSpy.first().at(0).value<MouseC*>(), &map.area()->mouse);

    // A stretch of the bar asks the map to repaint with its new colours.
    const int before = draws;
    map.colorBar()->newZmax(2);
    QTRY_VERIFY(draws > before);
}

void TestColorBar::dragShowsSpanThenTypedRangeHolds_data()
{
    QTest::addColumn<bool>("topHandle");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // Range 2 .. 4. The top handle dragged to the middle: the colours span
    // 2 .. 3; the bottom handle to the middle: 3 .. 4.
    QTest::newRow("top dragged, maximum typed") << true << "MaxV"
                                                << "3.5";
    QTest::newRow("top dragged, minimum typed") << true << "MinV"
                                                << "2.5";
    QTest::newRow("bottom dragged, maximum typed") << false << "MaxV"
                                                   << "3.5";
    QTest::newRow("bottom dragged, minimum typed") << false << "MinV"
                                                   << "3.25";
}

// Dragging a handle moved the colours but the fields kept the old range, and
// a range typed after it was applied on top of the stretch.
void TestColorBar::dragShowsSpanThenTypedRangeHolds()
{
    QFETCH(bool, topHandle);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    DispMBase map;
    map.resize(578, 528);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    map.setZRange(2, 4);
    cBar* bar = map.colorBar();
    const int h = bar->height();
    // Two pixels inside the bar at either end, close enough to take hold of the handle.
    const int from = topHandle ? 2 : h - 3;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, from));
    QTest::mouseMove(bar, QPoint(5, (from + h / 2) / 2));
    // As it moves: the fields follow.
    const double firstMax = map.maxEdit()->text().toDouble();
    const double firstMin = map.minEdit()->text().toDouble();
    QVERIFY(topHandle ? firstMax < 4 : firstMin > 2);
    QTest::mouseMove(bar, QPoint(5, h / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, h / 2));
    const double lo = map.minEdit()->text().toDouble();
    const double hi = map.maxEdit()->text().toDouble();
    // The middle of 2 .. 4 is 3. The tolerance covers an odd height, where h / 2 is not quite the
    // middle, and the rounding of the field text.
    QVERIFY(std::fabs((topHandle ? hi : lo) - 3.0) < 0.02);
    // The end that was not dragged must keep its exact value.
    QCOMPARE(topHandle ? lo : hi, topHandle ? 2.0 : 4.0);
    // The fields name where the colours now are.
    QCOMPARE(bar->colorAt(hi - 1e-6), bar->colorAt(hi + 1));
    // The colours span about one unit, so 0.05 is some 38 entries below the end and must look
    // different.
    QVERIFY(bar->colorAt(hi - 0.05) != bar->colorAt(hi + 1));
    QCOMPARE(bar->colorAt(lo + 1e-9), bar->table[0]);

    auto* edit = map.findChild<QLineEdit*>(field);
    typeInto(edit, typed);
    // The other end is expected where the drag left it, not at its old 2 or 4: with the top
    // dragged to 3 and a minimum of 2.5 typed, the range is 2.5 .. 3.
    const double wantMax = field == "MaxV" ? typed.toDouble() : hi;
    const double wantMin = field == "MinV" ? typed.toDouble() : lo;
    QCOMPARE(bar->zmax, wantMax);
    QCOMPARE(bar->zmin, wantMin);
    // The colours span the typed range, the table from end to end.
    QCOMPARE(bar->colorAt(wantMin), bar->table[0]);
    QCOMPARE(bar->colorAt(wantMax - 1e-9), bar->table[bar->count - 1]);
    // The small addition puts the index just above 384, so that a rounding error cannot drop it to
    // entry 383.
    QCOMPARE(bar->colorAt((wantMin + wantMax) / 2 + (wantMax - wantMin) * 1e-6), bar->table[bar->count / 2]);
}

// Undoing the stretch changes every colour of the map: a map left as it was
// painted shows colours that the bar no longer gives.
void TestColorBar::barDoubleClickRepaintsMap()
{
    DispMBase map;
    map.resize(578, 528);
    int draws = 0;
    QObject::connect(&map, &DispMBase::draw, &map, [&](QStylePainter* p) {
        ++draws;
        // The whole map takes the colour of 0.5, a value whose colour the stretch changes: from
        // the middle of the table to near its white end.
        p->fillRect(map.area()->rect(), QColor::fromRgb(map.colorBar()->rgbAt(0.5)));
    });
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QTRY_VERIFY(draws > 0);
    cBar* bar = map.colorBar();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 3));
    QTest::mouseMove(bar, QPoint(bar->width() / 2, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
    const QRgb stretched = bar->rgbAt(0.5);

    // Created after the drag, so that it counts only the signal of the double click.
    QSignalSpy scale(bar, &cBar::newScale);
    const int before = draws;
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 50));
    QCOMPARE(scale.count(), 1);
    QVERIFY(bar->rgbAt(0.5) != stretched);
    QTRY_VERIFY(draws > before);
}

void TestColorBar::ticksAlongTheBar_data()
{
    QTest::addColumn<double>("zmin");
    QTest::addColumn<double>("zmax");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("texts");  // from the top
    QTest::addColumn<QVector<int>>("rows");
    // A step of 0.1 would put labels 25 px apart, less than 50, so 0.2 is taken. The row of 1.0 is
    // (1.1 - 1.0) / 1.2 * 300 = 25.
    QTest::newRow("fractions") << -0.1 << 1.1 << 300 << QStringList{"1.0", "0.8", "0.6", "0.4", "0.2", "0.0"}
                               << QVector<int>{25, 75, 125, 175, 225, 275};
    QTest::newRow("tall bar, finer steps")
        << 0.0 << 1.0 << 400 << QStringList{"1.0", "0.8", "0.6", "0.4", "0.2", "0.0"}
        << QVector<int>{0, 80, 160, 240, 320, 399};
    // Steps of 200 would stand only 21 px apart, so 500 is used with 53.3. The rows are rounded,
    // 106.7 to 107, and the last, 160, is held at 159, inside the bar.
    QTest::newRow("counts") << 0.0 << 1500.0 << 160 << QStringList{"1500", "1000", "500", "0"}
                            << QVector<int>{0, 53, 107, 159};
    QTest::newRow("empty range") << 2.0 << 2.0 << 300 << QStringList{} << QVector<int>{};
    QTest::newRow("no height") << 0.0 << 1.0 << 0 << QStringList{} << QVector<int>{};
    // No step can divide an infinite range, so there are no ticks, as with an empty range or a bar
    // without height.
    QTest::newRow("infinite end") << 0.0 << HUGE_VAL << 300 << QStringList{} << QVector<int>{};
}

void TestColorBar::ticksAlongTheBar()
{
    QFETCH(double, zmin);
    QFETCH(double, zmax);
    QFETCH(int, height);
    QFETCH(QStringList, texts);
    QFETCH(QVector<int>, rows);
    // Lines of 20 pixels: at least 50 pixels between labels.
    const QVector<BarTicks::Tick> ticks = BarTicks::along(zmin, zmax, height, 20);
    QStringList gotTexts;
    QVector<int> gotRows;
    for (const BarTicks::Tick& t : ticks) {
        gotTexts << t.text;
        gotRows << t.row;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotRows, rows);
}

void TestColorBar::barLabelsStandAtTheirColours_data()
{
    QTest::addColumn<bool>("stretched");
    QTest::newRow("as set") << false;
    QTest::newRow("top handle dragged down") << true;
}

// The bar labelled only its ends; along its length the labels must name the
// values whose colours stand beside them, also when a drag has moved the
// colours.
void TestColorBar::barLabelsStandAtTheirColours()
{
    QFETCH(bool, stretched);
    cBar bar;
    // Wider than in the other tests, as the labels need room beside the strip; the presses at x =
    // 10 and the colour sample at x = 5 fall on the strip.
    bar.setFixedSize(90, 400);
    bar.setRange(-0.1, 1.1);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    if (stretched) {
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 1));
        QTest::mouseMove(&bar, QPoint(10, 150));
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 150));
        // Makes sure that the drag took effect; otherwise this row would only repeat the first.
        QVERIFY(bar.stretched());
    }
    const QVector<DrawnText> drawn = TextRecorder::of(&bar);
    QVERIFY(drawn.size() >= 3);
    const QImage img = bar.grab().toImage();
    double previous = HUGE_VAL;
    for (const DrawnText& t : drawn) {
        bool number = false;
        const double v = t.text.toDouble(&number);
        // The labels come from the top down, so the values must fall from one to the next, which
        // also rules out duplicates.
        QVERIFY2(number && v < previous && v >= bar.zmin && v <= bar.zmax, qPrintable(t.text));
        previous = v;
        // Round values: multiples of a tenth on this range.
        QVERIFY2(std::fabs(v * 10 - std::round(v * 10)) < 1e-9, qPrintable(t.text));
        // Each label beside the row of its value, whose colour the strip
        // shows there (within two rows and a half, 1.2 / 400 of a value each).
        const int row = int(std::lround((bar.zmax - v) / (bar.zmax - bar.zmin) * 400));
        QVERIFY2(std::fabs(t.at.y() - row) < t.pixelSize * 1.5,
                 qPrintable(QString("%1 drawn at %2, its row %3").arg(t.text).arg(t.at.y()).arg(row)));
        // The handles' lines cover the strip at their rows: the row beside.
        int sample = std::min(row, 399);
        // Steps towards the middle, so that the sampled row stays inside the image at both ends.
        if (sample == bar.topHandleY || sample == bar.bottomHandleY)
            sample += sample < 200 ? 1 : -1;
        const QRgb at = img.pixel(5, sample);
        bool near = false;
        // 2.5 rows of 0.003 each give 0.0075. The step of 0.0002 moves the index by about 0.2 at
        // most, so no entry in between is skipped.
        for (double dv = -0.0075; dv <= 0.0075; dv += 0.0002)
            near = near || bar.rgbAt(v + dv) == at;
        QVERIFY2(near, qPrintable(QString("%1 at row %2").arg(t.text).arg(row)));
    }
    bar.hide();
}

QTEST_MAIN(TestColorBar)
#include "tst_colorbar.moc"
