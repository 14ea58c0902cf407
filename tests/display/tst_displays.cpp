/*
 * Checks that a Displays window lays out its graph frames in a grid and passes their signals on
 * with enough information to tell the frames apart. Tests look up a frame by id through disp(),
 * make it paint or send mouse input to its area, and read what the window emitted from signal
 * spies. Every test builds its own window, so no state passes between rows, and cleanup() requires
 * that no top-level widget remains. The define must come before QtTest is included, because it
 * selects how the header's mouse functions deliver events.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>
#include <QGridLayout>
#include <QLabel>

#include "DispABase.h"
#include "DispArea.h"
#include "Displays.h"

class TestDisplays : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void placesFrames_data();
    void placesFrames();
    void m2m3IsRegisteredButHidden();
    void unknownIdIsNull();
    void relaysDraw_data();
    void relaysDraw();
    void relaysMouseWithFrame_data();
    void relaysMouseWithFrame();
};

void TestDisplays::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Columns and rows count from 0. Four frames fill the top row; in the middle row Muts covers
// columns 1 and 2, which puts LcfVsMps in column 3.
void TestDisplays::placesFrames_data()
{
    QTest::addColumn<Displays::DispId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("columnSpan");
    QTest::newRow("Ref1") << Displays::Ref1 << "Ref1" << 0 << 0 << 1;
    QTest::newRow("Ref2") << Displays::Ref2 << "Ref2" << 1 << 0 << 1;
    QTest::newRow("Ref3") << Displays::Ref3 << "Ref3" << 2 << 0 << 1;
    QTest::newRow("Ref4") << Displays::Ref4 << "Ref4" << 3 << 0 << 1;
    QTest::newRow("Target") << Displays::Target << "Target" << 0 << 1 << 1;
    QTest::newRow("Muts") << Displays::Muts << "Muts" << 1 << 1 << 2;
    QTest::newRow("LcfVsMps") << Displays::LcfVsMps << "LCF vs MPS" << 3 << 1 << 1;
    QTest::newRow("HistA") << Displays::HistA << "Histgram of a" << 0 << 2 << 1;
    QTest::newRow("HistDMut") << Displays::HistDMut << "Histgram of dMut" << 1 << 2 << 1;
    QTest::newRow("DMutVsA") << Displays::DMutVsA << "dMut/v or a" << 2 << 2 << 1;
}

void TestDisplays::placesFrames()
{
    QFETCH(Displays::DispId, id);
    QFETCH(QString, title);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, columnSpan);
    Displays d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* grid = d.findChild<QGridLayout*>("DispL");
    QVERIFY(grid);
    // Four, three and three frames make the ten. M2M3 has an id as well but must not take a cell.
    QCOMPARE(grid->count(), 10);
    DispABase* frame = d.disp(id);
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->titleLabel()->text(), title);
    QVERIFY(frame->xTitleInGraph && frame->yTitleInGraph);
    // Starts at -1, which no row expects, so a frame missing from the grid cannot pass by
    // accident.
    int r = -1, c = -1, rs = -1, cs = -1;
    grid->getItemPosition(grid->indexOf(frame), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, 1);
    QCOMPARE(cs, columnSpan);
}

void TestDisplays::m2m3IsRegisteredButHidden()
{
    Displays d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    DispABase* frame = d.disp(Displays::M2M3);
    QVERIFY(frame);
    // Being a child of the window, the frame is destroyed with it although no layout holds it.
    QCOMPARE(frame->parentWidget(), static_cast<QWidget*>(&d));
    QCOMPARE(frame->titleLabel()->text(), QString("M2/M3"));
    QVERIFY(!frame->isVisible());
    QCOMPARE(d.findChild<QGridLayout*>("DispL")->indexOf(frame), -1);
}

void TestDisplays::unknownIdIsNull()
{
    Displays d;
    // 42 stands for an id that was not registered. Callers get null for it and have to check
    // before use.
    QVERIFY(!d.disp(static_cast<Displays::DispId>(42)));
}

void TestDisplays::relaysDraw_data()
{
    QTest::addColumn<Displays::DispId>("id");
    QTest::newRow("Ref1") << Displays::Ref1;
    QTest::newRow("Muts") << Displays::Muts;
    QTest::newRow("DMutVsA") << Displays::DMutVsA;
    QTest::newRow("M2M3, not shown") << Displays::M2M3;
}

void TestDisplays::relaysDraw()
{
    QFETCH(Displays::DispId, id);
    Displays d;
    // The window is never shown here, so no paint from the window system can add to the count.
    QSignalSpy spy(&d, &Displays::draw);
    DispABase* frame = d.disp(id);
    QImage img(200, 200, QImage::Format_RGB32);
    frame->area()->render(&img);  // one paint of that frame only
    // Exactly one signal also means that the other frames stayed silent.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).value<Displays::DispId>(), id);
    QCOMPARE(spy.first().at(1).value<DispABase*>(), frame);
    // Only tested for not being null: the painter existed during the paint and must not be used
    // now.
    QVERIFY(spy.first().at(2).value<QStylePainter*>());
}

void TestDisplays::relaysMouseWithFrame_data()
{
    QTest::addColumn<Displays::DispId>("id");
    QTest::newRow("HistA") << Displays::HistA;
    QTest::newRow("Muts") << Displays::Muts;
}

// Press, drag and release arrive with the frame's pointer; double clicks are
// not passed on.
void TestDisplays::relaysMouseWithFrame()
{
    QFETCH(Displays::DispId, id);
    Displays d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    DispABase* frame = d.disp(id);
    DispArea* area = frame->area();
    QSignalSpy pressSpy(&d, &Displays::mPressed);
    QSignalSpy dragSpy(&d, &Displays::mDragging);
    QSignalSpy releaseSpy(&d, &Displays::mReleased);
    QSignalSpy frameDClick(frame, &DispABase::mDClicked);
    const QPoint a(area->width() / 2, area->height() / 2);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, a);
    // A single move, so a single drag signal is expected. The offset of 5 pixels makes it a real
    // change of position.
    QTest::mouseMove(area, a + QPoint(5, 5));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, a + QPoint(5, 5));
    QCOMPARE(pressSpy.count(), 1);
    QCOMPARE(dragSpy.count(), 1);
    QCOMPARE(releaseSpy.count(), 1);
    for (const QSignalSpy* spy : {&pressSpy, &dragSpy, &releaseSpy}) {
        QCOMPARE(spy->first().at(0).value<DispABase*>(), frame);
        // Address comparison: the window relays the area's own mouse record and makes no copy.
        QCOMPARE(spy->first().at(1).value<MouseC*>(), &area->mouse);
    }

    // The drag spy is left as it is, since its count is not looked at again.
    pressSpy.clear();
    releaseSpy.clear();
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, a);
    QCOMPARE(frameDClick.count(), 1);
    // The double click's own first press and both releases pass; nothing more.
    QCOMPARE(pressSpy.count(), 1);
    QCOMPARE(releaseSpy.count(), 2);
    // Looks the signal up by its normalised signature. -1 means the class does not declare it, so
    // a double click can be followed only at the frame itself.
    QCOMPARE(d.metaObject()->indexOfSignal("mDClicked(DispABase*,MouseC*)"), -1);
}

QTEST_MAIN(TestDisplays)
#include "tst_displays.moc"
