#pragma once

#include "ui_DispMBase.h"

#include <QFrame>

#include <functional>

class DispArea;
class MouseC;
class PopBase;
class QGridLayout;
class QLabel;
class QMenu;
class QLineEdit;
class QStylePainter;
class cBar;

// A map: header row with cursor and value readouts above a drawing area, and
// a colour bar with editable maximum and minimum beside it.
class DispMBase : public QFrame, private Ui_DispMBase
{
    Q_OBJECT
public:
    explicit DispMBase(QWidget* parent = nullptr);
    ~DispMBase() override;

    DispArea* area() const { return DispA; }
    cBar* colorBar() const { return CBar; }
    QLineEdit* valEdit() const { return Val; }
    QLineEdit* maxEdit() const { return MaxV; }
    QLineEdit* minEdit() const { return MinV; }
    QLabel* titleLabel() const { return Title; }
    // "no data" under the colour bar, in the colour of the pixels that have
    // none; shown only while the map has such pixels.
    QLabel* noDataLabel() const { return NoData; }
    void showNoData(bool shown);
    PopBase* popWindow() const { return pop; }
    // What the frame shows, docked or popped out: its exported picture.
    QWidget* content() const { return DispABFrame; }

    void setScale(double x0, double y0, double x1, double y1);
    // The colour bar spans min..max (in either order); the fields show the range.
    void setZRange(double min, double max);

    bool docked = true;
    // Set by the owner of the map's values: adds "Export Map..." to the
    // context menu, for the values themselves rather than their picture.
    std::function<void()> exportMap;

    // The frame's context menu: its picture as PNG, SVG or PDF.
    void fillContextMenu(QMenu* menu);

signals:
    void draw(QStylePainter* p);
    void nowPos(double x, double y);
    void mPressed(MouseC* m);
    void mDragging(MouseC* m);
    void mReleased(MouseC* m);
    void mDClicked(MouseC* m);

public slots:
    void receiveNowPos(double rx, double ry);
    void receiveDraw(QStylePainter* p);
    void popDock();
    void clearScale();
    void newZmax();
    void newZmin();
    // MaxV and MinV show the values the colours span.
    void showSpan();

private:
    PopBase* pop;
    QGridLayout* popLayout;
};
