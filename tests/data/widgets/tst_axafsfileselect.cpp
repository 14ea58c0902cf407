/*
 * Exercises the spectrum selector from file input to painted preview. Small text spectra are
 * written to a temporary folder and handed over by a simulated drop or a newFile call; the tests
 * then look at public fields, signals and the preview. For the preview a DispABase frame is
 * attached with setDisplay, and some tests also run draw with a painter on a recording device,
 * which keeps lines and texts for comparison. Those direct calls need prepareArea first, because
 * they bypass the frame's own paint. Tests that need known fit lines set the edge and region
 * bounds before calling fitLines.
 */
#include <QtTest>
#include <QLoggingCategory>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEngine>
#include <QPushButton>
#include <QStylePainter>
#include <QTemporaryDir>
#include <QTextItem>
#include <QUrl>

#include <cmath>

#include "AXafsFileSelect.h"
#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"

namespace {

// Energies 8300..8400 eV in 5 eV steps; mu steps from 0.2 to 1.2 between
// 8340 and 8345, so the edge lies at 8342.5 and the edge jump is 1.
QByteArray stepSpectrum()
{
    QByteArray text = "# energy mu\n";
    // Both ends are included, so the loop writes (8400 - 8300) / 5 + 1 = 21 points, the count the
    // tests expect in points.
    for (int e = 8300; e <= 8400; e += 5)
        text += QByteArray::number(e) + ' ' + (e < 8345 ? "0.2" : "1.2") + '\n';
    return text;
}

QString writeFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A null path tells the caller that nothing was written; a test then fails on its own checks
    // of the selector.
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(text);
    return path;
}

void dropPath(QWidget* target, const QString& path)
{
    // The mime data may live on the stack because sendEvent delivers both events before it
    // returns.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // A drop reaches a widget only after the drag has entered it.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Keeps what the preview hands to the painter, so that the test can look at
// the lines and texts instead of at pixels.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating missing ones itself, which could turn
    // lines into other primitives before they get here.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    QVector<QLineF> lines;
    // Runs parallel to lines: entry i is the pen colour that was current when line i was drawn.
    // Both drawLines overloads must append to the two lists together.
    QVector<QColor> lineColours;
    QColor pen;
    QStringList texts;
    QVector<QPointF> textPositions;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // QPainter reports state changes here before the drawing they apply to. Without the DirtyPen
    // flag the pen has not changed, so the last colour stays in force.
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyPen)
            pen = changed.pen().color();
    }
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* l, int count) override
    {
        for (int k = 0; k < count; ++k) {
            lines.append(l[k]);
            lineColours.append(pen);
        }
    }
    // Integer lines are converted so that both overloads fill the same list and a test need not
    // know which one the preview used.
    void drawLines(const QLine* l, int count) override
    {
        for (int k = 0; k < count; ++k) {
            lines.append(QLineF(l[k]));
            lineColours.append(pen);
        }
    }
    // Rectangles, paths and polygons are dropped, so lines holds only what was drawn as lines, not
    // the outline of a box.
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.append(item.text());
        textPositions.append(p);
    }
};

// A paint device without pixels: it owns the recording engine and answers the size and resolution
// queries QPainter makes.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(int width, int height)
        : w(width)
        , h(height)
    {
    }
    RecordingEngine engine;
    // The function is const but must return a mutable engine, hence the cast. The engine is a
    // member, so its records stay readable after the painter has ended.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return w;
        case PdmHeight:
            return h;
        case PdmWidthMM:
            // Millimetres at 96 dpi, that is 25.4 mm per 96 pixels, in whole numbers: 400 pixels
            // give 101600 / 960 = 105.
            return w * 254 / 960;
        case PdmHeightMM:
            return h * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this value by the same scale, which gives a ratio of exactly 1. Falling
            // through to 0 would contradict the plain ratio above.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int w, h;
};

// What DispArea does before it asks for a paint: area bottom-up over the
// widget, the range free.
void prepareArea(DispArea* area, int w, int h)
{
    // Cleared so that a test can tell from scaleSet whether the following draw has fitted a range
    // of its own.
    area->scaleSet = false;
    // The bottom edge is passed as h and the top as 0, because pixel rows grow downwards while
    // real values grow upwards.
    area->coord.setArea(0, h, w, 0);
    // A unit range as a placeholder; with a spectrum loaded, draw replaces it by the range of the
    // data.
    area->coord.setRealRange(0, 0, 1, 1);
}

}  // namespace

