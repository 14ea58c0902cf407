/*
 * Paints snapshots through the display drawers into frames that are never shown, then checks the
 * pixels, the recorded texts and the axis ranges that result. A test fills a snapshot, connects a
 * lambda that calls the drawer to the draw signal, and grabs the widget or records its texts,
 * which makes it paint. Snapshots and lambdas refer to local data by pointer or reference, so that
 * data has to stay alive until the last painting. Positions are looked up afterwards in the
 * widget's own coordinates, so they agree with the picture just made. Calculations such as natural
 * ranges and fits are also called directly, without painting.
 */
#include <QtTest>

#include "ChCoord.h"
#include "ColorScale.h"
#include "DispABase.h"
#include "DispArea.h"
#include "GraphLegend.h"
#include "HistogramDrawer.h"
#include "LcfVsMpsDrawer.h"
#include "MapDrawer.h"
#include "MutsDrawer.h"
#include "ScaleBar.h"
#include "TextRecorder.h"
#include "cBar.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A graph frame of the display window's size that paints whatever paint does.
struct Graph
{
    // The constructor's lambda keeps a pointer to this object, so a Graph has to stay where it was
    // built; the frame, being a QObject, already rules out copying.
    DispABase frame;
    // May be empty, and then the handler adds nothing to the frame. The lambdas that the tests
    // store here capture their snapshot by reference, so a change to the snapshot shows in the
    // next painting.
    std::function<void(QPainter*)> paint;
    Graph()
    {
        frame.resize(480, 400);
        frame.xTitleInGraph = frame.yTitleInGraph = true;
        QObject::connect(&frame, &DispABase::draw, [this](QStylePainter* p) {
            if (paint)
                paint(p);
        });
    }
    // grab() renders the area at once, without a window on the screen, and so emits draw. RGB32
    // makes the pixels opaque, which lets them be compared directly with qRgb() values.
    QImage picture() { return frame.area()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Recording paints the area by itself, so picture() need not run first, and a later call sees
    // what has changed in the snapshot since.
    QStringList texts()
    {
        QStringList out;
        for (const DrawnText& t : TextRecorder::of(frame.area()))
            out << t.text;
        return out;
    }
};

// Builds one spectrum; the defaults make it valid and shown, so a test names just the flags it
// wants to turn off.
MutsSnapshot::Curve curve(const QString& name, const QVector<QPointF>& points, bool valid = true,
                          bool shown = true)
{
    MutsSnapshot::Curve c;
    c.points = points;
    c.name = name;
    c.valid = valid;
    c.shown = shown;
    c.colour = Qt::red;
    return c;
}

// A rising edge from 0.1 at 8300 eV to 1.1 at 8400 eV, one point every 10 eV.
QVector<QPointF> edge()
{
    // The end is included, which gives eleven points: k = 2 is (8320, 0.3) and k = 6 is (8360,
    // 0.7), the values that the expected ranges are worked out from.
    QVector<QPointF> out;
    for (int k = 0; k <= 10; ++k)
        out << QPointF(8300 + 10 * k, 0.1 + 0.1 * k);
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for its
// namesake, which then runs once per row, so the column names and types in both have to match.
class TestDrawers : public QObject
{
    Q_OBJECT
private slots:
    void mutsNaturalRange_data();
    void mutsNaturalRange();
    void mutsLegendNamesAndFindsValidSpectra();
    void emptyMutsDrawsNoTitles();
    void lcfVsMpsAxesIncrease_data();
    void lcfVsMpsAxesIncrease();
    void histogramLegendFollowsShownSeries();
    void mapCellColours();
    void regionFitOntoTarget_data();
    void regionFitOntoTarget();
    void mapScaleBar_data();
    void mapScaleBar();
};

// The expected view is stored as left, top, width and height, so the last number is y1 - y0. The
// margin is 5 percent of the span of values: 0.3 to 0.7 gives 0.28 to 0.72, a height of 0.44. A
// region point is taken in without a further margin: 1.5 with its SD of 0.1 ends the view at
// exactly 1.6, which is 0.28 + 1.32.
void TestDrawers::mutsNaturalRange_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("post");
    QTest::addColumn<QRectF>("view");              // x0, y0 to x1, y1
    QTest::addColumn<QVector<QPointF>>("region");  // energy and mean, SD 0.1
    const QVector<QPointF> rising = edge();
    // Between 8320 and 8360 eV the values run 0.3 .. 0.7: 0.02 each way.
    QTest::newRow("edge range") << rising << false << 8320.0 << 8360.0 << QRectF(8320, 0.28, 40, 0.44)
                                << QVector<QPointF>{};
    // With the full range asked for, the edge energies 8320 and 8360 are ignored: x covers the
    // spectrum's 8300 to 8400, and y runs from 0.1 - 0.05 to 1.1 + 0.05.
    QTest::newRow("whole range") << rising << true << 8320.0 << 8360.0 << QRectF(8300, 0.05, 100, 1.1)
                                 << QVector<QPointF>{};
    // An edge far from the spectrum: the values of all its points.
    QTest::newRow("edge beside the data")
        << rising << false << 9000.0 << 9100.0 << QRectF(9000, 0.05, 100, 1.1) << QVector<QPointF>{};
    // A flat curve has no span to take a margin from. The value itself serves instead, 5 percent
    // of 2.0 on both sides giving 1.9 to 2.1; at zero that fails too, and the next row expects
    // half a unit each way.
    QTest::newRow("flat curve") << QVector<QPointF>{{8300, 2.0}, {8400, 2.0}} << false << 8300.0 << 8400.0
                                << QRectF(8300, 1.9, 100, 0.2) << QVector<QPointF>{};
    QTest::newRow("flat at zero") << QVector<QPointF>{{8300, 0.0}, {8400, 0.0}} << false << 8300.0 << 8400.0
                                  << QRectF(8300, -0.5, 100, 1.0) << QVector<QPointF>{};
    // A normalised value of a zero edge jump would make the range infinite.
    QTest::newRow("infinite value left out")
        << QVector<QPointF>{{8300, 1.0}, {8350, HUGE_VAL}, {8400, 2.0}} << false << 8300.0 << 8400.0
        << QRectF(8300, 0.95, 100, 1.1) << QVector<QPointF>{};
    // Its error bars reach 0.1 beyond a region point at 1.5; one outside
    // the energies shown is no matter.
    QTest::newRow("region kept in view")
        << rising << false << 8320.0 << 8360.0 << QRectF(8320, 0.28, 40, 1.32)
        << QVector<QPointF>{{8340, 1.5}, {8500, -3.0}};
}

void TestDrawers::mutsNaturalRange()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(bool, fullRange);
    QFETCH(double, pre);
    QFETCH(double, post);
    QFETCH(QRectF, view);
    QFETCH(QVector<QPointF>, region);
    MutsSnapshot s;
    s.curves << curve("a", points);
    // The fixed SD of 0.1 is part of the expected numbers in the table, so changing it here means
    // changing the view of the region row as well.
    for (const QPointF& r : region)
        s.region.append({r.x(), r.y(), 0.1});
    s.fullRange = fullRange;
    s.preEdgeEnd = pre;
    s.postEdgeStart = post;
    // Left unset on purpose of the call below, which fills them. QVERIFY leaves the test when
    // naturalRange() returns false, so they are not read in that case.
    double x0, y0, x1, y1;
    QVERIFY(MutsDrawer::naturalRange(s, x0, y0, x1, y1));
    QCOMPARE(x0, view.left());
    QCOMPARE(x1, view.right());
    // The limits in y come out of sums and products, hence a tolerance. QRectF::bottom() is
    // exactly top plus height, unlike QRect::bottom(), which is one less.
    QVERIFY2(std::fabs(y0 - view.top()) < 1e-12, qPrintable(QString::number(y0, 'g', 17)));
    QVERIFY2(std::fabs(y1 - view.bottom()) < 1e-12, qPrintable(QString::number(y1, 'g', 17)));
}

