#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "TypeInto.h"
#include "A2DData.h"
#include "AEPoint.h"
#include "ARefFile.h"
#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "GraphFixture.h"
#include "MapCells.h"
#include "ColorScale.h"
#include "FrameSource.h"
#include "Mask.h"
#include "cBar.h"

namespace {

// Index into ResultPixel::values. The tests that use it click no quantity button, so it has to
// match the quantity the result map shows from the start.
const int kValence = 11;

// Looks up a child by object name and type, at any depth. T may be a base class of the real
// widget. A wrong name or type gives null, which most callers dereference at once.
template <typename T>
T* field(FourPs& panel, const char* name)
{
    return panel.findChild<T*>(QLatin1String(name));
}

// Counts exact matches. Clipping to the image keeps pixel() within bounds when a zoomed map
// reaches past the area; a region wholly outside gives 0.
int countColour(const QImage& img, QRgb rgb, const QRect& region)
{
    int n = 0;
    const QRect r = region.normalized().intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == rgb;
    return n;
}

bool allWhite(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// sendEvent() delivers at once, so the read-outs can be checked right after the call. QApplication
// passes a move without a pressed button only to widgets with mouse tracking on.
void moveTo(QWidget* w, const QPoint& at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void wheel(DispArea* area, const QPoint& at, int notches)
{
    moveTo(area, at);
    for (int k = 0; k < std::abs(notches); ++k) {
        QWheelEvent e(QPointF(at), QPointF(area->mapToGlobal(at)), QPoint(),
                      QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(area, &e);
    }
}

// The running value comes first in min() and max(), so a NaN never replaces it: the comparison is
// false and the first argument is returned. With no pixels the result stays inverted, 1e300 and
// -1e300.
void dataRange(const FourPs& panel, int kind, double& min, double& max)
{
    min = 1e300;
    max = -1e300;
    for (const ResultPixel& r : panel.resultPixels()) {
        min = std::min(min, r.values[kind]);
        max = std::max(max, r.values[kind]);
    }
}

// Types a number into a range field and leaves it, as the user does.

}  // namespace

class TestMaps : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultMapWhiteAfterFourPoints();
    void resultMapFollowsRecalculation();
    void mapsRepaintWhenMapCalculationEnds_data();
    void mapsRepaintWhenMapCalculationEnds();
    void ratio2RangeAndC1LeftAlone();
    void shiftDoubleClickNeverLowersMinimum_data();
    void shiftDoubleClickNeverLowersMinimum();
    void readoutsOnAndBeyondMaps();
    void dataMapFitsChosenImage();
    void cellsMatchPerCellFill_data();
    void cellsMatchPerCellFill();
    void squarePixelsInAnyWindowShape_data();
    void squarePixelsInAnyWindowShape();
    void readoutNamesWholePixel();
    void titlesNameQuantity_data();
    void titlesNameQuantity();
    void noGridOnFineCells();
    void scaleBarFollowsPixelSize();
    void titlesFollowTheDataNotThePaint();
    void missingAndMaskedPixelsDrawnAsNoData();

private:
    GraphFixture* data = nullptr;
    FourPs* panel = nullptr;
};

// QtTest calls this before each test function and each data row. A failed check returns early,
// which can leave panel null.
void TestMaps::init()
{
    data = new GraphFixture;
    QVERIFY(data->ok());
    panel = new FourPs;
    data->loadAll(*panel);
    QVERIFY(panel->resultIsNonEquiv());
    QVERIFY(GraphFixture::showWindows(*panel));
}

// Deleting null does nothing, so an early return from init() needs no check here. Without the
// resets, an init() that stops at data->ok() would leave panel pointing at an object already
// deleted, ready to be deleted again.
void TestMaps::cleanup()
{
    delete panel;
    panel = nullptr;
    delete data;
    data = nullptr;
}

void TestMaps::resultMapWhiteAfterFourPoints()
{
    DispArea* area = panel->resultMapWindow()->area();
    // The map must show something first, or the white picture below would prove nothing about the
    // click.
    QVERIFY(!allWhite(GraphFixture::paint(area)));

    field<QRadioButton>(*panel, "radioButton")->click();  // the four-points method, recalculated
    QVERIFY(!panel->resultIsNonEquiv());
    // There is a result, so the white area does not come from a lack of data. allWhite() looks at
    // the entire area, which rules out a frame or labels as well.
    QVERIFY(!panel->resultPixels().isEmpty());
    QVERIFY(allWhite(GraphFixture::paint(area)));
}

// A new result of the same size is written over the old records; the map must
// show it, not a picture kept from before.
void TestMaps::resultMapFollowsRecalculation()
{
    DispMBase* map = panel->resultMapWindow();
    field<QRadioButton>(*panel, "MapRatio1")->click();  // a fixed colour range
    DispArea* area = map->area();
    const QImage before = GraphFixture::paint(area);
    const ChCoord& c = area->coord;
    // Samples the middle of a cell, away from its edges. c refers to the area's own coord, so each
    // call uses the transform in force at that moment.
    auto cellColour = [&](const QImage& img, int x, int y) {
        return img.pixel(int(c.toScreenX(x + 0.5)), int(c.toScreenY(y + 0.5)));
    };
    const int last = data->width - 1;
    // The two ends of row 1 need different colours, otherwise exchanging them could not be seen.
    QVERIFY(cellColour(before, 0, 1) != cellColour(before, last, 1));

    data->loadImages(*panel, true);
    panel->calcBoth();
    const QImage after = GraphFixture::paint(area);
    // After the second load each end has to show the colour the other end had. This comparison
    // between two pictures works only because the colour range did not move with the data.
    QCOMPARE(cellColour(after, 0, 1), cellColour(before, last, 1));
    QCOMPARE(cellColour(after, last, 1), cellColour(before, 0, 1));
}

void TestMaps::mapsRepaintWhenMapCalculationEnds_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("map button") << "CalcMapB";
    QTest::newRow("full recalculation") << "calcBoth";
    // The first reference out of use: the map refuses.
    QTest::newRow("refused") << "refused";
}

// The "Val" read-out reads the result at once; a picture left as it was
// painted would show the map of before beside it.
void TestMaps::mapsRepaintWhenMapCalculationEnds()
{
    QFETCH(QString, run);
    int resultDraws = 0, dataDraws = 0;
    connect(panel->resultMapWindow(), &DispMBase::draw, this, [&resultDraws] { ++resultDraws; });
    connect(panel->dataMapWindow(), &DispMBase::draw, this, [&dataDraws] { ++dataDraws; });
    // Nothing else pending: what paints below was asked for by the run.
    QCoreApplication::processEvents();
    // The first round of events may have painted; those draws do not count. The second round shows
    // that idle maps do not keep repainting, so later draws belong to the run.
    resultDraws = dataDraws = 0;
    QCoreApplication::processEvents();
    QCOMPARE(resultDraws + dataDraws, 0);

    if (run == "CalcMapB") {
        field<QPushButton>(*panel, "CalcMapB")->click();
    } else if (run == "calcBoth") {
        panel->calcBoth();
    } else {
        panel->referenceRows()[0]->setUse(false);
    }
    // A requested repaint arrives through the event loop and may come after the run has returned.
    // QTRY_VERIFY keeps processing events until the count rises or its time is up.
    QTRY_VERIFY(resultDraws > 0);
    QTRY_VERIFY(dataDraws > 0);
}

void TestMaps::ratio2RangeAndC1LeftAlone()
{
    DispMBase* map = panel->resultMapWindow();
    field<QRadioButton>(*panel, "MapRatio2")->click();
    QCOMPARE(map->colorBar()->zmin, -0.1);
    QCOMPARE(map->colorBar()->zmax, 1.1);
    QCOMPARE(map->maxEdit()->text(), QStringLiteral("1.1"));
    QCOMPARE(map->minEdit()->text(), QStringLiteral("-0.1"));

    // Choosing C1 brings no range of its own: the limits left by ratio 2 must survive both the
    // click and the painting.
    field<QRadioButton>(*panel, "MapC1")->click();
    GraphFixture::paint(map->area());
    QCOMPARE(map->colorBar()->zmin, -0.1);
    QCOMPARE(map->colorBar()->zmax, 1.1);
    QCOMPARE(map->minEdit()->text(), QStringLiteral("-0.1"));
}

void TestMaps::shiftDoubleClickNeverLowersMinimum_data()
{
    QTest::addColumn<double>("typedOffset");  // typed minimum, relative to the data minimum
    QTest::newRow("minimum above the data stays") << 0.1;
    QTest::newRow("minimum below the data is raised to it") << -0.3;
}

void TestMaps::shiftDoubleClickNeverLowersMinimum()
{
    QFETCH(double, typedOffset);
    DispMBase* map = panel->resultMapWindow();
    DispArea* area = map->area();
    GraphFixture::paint(area);
    double min, max;
    dataRange(*panel, kValence, min, max);
    const QPoint inside(area->width() / 2, area->height() / 2);

    // A plain double click fits both limits to the data, giving a known start for the typed
    // minimum.
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(map->colorBar()->zmin, min);
    QCOMPARE(map->colorBar()->zmax, max);

    const double typed = min + typedOffset;
    typeInto(map->minEdit(), QString::number(typed, 'g', 6));
    const double before = map->colorBar()->zmin;
    // The field holds six significant digits, so the limit is compared with the rounded text and
    // not with typed itself.
    QCOMPARE(before, QString::number(typed, 'g', 6).toDouble());

    QTest::mouseDClick(area, Qt::LeftButton, Qt::ShiftModifier, inside);
    // The shifted click may raise the minimum to the data but not lower it. With offset 0.1 the
    // typed value is the larger and stays; with -0.3 the data minimum is the larger and replaces
    // it.
    QCOMPARE(map->colorBar()->zmin, std::max(before, min));
    QVERIFY(map->colorBar()->zmin >= before);
    QCOMPARE(map->colorBar()->zmax, max);
}

void TestMaps::readoutsOnAndBeyondMaps()
{
    const int w = data->width;
    DispMBase* result = panel->resultMapWindow();
    DispMBase* dataMap = panel->dataMapWindow();
    GraphFixture::paint(result->area());
    GraphFixture::paint(dataMap->area());

    // On the map: the cell under the cursor, column 2 of row 1.
    const ChCoord& rc = result->area()->coord;
    moveTo(result->area(), QPoint(int(rc.toScreenX(2.5)), int(rc.toScreenY(1.5))));
    QCOMPARE(result->valEdit()->text(),
             QString::number(panel->resultPixels()[1 * w + 2].values[kValence], 'g', 6));
    const ChCoord& dc = dataMap->area()->coord;
    moveTo(dataMap->area(), QPoint(int(dc.toScreenX(2.5)), int(dc.toScreenY(1.5))));
    const AEPoint* row1 = panel->energyPointRows()[0];
    QCOMPARE(dataMap->valEdit()->text(), QString::number(row1->absorbanceAt(1 * w + 2), 'g', 6));

    // Zoomed out, the corner of the area lies beyond the maps.
    for (DispMBase* map : {result, dataMap}) {
        DispArea* area = map->area();
        wheel(area, QPoint(area->width() / 2, area->height() / 2), -10);
        area->repaint();
        moveTo(area, QPoint(area->width() - 2, 2));
        QVERIFY(area->coord.toRealX(area->width() - 2) > w);
    }
    QCOMPARE(result->valEdit()->text(), QStringLiteral("0"));
    QCOMPARE(dataMap->valEdit()->text(), QStringLiteral("-1"));

    // Just right of the last column of a lower row: off the map, not the
    // first pixel of the next row.
    panel->receiveNowPosInMap(w + 0.5, 0.5);
    QCOMPARE(result->valEdit()->text(), QStringLiteral("0"));
    panel->receiveNowPosInDMap(w + 0.5, 0.5);
    QCOMPARE(dataMap->valEdit()->text(), QStringLiteral("-1"));
    panel->receiveNowPosInDMap(-0.5, 1.5);
    QCOMPARE(dataMap->valEdit()->text(), QStringLiteral("-1"));
}

void TestMaps::dataMapFitsChosenImage()
{
    DispMBase* map = panel->dataMapWindow();
    // Works out the limits from the row's own pixels, independently of the map under test.
    auto range = [](const AEPoint* row, double& min, double& max) {
        min = 1e300;
        max = -1e300;
        for (int k = 0; k < row->pixelCount(); ++k) {
            min = std::min(min, row->absorbanceAt(k));
            max = std::max(max, row->absorbanceAt(k));
        }
    };
    double min, max;
    GraphFixture::paint(map->area());
    range(panel->energyPointRows()[0], min, max);
    QCOMPARE(map->colorBar()->zmin, min);
    QCOMPARE(map->colorBar()->zmax, max);

    qobject_cast<QRadioButton*>(GraphFixture::tableCell(*panel, 3, 11))->click();  // "Show Map" of row 4
    GraphFixture::paint(map->area());
    range(panel->energyPointRows()[3], min, max);
    QCOMPARE(map->colorBar()->zmin, min);
    QCOMPARE(map->colorBar()->zmax, max);
    QCOMPARE(map->maxEdit()->text(), QString::number(max, 'g', 6));
}

void TestMaps::cellsMatchPerCellFill_data()
{
    QTest::addColumn<int>("mw");
    QTest::addColumn<int>("mh");
    QTest::addColumn<QRectF>("view");  // the real range: x0, y0 and its size
    QTest::addColumn<bool>("grid");

    // The area is 41 x 29 pixels.
    QTest::newRow("whole map") << 5 << 3 << QRectF(0, 0, 5, 3) << false;
    QTest::newRow("whole map, grid") << 5 << 3 << QRectF(0, 0, 5, 3) << true;
    QTest::newRow("cells below a pixel") << 97 << 61 << QRectF(0, 0, 97, 61) << false;
    QTest::newRow("cells below a pixel, grid") << 97 << 61 << QRectF(0, 0, 97, 61) << true;
    QTest::newRow("zoomed in, uneven cells") << 7 << 5 << QRectF(1.3, 0.7, 3.9, 2.2) << true;
    // Cells are about 41 / 13.7 = 3 pixels wide here, below the limit of 4, so no outline is
    // expected although the grid is on.
    QTest::newRow("zoomed out") << 7 << 5 << QRectF(-3.1, -2.3, 13.7, 9.9) << true;
    QTest::newRow("panned half off") << 6 << 4 << QRectF(3.4, -1.6, 6, 4) << false;
    QTest::newRow("panned half off, grid") << 6 << 4 << QRectF(3.4, -1.6, 6, 4) << true;
    QTest::newRow("nothing on screen") << 6 << 4 << QRectF(20, 20, 6, 4) << true;
    // 41 / 13 is about 3.2 pixels and 29 / 7 about 4.1: the height would allow outlines, the width
    // does not, and both have to.
    QTest::newRow("cells 3 px wide, 4 px high, grid") << 13 << 7 << QRectF(0, 0, 13, 7) << true;
}

// The painter that looks up each screen pixel's cell must give the picture
// of filling (and outlining) every cell in turn; outlines only on cells of
// 4 pixels or more each way, since finer ones would hide the map.
void TestMaps::cellsMatchPerCellFill()
{
    QFETCH(int, mw);
    QFETCH(int, mh);
    QFETCH(QRectF, view);
    QFETCH(bool, grid);
    const int W = 41, H = 29;
    ChCoord c;
    c.setArea(0, H, W, 0);
    c.setRealRange(view.left(), view.top(), view.right(), view.bottom());
    auto colourOf = [mw](qint64 i) {
        return qRgb(int(37 * i % 256), int(91 * (i / mw) % 256), int(i % mw * 53 % 256));
    };
    const QColor gridColour(200, 200, 200);
    const bool outlined = grid && std::fabs(c.toScreenX(1) - c.toScreenX(0)) >= 4
                          && std::fabs(c.toScreenY(1) - c.toScreenY(0)) >= 4;

    QImage perCell(W, H, QImage::Format_RGB32);
    perCell.fill(Qt::white);
    {
        QPainter p(&perCell);
        p.setPen(gridColour);
        for (int r = 0; r < mh; ++r)
            for (int col = 0; col < mw; ++col) {
                const int x0 = int(c.toScreenX(col)), y0 = int(c.toScreenY(r));
                const int x1 = int(c.toScreenX(col + 1)), y1 = int(c.toScreenY(r + 1));
                p.fillRect(x0, y0, x1 - x0, y1 - y0, QColor::fromRgb(colourOf(qint64(r) * mw + col)));
                if (outlined)
                    p.drawRect(x0, y0, x1 - x0, y1 - y0);
            }
    }
    QImage byLookup(W, H, QImage::Format_RGB32);
    byLookup.fill(Qt::white);
    {
        QPainter p(&byLookup);
        MapCells(c, mw, mh, W, H).paint(&p, colourOf, grid, gridColour);
    }
    QCOMPARE(byLookup, perCell);
}

void TestMaps::squarePixelsInAnyWindowShape_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("wide") << QSize(1000, 360);
    QTest::newRow("tall") << QSize(640, 1000);
}

