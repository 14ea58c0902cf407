/*
 * Checks the exported pictures: maps rendered from their values, and display widgets saved as PNG,
 * SVG or PDF. For maps, a cBar supplies range and colours to a MapImageSource, a MapPlane points
 * it at the values, and render() paints what layoutOf() has arranged, so the tests find their
 * pixels through the same layout. Widget pictures go through WidgetExport, where the file's suffix
 * chooses the format. The last tests check that the frames offer these exports in their context
 * menu and that a right drag does not open it.
 */
#include <QtTest>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "DispABase.h"
#include "DispArea.h"
#include "ColorScale.h"
#include "DispMBase.h"
#include "MapImage.h"
#include "MapImageLayout.h"
#include "WidgetExport.h"
#include "cBar.h"

// Lets a RowOrder travel through the test table, which stores its cells as QVariant. The macro has
// to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(RowOrder)

namespace {

// A file that cannot be opened gives empty bytes, so the check for the expected start then fails
// instead of passing unnoticed.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestMapImage : public QObject
{
    Q_OBJECT
private slots:
    void layoutKeepsPixelsWholeAndApart_data();
    void layoutKeepsPixelsWholeAndApart();
    void roundLength_data();
    void roundLength();
    void scaleBarOnlyWithAPixelSize();
    void renderShowsRowsAsTheWindow_data();
    void renderShowsRowsAsTheWindow();
    void renderUsesTheBarsStretch();
    void renderDrawsMissingPixelsAsNoData_data();
    void renderDrawsMissingPixelsAsNoData();
    void savedPngIsTheRendering();
    void widgetPictures_data();
    void widgetPictures();
    void widgetPictureRefusesOtherSuffixes();
    void framesOfferExport();
    void rightClickOpensTheMenuRightDragDoesNot();
};

// The scale is the smallest whole factor that brings the longer side to at least 512 pixels: 100 *
// 5 = 500 is too short, so 100 x 50 gets 6. A side that is already longer keeps a scale of 1 and
// is never shrunk.
void TestMapImage::layoutKeepsPixelsWholeAndApart_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("pixelSize");
    QTest::addColumn<int>("scale");
    QTest::newRow("one pixel") << 1 << 1 << 0.0 << 512;
    QTest::newRow("demo size") << 32 << 32 << 0.0 << 16;
    QTest::newRow("not a divisor of 512") << 100 << 50 << 2.5 << 6;
    QTest::newRow("just over 512") << 513 << 1 << 0.0 << 1;
    QTest::newRow("one row of a long map") << 3 << 700 << 1.0 << 1;
    QTest::newRow("detector size") << 2048 << 2048 << 0.65 << 1;
}

void TestMapImage::layoutKeepsPixelsWholeAndApart()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, pixelSize);
    QFETCH(int, scale);
    // 17 and 40 are the height and width of a value label, fixed here so that the layout does not
    // depend on a font.
    const MapImageLayout l = MapImageLayout::compute(width, height, 17, 40, pixelSize);
    QCOMPARE(l.scale, scale);
    QCOMPARE(l.map.size(), QSize(width * scale, height * scale));
    QVERIFY(std::max(l.map.width(), l.map.height()) >= MapImageLayout::leastLongSide);
    const QRect image(QPoint(0, 0), l.size);
    // The parts have to lie inside the image as well as apart from each other, since whatever
    // reached past the edge would be cut off.
    for (const QRect& r : {l.title, l.map, l.bar, l.maxLabel, l.minLabel})
        QVERIFY(image.contains(r));
    QVERIFY(!l.map.intersects(l.bar));
    QVERIFY(!l.map.intersects(l.title));
    QVERIFY(!l.bar.intersects(l.maxLabel));
    QVERIFY(!l.maxLabel.intersects(l.minLabel));
    if (pixelSize > 0) {
        QVERIFY(!l.scaleBar.isEmpty());
        QVERIFY(image.contains(l.scaleLabel));
        QVERIFY(!l.scaleBar.intersects(l.map));
        // The bar is as long as the length it reads, in the map's pixels.
        QVERIFY(std::abs(l.scaleBar.width() - l.scaleLength / pixelSize * scale) <= 0.5);
    }
}

