/*
 * Works the result map's masks as a user does, with mouse strokes, a typed threshold and button
 * clicks, and compares the outcome with pictures or numbers worked out here. Each test gets a
 * fresh small data set and a calculated panel whose map has been painted, because strokes are
 * turned into screen positions through the map's own coordinates. A stroke changes the panel's
 * mask, the map is counted again with it, and the statistics dialog, the region spectrum, the
 * session and the exported file are then read back against that mask.
 */
#include <QtTest>
#include <QAbstractButton>
#include <QScrollBar>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cmath>

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "FourPs.h"
#include "SessionFile.h"
#include "PanelSession.h"
#include "MapKind.h"
#include "GraphFixture.h"
#include "Mask.h"
#include "MaskControls.h"
#include "RegionStats.h"
#include "AEPoint.h"
#include "PanelMasks.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The expected pictures are written for this size: 8 rows of 12 characters, 96 pixels. Changing
// either number means redrawing them.
constexpr int kWidth = 12;
constexpr int kHeight = 8;

// "1" for a kept pixel, "." for a masked one, rows from y = 0 up.
QString picture(const Mask& m)
{
    // A mask 3 wide and 2 high that keeps only pixel (1, 0) becomes ".1./...", the row y = 0
    // coming first.
    QString s;
    for (int r = 0; r < m.height; ++r) {
        if (r > 0)
            s += '/';
        for (int c = 0; c < m.width; ++c)
            s += m.kept(qint64(r) * m.width + c) ? '1' : '.';
    }
    return s;
}

// The reverse of picture(). The first row sets the width, so all rows must be equally long:
// ".1./..." gives a 3 by 2 mask with only keep[1] set.
Mask fromPicture(const QString& text)
{
    const QStringList rows = text.split('/');
    Mask m = Mask::maskingAll(rows.first().size(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            m.keep[r * m.width + c] = rows[r][c] == '1';
    return m;
}

// Takes map coordinates, in which pixel x runs from x to x + 1 and has its middle at x + 0.5. The
// area must have been painted for its coordinates to hold.
QPoint screenOf(DispArea* area, const QPointF& p)
{
    const ChCoord& c = area->coord;
    return QPoint(int(std::lround(c.toScreenX(p.x()))), int(std::lround(c.toScreenY(p.y()))));
}

// A left-button drag on the map, as the mouse makes it.
void drag(DispArea* area, const QPointF& from, const QPointF& to)
{
    const QPoint a = screenOf(area, from), b = screenOf(area, to);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, a);
    // Built by hand so that it says the left button is still held: a move has no button of its
    // own, only the set of those that are down.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(area->mapToGlobal(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns once the area has handled the move, so the release cannot overtake it.
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, b);
}

// The straightforward mean and sample SD of a row's absorbance over the
// pixels keep holds (0 for a masked one), and their count.
RegionSpectrumPoint directMean(const AEPoint* row, double energy, const QVector<char>& keep)
{
    // Two passes, the mean first and then the squared distances from it, so that the result owes
    // nothing to the code under test. Values 1, 2 and 3 give mean 2, squares 2 and SD sqrt(2 / 2)
    // = 1. At least one finite kept pixel is needed, or the mean is 0 / 0.
    RegionSpectrumPoint p;
    p.energy = energy;
    const double* mu = row->absorbance();
    double sum = 0;
    for (qint64 i = 0; i < row->pixelCount(); ++i)
        if (keep[int(i)] && std::isfinite(mu[i])) {
            sum += mu[i];
            ++p.pixels;
        }
    p.mean = sum / double(p.pixels);
    double squares = 0;
    for (qint64 i = 0; i < row->pixelCount(); ++i)
        if (keep[int(i)] && std::isfinite(mu[i]))
            squares += (mu[i] - p.mean) * (mu[i] - p.mean);
    // One pixel has no spread to estimate, and n - 1 would divide by 0, so its SD is 0.
    p.sd = p.pixels > 1 ? std::sqrt(squares / double(p.pixels - 1)) : 0.0;
    return p;
}

QStringList logLines(const FourPs& panel)
{
    // Blank lines are dropped, so the size counts messages and can serve as a position for mid().
    auto* log = panel.findChild<QTextEdit*>(QStringLiteral("Message"));
    return log ? log->toPlainText().split('\n', Qt::SkipEmptyParts) : QStringList();
}

}  // namespace