// The map stretched with its window: circles became ellipses.
void TestMaps::squarePixelsInAnyWindowShape()
{
    QFETCH(QSize, window);
    for (DispMBase* map : {panel->resultMapWindow(), panel->dataMapWindow()}) {
        map->resize(window);
        // A window system may apply a new size later, so the test waits for it before painting.
        QTRY_COMPARE(map->size(), window);
        DispArea* area = map->area();
        const QImage img = GraphFixture::paint(area);
        const ChCoord& c = area->coord;
        const double across = c.toScreenX(1) - c.toScreenX(0);
        // The order of subtraction is turned round against the line above because screen y falls
        // as real y grows; both lengths come out positive.
        const double up = c.toScreenY(0) - c.toScreenY(1);
        QVERIFY(across > 10);
        QVERIFY2(std::fabs(across - up) < 1.0, qPrintable(QString("%1 x %2").arg(across).arg(up)));
        // The painted cells: neither white nor the frame's grey nor label ink.
        QRect cells;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px(img.pixel(x, y));
                // White, grey and black have saturation 0, so only coloured pixels extend the
                // bounding box.
                if (px.saturation() > 60)
                    cells |= QRect(x, y, 1, 1);
            }
        // If nothing coloured was painted, this is 0.0 / 0, a NaN; the comparison below is then
        // false and the test fails as it should.
        const double aspect = double(cells.width()) / cells.height();
        const double want = double(data->width) / data->height;
        QVERIFY2(std::fabs(aspect - want) < 0.05 * want, qPrintable(QString::number(aspect)));
    }
}