class TestAXafsFileSelect : public QObject
{
    Q_OBJECT
private slots:
    void readingReportsEdge();
    void spectrumIsReadBeforeOwnersHearOfIt();
    void missingFileReportsNothing();
    void setNewDE_data();
    void setNewDE();
    void clearKeepsSpectrum();
    void spectrumFileNamesWhatIsHeld_data();
    void spectrumFileNamesWhatIsHeld();
    void bgSubtractedAtFollowsSubPost();
    void previewPaints_data();
    void previewPaints();
    void previewDrawsEdgeJump();
    void emptyPreviewDrawsNoTitles();
    void newSpectrumRefitsAndRepaints();
};

void TestAXafsFileSelect::readingReportsEdge()
{
    QTemporaryDir tmp;
    const QString path = writeFixture(tmp, "ref.dat", stepSpectrum());
    AXafsFileSelect sel;
    QSignalSpy edges(&sel, &AXafsFileSelect::foundNewEdge);
    // The file arrives through the drag and drop events, so this covers the event handlers as well
    // as the reading.
    dropPath(&sel, path);
    QVERIFY(sel.valid);
    QCOMPARE(sel.points.size(), 21);
    QCOMPARE(edges.count(), 1);
    QCOMPARE(edges.at(0).at(0).toDouble(), 8342.5);
    QCOMPARE(sel.fileName, QStringLiteral("ref.dat"));
}

void TestAXafsFileSelect::spectrumIsReadBeforeOwnersHearOfIt()
{
    // The panel fills its table in its own newFilePath handler, connected after
    // the selector's; it must find the spectrum already read.
    QTemporaryDir tmp;
    const QString path = writeFixture(tmp, "ref.dat", stepSpectrum());
    AXafsFileSelect sel;
    bool validWhenAnnounced = false;
    // Qt calls directly connected slots in the order of connection, so this lambda runs after
    // anything the constructor connected.
    connect(&sel, &AFileSelect::newFilePath, [&] { validWhenAnnounced = sel.valid; });
    sel.AFileSelect::newFile(path);
    QVERIFY(validWhenAnnounced);
}

void TestAXafsFileSelect::missingFileReportsNothing()
{
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    QSignalSpy edges(&sel, &AXafsFileSelect::foundNewEdge);
    dropPath(&sel, tmp.filePath("missing.dat"));
    QVERIFY(!sel.valid);
    QCOMPARE(edges.count(), 0);
}

void TestAXafsFileSelect::setNewDE_data()
{
    // The typed text is what the keyboard sends and dE is the shift expected afterwards; text that
    // is no number has to leave 0.
    QTest::addColumn<bool>("withSpectrum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("dE");
    QTest::addColumn<bool>("attachTwice");
    QTest::newRow("valid spectrum") << true << "2.5" << 2.5 << false;
    QTest::newRow("no spectrum") << false << "2.5" << 2.5 << false;
    QTest::newRow("not a number") << true << "abc" << 0.0 << false;
    QTest::newRow("frame attached twice") << true << "-1" << -1.0 << true;
}

void TestAXafsFileSelect::setNewDE()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QFETCH(bool, withSpectrum);
    QFETCH(QString, typed);
    QFETCH(double, dE);
    QFETCH(bool, attachTwice);
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    if (withSpectrum) {
        sel.AFileSelect::newFile(writeFixture(tmp, "ref.dat", stepSpectrum()));
        QVERIFY(sel.valid);
    }
    DispABase frame;
    sel.setDisplay(&frame);
    if (attachTwice)
        sel.setDisplay(&frame);

    auto* field = sel.findChild<QLineEdit*>(QStringLiteral("dE"));
    QVERIFY(field);
    // The selector is not shown yet, so isVisible would be false here. isVisibleTo asks whether
    // the field would appear once its parent does.
    QVERIFY(sel.findChild<QWidget*>(QStringLiteral("dEBase"))->isVisibleTo(&sel));
    sel.show();
    // The window has to be up before the field is given the focus and the key events.
    QVERIFY(QTest::qWaitForWindowExposed(&sel));
    field->setFocus();
    // With the old text selected, typing replaces it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, typed);

    // The spy starts after the typing, so it counts only what the Return key sets off.
    QSignalSpy updated(&sel, &AXafsFileSelect::updated);
    // A shift that reads as the one there (0) changes nothing.
    const bool changes = withSpectrum && dE != 0.0;
    // ignoreMessage also acts as a check: the test fails if the announced message never comes.
    // "set new de" is due at every confirmation, "bb" only when the shift really changes.
    QTest::ignoreMessage(QtDebugMsg, "set new de");
    if (changes)
        QTest::ignoreMessage(QtDebugMsg, "bb");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(sel.dE, dE);
    // With the frame attached twice the count must still be 1; a doubled connection would show up
    // as 2.
    QCOMPARE(updated.count(), changes ? 1 : 0);
    // Confirmed once more, as leaving the field does: nothing new.
    QTest::ignoreMessage(QtDebugMsg, "set new de");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(updated.count(), changes ? 1 : 0);
    // Hiding takes the focus away, which would finish the edit once more.
    field->blockSignals(true);
    sel.hide();
}