class TestRegions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function and again for every data row,
    // so no region drawn in one row reaches the next.
    void init();
    void cleanup();

    void regionsDrawnWithTheMouse_data();
    void regionsDrawnWithTheMouse();
    void statisticsDialogShowsTheDrawnRegion();
    void typedThreshold_data();
    void typedThreshold();
    void regionSpectrum_data();
    void regionSpectrum();
    void spectrumExportRefusesInputs();

private:
    // Strokes: "R x0 y0 x1 y1" and "E ..." drag a rectangle or an ellipse
    // between two corners, "P x y x y ..." clicks a polygon's corners and
    // its first again; a leading "-" checks "Subtract" for the stroke.
    void draw(const QString& strokes);

    GraphFixture* data = nullptr;
    FourPs* panel = nullptr;
};

void TestRegions::init()
{
    data = new GraphFixture(kWidth, kHeight);
    QVERIFY(data->ok());
    panel = new FourPs;
    data->loadAll(*panel);
    QVERIFY(panel->resultIsNonEquiv());
    QCOMPARE(panel->resultWidth(), kWidth);
    QVERIFY(GraphFixture::showWindows(*panel));
    // Painted before any stroke, since screenOf() reads the coordinates of the painted map.
    GraphFixture::paint(panel->resultMapWindow()->area());
}

void TestRegions::cleanup()
{
    // The panel goes before the fixture it was loaded from.
    delete panel;
    panel = nullptr;
    delete data;
    data = nullptr;
}

// A failed QVERIFY in here leaves only draw(); the calling test goes on, though it is counted as
// failed. Strokes are separated by ";" and build on the regions already drawn.
void TestRegions::draw(const QString& strokes)
{
    DispArea* area = panel->resultMapWindow()->area();
    auto* mode = panel->findChild<QComboBox*>(QStringLiteral("MaskRegionMode"));
    auto* subtract = panel->findChild<QCheckBox*>(QStringLiteral("MaskSubtractCB"));
    QVERIFY(mode && subtract);
    for (QString stroke : strokes.split(';', Qt::SkipEmptyParts)) {
        // After "; " a stroke starts with a space, which would hide its leading "-".
        stroke = stroke.trimmed();
        // Set for every stroke, so that one without "-" adds again after one that subtracted.
        subtract->setChecked(stroke.startsWith('-'));
        if (stroke.startsWith('-'))
            stroke.remove(0, 1);
        const QStringList f = stroke.split(' ', Qt::SkipEmptyParts);
        QVector<QPointF> points;
        // Starts after the shape's letter and takes numbers in pairs: "R 2.2 1.2 5.8 4.8" gives
        // the points (2.2, 1.2) and (5.8, 4.8).
        for (int k = 1; k + 1 < f.size(); k += 2)
            points << QPointF(f[k].toDouble(), f[k + 1].toDouble());
        const char shape = f.first().at(0).toLatin1();
        // The enum value is used as the combo box's index, so the box must list its entries in the
        // enum's order.
        mode->setCurrentIndex(shape == 'R'   ? MaskControls::Rectangle
                              : shape == 'E' ? MaskControls::Ellipse
                                             : MaskControls::Polygon);
        if (shape == 'P') {
            for (const QPointF& p : points)
                QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, screenOf(area, p));
            // The same point rounds to the same screen position, so this click lands exactly on
            // the first corner and closes the polygon.
            QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, screenOf(area, points.first()));
        } else {
            drag(area, points[0], points[1]);
        }
    }
}

