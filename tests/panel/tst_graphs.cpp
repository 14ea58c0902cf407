/*
 * Loads synthetic spectra and map data into a FourPs panel, renders its graph windows into images,
 * and checks pixels, axis ranges, legends and text sizes. The usual path is to fill the panel from
 * a GraphFixture, operate its controls as a user would, show the windows, paint an area and
 * compare the image with the panel's results. The area's ChCoord links the two, since it turns
 * data values into pixels; it is read after a paint, because painting updates the ranges. The last
 * two tests exercise the GraphPaint helpers directly, without a panel.
 */
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTranslator>
#include <QRandomGenerator>

#include <cmath>

#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "DrawText.h"
#include "FrameLabels.h"
#include "Displays.h"
#include "FourPs.h"
#include "GraphFixture.h"
#include "GraphPaint.h"
#include "Histgram.h"
#include "LcfVs4psPoint.h"

namespace {

DispArea* graphArea(FourPs& panel, Displays::DispId id)
{
    return panel.displayWindow()->disp(id)->area();
}

// Looks a control up by its type and object name at any depth below the panel. Both must match or
// findChild gives null, so renaming a control in the form breaks the tests that ask for it here.
template <typename T>
T* field(FourPs& panel, const char* name)
{
    return panel.findChild<T*>(QLatin1String(name));
}

// Counts exact matches only, so antialiased pixels blended with a neighbour do not count. The
// region is clipped to the image first; one lying wholly outside gives 0.
int countColour(const QImage& img, QRgb rgb, const QRect& region)
{
    int n = 0;
    const QRect r = region.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == rgb;
    return n;
}

bool allWhite(const QImage& img)
{
    return countColour(img, qRgb(255, 255, 255), img.rect()) == img.width() * img.height();
}

// The frame's inside, where data are drawn.
QRect frameRect(const ChCoord& c)
{
    // Screen y grows downwards, so frameY1 is the top edge and frameY0 the bottom. One pixel is
    // taken off each side to leave the frame lines out: a frame from 10 to 90 gives 11 to 89.
    return QRect(QPoint(int(c.frameX0) + 1, int(c.frameY1) + 1),
                 QPoint(int(c.frameX1) - 1, int(c.frameY0) - 1));
}

// Ticks the "LCF F.P." box of two rows, which bounds the fit's range and
// recalculates everything.
void chooseLcfRange(FourPs& panel)
{
    // click() toggles and fires the handlers, so a second call on the same panel would untick the
    // boxes again.
    for (int row : {0, 5})
        qobject_cast<QCheckBox*>(GraphFixture::tableCell(panel, row, 3))->click();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. The class has no members: each test builds what it needs, so order does
// not matter.
class TestGraphs : public QObject
{
    Q_OBJECT
private slots:
    void emptyMutsHasNoFrameOrTitles();
    void legendClickTogglesSpectrum();
    void fullRangeShowsWholeSpectra();
    void fiveReleasesFiveColours();
    void lcfRangeWithSingleReference();
    void scatterDotsAtPixelValence();
    void largeScatterMatchesDots();
    void emptyHistogramKeepsTitles();
    void underAndOverBarsOutsideRange();
    void perReferenceHistogramsKeptAfterFourPoints();
    void countGridFollowsCountAxis();
    void ratioHistogramsCountFractions();
    void legendsNameSeries();
    void legibleTextAtDefaultSize_data();
    void legibleTextAtDefaultSize();
    void readoutsShowWholeNumbers();
    void lcfCurveInChosenNormalisation_data();
    void lcfCurveInChosenNormalisation();
    void dotRasterMatchesEllipses_data();
    void dotRasterMatchesEllipses();
    void gridPixelsStayBounded_data();
    void gridPixelsStayBounded();
};

// With nothing loaded the area must stay entirely white, and drawTitles must be off as well. An
// emptied histogram behaves differently: it keeps its titles.
void TestGraphs::emptyMutsHasNoFrameOrTitles()
{
    FourPs panel;
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::Muts);
    const QImage img = GraphFixture::paint(area);
    QVERIFY(allWhite(img));
    QVERIFY(!area->coord.drawTitles);
}

void TestGraphs::legendClickTogglesSpectrum()
{
    GraphFixture data;
    QVERIFY(data.ok());
    FourPs panel;
    data.loadReferences(panel);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::Muts);
    GraphFixture::paint(area);