void TestAXafsFileSelect::clearKeepsSpectrum()
{
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    sel.AFileSelect::newFile(writeFixture(tmp, "ref.dat", stepSpectrum()));
    QVERIFY(sel.valid);
    // Both spies start after the file was read, so they see only what the Clear button causes.
    QSignalSpy edges(&sel, &AXafsFileSelect::foundNewEdge);
    QSignalSpy paths(&sel, &AFileSelect::newFilePath);
    QTest::mouseClick(sel.findChild<QPushButton*>(QStringLiteral("ClearB")), Qt::LeftButton);
    QCOMPARE(paths.count(), 1);
    QVERIFY(paths.at(0).at(0).toString().isEmpty());
    QVERIFY(sel.valid);
    QCOMPARE(sel.points.size(), 21);
    // Clearing the name announces the edge again, with the same value, because the spectrum is
    // still held.
    QCOMPARE(edges.count(), 1);
    QCOMPARE(edges.at(0).at(0).toDouble(), 8342.5);
}

void TestAXafsFileSelect::spectrumFileNamesWhatIsHeld_data()
{
    // Files given to the selector in turn ("" is Clear); the one whose
    // spectrum it holds at the end, "" for none.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("held");
    QTest::newRow("read") << QStringList{"ref.dat"} << "ref.dat";
    QTest::newRow("another read") << QStringList{"ref.dat", "other.dat"} << "other.dat";
    QTest::newRow("missing file keeps the spectrum") << QStringList{"ref.dat", "missing.dat"} << "ref.dat";
    QTest::newRow("Clear keeps the spectrum") << QStringList{"ref.dat", ""} << "ref.dat";
    QTest::newRow("a folder keeps the spectrum") << QStringList{"ref.dat", "."} << "ref.dat";
    // A file that exists but has no points does replace the spectrum, unlike a missing file or a
    // folder. The next row checks that a missing file afterwards does not bring the first one
    // back.
    QTest::newRow("file without a spectrum") << QStringList{"ref.dat", "empty.dat"} << "";
    QTest::newRow("then a missing one") << QStringList{"ref.dat", "empty.dat", "missing.dat"} << "";
    QTest::newRow("nothing yet") << QStringList{"missing.dat", ""} << "";
}

void TestAXafsFileSelect::spectrumFileNamesWhatIsHeld()
{
    QFETCH(QStringList, given);
    QFETCH(QString, held);
    QTemporaryDir tmp;
    writeFixture(tmp, "ref.dat", stepSpectrum());
    writeFixture(tmp, "other.dat", stepSpectrum());
    writeFixture(tmp, "empty.dat", QByteArray());
    AXafsFileSelect sel;
    // An empty name stands for Clear and "." for the temporary folder itself; other names are
    // files in it, whether written above or not.
    for (const QString& name : given) {
        if (name.isEmpty())
            sel.clearFileName();
        else
            sel.AFileSelect::newFile(name == "." ? tmp.path() : tmp.filePath(name));
    }
    // The empty case is handled apart because filePath with an empty name would still give a path,
    // not an empty string.
    QCOMPARE(sel.spectrumFile(), held.isEmpty() ? QString() : tmp.filePath(held));
    // valid and spectrumFile have to agree: a name is given exactly when a spectrum is held.
    QCOMPARE(sel.valid, !held.isEmpty());
}

