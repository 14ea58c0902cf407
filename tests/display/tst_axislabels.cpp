/*
 * Checks how graph axes are divided, labelled and placed. The first tests take AxisTicks alone:
 * round steps, label texts and lists of values. The later ones fit a ChCoord to an area, build
 * FrameLabels from it where labels are wanted, and compare boxes, margins and scales in pixels.
 * The graph helper does the fitting, and its calls go from the line height over the area and the
 * frame to the real range. Pixel rows grow downwards, so the bottom of a frame has the larger y.
 */
#include <QtTest>

#include "AxisTicks.h"
#include "ChCoord.h"
#include "DrawText.h"
#include "DispArea.h"
#include "FrameLabels.h"

#include <cmath>

namespace {

// A graph area of the display window at its default size, fitted as the
// drawers fit it, showing x0..x1 by y0..y1.
void graph(ChCoord& c, int w, int h, double x0, double y0, double x1, double y1)
{
    // The margins depend on this least line height, so it is set before the frame is fitted.
    // Without it a 200 pixel wide area keeps a left margin of only 20 pixels.
    c.minLinePixels = DispArea::legibleLine;
    c.setArea(0, h, w, 0);
    c.fitFrame();
    c.setRealRange(x0, y0, x1, y1);
}

}  // namespace

class TestAxisLabels : public QObject
{
    Q_OBJECT
private slots:
    void roundSteps_data();
    void roundSteps();
    void labelsWhole_data();
    void labelsWhole();
    void valuesOfDegenerateAxes_data();
    void valuesOfDegenerateAxes();
    void frameLabelsOfGraphs_data();
    void frameLabelsOfGraphs();
    void marginsHoldLegibleLabels();
    void squareFrame_data();
    void squareFrame();
};

void TestAxisLabels::roundSteps_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<int>("parts");
    QTest::addColumn<double>("step");
    QTest::newRow("valence 1.5 .. 3.5 in 4") << 1.5 << 3.5 << 4 << 0.5;
    // The span of 206000 in 5 parts gives 41200, which becomes the round step 50000. Likewise 715
    // in 4 parts gives 178.75 and becomes 200.
    QTest::newRow("counts to 189000 in 5") << -17000.0 << 189000.0 << 5 << 50000.0;
    QTest::newRow("energies in 4") << 8117.5 << 8832.5 << 4 << 200.0;
    // Only the size of the span counts: a range running downwards gives the same positive step.
    QTest::newRow("reversed range") << 3.5 << 1.5 << 4 << 0.5;
    QTest::newRow("exactly 1 in 5") << 0.0 << 1.0 << 5 << 0.2;
    QTest::newRow("tiny span") << 0.0 << 3e-9 << 3 << 1e-9;
    QTest::newRow("quarter steps") << 0.0 << 1.0 << 4 << 0.25;
}

void TestAxisLabels::roundSteps()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(int, parts);
    QFETCH(double, step);
    // QCOMPARE compares doubles with a relative tolerance, so steps such as 0.2 need not match to
    // the last bit.
    QCOMPARE(AxisTicks::step(lo, hi, parts), step);
}

void TestAxisLabels::labelsWhole_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");
    // A count of six digits was cut to five.
    QTest::newRow("large count") << 171923.0 << 1.0 << "171923";
    QTest::newRow("count on a round step") << 150000.0 << 50000.0 << "150000";
    QTest::newRow("half step") << 2.5 << 0.5 << "2.5";
    // The step decides the number of decimals, not the value, so that all labels of one axis look
    // alike: 2.5, 3.0, 3.5.
    QTest::newRow("whole value on a half step") << 3.0 << 0.5 << "3.0";
    QTest::newRow("hundredths") << 0.05 << 0.05 << "0.05";
    QTest::newRow("quarter step") << 0.75 << 0.25 << "0.75";
    QTest::newRow("energy on a quarter-thousand step") << 8250.0 << 250.0 << "8250";
    // In doubles this sum is about 5.6e-17, not 0. Next to a step of 0.1 it has to read as zero,
    // without an exponent or a minus sign.
    QTest::newRow("zero made by rounding") << 0.1 + 0.2 - 0.3 << 0.1 << "0.0";
    QTest::newRow("negative") << -2000.0 << 1000.0 << "-2000";
    QTest::newRow("beyond fixed digits") << 3e12 << 1e12 << "3e+12";
}

void TestAxisLabels::labelsWhole()
{
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(QString, text);
    QCOMPARE(AxisTicks::label(value, step), text);
}