    // The second legend entry belongs to "Ref 2", drawn in the second curve colour.
    const ChCoord& c = area->coord;
    // These repeat the legend's layout in whole pixels: line height, margin width, the gap above a
    // box and the box's size. For a line height of 20 and a ratio of 0.75, the gap is 5 and the
    // box 15.
    const int l = c.lineHeight();
    const int m = int(c.areaX1 * c.leftMargin);
    const int g = int(l * (1 - c.textBoxRatio));
    const int b = int(l * c.textBoxRatio);
    // Both points fall in the second legend row. With the same numbers the click lands 40 - 6 = 34
    // pixels below the frame top and boxEnd 20 + 5 + 7 = 32, both between 20 and 40.
    const QPoint click(int(c.frameX1) - m, int(c.frameY1) + 2 * l - l / 3);
    const QPoint boxEnd(int(c.frameX1 - 0.1 * m) - 2, int(c.frameY1) + l + g + b / 2);
    // Starts four text lines down, clear of the second legend entry, so that red found here comes
    // from the curve and not from its legend.
    const QRect below(QPoint(int(c.frameX0) + 1, int(c.frameY1) + 4 * l),
                      QPoint(int(c.frameX1) - 1, int(c.frameY0) - 1));
    const QRgb red = qRgb(255, 0, 0);
    AXafsFileSelect* ref2 = panel.spectrumSelectors()[1];

    QImage img = GraphFixture::paint(area);
    // Red must be present before the click, or its absence afterwards would prove nothing.
    QVERIFY(countColour(img, red, below) > 0);
    QCOMPARE(img.pixel(boxEnd), qRgb(255, 255, 255));

    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, click);
    QVERIFY(!ref2->shown);
    QVERIFY(panel.spectrumSelectors()[0]->shown);
    // The image is a snapshot, so the area has to be painted again to see what the click changed.
    // A hidden spectrum loses its curve and its legend box turns from white to grey.
    img = GraphFixture::paint(area);
    QCOMPARE(countColour(img, red, below), 0);
    QCOMPARE(img.pixel(boxEnd), qRgb(220, 220, 220));

    // The same point must bring the curve back, which also shows that the legend entry stays in
    // place while its spectrum is hidden.
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, click);
    QVERIFY(ref2->shown);
    img = GraphFixture::paint(area);
    QVERIFY(countColour(img, red, below) > 0);
    QCOMPARE(img.pixel(boxEnd), qRgb(255, 255, 255));
}

void TestGraphs::fullRangeShowsWholeSpectra()
{
    GraphFixture data;
    FourPs panel;
    data.loadReferences(panel);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::Muts);
    // The expected limits follow the edge energy in the panel: for an edge at 8333 the default
    // view would run from 8283 to 8433.
    const double e0 = field<QLineEdit>(panel, "EdgeE")->text().toDouble();
    GraphFixture::paint(area);
    QCOMPARE(area->coord.realX0, e0 - 50);
    QCOMPARE(area->coord.realX1, e0 + 100);

    auto* full = field<QCheckBox>(panel, "FullRangeCB");
    full->click();
    GraphFixture::paint(area);
    // These are the ends of the fixture's spectra and no longer depend on the edge energy.
    QCOMPARE(area->coord.realX0, 8200.0);
    QCOMPARE(area->coord.realX1, 8600.0);

    // Unticking must return to the window around the edge, not keep the wide range.
    full->click();
    GraphFixture::paint(area);
    QCOMPARE(area->coord.realX0, e0 - 50);
}

void TestGraphs::fiveReleasesFiveColours()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    chooseLcfRange(panel);
    // Makes sure there is a point to remove, so that the empty list after the double click means
    // something.
    QVERIFY(!panel.lcfVs4psPointList().isEmpty());
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::LcfVsMps);
    const QPoint inside(area->width() / 2, area->height() / 2);

    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(panel.lcfVs4psPointList().isEmpty());
    QVERIFY(allWhite(GraphFixture::paint(area)));

    // Read after the double click, so that whatever that did to the colour index is already
    // included.
    const int start = panel.lcfVs4psColourIndex();
    auto* lcfButton = field<QPushButton>(panel, "LCFB");
    // Each round clicks the graph and then runs the fit, which must add one point in the next
    // colour.
    for (int k = 0; k < 5; ++k) {
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, inside);
        lcfButton->click();
    }
    const QVector<LcfVs4psPoint>& points = panel.lcfVs4psPointList();
    QCOMPARE(points.size(), 5);
    // Colour numbers must run on without gaps or repeats: from a start of 2 the five points carry
    // 3, 4, 5, 6 and 7.
    for (int k = 0; k < 5; ++k)
        QCOMPARE(points[k].colour, start + k + 1);

    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(panel.lcfVs4psPointList().isEmpty());
    QVERIFY(allWhite(GraphFixture::paint(area)));
}