// A click on a legend entry toggled the wrong spectrum when entries were
// counted over spectra that have none.
void TestDrawers::mutsLegendNamesAndFindsValidSpectra()
{
    MutsSnapshot s;
    // Curve 1 is invalid and gets no legend entry, while curve 2 is valid but hidden and keeps
    // one. The second entry therefore has to lead to index 2, not to 1.
    s.curves << curve("first.dat", edge()) << curve("unread.dat", edge(), false)
             << curve("hidden.dat", edge(), true, false);
    s.preEdgeEnd = 8300;
    s.postEdgeStart = 8400;
    Graph g;
    g.paint = [&](QPainter* p) { MutsDrawer::draw(s, &g.frame, p); };
    const QImage img = g.picture();
    const QStringList texts = g.texts();
    QVERIFY(texts.contains("first.dat"));
    QVERIFY(texts.contains("hidden.dat"));
    QVERIFY(!texts.contains("unread.dat"));

    // Taken after painting, so that legendBox() and legendCurveAt() work with the same coordinates
    // as the picture whose pixels are read at the end.
    const ChCoord& c = g.frame.coord();
    const QRectF box = MutsDrawer::legendBox(c, s);
    const GraphLegend::Geometry lg(c);
    // Three pixels in from the right edge the sample meets the background of the entry and not a
    // letter, which the colour checks below depend on.
    const QPointF firstEntry(box.right() - 3, box.top() + lg.box / 2.0);
    const QPointF secondEntry = firstEntry + QPointF(0, lg.line);
    QCOMPARE(MutsDrawer::legendCurveAt(c, s, firstEntry), 0);
    QCOMPARE(MutsDrawer::legendCurveAt(c, s, secondEntry), 2);
    // One line below the second entry there is nothing, which shows that the invalid spectrum did
    // not get a row at the end either.
    QCOMPARE(MutsDrawer::legendCurveAt(c, s, secondEntry + QPointF(0, lg.line)), -1);
    QCOMPARE(MutsDrawer::legendCurveAt(c, s, QPointF(box.left() - 2, firstEntry.y())), -1);
    // The hidden spectrum's entry is greyed, the shown one's white.
    QCOMPARE(img.pixel(firstEntry.toPoint()), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(secondEntry.toPoint()), qRgb(220, 220, 220));
}