// The corners lie off the pixel edges and middles, so that rounding to screen positions cannot tip
// a pixel in or out. A pixel belongs to a shape when its middle does.
void TestRegions::regionsDrawnWithTheMouse_data()
{
    QTest::addColumn<QString>("strokes");
    QTest::addColumn<QString>("expected");
    // From 2.2 to 5.8 lie the middles 2.5 to 5.5, columns 2 to 5; from 1.2 to 4.8 likewise rows 1
    // to 4, which makes 16 pixels.
    QTest::newRow("rectangle") << "R 2.2 1.2 5.8 4.8"
                               << "............/..1111....../..1111....../..1111....../..1111....../"
                                  "............/............/............";
    // Dragged from its top right corner to its bottom left.
    QTest::newRow("ellipse, dragged backwards")
        << "E 10.8 7.3 0.2 0.7"
        << "............/..1111111.../.111111111../11111111111./11111111111./.111111111../"
           "..1111111.../............";
    // The slanted side is x + y = 6.3. In row 0, at y = 0.5, the middles below 5.8 are in, which
    // is six; in row 5, at y = 5.5, only 0.5 is below 0.8.
    QTest::newRow("polygon") << "P 0.2 0.2 6.1 0.2 0.2 6.1"
                             << "111111....../11111......./1111......../111........./11........../"
                                "1.........../............/............";
    // The ellipse is a circle of radius 3.2 about (6, 4). At y = 1.5 it reaches about 2.0 to each
    // side, so the middles 4.5 to 7.5 go and four pixels are cut from row 1.
    QTest::newRow("rectangle less an ellipse")
        << "R 0.2 0.2 11.8 7.8; -E 2.8 0.8 9.2 7.2"
        << "111111111111/1111....1111/111......111/111......111/111......111/111......111/"
           "1111....1111/111111111111";
    // Subtracting first starts from everything kept.
    QTest::newRow("subtracted rectangle") << "-R 2.2 1.2 5.8 4.8"
                                          << "111111111111/11....111111/11....111111/11....111111/"
                                             "11....111111/111111111111/111111111111/111111111111";
    QTest::newRow("polygon added to a rectangle")
        << "R 8.2 4.2 11.8 7.8; P 0.2 0.2 6.1 0.2 0.2 6.1"
        << "111111....../11111......./1111......../111........./11......1111/1.......1111/"
           "........1111/........1111";
}

void TestRegions::regionsDrawnWithTheMouse()
{
    QFETCH(QString, strokes);
    QFETCH(QString, expected);
    draw(strokes);
    QCOMPARE(picture(panel->chosenMask()), expected);
    // The map was counted again with it: the histograms hold its pixels only.
    QCOMPARE(picture(panel->appliedMask()), expected);

    // A session keeps the drawn regions, and a panel given them draws the
    // same mask at its next map (a drawn mask was lost on saving).
    const SessionFile saved = PanelSession::capture(*panel);
    QVERIFY(saved.regions);
    // One region per stroke: a single ";" separates two strokes, so two regions are saved.
    QCOMPARE(saved.regions->size(), strokes.count(';') + 1);
    QCOMPARE(saved.versionNeeded(), 3);
    SessionFile back;
    QString error;
    QVERIFY2(SessionFile::parse(saved.toJson(QStringLiteral("/d")), QStringLiteral("/d"), back, error),
             qPrintable(error));
    QVERIFY(back.regions);
    // A second panel with the same data but nothing drawn on it, so its mask can come only from
    // the regions read back.
    FourPs other;
    data->loadAll(other);
    other.setRegions(PanelSession::maskRegions(*back.regions));
    other.calcBoth();
    QCOMPARE(picture(other.appliedMask()), expected);
    const HistBins& h = panel->lastMapResult().thickness;
    qint64 counted = h.under + h.over;
    for (int c : h.counts)
        counted += c;
    // Pixels beyond the histogram's range are counted in under and over, so with them the sum is
    // all the kept pixels: 16 for the first rectangle.
    QCOMPARE(counted, qint64(expected.count('1')));
}