// The result is the largest 1, 2 or 5 times a power of ten that does not exceed the limit, so 333
// gives 200 and 1.99 gives 1. Zero, negative limits and NaN give 0, which stands for no bar.
void TestMapImage::roundLength_data()
{
    QTest::addColumn<double>("most");
    QTest::addColumn<double>("length");
    QTest::newRow("exactly 5") << 5.0 << 5.0;
    QTest::newRow("under 2") << 1.99 << 1.0;
    QTest::newRow("between 2 and 5") << 333.0 << 200.0;
    QTest::newRow("tiny") << 0.0072 << 0.005;
    QTest::newRow("a power of ten") << 1000.0 << 1000.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("not a number") << double(NAN) << 0.0;
}

void TestMapImage::roundLength()
{
    QFETCH(double, most);
    QFETCH(double, length);
    QCOMPARE(MapImageLayout::roundLength(most), length);
}

void TestMapImage::scaleBarOnlyWithAPixelSize()
{
    const MapImageLayout none = MapImageLayout::compute(64, 64, 17, 40, 0);
    QVERIFY(none.scaleBar.isEmpty());
    QCOMPARE(none.scaleLength, 0.0);
    // 64 pixels of 1.5 um: a quarter of the 96 um is 24, so a 20 um bar.
    const MapImageLayout some = MapImageLayout::compute(64, 64, 17, 40, 1.5);
    QCOMPARE(some.scaleLength, 20.0);
    // 64 pixels are drawn at a scale of 8, so 20 / 1.5 = 13.33 data pixels become 106.67 and are
    // rounded to 107.
    QCOMPARE(some.scaleBar.width(), qRound(20 / 1.5 * some.scale));
    // The scale bar gets extra height in the image instead of covering part of the map.
    QVERIFY(some.size.height() > none.size.height());
}

void TestMapImage::renderShowsRowsAsTheWindow_data()
{
    QTest::addColumn<RowOrder>("rows");
    QTest::addColumn<int>("topRow");  // the map row drawn at the top
    QTest::newRow("row 0 at the bottom") << RowOrder::BottomUp << 1;
    QTest::newRow("detector rows, row 0 at the top") << RowOrder::TopDown << 0;
}

void TestMapImage::renderShowsRowsAsTheWindow()
{
    QFETCH(RowOrder, rows);
    QFETCH(int, topRow);
    cBar bar;
    // Three columns, two rows; row 0 holds the range's ends and a value past it.
    const std::vector<double> v = {0, 1, 5, 1, 0, -5};
    MapImageSource s = MapImageSource::fromBar(bar, 0, 1);
    // The plane refers to the vector's storage, so the vector has to live, and keep its size,
    // until the last render.
    s.map = MapPlane{v.data(), 3, 2, rows};
    const QImage image = MapImage::render(s);
    const MapImageLayout l = MapImage::layoutOf(s);
    QCOMPARE(image.size(), l.size);
    // Three columns need 171, as 170 * 3 = 510 still falls short of 512.
    QCOMPARE(l.scale, 171);
    const QRgb black = bar.table.first()->rgb();
    const QRgb white = bar.table.last()->rgb();
    // Values past the range, 5 and -5, take the colours of its ends, white and black, and are not
    // treated as missing.
    const QRgb expected[2][3] = {{black, white, white}, {white, black, black}};  // map rows 0 and 1
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 3; ++c)
            // Both corners of the square: every image pixel of a data pixel has its colour.
            for (const QPoint d : {QPoint(0, 0), QPoint(l.scale - 1, l.scale - 1)}) {
                // Turns a map row into its place in the image: the row named by topRow is drawn
                // first, the other one below it.
                const int drawnAt = row == topRow ? 0 : 1;
                const QPoint at = l.map.topLeft() + QPoint(c * l.scale, drawnAt * l.scale) + d;
                QCOMPARE(image.pixel(at), expected[row][c]);
            }
}

void TestMapImage::renderUsesTheBarsStretch()
{
    cBar bar;
    bar.setRange(0, 1);
    // The table's end moved down to the middle of the range, as a handle drag does.
    bar.indexAtTop = 2.0 * bar.count;
    // The table now ends at 0.5, so 0.6 lies beyond it and takes the last colour; without the
    // stretch it would get one from inside the table.
    const std::vector<double> v = {0.6};
    // Called without limits, fromBar() takes the range from the bar itself, including the shifted
    // end, and the upper label has to follow that too.
    MapImageSource s = MapImageSource::fromBar(bar);
    s.map = MapPlane{v.data(), 1, 1};
    const QImage image = MapImage::render(s);
    QCOMPARE(image.pixel(MapImage::layoutOf(s).map.center()), bar.rgbAt(0.6));
    QCOMPARE(bar.rgbAt(0.6), bar.table.last()->rgb());
    QCOMPARE(s.labelMax, bar.spanMax());
}