void TestDrawers::emptyMutsDrawsNoTitles()
{
    MutsSnapshot s;
    // The curve counts as valid and shown; it merely has no points, so there is no range to draw
    // axes for.
    s.curves << curve("empty.dat", {});
    Graph g;
    g.frame.setXYTitle("Eng.[eV]", "mut");
    g.paint = [&](QPainter* p) { MutsDrawer::draw(s, &g.frame, p); };
    QVERIFY(g.texts().isEmpty());
    // The same frame with the same titles now has data. Finding the title here shows that it was
    // missing above for want of points and not because it was never set up.
    s.curves[0].points = edge();
    QVERIFY(g.texts().contains("Eng.[eV]"));
}

void TestDrawers::lcfVsMpsAxesIncrease_data()
{
    QTest::addColumn<double>("v1");
    QTest::addColumn<double>("v2");
    QTest::newRow("first reference lower") << 2.0 << 3.0;
    QTest::newRow("first reference higher") << 3.0 << 2.0;
}

void TestDrawers::lcfVsMpsAxesIncrease()
{
    QFETCH(double, v1);
    QFETCH(double, v2);
    LcfVsMpsSnapshot s;
    s.v1 = v1;
    s.v2 = v2;
    s.points << LcfVsMpsSnapshot::Point{2.5, 2.6, Qt::blue};
    Graph g;
    g.paint = [&](QPainter* p) { LcfVsMpsDrawer::draw(s, &g.frame, p); };
    const QImage img = g.picture();
    // The test sets no range of its own: these limits are the ones the drawer chose while
    // picture() painted.
    const ChCoord& c = g.frame.coord();
    QCOMPARE(c.realX0, 1.8);
    QCOMPARE(c.realX1, 3.2);
    QCOMPARE(c.realY0, 1.8);
    QCOMPARE(c.realY1, 3.2);
    // The newest point ringed in red where its valences put it.
    const int px = int(c.toScreenX(2.5)), py = int(c.toScreenY(2.6));
    // Two pixels left of the centre lies on the ring. The point itself is blue, so red cannot come
    // from its own colour.
    QCOMPARE(img.pixel(px - 2, py), qRgb(255, 0, 0));
}