void TestAXafsFileSelect::bgSubtractedAtFollowsSubPost()
{
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    sel.AFileSelect::newFile(writeFixture(tmp, "ref.dat", stepSpectrum()));
    // The bounds leave the step out of both fits: up to 8330 all points are at 0.2, and from 8360
    // on all are at 1.2.
    sel.preEdgeEnd = 8330;
    sel.edge = 8342.5;
    sel.postEdgeStart = 8360;
    sel.fitLines();
    double out = 0;
    QVERIFY(sel.bgSubtractedAt(8390, out));
    QVERIFY(qAbs(out - 1.0) < 1e-6);  // 1.2 above a pre-edge line at 0.2
    sel.subPost = true;
    QVERIFY(sel.bgSubtractedAt(8390, out));
    // With subPost the post-edge line at 1.2 is taken away as well, so nothing is left at 8390.
    QVERIFY(qAbs(out) < 1e-6);
    // The last point is at 8400, so 8401 lies outside the data and the call reports failure
    // instead of extrapolating.
    QVERIFY(!sel.bgSubtractedAt(8401, out));
}

void TestAXafsFileSelect::previewPaints_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("step spectrum") << stepSpectrum();
    // A single point spans nothing in either direction, and the flat row below spans nothing in
    // mu. Both would divide by zero if the range were used as it is.
    QTest::newRow("one point") << QByteArray("8300 0.5\n");
    QTest::newRow("flat") << QByteArray("8300 0.5\n8310 0.5\n8320 0.5\n8330 0.5\n");
    QTest::newRow("no spectrum") << QByteArray();
}

void TestAXafsFileSelect::previewPaints()
{
    QFETCH(QByteArray, text);
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    if (!text.isEmpty())
        sel.AFileSelect::newFile(writeFixture(tmp, "ref.dat", text));
    DispABase frame;
    frame.resize(400, 300);
    sel.setDisplay(&frame);

    // The whole chain, as a repaint of the frame runs it.
    const QImage image = frame.grab().toImage();
    QVERIFY(!image.isNull());
    // Any spectrum fixes the scale, even one point; without a spectrum it stays free.
    QCOMPARE(frame.area()->scaleSet, !text.isEmpty());

    // A degenerate range must not turn into pixel positions.
    DispArea* area = frame.area();
    RecordingDevice device(400, 300);
    prepareArea(area, 400, 300);
    {
        // The painter lives in its own block so that it has ended before the records are read.
        QStylePainter painter(&device, area);
        sel.draw(&painter);
    }
    for (const QLineF& l : qAsConst(device.engine.lines)) {
        QVERIFY2(std::isfinite(l.x1()) && std::isfinite(l.y1()) && std::isfinite(l.x2())
                     && std::isfinite(l.y2()),
                 "non-finite line handed to the painter");
        // Finite is not enough: a nearly empty range gives huge numbers. The bound is far beyond
        // the 400 by 300 device but catches those.
        QVERIFY(qAbs(l.x1()) < 1e5 && qAbs(l.y1()) < 1e5 && qAbs(l.x2()) < 1e5 && qAbs(l.y2()) < 1e5);
    }
}