void TestGraphs::lcfRangeWithSingleReference()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    chooseLcfRange(panel);
    QVERIFY(!panel.lcfVs4psPointList().isEmpty());
    // Only "Ref 4" (valence 3) in use: there is no second valence.
    panel.referenceRows()[0]->setUse(false);
    panel.referenceRows()[1]->setUse(false);
    panel.referenceRows()[3]->setUse(true);
    QVERIFY(GraphFixture::showWindows(panel));
    // Done before painting, so that the range checked below is worked out from the changed
    // references and not from an earlier scale.
    panel.displayWindow()->disp(Displays::LcfVsMps)->clearScale();
    DispArea* area = graphArea(panel, Displays::LcfVsMps);
    GraphFixture::paint(area);
    // The valences 3 and 0 (none): both axes still run upwards, from the
    // lower to the higher.
    QCOMPARE(area->coord.realX0, -0.2);
    // The range is the two valences widened by 0.2 at each end: 0 - 0.2 = -0.2 and 3 + 0.2 = 3.2.
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in these sums does no
    // harm.
    QCOMPARE(area->coord.realY0, -0.2);
    QCOMPARE(area->coord.realX1, 3.2);
    QCOMPARE(area->coord.realY1, 3.2);
}

// A pixel's dot sits at its valence from a, a V1 + (1 - a) V2, not at a.
void TestGraphs::scatterDotsAtPixelValence()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    QVERIFY(panel.resultIsNonEquiv());
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::DMutVsA);
    const QImage img = GraphFixture::paint(area);
    const ChCoord& c = area->coord;
    // Any pixel would do; the first needs no search. Its a gives the horizontal place and its t
    // the vertical one.
    const ResultPixel r = panel.resultPixels().first();
    const double v1 = 0.0, v2 = 1.0;  // the default valences of "Ref 1" and "Ref 2"
    // With valences 0 and 1 this comes down to 1 - a, so a = 0.3 belongs at 0.7.
    const double valence = r.a * v1 + (1 - r.a) * v2;
    const int px = int(c.toScreenX(valence));
    const int py = int(c.toScreenY(r.t));
    // A dot outside the frame could not be looked for, so this has to hold before the colours are
    // read.
    QVERIFY(frameRect(c).contains(px, py));
    QCOMPARE(img.pixel(px, py), qRgb(0, 0, 0));
    // A dot is two pixels wide and high and reaches up and left from its position, so both ends of
    // its diagonal are checked.
    QCOMPARE(img.pixel(px - 1, py - 1), qRgb(0, 0, 0));
    // Where a itself would put it, nothing (the two differ by far more than a dot).
    const int ax = int(c.toScreenX(r.a));
    // Near a = 0.5 both formulas give the same place and the test could not tell them apart.
    QVERIFY(std::abs(ax - px) > 4);
    QVERIFY(img.pixel(ax, py) != qRgb(0, 0, 0));
}