void TestDrawers::histogramLegendFollowsShownSeries()
{
    HistogramSnapshot s;
    // Eleven bins from 2.0 to 3.0 lie 0.1 apart, counted from the first bin's centre to the last
    // one's.
    s.main.resetTo(2.0, 3.0, 11);
    for (double v : {2.0, 2.5, 2.5, 3.0})
        s.main.add(v);
    s.mainName = "Valence";
    HistogramSnapshot::Series ratio;
    ratio.bins.resetTo(0.0, 1.0, 11);
    ratio.bins.add(0.5);
    ratio.k = 1;
    ratio.colour = Qt::blue;
    ratio.name = "Ratio 2";
    s.refs << ratio;
    Graph g;
    g.paint = [&](QPainter* p) { HistogramDrawer::draw(s, &g.frame, p); };

    // The main series holds values but has not been switched on yet, so its name must stay out of
    // the legend.
    QStringList texts = g.texts();
    QVERIFY(texts.contains("Ratio 2"));
    QVERIFY(!texts.contains("Valence"));
    s.mainShown = true;
    // The first painting saw the ratio series alone. Its scale is dropped so that the next
    // painting can choose one that takes in the main series too, as the range checks below expect.
    g.frame.clearScale();
    texts = g.texts();
    // The main series first, then the references in their order.
    QVERIFY(texts.indexOf("Valence") >= 0);
    // indexOf() gives -1 for a missing text, which would pass this comparison as well; the check
    // before it rules that out.
    QVERIFY(texts.indexOf("Valence") < texts.indexOf("Ratio 2"));
    // The view spans both series with their under and over bars, a bin
    // beyond each end.
    const ChCoord& c = g.frame.coord();
    // Half a bin, 0.05, and the one extra bar of 0.1 make 0.15 beyond the outermost centres: 0 -
    // 0.15 for the ratio and 3 + 0.15 for the main series.
    QVERIFY(std::fabs(c.realX0 - -0.15) < 1e-9);
    QVERIFY(std::fabs(c.realX1 - 3.15) < 1e-9);
}