void TestMapImage::renderDrawsMissingPixelsAsNoData_data()
{
    QTest::addColumn<double>("hole");
    QTest::addColumn<bool>("legend");
    QTest::newRow("NaN") << double(NAN) << true;
    QTest::newRow("-inf") << -double(INFINITY) << true;
    QTest::newRow("+inf") << double(INFINITY) << true;
    QTest::newRow("every pixel a value") << 0.5 << false;
}

// A missing pixel once took the table's bottom colour, as if it were the
// range's minimum; now it is grey, and the legend beside the bar says so.
void TestMapImage::renderDrawsMissingPixelsAsNoData()
{
    QFETCH(double, hole);
    QFETCH(bool, legend);
    cBar bar;
    // The hole is entry 1, that is column 1 of row 0. The other three values are finite, so the
    // hole alone decides whether the legend appears.
    const std::vector<double> v = {0, hole, 1, 0.25};
    MapImageSource s = MapImageSource::fromBar(bar, 0, 1);
    s.map = MapPlane{v.data(), 2, 2};
    const QImage image = MapImage::render(s);
    const MapImageLayout l = MapImage::layoutOf(s);
    // Pixel (1, 0) lies in the bottom row, right.
    const QPoint at = l.map.topLeft() + QPoint(l.scale + l.scale / 2, l.scale + l.scale / 2);
    // Compares two truths: the pixel is grey exactly when a legend is expected. The last row of
    // the table thus checks that a proper value is not painted grey.
    QCOMPARE(image.pixel(at) == ColorScale::noData, legend);
    QCOMPARE(!l.noDataSwatch.isEmpty(), legend);
    QVERIFY(!MapImage::noDataText().isEmpty());
    if (!legend) {
        // A map without holes is drawn as it always was.
        QCOMPARE(l.size, MapImageLayout::compute(2, 2, l.maxLabel.height(), l.maxLabel.width(), 0).size);
        return;
    }
    const QRect whole(QPoint(0, 0), l.size);
    QVERIFY(whole.contains(l.noDataSwatch) && whole.contains(l.noDataLabel));
    for (const QRect& r : {l.map, l.bar, l.maxLabel, l.minLabel}) {
        QVERIFY(!l.noDataSwatch.intersects(r));
        QVERIFY(!l.noDataLabel.intersects(r));
    }
    QCOMPARE(image.pixel(l.noDataSwatch.center()), ColorScale::noData);
    // Counts the dark pixels inside the label's rectangle. The layout only reserves the space;
    // this shows that a text was really painted there.
    int inked = 0;
    for (int y = l.noDataLabel.top(); y <= l.noDataLabel.bottom(); ++y)
        for (int x = l.noDataLabel.left(); x <= l.noDataLabel.right(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    QVERIFY(inked > 10);
}

void TestMapImage::savedPngIsTheRendering()
{
    cBar bar;
    const std::vector<double> v = {0.25, 0.5, 0.75, 1.0, 0.0, 0.1};
    MapImageSource s = MapImageSource::fromBar(bar, 0, 1);
    s.map = MapPlane{v.data(), 2, 3};
    s.name = QStringLiteral("Valence");
    s.pixelSize = 0.5;
    QTemporaryDir dir;
    const QString path = dir.filePath("map.png");
    QString error;
    QVERIFY2(MapImage::savePng(path, s, error), qPrintable(error));
    const QImage read(path);
    // The reader may pick another pixel format for a PNG, so the image is converted before the
    // comparison with the rendering.
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), MapImage::render(s));
    // The folder does not exist, so saving has to return false and name the path in the message,
    // without creating the folder.
    QVERIFY(!MapImage::savePng(dir.filePath("no/such/map.png"), s, error));
    QVERIFY(error.contains("no/such/map.png"));
}