void TestAXafsFileSelect::previewDrawsEdgeJump()
{
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    sel.AFileSelect::newFile(writeFixture(tmp, "ref.dat", stepSpectrum()));
    sel.preEdgeEnd = 8330;
    sel.edge = 8342.5;
    sel.postEdgeStart = 8360;
    sel.fitLines();
    DispABase frame;
    frame.resize(400, 300);
    sel.setDisplay(&frame);
    DispArea* area = frame.area();
    RecordingDevice device(400, 300);
    prepareArea(area, 400, 300);
    {
        QStylePainter painter(&device, area);
        sel.draw(&painter);
    }
    // The data range with 5 % on each side.
    const ChCoord& c = area->coord;
    QVERIFY(area->scaleSet);
    // The data span 100 eV, so 5 % is 5 eV: 8300 - 5 and 8400 + 5. In mu the span is 1, which
    // gives 0.2 - 0.05 and 1.2 + 0.05.
    QCOMPARE(c.realX0, 8295.0);
    QCOMPARE(c.realX1, 8405.0);
    QVERIFY(qAbs(c.realY0 - 0.15) < 1e-12);
    QVERIFY(qAbs(c.realY1 - 1.25) < 1e-12);

    const int k = device.engine.texts.indexOf(QStringLiteral("Edge Jump : 1"));
    // On failure the message lists all recorded texts, which shows whether the title is absent or
    // only worded differently.
    QVERIFY2(k >= 0, qPrintable(device.engine.texts.join(" | ")));
    // Against the right end of the frame, under its top edge.
    const QPointF at = device.engine.textPositions.at(k);
    // The left margin in whole pixels, used as a measure of text width: the title may start at
    // most three margins, plus one pixel for rounding, left of the frame's right end.
    const int m = int(400 * c.leftMargin);
    QVERIFY(at.x() >= int(c.frameX1) - 3 * m - 1 && at.x() < c.frameX1);
    QVERIFY(at.y() > c.frameY1 && at.y() < c.frameY1 + 20);

    // The edge in red and both region bounds in pink, as vertical lines.
    auto hasVertical = [&](double realX, const QColor& colour) {
        // Cut to a whole pixel, since the comparison below is exact and expects lines on whole
        // pixel columns. Equal x at both ends is what makes a line vertical.
        const double x = std::trunc(c.toScreenX(realX));
        for (int i = 0; i < device.engine.lines.size(); ++i) {
            const QLineF& l = device.engine.lines.at(i);
            if (l.x1() == x && l.x2() == x && device.engine.lineColours.at(i) == colour)
                return true;
        }
        return false;
    };
    QVERIFY(hasVertical(8342.5, QColor(255, 0, 0)));
    QVERIFY(hasVertical(8330, QColor(255, 200, 200)));
    QVERIFY(hasVertical(8360, QColor(255, 200, 200)));
}

void TestAXafsFileSelect::emptyPreviewDrawsNoTitles()
{
    AXafsFileSelect sel;
    DispABase frame;
    frame.resize(400, 300);
    sel.setDisplay(&frame);
    DispArea* area = frame.area();
    RecordingDevice device(400, 300);
    prepareArea(area, 400, 300);
    {
        QStylePainter painter(&device, area);
        sel.draw(&painter);
    }
    // Without a spectrum draw has to switch the titles off itself, as prepareArea does not touch
    // that flag.
    QVERIFY(!area->coord.drawTitles);
    QVERIFY(device.engine.texts.isEmpty());
    QVERIFY(device.engine.lines.isEmpty());
}

void TestAXafsFileSelect::newSpectrumRefitsAndRepaints()
{
    QTemporaryDir tmp;
    AXafsFileSelect sel;
    DispABase frame;
    frame.resize(400, 300);
    // The frame is attached before any file is read, so the later repaints must come from the
    // selector and not from setDisplay.
    sel.setDisplay(&frame);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    sel.AFileSelect::newFile(writeFixture(tmp, "a.dat", stepSpectrum()));
    // The repaint comes through the event loop, so the check is repeated while events are
    // processed instead of being made once.
    QTRY_VERIFY(frame.area()->scaleSet);
    QCOMPARE(frame.area()->coord.realX0, 8295.0);

    // A spectrum at another energy: the preview must move to it on its own.
    QSignalSpy draws(&frame, &DispABase::draw);
    // The new data span 200 eV, so the 5 % margin is 10 eV and the range becomes 8990 to 9210.
    // Keeping the first range would leave 8295.
    sel.AFileSelect::newFile(writeFixture(tmp, "b.dat", "9000 1\n9100 2\n9200 3\n"));
    QTRY_VERIFY(draws.count() > 0);
    QCOMPARE(frame.area()->coord.realX0, 8990.0);
    QCOMPARE(frame.area()->coord.realX1, 9210.0);
    frame.hide();
}

QTEST_MAIN(TestAXafsFileSelect)
#include "tst_axafsfileselect.moc"