void TestRegions::statisticsDialogShowsTheDrawnRegion()
{
    const QString rectangle = "............/..1111....../..1111....../..1111....../..1111....../"
                              "............/............/............";
    const QString less = "............/..1111....../..11......../..11......../..11......../"
                         "............/............/............";
    draw("R 2.2 1.2 5.8 4.8");
    auto* statsButton = panel->findChild<QPushButton*>(QStringLiteral("MaskStatsB"));
    QVERIFY(statsButton);
    // The second pass works on from the first, with the dialog already opened once, so its numbers
    // must follow the changed region.
    for (const QString& region : {rectangle, less}) {
        // Takes columns 4 and 5 out of rows 2 to 4, six pixels, which leaves 10 of the 16.
        if (region == less)
            draw("-R 4.2 2.2 6.8 4.8");
        QCOMPARE(picture(panel->appliedMask()), region);
        QTest::mouseClick(statsButton, Qt::LeftButton);
        auto* dialog = panel->findChild<QDialog*>(QStringLiteral("RegionStatsDialog"));
        QVERIFY(dialog);
        // The window system may show the dialog a little later, so this goes on trying until it is
        // visible.
        QTRY_VERIFY(dialog->isVisible());
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("RegionStatsTable"));
        QVERIFY(table);

        // What the table shows is what the statistics give for the region.
        const QVector<QuantityStats> want =
            Methods::regionStatistics(panel->lastMapResult(), fromPicture(region), panel->fittedValences());
        QCOMPARE(want.size(), 4);  // the valence, two fractions, the edge step
        QCOMPARE(table->rowCount(), want.size());
        QCOMPARE(table->columnCount(), 7);
        // The whole table in sight (the dialog once opened cutting off the SD,
        // median and percentiles), the quantities named as the window names them.
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        QVERIFY(!table->verticalScrollBar()->isVisible());
        QVERIFY(!table->findItems(QStringLiteral("Ratio 1"), Qt::MatchExactly).isEmpty());
        for (int r = 0; r < want.size(); ++r) {
            // The statistics name some quantities by their map's file name, whereas the table uses
            // the text of that map's button. A name that no map kind has is shown as it is.
            QString shownName = want[r].name;
            for (const MapKindInfo& k : kMapKinds)
                if (want[r].name == QLatin1String(k.fileName))
                    shownName = panel->findChild<QAbstractButton*>(QLatin1String(k.mapButton))->text();
            QCOMPARE(table->item(r, 0)->text(), shownName);
            QCOMPARE(table->item(r, 1)->text().toLongLong(), qint64(region.count('1')));
            // In the order of the table's columns 2 to 6; column 0 is the name and column 1 the
            // pixel count.
            const double numbers[] = {want[r].mean, want[r].sd, want[r].median, want[r].p5, want[r].p95};
            for (int c = 0; c < 5; ++c) {
                bool ok = false;
                const double shown = table->item(r, 2 + c)->text().toDouble(&ok);
                // The cells are text, so the numbers are compared to 1e-5 of their size; the added
                // 1e-12 lets a value of 0 match.
                QVERIFY2(ok && std::fabs(shown - numbers[c]) <= 1e-5 * std::fabs(numbers[c]) + 1e-12,
                         qPrintable(QString("%1, column %2: %3 for %4")
                                        .arg(want[r].name)
                                        .arg(2 + c)
                                        .arg(table->item(r, 2 + c)->text())
                                        .arg(numbers[c], 0, 'g', 17)));
            }
        }
        // The region's valences are not those of the whole map.
        const QVector<QuantityStats> whole =
            Methods::regionStatistics(panel->lastMapResult(), Mask(), panel->fittedValences());
        // A default Mask() masks nothing, so the count is 12 * 8 = 96. Differing means show that
        // the table did not simply give the whole map's numbers.
        QVERIFY(whole[0].count == kWidth * kHeight && whole[0].mean != want[0].mean);

        // "Copy" puts the table on the clipboard: a title line, then a line
        // per row, cells separated by tabs.
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        // The spy starts after clear(), whose own change of the clipboard would otherwise be
        // counted.
        QSignalSpy copied(clipboard, &QClipboard::dataChanged);
        auto* copy = dialog->findChild<QPushButton*>(QStringLiteral("RegionStatsCopyB"));
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(copied.count(), 1);
        const QStringList lines = clipboard->text().split('\n');
        // Split without dropping empty parts, so a line break after the last row would already
        // fail here: four rows make five lines.
        QCOMPARE(lines.size(), table->rowCount() + 1);
        QStringList head;
        for (int c = 0; c < table->columnCount(); ++c)
            head << table->horizontalHeaderItem(c)->text();
        QCOMPARE(lines.first(), head.join('\t'));
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            QCOMPARE(lines[r + 1], cells.join('\t'));
        }

        // "Print to Log" writes how many pixels, then a line of the table's
        // numbers for each quantity.
        const int before = logLines(*panel).size();
        auto* log = dialog->findChild<QPushButton*>(QStringLiteral("RegionStatsLogB"));
        QVERIFY(log);
        QTest::mouseClick(log, Qt::LeftButton);
        const QStringList logged = logLines(*panel).mid(before);
        QCOMPARE(logged.size(), table->rowCount() + 1);
        // Goes through the panel's own translation, so the comparison holds in whichever language
        // the panel logs.
        QCOMPARE(logged.first(), FourPs::tr("Region statistics over %1 of %2 pixels:")
                                     .arg(region.count('1'))
                                     .arg(kWidth * kHeight));
        for (int r = 0; r < table->rowCount(); ++r) {
            const auto cell = [&](int c) { return table->item(r, c)->text(); };
            // Given several strings at once, arg() fills all the places in one pass, so a "%" in a
            // cell is not taken for a place. The "% " after 5 and 95 is no place either and stays.
            QCOMPARE(logged[r + 1], FourPs::tr("%1: %2 pixels, mean %3, SD %4, median %5, 5 % %6, 95 % %7")
                                        .arg(cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)));
        }
    }
}