// Masked cells, cells without a value and cells beyond the data each have
// their own colour.
void TestDrawers::mapCellColours()
{
    cBar bar;
    bar.setRange(0.0, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cells run along x first, so cell (x, y) is entry y * 3 + x: the 1.0 at index 3 is cell (0,
    // 1).
    const double values[] = {0.0, 0.5, nan, 1.0, 0.25};  // the sixth cell has none
    const char keep[] = {1, 0, 1, 1, 1, 1};
    MapSnapshot s;
    // The snapshot holds pointers to the arrays and to the bar, so these locals have to outlive
    // each grab.
    s.values = values;
    s.count = 5;
    s.width = 3;
    s.height = 2;
    s.beyond = -1.0;
    s.keep = keep;
    // Six is the number of entries in keep, not of those that are set, which would be five.
    s.kept = 6;
    s.bar = &bar;

    DispArea area;
    area.resize(400, 300);
    // One unit per cell, so that the centre of cell (x, y) lies at (x + 0.5, y + 0.5). The lambda
    // that reads the cells relies on this range still holding after the painting.
    area.coord.setRealRange(0, 0, 3, 2);
    area.scaleSet = true;
    QObject::connect(&area, &DispArea::draw, [&](QStylePainter* p) { MapDrawer::draw(s, &area, p); });
    const QImage img = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto cell = [&](int x, int y) {
        return img.pixel(int(area.coord.toScreenX(x + 0.5)), int(area.coord.toScreenY(y + 0.5)));
    };
    QCOMPARE(cell(0, 0), bar.rgbAt(0.0));
    QCOMPARE(cell(1, 0), ColorScale::noData);  // masked
    QCOMPARE(cell(2, 0), ColorScale::noData);  // no value
    QCOMPARE(cell(0, 1), bar.rgbAt(1.0));
    QCOMPARE(cell(1, 1), bar.rgbAt(0.25));
    QCOMPARE(cell(2, 1), bar.rgbAt(-1.0));  // beyond the data
    // Cell (1, 1) next to it holds 0.25, the last value of the data. Were both colours equal, the
    // check above could not tell a cell beyond the data from a repeated last value.
    QVERIFY(bar.rgbAt(-1.0) != bar.rgbAt(0.25));
}

// What is expected is a straight line through the means. In the first row the factor is 0.5 and
// the offset -0.15: 0.5 becomes 0.25 - 0.15 = 0.1, and 2.3 becomes 1.15 - 0.15 = 1.0.
void TestDrawers::regionFitOntoTarget_data()
{
    QTest::addColumn<QVector<double>>("means");
    QTest::addColumn<QVector<double>>("target");
    QTest::addColumn<QVector<double>>("shown");  // the means as drawn
    QTest::addColumn<double>("sdFactor");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A region twice as thick as the target and on a background of 0.3 lies
    // on the target once scaled.
    QTest::newRow("scale and offset") << QVector<double>{0.5, 1.3, 2.3} << QVector<double>{0.1, 0.5, 1.0}
                                      << QVector<double>{0.1, 0.5, 1.0} << 0.5;
    // The point without a target takes no part in the fit but is still moved by it: 3.3 * 0.5 -
    // 0.15 = 1.5.
    QTest::newRow("target unknown at a point")
        << QVector<double>{0.5, 1.3, 2.3, 3.3} << QVector<double>{0.1, 0.5, 1.0, nan}
        << QVector<double>{0.1, 0.5, 1.0, 1.5} << 0.5;
    // One point cannot fix a slope, so the factor stays 1 and the whole region moves by 0.5 - 2.0
    // = -1.5.
    QTest::newRow("one usable point: shifted")
        << QVector<double>{2.0, 3.0} << QVector<double>{0.5, nan} << QVector<double>{0.5, 1.5} << 1.0;
    QTest::newRow("no target: as measured")
        << QVector<double>{2.0, 3.0} << QVector<double>{nan, nan} << QVector<double>{2.0, 3.0} << 1.0;
    // Equal means leave the slope undefined as well. The shift then brings the average of the
    // means, 2.0, onto that of the target, 1.0.
    QTest::newRow("flat region: shifted")
        << QVector<double>{2.0, 2.0} << QVector<double>{0.5, 1.5} << QVector<double>{1.0, 1.0} << 1.0;
}

void TestDrawers::regionFitOntoTarget()
{
    QFETCH(QVector<double>, means);
    QFETCH(QVector<double>, target);
    QFETCH(QVector<double>, shown);
    QFETCH(double, sdFactor);
    QVector<MutsSnapshot::RegionPoint> region;
    for (int j = 0; j < means.size(); ++j)
        region.append({8300.0 + j, means[j], 0.2});
    // Works in place: the region's means and SDs are replaced, while the energies must come back
    // unchanged.
    MutsDrawer::fitOnto(region, target);
    for (int j = 0; j < means.size(); ++j) {
        QVERIFY2(std::fabs(region[j].mean - shown[j]) < 1e-12, qPrintable(QString::number(region[j].mean)));
        // A shift does not alter a spread, so the SD follows the factor alone: 0.2 becomes 0.1 for
        // a factor of 0.5.
        QVERIFY(std::fabs(region[j].sd - 0.2 * sdFactor) < 1e-12);
        QCOMPARE(region[j].energy, 8300.0 + j);
    }
}

void TestDrawers::mapScaleBar_data()
{
    // In micrometres. Eight data pixels of 1.5 span 12 µm and get a bar of 2 µm; eight of 400 span
    // 3200 µm and get 500 µm. From 1000 µm on the text changes to millimetres.
    QTest::addColumn<double>("pixelSize");
    QTest::addColumn<double>("viewWidth");  // data pixels across the view
    QTest::addColumn<QString>("text");      // empty: no bar
    QTest::newRow("no pixel size") << 0.0 << 8.0 << QString();
    QTest::newRow("micrometres") << 1.5 << 8.0 << "2 µm";
    QTest::newRow("rounded down to 5") << 400.0 << 8.0 << "500 µm";
    QTest::newRow("millimetres") << 1000.0 << 8.0 << "2 mm";
    // Zoomed in, the bar stands for less, so that it stays within the view.
    QTest::newRow("zoomed in") << 1.5 << 2.0 << "1 µm";
    // NaN fails every ordered comparison, so a test for sizes of zero or less would not by itself
    // keep it out.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 8.0 << QString();
}

void TestDrawers::mapScaleBar()
{
    QFETCH(double, pixelSize);
    QFETCH(double, viewWidth);
    QFETCH(QString, text);
    cBar bar;
    // One value for all 8 x 6 cells, so that the map brings no varying colours into the row whose
    // black pixels are counted below.
    const QVector<double> values(48, 0.5);
    MapSnapshot s;
    s.values = values.constData();
    s.count = values.size();
    s.width = 8;
    s.height = 6;
    s.bar = &bar;
    s.pixelSize = pixelSize;
    DispArea area;
    area.resize(400, 300);
    area.coord.setRealRange(0, 0, viewWidth, 6);
    area.scaleSet = true;
    QObject::connect(&area, &DispArea::draw, [&](QStylePainter* p) { MapDrawer::draw(s, &area, p); });
    QStringList texts;
    for (const DrawnText& t : TextRecorder::of(&area))
        texts << t.text;
    if (text.isEmpty()) {
        // Without a pixel size there is no text of its own to look for, so the label that a size
        // of 1.5 would have given stands in for it.
        QVERIFY(!texts.contains(ScaleBar::text(ScaleBar::lengthFor(viewWidth, 1.5))));
        QCOMPARE(ScaleBar::place(area.coord, pixelSize, 14, 40).length, 0.0);
        return;
    }
    QVERIFY2(texts.contains(text), qPrintable(texts.join(' ')));
    // The bar's black row is as long as its length in data pixels on screen.
    const ScaleBar::Placement at = ScaleBar::place(area.coord, pixelSize, 14, 40);
    // Length over pixel size gives data pixels, for instance 2 / 1.5 = 1.33, and the difference of
    // two screen positions gives the width of one. A pixel size of zero has already returned
    // above, so the division is sound.
    const double pixels =
        at.length / pixelSize * std::fabs(area.coord.toScreenX(1) - area.coord.toScreenX(0));
    QVERIFY(std::fabs(at.bar.width() - pixels) <= 0.5);
    const QImage img = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int y = at.bar.center().y();
    int black = 0;
    // The comparison adds 1 for an exactly black pixel and 0 otherwise, so the sum is the painted
    // length of the bar along its middle row.
    for (int x = 0; x < img.width(); ++x)
        black += img.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY2(std::abs(black - at.bar.width()) <= 1, qPrintable(QString::number(black)));
}

// Widgets need a QApplication, which this macro creates. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDrawers)
#include "tst_drawers.moc"