void TestAxisLabels::valuesOfDegenerateAxes_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("count");
    // Both ends are multiples of the step and count: 0, 0.2, 0.4, 0.6, 0.8 and 1 make six.
    QTest::newRow("ends included") << 0.0 << 1.0 << 0.2 << 6;
    QTest::newRow("ends in either order") << 1.0 << 0.0 << 0.2 << 6;
    QTest::newRow("no step") << 0.0 << 1.0 << 0.0 << 0;
    QTest::newRow("NaN range") << nan << 1.0 << 0.2 << 0;
    // About 1e12 values would be due; the list comes back empty instead of filling the memory.
    QTest::newRow("far too many") << 0.0 << 1e12 << 1.0 << 0;
    // Zoomed far in, far from zero: the multiples cannot all be told apart.
    QTest::newRow("steps below the resolution") << 1e20 << 1e20 + 16384 << 2000.0 << 2;
}

void TestAxisLabels::valuesOfDegenerateAxes()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, step);
    QFETCH(int, count);
    const QVector<double> v = AxisTicks::values(lo, hi, step);
    QCOMPARE(v.size(), count);
    // Strictly rising also means no duplicates. Near 1e20 neighbouring doubles are 16384 apart, so
    // multiples of 2000 fall together and only two distinct values remain in the last row.
    for (int k = 1; k < v.size(); ++k)
        QVERIFY(v[k] > v[k - 1]);
}

void TestAxisLabels::frameLabelsOfGraphs_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRectF>("range");  // x0, y0 and the size
    QTest::addColumn<double>("leastStep");
    // The frames of the display window at its default size, and a map.
    QTest::newRow("histogram of counts") << QSize(200, 190) << QRectF(1.4, -2457, 2.2, 29484) << 0.0;
    QTest::newRow("spectrum") << QSize(200, 190) << QRectF(8117.5, 0.149, 715, 1.35) << 0.0;
    QTest::newRow("spectra, wide") << QSize(420, 190) << QRectF(8300, -0.06, 150, 1.4) << 0.0;
    QTest::newRow("scatter") << QSize(160, 190) << QRectF(1.8, 1.8, 1.4, 1.4) << 0.0;
    // The least step of 1 keeps labels on whole map pixels. From 10.2 to 13.2 there are only 11,
    // 12 and 13, which is why a map may have fewer labels.
    QTest::newRow("map zoomed into three pixels") << QSize(400, 380) << QRectF(10.2, 20.1, 3, 3) << 1.0;
    // Negative sizes make right() and bottom() smaller than left() and top(), so this range runs
    // from 3.2 down to 1.8.
    QTest::newRow("reversed") << QSize(200, 190) << QRectF(3.2, 3.2, -1.4, -1.4) << 0.0;
}

// Every axis of every graph carries a few labelled round values, inside the
// area, whose texts do not run into each other.
void TestAxisLabels::frameLabelsOfGraphs()
{
    QFETCH(QSize, area);
    QFETCH(QRectF, range);
    QFETCH(double, leastStep);
    ChCoord c;
    graph(c, area.width(), area.height(), range.left(), range.top(), range.right(), range.bottom());
    const FrameLabels labels(c, leastStep);
    const QRectF inside(0, 0, area.width(), area.height());
    const bool map = leastStep > 0;
    // A failed check leaves the test function, so the calls to first() further down can rely on
    // both lists having an entry.
    QVERIFY2(labels.x.size() >= (map ? 1 : 2), qPrintable(QString::number(labels.x.size())));
    QVERIFY(labels.y.size() >= (map ? 1 : 2));
    QVERIFY(labels.x.size() <= 9 && labels.y.size() <= 12);
    QVERIFY(labels.xStep >= leastStep && labels.yStep >= leastStep);
    QVERIFY(labels.box >= 14);  // holds a line of 9 px text
    // Never painted on; it only gives the text fitting a device to measure the font against.
    QImage device(area, QImage::Format_RGB32);
    auto fits = [&](const FrameLabels::Tick& t) {
        return DrawText::fit(QFont(), t.box, Qt::AlignCenter, t.text, 12, &device).fits;
    };
    for (int k = 0; k < labels.x.size(); ++k) {
        const FrameLabels::Tick& t = labels.x[k];
        QVERIFY(inside.contains(t.box));
        // The frame ends are sorted first, so the check does not depend on which of them is the
        // larger pixel.
        QVERIFY(t.pixel >= std::min(c.frameX0, c.frameX1) && t.pixel <= std::max(c.frameX0, c.frameX1));
        QCOMPARE(t.text, AxisTicks::label(t.value, labels.xStep));
        // remainder gives the signed distance to the nearest multiple of the step, so a value just
        // below a multiple passes as well as one just above. The tolerance is a millionth of a
        // step.
        QVERIFY(std::fabs(std::remainder(t.value, labels.xStep)) < labels.xStep * 1e-6);
        QVERIFY2(fits(t), qPrintable(t.text));
        if (k > 0)
            QVERIFY2(!t.box.intersects(labels.x[k - 1].box),
                     qPrintable(t.text + " after " + labels.x[k - 1].text));
    }
    for (int k = 0; k < labels.y.size(); ++k) {
        const FrameLabels::Tick& t = labels.y[k];
        QVERIFY(inside.contains(t.box));
        QVERIFY(t.box.right() < c.frameX0);
        QVERIFY2(fits(t), qPrintable(t.text));
        // Labels on the y axis are stacked, so their pixels must be at least one box height apart;
        // abs makes the direction irrelevant.
        if (k > 0)
            QVERIFY(std::abs(t.pixel - labels.y[k - 1].pixel) >= labels.box);
    }
    // The titles below the x labels and left of the y labels.
    QVERIFY(labels.xTitle.top() >= labels.x.first().box.bottom());
    QVERIFY(labels.xTitle.bottom() <= area.height());
    QVERIFY(labels.yTitle.bottom() <= labels.y.first().box.left());
}