void TestRegions::typedThreshold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("applied");
    QTest::newRow("a percentage") << "5" << true;
    // Only the lower limit counts: a percentage over 100 is accepted.
    QTest::newRow("above 100") << "1000" << true;
    QTest::newRow("text") << "abc" << false;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("negative") << "-5" << false;
}

// A threshold that does not parse once masked with 0 % or the default
// without a word; now it masks nothing and the log says why.
void TestRegions::typedThreshold()
{
    QFETCH(QString, typed);
    QFETCH(bool, applied);
    auto* percent = panel->findChild<QLineEdit*>(QStringLiteral("MaskThresholdPercent"));
    auto* box = panel->findChild<QCheckBox*>(QStringLiteral("MaskThresholdCB"));
    QVERIFY(percent && box);
    // The old text is deleted separately because keyClicks() with an empty string types nothing;
    // this leaves the field empty for that row.
    percent->selectAll();
    QTest::keyClick(percent, Qt::Key_Delete);
    QTest::keyClicks(percent, typed);
    QTest::keyClick(percent, Qt::Key_Return);
    // Counted after Return, so only what ticking the box logs is looked at.
    const int before = logLines(*panel).size();
    // A check box answers only to clicks on its box and label, which may end before the middle of
    // a wide widget, so the click goes near the left edge.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
    // The box stays ticked even when the threshold is refused, which is why saving has to look at
    // the text again.
    QVERIFY(box->isChecked());
    const QString refusal =
        FourPs::tr("The mask threshold \"%1\" is not a number of at least 0: it is not applied.").arg(typed);
    QCOMPARE(logLines(*panel).mid(before).contains(refusal), !applied);
    // An empty mask stands for no masking at all, not for a map with no pixel left.
    QCOMPARE(panel->appliedMask().isEmpty(), !applied);

    // Saved, such a session could not be opened again: it is not saved.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.ostra"));
    // A refused save must return false and also leave no file behind.
    QCOMPARE(PanelSession::save(*panel, path), applied);
    QCOMPARE(QFile::exists(path), applied);
    if (!applied)
        QCOMPARE(
            logLines(*panel).last(),
            PanelSession::tr("Can't save the session [%1]: the mask threshold \"%2\" is not a number of at "
                             "least 0. Correct it or untick the threshold.")
                .arg(path, typed));
}

void TestRegions::regionSpectrum_data()
{
    QTest::addColumn<QString>("strokes");  // empty: a click on one pixel
    QTest::addColumn<QString>("kept");     // the pixels the spectrum is over
    QTest::newRow("rectangle") << "R 2 1 7 4"
                               << "";
    QTest::newRow("rectangle less an ellipse") << "R 0 0 12 8; -E 3 2 9 6"
                                               << "";
    // Pixel x = 5, y = 3, the only row that uses "kept"; its index is 3 * 12 + 5 = 41.
    QTest::newRow("clicked pixel") << ""
                                   << "5 3";
}