void TestMapImage::widgetPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    // The files are recognised by their first bytes, so a picture in the wrong format cannot pass
    // on its name. The hex escape stops before the P, which is not a hex digit.
    QTest::newRow("png") << "graph.png" << QByteArray("\x89PNG");
    QTest::newRow("svg, upper-case suffix") << "graph.SVG" << QByteArray("<?xml");
    QTest::newRow("pdf") << "graph.pdf" << QByteArray("%PDF");
}

void TestMapImage::widgetPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    DispABase frame;
    frame.titleLabel()->setText(QStringLiteral("Muts"));
    frame.resize(300, 200);
    QTemporaryDir dir;
    QString error;
    // The suffix selects the format whatever its case, which the row with .SVG covers.
    QVERIFY2(WidgetExport::save(frame.content(), dir.filePath(name), error), qPrintable(error));
    const QByteArray bytes = fileBytes(dir.filePath(name));
    QVERIFY(bytes.startsWith(start));
    // A PNG has the size of the widget in pixels, while the vector formats are not checked for
    // size.
    if (name.endsWith("png"))
        QCOMPARE(QImage::fromData(bytes).size(), frame.content()->size());
    if (name.endsWith("SVG"))
        QVERIFY(bytes.contains("Muts"));  // text stays text
}

void TestMapImage::widgetPictureRefusesOtherSuffixes()
{
    QLabel label(QStringLiteral("x"));
    label.resize(20, 20);
    QTemporaryDir dir;
    QString error;
    QVERIFY(!WidgetExport::save(&label, dir.filePath("graph.jpg"), error));
    // The message has to name a suffix that would work, and the refused call must not leave a file
    // behind.
    QVERIFY(error.contains(".png"));
    QVERIFY(!QFile::exists(dir.filePath("graph.jpg")));
    QVERIFY(!WidgetExport::save(&label, dir.filePath("no/such/graph.png"), error));
}

void TestMapImage::framesOfferExport()
{
    DispABase graph;
    QMenu graphMenu;
    graph.fillContextMenu(&graphMenu);
    // Actions are found by their object name among the menu's children, so renaming one or giving
    // it another parent breaks this lookup.
    QVERIFY(graphMenu.findChild<QAction*>(QStringLiteral("exportAction")));

    DispMBase map;
    QMenu plain;
    map.fillContextMenu(&plain);
    QVERIFY(plain.findChild<QAction*>(QStringLiteral("exportAction")));
    QVERIFY(!plain.findChild<QAction*>(QStringLiteral("exportMapAction")));
    int asked = 0;
    // Has to be set before the menu is filled: the entry for the map's values is added only when
    // there is a function to call. That is why a second menu is built here.
    map.exportMap = [&asked] { ++asked; };
    QMenu withValues;
    map.fillContextMenu(&withValues);
    QAction* values = withValues.findChild<QAction*>(QStringLiteral("exportMapAction"));
    QVERIFY(values);
    values->trigger();
    QCOMPARE(asked, 1);
}

// A right press may start a drag in a graph: only a right click that stays
// put opens the menu, and it never blocks the drag's events.
void TestMapImage::rightClickOpensTheMenuRightDragDoesNot()
{
    DispABase frame;
    frame.resize(400, 300);
    frame.show();
    // The window has to be on the screen before the mouse events are sent and before a menu can
    // become visible.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    DispArea* area = frame.area();
    QSignalSpy asked(area, &DispArea::contextMenuAsked);
    QSignalSpy released(&frame, &DispABase::mReleased);
    const QPoint at = area->rect().center();
    QTest::mousePress(area, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseMove(area, at + QPoint(20, 0));
    QTest::mouseRelease(area, Qt::RightButton, Qt::NoModifier, at + QPoint(20, 0));
    // The graph still gets its release, so a drag with the right button can end properly, while no
    // menu was asked for.
    QCOMPARE(released.count(), 1);
    QCOMPARE(asked.count(), 0);
    QVERIFY(!frame.content()->findChild<QMenu*>());

    QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(asked.count(), 1);
    QMenu* menu = frame.content()->findChild<QMenu*>();
    QVERIFY(menu);
    // The click has already returned, so the menu does not hold up the caller; the check is
    // repeated for a while because the popup may appear a little later.
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("exportAction")));
    // Closed by hand, as an open popup would otherwise still be there when the frame is destroyed.
    menu->close();
}

QTEST_MAIN(TestMapImage)
#include "tst_mapimage.moc"
