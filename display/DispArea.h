#pragma once

#include "ChCoord.h"
#include "DrawText.h"
#include "MouseC.h"
#include "ui_DispArea.h"

#include <QFrame>
#include <QMetaType>
#include <QStylePainter>

#include <functional>

class MarkLines;
class QMenu;

// The widget every graph is painted on. It knows nothing about what it shows:
// each repaint emits draw() and the connected drawer paints synchronously.
// It implements the interaction every graph shares: cursor readout, wheel zoom,
// Shift+left pan, double-click reset and the dragging of marker lines.
class DispArea : public QFrame, private Ui_DispArea
{
    Q_OBJECT
public:
    explicit DispArea(QWidget* parent = nullptr);

    MouseC mouse;
    ChCoord coord;
    // The least text line of a graph: a label box of 14 pixels, which holds
    // a line of the smallest legible font (DrawText::legiblePixels), Japanese
    // glyphs included, as the toolkit measures it.
    static constexpr int legibleLine = 17;
    bool scaleSet = false;
    // Fixes the real range unless it already is: only the first call after a
    // reset (scaleSet = false) takes effect, so zoom and pan survive repaints.
    void setScaleOnce(double x0, double y0, double x1, double y1);

    // Hands the mouse signals on to the frame the area sits in.
    template <class Frame>
    void relayMouse(Frame* frame)
    {
        connect(this, &DispArea::mPressed, frame, &Frame::mPressed);
        connect(this, &DispArea::mDragging, frame, &Frame::mDragging);
        connect(this, &DispArea::mReleased, frame, &Frame::mReleased);
        connect(this, &DispArea::mDClicked, frame, &Frame::mDClicked);
    }
    // The frame's context menu, filled by fill each time it opens: on a
    // right click of the area's own (a right press may start a drag here)
    // and on the usual context-menu event of header, the frame's content
    // (a popped-out frame's content lives in the pop-out window).
    void offerContextMenu(QWidget* header, std::function<void(QMenu*)> fill);
    DrawText textDrawer;
    // The least step between labelled ticks (1 for axes of whole pixels).
    double leastTickStep = 0;
    MarkLines* markLines = nullptr;  // not owned

    // The frame outline and labelled ticks on both axes; clearOutside first whitens
    // the margins so that data drawn beyond the frame disappear.
    void drawFrame(QPainter* p, bool clearOutside);

signals:
    void nowPos(double rx, double ry);
    void draw(QStylePainter* p);
    void mPressed(MouseC* m);
    void mDragging(MouseC* m);
    void mReleased(MouseC* m);
    void mDClicked(MouseC* m);
    // A right click that did not move: where the frame's context menu goes.
    void contextMenuAsked(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

Q_DECLARE_METATYPE(QStylePainter*)