// A region's mean spectrum could be neither seen nor saved as numbers.
void TestRegions::regionSpectrum()
{
    QFETCH(QString, strokes);
    QFETCH(QString, kept);
    DispArea* area = panel->resultMapWindow()->area();
    QVector<char> keep(kWidth * kHeight, 0);
    if (strokes.isEmpty()) {
        const QStringList xy = kept.split(' ');
        const int x = xy[0].toInt(), y = xy[1].toInt();
        // Half a pixel is added to click the middle, where rounding cannot reach a neighbour.
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, screenOf(area, QPointF(x + 0.5, y + 0.5)));
        keep[y * kWidth + x] = 1;
    } else {
        // These corners lie on pixel edges, so the expected pixels are taken from the applied mask
        // and not from a picture.
        draw(strokes);
        const Mask& mask = panel->appliedMask();
        QVERIFY(mask.fits(kWidth, kHeight));
        for (int i = 0; i < keep.size(); ++i)
            keep[i] = mask.kept(i);
    }
    auto* show = panel->findChild<QPushButton*>(QStringLiteral("RegionSpectrumB"));
    QVERIFY(show);
    show->click();
    const PanelMasks* masks = panel->findChild<PanelMasks*>();
    QVERIFY(masks);
    // The table's Use and Energy columns.
    QVector<const AEPoint*> used;
    QVector<double> energies;
    // used and energies grow together, so index j means the same row in both and in the shown
    // spectrum.
    for (int r = 0; r < panel->energyPointRows().size(); ++r)
        if (qobject_cast<QCheckBox*>(GraphFixture::tableCell(*panel, r, 1))->isChecked()) {
            used << panel->energyPointRows()[r];
            energies << qobject_cast<QLineEdit*>(GraphFixture::tableCell(*panel, r, 4))->text().toDouble();
        }
    QVERIFY(used.size() >= 4);
    const QVector<RegionSpectrumPoint>& got = masks->shownSpectrum();
    QCOMPARE(got.size(), used.size());
    for (int j = 0; j < used.size(); ++j) {
        const RegionSpectrumPoint want = directMean(used[j], energies[j], keep);
        QCOMPARE(got[j].energy, want.energy);
        QCOMPARE(got[j].pixels, want.pixels);
        QVERIFY(std::fabs(got[j].mean - want.mean) <= 1e-12 * std::fabs(want.mean));
        // Measured against the mean, not the SD: a single pixel has SD 0, which would allow no
        // rounding at all.
        QVERIFY(std::fabs(got[j].sd - want.sd) <= 1e-9 * std::fabs(want.mean));
    }
    // Shown in "Muts", named by its pixels.
    QStringList texts;
    for (const GraphFixture::DrawnText& t :
         GraphFixture::drawnTexts(panel->displayWindow()->disp(Displays::Muts)->area()))
        texts << t.text;
    // The label counts the pixels, so the clicked one is shown as "Region (1 px)".
    QVERIFY2(texts.contains(FourPs::tr("Region (%1 px)").arg(got.first().pixels)),
             qPrintable(texts.join('|')));

    // The file holds the same numbers, one line per used row.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spectrum.csv"));
    QVERIFY(const_cast<PanelMasks*>(masks)->exportSpectrum(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF, and the empty part after the last one is dropped.
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), used.size() + 1);
    QCOMPARE(lines.first(), QStringLiteral("energy,mean,sd,pixels"));
    for (int j = 0; j < used.size(); ++j) {
        const QStringList f4 = lines[j + 1].split(',');
        QCOMPARE(f4.size(), 4);
        QCOMPARE(f4[0].toDouble(), got[j].energy);
        QVERIFY(std::fabs(f4[1].toDouble() - got[j].mean) <= 1e-9 * std::fabs(got[j].mean));
        QVERIFY(std::fabs(f4[2].toDouble() - got[j].sd) <= 1e-9 * std::fabs(got[j].mean) + 1e-12);
        QCOMPARE(f4[3].toLongLong(), got[j].pixels);
    }
}

// Tries to export over an image the panel reads from: the call must fail, add to the log and leave
// every byte as it was.
void TestRegions::spectrumExportRefusesInputs()
{
    PanelMasks* masks = panel->findChild<PanelMasks*>();
    QVERIFY(masks);
    const QString image = panel->energyPointRows().first()->imageFile();
    QFile f(image);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed so that the export is not met by a file still open here, and the later open() reads
    // from the start again.
    f.close();
    const int lines = logLines(*panel).size();
    QVERIFY(!masks->exportSpectrum(image));
    QVERIFY(logLines(*panel).size() > lines);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Nor is a folder that cannot be written to a crash.
    QVERIFY(!masks->exportSpectrum(QStringLiteral("/nonexistent-folder/spectrum.csv")));
    QVERIFY(logLines(*panel).last().contains(QStringLiteral("/nonexistent-folder/spectrum.csv")));
}

QTEST_MAIN(TestRegions)
#include "tst_regions.moc"