// Beyond a few thousand points the scatter is set into masks by several
// threads; inside the frame it must show just the dots drawn one by one, also
// when the picture of an earlier paint is at hand but the result has changed.
void TestGraphs::largeScatterMatchesDots()
{
    // 60 by 50 gives 3000 pixels, enough for the threaded path; the size check below guards that.
    GraphFixture data(60, 50);
    FourPs panel;
    data.loadAll(panel);
    QVERIFY(panel.resultPixels().size() > 2000);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::DMutVsA);

    // Draws the reference picture from the current results and returns two counts: the black
    // pixels it has inside the frame, and the pixels where the graph disagrees about being black.
    auto compareWithDots = [&] {
        const QImage img = GraphFixture::paint(area);
        const ChCoord& c = area->coord;
        QImage dots(img.size(), QImage::Format_RGB32);
        dots.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels of its image are read.
            QPainter p(&dots);
            p.setPen(Qt::black);
            for (const ResultPixel& r : panel.resultPixels())
                p.drawEllipse(int(c.toScreenX(1 - r.a)) - 1, int(c.toScreenY(r.t)) - 1, 1, 1);
        }
        // Only the inside is compared, because the reference has no frame, labels or titles.
        const QRect inside = frameRect(c);
        const QRgb black = qRgb(0, 0, 0);
        int shown = 0, differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                // Counts mismatches both ways, a missing dot as well as one too many. Colours
                // other than black, such as the grid's, count as no dot.
                differing += (img.pixel(x, y) == black) != (dots.pixel(x, y) == black);
                shown += dots.pixel(x, y) == black;
            }
        return QPair<int, int>(shown, differing);
    };
    const QPair<int, int> first = compareWithDots();
    // Two blank pictures would also agree, so a fair number of dots is required first.
    QVERIFY(first.first > 100);
    QCOMPARE(first.second, 0);
    QCOMPARE(compareWithDots(), first);  // painted again from the kept picture

    // Another pre-edge line for every spectrum: other mu values, other dots.
    const double a = panel.resultPixels()[1234].a;
    QLineEdit* preEdge = field<QLineEdit>(panel, "PreEEndDE");
    preEdge->setText(QString::number(preEdge->text().toDouble() - 15));
    // setText() does not emit editingFinished, so the signal is sent by hand to make the panel
    // recalculate.
    emit preEdge->editingFinished();
    // The result must really have changed, or the comparison below could pass with the old
    // picture.
    QVERIFY(panel.resultPixels()[1234].a != a);
    const QPair<int, int> after = compareWithDots();
    QVERIFY(after.first > 100);
    QCOMPARE(after.second, 0);
}

void TestGraphs::emptyHistogramKeepsTitles()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    // The histogram itself holds data; the graph is empty only because its series is unticked.
    QVERIFY(panel.valenceHistogram()->boxes > 0);
    field<QCheckBox>(panel, "HgValence")->setChecked(false);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::HistA);
    const QImage img = GraphFixture::paint(area);
    QVERIFY(area->coord.drawTitles);
    // No frame, looked for on its lines only: an antialiased title may well
    // have a pixel of the frame's grey, depending on the default font.
    const QRect lines = frameRect(area->coord).adjusted(-1, -1, 1, 1);
    for (const QRect& line : {QRect(lines.left(), lines.top(), 1, lines.height()),
                              QRect(lines.right(), lines.top(), 1, lines.height()),
                              QRect(lines.left(), lines.top(), lines.width(), 1),
                              QRect(lines.left(), lines.bottom(), lines.width(), 1)})
        QCOMPARE(countColour(img, qRgb(150, 150, 150), line), 0);
    QVERIFY(!allWhite(img));  // the titles
    // Nothing inside where the frame would be: no bars, no grid, no labels.
    QVERIFY(allWhite(img.copy(frameRect(area->coord))));
}

// Values outside the histogram's range are gathered in one extra bar on each side, and both bars
// must be visible without zooming out.
void TestGraphs::underAndOverBarsOutsideRange()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    // A range in the middle of the valences, so that some fall on each side.
    field<QRadioButton>(panel, "HgAAuto")->click();
    // A radio button in an exclusive group cannot be switched off by clicking it, so this confirms
    // that the automatic range is really off before limits are typed.
    QVERIFY(!field<QRadioButton>(panel, "HgAAuto")->isChecked());
    field<QLineEdit>(panel, "HgAFrom")->setText("0.4");
    field<QLineEdit>(panel, "HgATo")->setText("0.6");
    field<QLineEdit>(panel, "HgABoxes")->setText("5");
    // Setting the texts alone recalculates nothing, so the button is pressed, and the histogram is
    // fetched only after that.
    field<QPushButton>(panel, "CalcMapB")->click();
    const Histgram* h = panel.valenceHistogram();
    QVERIFY(h->under > 0);
    QVERIFY(h->over > 0);

    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::HistA);
    // Shown as they are, without zooming out.
    const QImage img = GraphFixture::paint(area);
    const ChCoord& c = area->coord;
    const QRgb green = qRgb(200, 255, 200);
    // Two pixels above the zero line, so that even a low bar crosses the row while the axis itself
    // does not.
    const int row = int(c.toScreenY(0)) - 2;
    // Keeps two pixels clear of both limits, so a bar's outline or its neighbour does not count.
    auto greenIn = [&](double x0, double x1) {
        return countColour(
            img, green, QRect(QPoint(int(c.toScreenX(x0)) + 2, row), QPoint(int(c.toScreenX(x1)) - 2, row)));
    };
    // Each extra bar is one box wide. With from = 0.4, width = 0.04 and five boxes, the lower one
    // spans 0.36 to 0.40 and the upper one 0.60 to 0.64.
    QVERIFY(greenIn(h->from - h->width, h->from) > 0);                                         // under
    QVERIFY(greenIn(h->from + h->boxes * h->width, h->from + (h->boxes + 1) * h->width) > 0);  // over
    // With the same numbers this searches 0.28 to 0.34, stopping half a box short of the lower
    // bar.
    QCOMPARE(greenIn(h->from - 3 * h->width, h->from - 1.5 * h->width), 0);  // nothing further out
}