// A small frame keeps room for its labels: the margins grow to the text line.
void TestAxisLabels::marginsHoldLegibleLabels()
{
    ChCoord plain;
    plain.setArea(0, 190, 200, 0);
    plain.fitFrame();
    QCOMPARE(plain.frameX0, 20.0);  // the proportional margin alone
    ChCoord c;
    graph(c, 200, 190, 0, 0, 1, 1);
    QCOMPARE(c.lineHeight(), DispArea::legibleLine);
    QVERIFY(c.frameX0 >= 4 * c.lineHeight());
    // areaY0 is the bottom edge of the area, so this difference is the room under the frame: two
    // lines, for the labels and the title.
    QVERIFY(c.areaY0 - c.frameY0 >= 2 * c.lineHeight());
    // Large areas keep the proportions.
    ChCoord large;
    graph(large, 1000, 900, 0, 0, 1, 1);
    // A tenth of 1000 is 100 pixels, already more than four text lines need. Below, the frame ends
    // 90 pixels above the bottom of 900.
    QCOMPARE(large.frameX0, 100.0);
    QCOMPARE(large.frameY0, 810.0);
}

void TestAxisLabels::squareFrame_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSizeF>("map");
    QTest::newRow("wide window, square map") << QSize(700, 300) << QSizeF(64, 64);
    QTest::newRow("tall window, square map") << QSize(300, 700) << QSizeF(64, 64);
    QTest::newRow("square window, wide map") << QSize(500, 500) << QSizeF(300, 100);
    QTest::newRow("zoomed into part of a pixel") << QSize(640, 480) << QSizeF(0.3, 0.7);
}

// Circles stay circles: one unit is as many pixels across as up, within the
// frame the margins leave, centred in it.
void TestAxisLabels::squareFrame()
{
    QFETCH(QSize, area);
    QFETCH(QSizeF, map);
    ChCoord c;
    graph(c, area.width(), area.height(), 0, 0, map.width(), map.height());
    // frameY1 is the top of the frame and frameY0 the bottom, so the corners are given in this
    // order to get a rectangle of positive height.
    const QRectF before(QPointF(c.frameX0, c.frameY1), QPointF(c.frameX1, c.frameY0));
    c.squareFrame();
    const QRectF after(QPointF(c.frameX0, c.frameY1), QPointF(c.frameX1, c.frameY0));
    const double sx = (c.toScreenX(map.width()) - c.toScreenX(0)) / map.width();
    // Pixels per unit upwards. The terms are swapped compared with sx because the pixel row falls
    // as the value rises.
    const double sy = (c.toScreenY(0) - c.toScreenY(map.height())) / map.height();
    // Two pixels of rounding, spread over the shorter side of the map, are allowed: about 0.03
    // pixels per unit for 64 units, but about 6.7 for 0.3 units.
    QVERIFY2(std::fabs(sx - sy) <= 2.0 / std::min(map.width(), map.height()) + 1e-9 * sx,
             qPrintable(QString("%1 %2").arg(sx).arg(sy)));
    // The squared frame may only shrink within the old one; the extra pixel on each side allows
    // for rounding.
    QVERIFY(before.adjusted(-1, -1, 1, 1).contains(after));
    QVERIFY(std::fabs(after.center().x() - before.center().x()) <= 1);
    QVERIFY(std::fabs(after.center().y() - before.center().y()) <= 1);
    // One axis still fills the frame.
    QVERIFY(std::fabs(after.width() - before.width()) <= 1
            || std::fabs(after.height() - before.height()) <= 1);
}

QTEST_MAIN(TestAxisLabels)
#include "tst_axislabels.moc"