// The cursor's position read as the map pixel it is on, with that pixel's value.
void TestMaps::readoutNamesWholePixel()
{
    const int w = data->width;
    DispMBase* result = panel->resultMapWindow();
    GraphFixture::paint(result->area());
    const ChCoord& c = result->area()->coord;
    moveTo(result->area(), QPoint(int(c.toScreenX(3.8)), int(c.toScreenY(2.2))));
    QCOMPARE(result->findChild<QLineEdit*>("XPos")->text(), QStringLiteral("3"));
    QCOMPARE(result->findChild<QLineEdit*>("YPos")->text(), QStringLiteral("2"));
    QCOMPARE(result->valEdit()->text(),
             QString::number(panel->resultPixels()[2 * w + 3].values[kValence], 'g', 6));
    // Left of the map: a negative pixel, off the map.
    panel->resultMapWindow()->receiveNowPos(-0.5, 1.5);
    QCOMPARE(result->findChild<QLineEdit*>("XPos")->text(), QStringLiteral("-1"));
}

void TestMaps::titlesNameQuantity_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("valence") << "MapValence";
    QTest::newRow("ratio 2") << "MapRatio2";
    QTest::newRow("dMut 1") << "MapDMut1";
    QTest::newRow("C1") << "MapC1";
}

void TestMaps::titlesNameQuantity()
{
    QFETCH(QString, button);
    // Asked for as QAbstractButton, so the lookup does not depend on the kind of button.
    auto* b = field<QAbstractButton>(*panel, qPrintable(button));
    QVERIFY(b);
    b->click();
    // The title repeats the clicked button's own text, and the fixed part goes through the
    // translation context of FourPs, so the check does not depend on the language.
    QCOMPARE(panel->resultMapWindow()->titleLabel()->text(), FourPs::tr("Result Map: %1").arg(b->text()));
    // The data map names the energy of the image it shows.
    const QString energy = QStringLiteral("8313");  // the first row's, whose image is shown
    GraphFixture::paint(panel->dataMapWindow()->area());
    QCOMPARE(panel->dataMapWindow()->titleLabel()->text(), FourPs::tr("Data Map: %1 eV").arg(energy));
}