// Switching to the four-points method gives a result without fitted fractions, yet the histogram
// of the first fitted reference must go on being drawn.
void TestGraphs::perReferenceHistogramsKeptAfterFourPoints()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    QVERIFY(panel.resultIsNonEquiv());
    field<QCheckBox>(panel, "HgRatio1")->setChecked(true);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::HistA);
    const QRgb red = qRgb(255, 0, 0);  // the second curve colour: the first fitted reference
    QVERIFY(countColour(GraphFixture::paint(area), red, frameRect(area->coord)) > 0);

    field<QRadioButton>(panel, "radioButton")->click();  // four-points method, recalculates
    QVERIFY(!panel.resultIsNonEquiv());
    // The graph must find the bars again on a fresh scale, not only on the one left from the first
    // paint.
    panel.displayWindow()->disp(Displays::HistA)->clearScale();
    QVERIFY(countColour(GraphFixture::paint(area), red, frameRect(area->coord)) > 0);
}

// The count grid took its step from the horizontal scale: with counts in the
// thousands its lines filled the area as one lavender block.
void TestGraphs::countGridFollowsCountAxis()
{
    // 200 by 150 gives 30000 pixels, so that the fullest box holds more than the thousand counts
    // required below.
    GraphFixture data(200, 150);
    FourPs panel;
    data.loadAll(panel);
    QVERIFY(panel.valenceHistogram()->maxCount > 1000);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::HistA);
    const QImage img = GraphFixture::paint(area);
    const ChCoord& c = area->coord;
    const QRect inside = frameRect(c);
    const QRgb lavender = qRgb(200, 200, 255);
    QVector<int> gridRows;
    // A row counts as a grid line when over half of it is lavender, which allows for bars covering
    // part of the line and ignores stray pixels.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        if (countColour(img, lavender, QRect(inside.left(), y, inside.width(), 1)) > inside.width() / 2)
            gridRows << y;
    // The rows of the labelled counts from 0 up to the largest count.
    const FrameLabels labels(c);
    // Filled from the front, because the labels run upwards from the lowest count while gridRows
    // was gathered from the top of the image down.
    QVector<int> labelled;
    for (const FrameLabels::Tick& t : labels.y)
        if (t.value >= 0 && t.value <= panel.valenceHistogram()->maxCount
            && inside.contains(inside.left(), t.pixel))
            labelled.prepend(t.pixel);
    QVERIFY(labelled.size() >= 2);
    QCOMPARE(gridRows, labelled);
    // Lines alone cover little of the area; a tenth is the limit that tells them from a filled
    // block.
    QVERIFY(countColour(img, lavender, inside) < inside.width() * inside.height() / 10);
}

// Fractions were counted over the valence range, where every one is under.
void TestGraphs::ratioHistogramsCountFractions()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    const MapResult& r = panel.lastMapResult();
    QVERIFY(r.nonEquiv);
    QVERIFY(r.ratio.size() >= 2);
    for (const HistBins& h : r.ratio.mid(0, 2)) {  // the two fitted references
        // Bins centred on 0 and 1 at the ends make the width 1 / (boxes - 1): 11 boxes would give
        // 0.1, running from -0.05 to 1.05. Fractions of exactly 0 or 1 then fall well inside a
        // bin.
        QCOMPARE(h.boxes, panel.valenceHistogram()->boxes);
        QCOMPARE(h.from, -h.width / 2);                         // the first bin centred on 0 ...
        QCOMPARE(h.from + h.boxes * h.width, 1 + h.width / 2);  // ... the last on 1
        // Adding the outliers first shows that no map pixel was lost or counted twice; the checks
        // after it show that none was an outlier.
        int counted = h.under + h.over;
        for (int n : h.counts)
            counted += n;
        QCOMPARE(counted, data.width * data.height);
        QCOMPARE(h.under, 0);
        QCOMPARE(h.over, 0);
    }
    // And they are drawn, beside the valences on the same axis.
    field<QCheckBox>(panel, "HgRatio1")->setChecked(true);
    QVERIFY(GraphFixture::showWindows(panel));
    DispArea* area = graphArea(panel, Displays::HistA);
    const QImage img = GraphFixture::paint(area);
    const ChCoord& c = area->coord;
    const QRgb red = qRgb(255, 0, 0);
    // Looks only between the fractions 0 and 1, where the bars of this reference belong.
    QVERIFY(countColour(img, red,
                        QRect(QPoint(int(c.toScreenX(0.0)), int(c.frameY1)),
                              QPoint(int(c.toScreenX(1.0)), int(c.frameY0))))
            > 20);
    // The shared axis has to take in both series, starting below the first ratio bin and passing
    // the start of the valence histogram.
    QVERIFY(c.realX0 < r.ratio[0].from && c.realX1 > panel.valenceHistogram()->from);
}

