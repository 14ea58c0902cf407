#pragma once

#include "ui_DispABase.h"

#include <QFrame>
#include <QString>

class ChCoord;
class DispArea;
class MouseC;
class PopBase;
class QGridLayout;
class QLabel;
class QMenu;
class QStylePainter;

// A graph: header row (title, cursor readout, axis titles, pop-out button)
// above a drawing area. Its content can move into a window of its own and back.
class DispABase : public QFrame, private Ui_DispABase
{
    Q_OBJECT
public:
    explicit DispABase(QWidget* parent = nullptr);

    DispArea* area() const { return DispA; }
    ChCoord& coord();
    QLabel* titleLabel() const { return Title; }
    PopBase* popWindow() const { return pop; }
    // What the frame shows, docked or popped out: its exported picture.
    QWidget* content() const { return DispABFrame; }

    // Fixes the real range unless it already is: only the first call after a
    // reset takes effect, so zoom and pan survive repaints.
    void setScale(double x0, double y0, double x1, double y1);
    void setXYTitle(const QString& xTitle, const QString& yTitle);
    // Widens the y read-out to show sample whole: a graph of counts asks for
    // six digits. The others keep what the window's width leaves them.
    void fitYReadout(const QString& sample);

    bool docked = true;

    // The frame's context menu: its picture as PNG, SVG or PDF.
    void fillContextMenu(QMenu* menu);
    QString xTitle;
    QString yTitle;
    bool xTitleInGraph = false;
    bool yTitleInGraph = false;

signals:
    void draw(QStylePainter* p);
    void mPressed(MouseC* m);
    void mDragging(MouseC* m);
    void mReleased(MouseC* m);
    void mDClicked(MouseC* m);

public slots:
    void receiveNowPos(double rx, double ry);
    void receiveDraw(QStylePainter* p);
    void popDock();
    void drawXYTitle(QStylePainter* p);
    void clearScale();

private:
    PopBase* pop;
    QGridLayout* popLayout;
};