// "with Grid" on a map whose cells are a pixel or two turned it grey.
void TestMaps::noGridOnFineCells()
{
    field<QCheckBox>(*panel, "MapWGrid")->setChecked(true);
    DispArea* area = panel->resultMapWindow()->area();
    const QRgb grid = qRgb(200, 200, 200);
    auto gridPixels = [&] {
        const QImage img = GraphFixture::paint(area);
        const ChCoord& c = area->coord;
        return countColour(img, grid,
                           QRect(QPoint(int(c.toScreenX(0)), int(c.toScreenY(data->height))),
                                 QPoint(int(c.toScreenX(data->width)), int(c.toScreenY(0)))));
    };
    QVERIFY(gridPixels() > 0);  // cells of tens of pixels are outlined
    // Zoomed far out, cells of a few pixels are not.
    wheel(area, QPoint(area->width() / 2, area->height() / 2), -30);
    QVERIFY(std::fabs(area->coord.toScreenX(1) - area->coord.toScreenX(0)) < 4);
    QCOMPARE(gridPixels(), 0);
}

// A pixel whose data hold no number was drawn black, the bottom of the
// scale, and a masked one grey without a word: both are grey now, outside
// every colour of the scale, with "no data" beside each bar, and they take
// no part in the colour ranges.
void TestMaps::missingAndMaskedPixelsDrawnAsNoData()
{
    DispMBase* result = panel->resultMapWindow();
    DispMBase* dataMap = panel->dataMapWindow();
    QVERIFY(result->noDataLabel()->isHidden());
    QVERIFY(dataMap->noDataLabel()->isHidden());

    const int w = data->width, h = data->height;
    AEPoint* row = panel->energyPointRows()[0];
    std::vector<double> plane(row->absorbance(), row->absorbance() + row->pixelCount());
    plane[size_t(1 * w + 2)] = std::numeric_limits<double>::quiet_NaN();
    A2DData holed;
    holed.setAbsorbancePlane(w, h, plane.data());
    FrameSource source;
    source.file = row->imageFile();
    row->takeFrame(holed, source);
    QVERIFY(panel->resultIsNonEquiv());
    QVERIFY(!result->noDataLabel()->isHidden());
    QVERIFY(!dataMap->noDataLabel()->isHidden());

    const auto cellColour = [](DispMBase* map, const QImage& img, int x, int y) {
        const ChCoord& c = map->area()->coord;
        return img.pixel(int(c.toScreenX(x + 0.5)), int(c.toScreenY(y + 0.5)));
    };
    field<QRadioButton>(*panel, "MapC1")->click();  // a range fitted to the data
    result->area()->scaleSet = false;
    QImage shown = GraphFixture::paint(result->area());
    QCOMPARE(cellColour(result, shown, 2, 1), ColorScale::noData);
    QVERIFY(cellColour(result, shown, 3, 1) != ColorScale::noData);
    QVERIFY(std::isfinite(result->colorBar()->zmin) && std::isfinite(result->colorBar()->zmax));
    QVERIFY(result->colorBar()->zmin < result->colorBar()->zmax);
    const QImage picture = GraphFixture::paint(dataMap->area());
    QCOMPARE(cellColour(dataMap, picture, 2, 1), ColorScale::noData);
    QVERIFY(std::isfinite(dataMap->colorBar()->zmin)
            && dataMap->colorBar()->zmin < dataMap->colorBar()->zmax);

    // The row made whole again, a masked pixel alone is no data.
    plane[size_t(1 * w + 2)] = 0.5;
    A2DData whole;
    whole.setAbsorbancePlane(w, h, plane.data());
    row->takeFrame(whole, source);
    QVERIFY(dataMap->noDataLabel()->isHidden());
    QVERIFY(result->noDataLabel()->isHidden());
    MaskRegion keep;
    keep.points = {QPointF(0, 0), QPointF(w, h - 1)};  // every row but the last
    panel->addRegion(keep);
    QCOMPARE(panel->appliedMask().keptCount(), qint64(w * (h - 1)));
    QVERIFY(!result->noDataLabel()->isHidden());
    shown = GraphFixture::paint(result->area());
    QCOMPARE(cellColour(result, shown, 0, h - 1), ColorScale::noData);
    QVERIFY(cellColour(result, shown, 0, 0) != ColorScale::noData);
}