void TestGraphs::legendsNameSeries()
{
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    chooseLcfRange(panel);
    QVERIFY(panel.lcfFit());
    field<QCheckBox>(panel, "HgRatio1")->setChecked(true);
    QVERIFY(GraphFixture::showWindows(panel));
    // Collects the strings painted into a graph, so legends are compared as text and not by
    // pixels.
    auto texts = [&](Displays::DispId id) {
        QStringList all;
        for (const GraphFixture::DrawnText& t : GraphFixture::drawnTexts(graphArea(panel, id)))
            all << t.text;
        return all;
    };
    const QStringList hist = texts(Displays::HistA);
    QVERIFY2(hist.contains(field<QCheckBox>(panel, "HgValence")->text()), qPrintable(hist.join('|')));
    QVERIFY(hist.contains(field<QCheckBox>(panel, "HgRatio1")->text()));
    // An unticked series must not be named, even though the fit has values for it.
    QVERIFY(!hist.contains(field<QCheckBox>(panel, "HgRatio2")->text()));
    QVERIFY(texts(Displays::HistDMut).contains(field<QCheckBox>(panel, "HgAmount")->text()));
    const QStringList muts = texts(Displays::Muts);
    QVERIFY2(muts.contains(FourPs::tr("LCF fit")), qPrintable(muts.join('|')));
    QVERIFY(muts.contains(QFileInfo(data.refPath(0)).fileName()));
}

void TestGraphs::legibleTextAtDefaultSize_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// At the windows' opening size labels came out about 6 px high, and the
// Japanese axis titles as blots.
void TestGraphs::legibleTextAtDefaultSize()
{
    QFETCH(bool, japanese);
    // Declared outside the inner block because installTranslator() takes no ownership: both must
    // outlive the panel that uses them.
    QTranslator original, own;
    if (japanese) {
        QVERIFY(original.load(QStringLiteral(":/ostrel_ja_JP.qm")));
        QVERIFY(own.load(QStringLiteral(":/ostra_session_ja_JP.qm")));
        qApp->installTranslator(&original);
        // Translators installed later are searched first, so this one wins where both know a text.
        qApp->installTranslator(&own);
    }
    {
        // The translators have to be installed before the panel is built, since it may take its
        // texts while being constructed.
        GraphFixture data;
        FourPs panel;
        data.loadAll(panel);
        chooseLcfRange(panel);
        QVERIFY(GraphFixture::showWindows(panel));
        QVector<QWidget*> areas;
        for (Displays::DispId id :
             {Displays::Ref1, Displays::Ref2, Displays::Target, Displays::Muts, Displays::LcfVsMps,
              Displays::HistA, Displays::HistDMut, Displays::DMutVsA})
            areas << graphArea(panel, id);
        areas << panel.resultMapWindow()->area() << panel.dataMapWindow()->area();
        for (QWidget* area : areas) {
            const QVector<GraphFixture::DrawnText> texts = GraphFixture::drawnTexts(area);
            // An area that drew no text would pass the size check below, so a few strings are
            // required from each.
            QVERIFY2(texts.size() >= 4, qPrintable(area->parentWidget()->objectName()));
            for (const GraphFixture::DrawnText& t : texts)
                QVERIFY2(t.pixelSize >= DrawText::legiblePixels - 1e-6,
                         qPrintable(QString("\"%1\" at %2 px").arg(t.text).arg(t.pixelSize)));
        }
        if (japanese) {
            const QStringList titles = {FourPs::tr("Valence"), FourPs::tr("Num.")};
            // Without a translation tr() returns the English text, which would still match the
            // drawn title. Requiring a first character above 0x3000, where kana and kanji lie,
            // rules that out.
            int found = 0;
            for (const GraphFixture::DrawnText& t :
                 GraphFixture::drawnTexts(graphArea(panel, Displays::HistA)))
                found += titles.contains(t.text) && t.text.at(0).unicode() > 0x3000;
            QVERIFY(found >= 2);
        }
    }
    // Runs after the panel is gone. For the English row nothing was installed, and removing an
    // unknown translator does nothing.
    qApp->removeTranslator(&original);
    qApp->removeTranslator(&own);
}

// Whether a line edit shows text whole, its frame and margins aside.
bool showsWhole(const QLineEdit* edit, const QString& text)
{
    const QMargins m = edit->textMargins();
    // textMargins() holds only margins set explicitly, so 4 more pixels are allowed for the frame
    // and the built-in padding.
    return edit->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 4 <= edit->width();
}

// The count and range read-outs were too narrow for what they show.
void TestGraphs::readoutsShowWholeNumbers()
{
    FourPs panel;
    QVERIFY(GraphFixture::showWindows(panel));
    for (Displays::DispId id : {Displays::HistA, Displays::HistDMut}) {
        QLineEdit* counts = panel.displayWindow()->disp(id)->findChild<QLineEdit*>("YPos");
        QVERIFY(showsWhole(counts, "171923"));
    }
    // The sample is about the longest form six significant digits take: -1234567 is written as
    // -1.23457e+06, twelve characters with sign and exponent.
    for (DispMBase* map : {panel.resultMapWindow(), panel.dataMapWindow()})
        for (const char* name : {"MaxV", "MinV", "Val"})
            QVERIFY2(showsWhole(map->findChild<QLineEdit*>(name), "-1.23457e+06"), name);
}

void TestGraphs::lcfCurveInChosenNormalisation_data()
{
    // The rows hold object names of radio buttons, which the test looks up and clicks.
    QTest::addColumn<QString>("button");
    QTest::newRow("no normalisation") << "NNone";
    QTest::newRow("pre-edge subtracted") << "NBySubPre";
    QTest::newRow("by edge jump") << "NByEJ";
    QTest::newRow("by both lines") << "NBy2Vics";
}

// The fit curve stayed normalised while the spectra moved away from it.
void TestGraphs::lcfCurveInChosenNormalisation()
{
    QFETCH(QString, button);
    GraphFixture data;
    FourPs panel;
    data.loadAll(panel);
    chooseLcfRange(panel);
    field<QRadioButton>(panel, qPrintable(button))->click();
    // Fetched after the click, so that it is the fit belonging to the chosen normalisation.
    const AMutE* fit = panel.lcfFit();
    QVERIFY(fit && fit->points.size() > 10);
    const int mode = panel.allMutNormMode();
    const AXafsFileSelect* target = panel.spectrumSelectors()[4];
    double lo = 1e300, hi = -1e300, worst = 0;
    for (int j = 0; j < fit->points.size(); ++j) {
        // The target is evaluated at the fit's own energies, so the two need not share a grid of
        // points.
        const double want = target->valueAt(mode, fit->points[j].energy);
        lo = std::min(lo, want);
        hi = std::max(hi, want);
        worst = std::max(worst, std::fabs(fit->valueAtIndex(mode, j) - want));
    }
    QVERIFY(hi > lo);
    // The modes differ widely in scale, so the tolerance is 3 % of the target's span: 0.06 for a
    // span of 2. The check before it makes sure the span is not zero.
    QVERIFY2(worst < 0.03 * (hi - lo), qPrintable(QString("%1 of %2").arg(worst).arg(hi - lo)));
}

void TestGraphs::dotRasterMatchesEllipses_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("seed");
    QTest::newRow("few dots") << 20 << 1;
    // 3000 dots on 53 by 37 = 1961 pixels are bound to overlap.
    QTest::newRow("overlapping dots") << 3000 << 2;
}