// The scale bar was drawn only into exported pictures.
void TestMaps::scaleBarFollowsPixelSize()
{
    auto* size = field<QLineEdit>(*panel, "PixelSize");
    QVERIFY(size);
    const auto texts = [](DispMBase* map) {
        QStringList out;
        for (const GraphFixture::DrawnText& t : GraphFixture::drawnTexts(map->area()))
            out << t.text;
        return out;
    };
    // Six pixels across: a quarter is 1.5 pixels, 2.25 µm, a bar of 2 µm.
    const QString bar = QStringLiteral("2 µm");
    QVERIFY(!texts(panel->resultMapWindow()).contains(bar));
    size->setText(QStringLiteral("1.5"));
    QVERIFY(texts(panel->resultMapWindow()).contains(bar));
    QVERIFY(texts(panel->dataMapWindow()).contains(bar));
    size->setText(QStringLiteral("none"));
    QVERIFY(!texts(panel->resultMapWindow()).contains(bar));
}

// Painting set the titles, so a window showed a stale one until its next
// paint, and a paint could change the layout it was painting.
void TestMaps::titlesFollowTheDataNotThePaint()
{
    auto* energy = qobject_cast<QLineEdit*>(GraphFixture::tableCell(*panel, 0, 4));
    QVERIFY(energy);
    energy->setText(QStringLiteral("8315"));
    QCOMPARE(panel->dataMapWindow()->titleLabel()->text(), FourPs::tr("Data Map: %1 eV").arg("8315"));
    field<QAbstractButton>(*panel, "MapRatio2")->click();
    const QString title = panel->resultMapWindow()->titleLabel()->text();
    QCOMPARE(title, FourPs::tr("Result Map: %1").arg(field<QAbstractButton>(*panel, "MapRatio2")->text()));
    for (DispMBase* map : {panel->resultMapWindow(), panel->dataMapWindow()}) {
        map->titleLabel()->setText(QStringLiteral("left alone"));
        GraphFixture::paint(map->area());
        QCOMPARE(map->titleLabel()->text(), QStringLiteral("left alone"));
    }
    DispABase* muts = panel->displayWindow()->disp(Displays::Muts);
    muts->setXYTitle(QStringLiteral("x"), QStringLiteral("y"));
    GraphFixture::paint(muts->area());
    QCOMPARE(muts->xTitle, QStringLiteral("x"));
}

// Creates the QApplication that the widgets need. The .moc file has to be included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMaps)
#include "tst_maps.moc"