// The raster of a large scatter must set the pixels the ellipses would.
void TestGraphs::dotRasterMatchesEllipses()
{
    QFETCH(int, count);
    QFETCH(int, seed);
    const int w = 53, h = 37;
    // A fixed seed gives the same dots on every run, so a failure can be repeated.
    QRandomGenerator random{quint32(seed)};
    QVector<QPoint> dots;
    // The upper bound of bounded() is exclusive, so x runs from -2 to 55 in an image 53 wide. Dots
    // half or wholly outside must be clipped as the painter does it.
    for (int k = 0; k < count; ++k)
        dots << QPoint(random.bounded(-2, w + 3), random.bounded(-2, h + 3));  // some at and past the edges

    QImage byEllipse(w, h, QImage::Format_RGB32);
    byEllipse.fill(Qt::white);
    {
        QPainter p(&byEllipse);
        p.setPen(Qt::black);
        for (const QPoint& d : dots)
            p.drawEllipse(d.x() - 1, d.y() - 1, 1, 1);
    }
    // Two masks filled with halves of the dots and joined, as threads do.
    QImage byRaster(w, h, QImage::Format_RGB32);
    byRaster.fill(Qt::white);
    {
        GraphPaint::DotRaster first(w, h), second(w, h);
        // Even dots go to the first mask and odd ones to the second, so neighbours in the list are
        // split and the join has to merge overlapping dots.
        for (int k = 0; k < dots.size(); ++k)
            (k % 2 ? second : first).dot(dots[k].x(), dots[k].y());
        first.add(second);
        QPainter p(&byRaster);
        // Drawn over white, so pixels without a dot must be transparent in the mask's image or the
        // comparison fails.
        p.drawImage(0, 0, first.image(qRgb(0, 0, 0)));
    }
    // Compares every pixel; both images need the same size and format for this.
    QCOMPARE(byRaster, byEllipse);
}

void TestGraphs::gridPixelsStayBounded_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("inclusive");
    QTest::addColumn<QVector<int>>("expected");  // empty: just bounded and contiguous

    // The axis maps real 0 .. 10 onto pixels 0 .. 100.
    QTest::newRow("every unit") << 0.0 << 1.0 << 10.0 << false
                                << QVector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Only with the inclusive flag does the line at the end itself appear, here 10 at pixel 100;
    // the row above stops at 90.
    QTest::newRow("end included") << 0.0 << 2.5 << 10.0 << true << QVector<int>{0, 25, 50, 75, 100};
    // The lines must stay in phase with the far start: -1000000 is a multiple of 4, so the visible
    // ones are 0, 4 and 8, and 12 lies past the end.
    QTest::newRow("start off screen") << -1e6 << 4.0 << 9.0 << false << QVector<int>{0, 40, 80};
    // A step of zero must not loop for ever; the first line alone remains, 3 at pixel 30.
    QTest::newRow("no step") << 3.0 << 0.0 << 9.0 << false << QVector<int>{30};
    QTest::newRow("nothing before the end") << 5.0 << 1.0 << 5.0 << false << QVector<int>{};
    // Adding 1e7 to -1e300 leaves a double unchanged, so a plain loop of additions would never
    // reach the end.
    QTest::newRow("huge range, coarse step") << -1e300 << 1e7 << 1e300 << false << QVector<int>{};
    // Ten thousand million steps fall on 100 pixels, and each pixel may be returned once only.
    QTest::newRow("steps far below a pixel") << 0.0 << 1e-9 << 10.0 << false << QVector<int>{};
}

// A grid of a histogram whose range or step comes from the user must not
// loop over lines nobody can see.
void TestGraphs::gridPixelsStayBounded()
{
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(double, end);
    QFETCH(bool, inclusive);
    QFETCH(QVector<int>, expected);
    ChCoord c;
    // The vertical limits are given bottom first, 100 and then 0, as screen y grows downwards.
    c.setArea(0, 100, 100, 0);
    c.setRealRange(0, 0, 10, 10);
    const QVector<int> got = GraphPaint::gridPixels(c, GraphPaint::X, first, step, end, inclusive, 0, 100);
    // Comparing with a QByteArray compares the characters; two plain char pointers would be
    // compared by address.
    if (QTest::currentDataTag() == QByteArray("steps far below a pixel")) {
        QCOMPARE(got.size(), 100);  // every pixel from 0 to 99 once
        QCOMPARE(got.first(), 0);
        QCOMPARE(got.last(), 99);
    } else if (QTest::currentDataTag() == QByteArray("huge range, coarse step")) {
        // Pixels 0 to 100 make 101 places, the most that lines drawn once each can fill.
        QVERIFY(got.size() <= 101);
    } else {
        QCOMPARE(got, expected);
    }
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestGraphs)
#include "tst_graphs.moc"
