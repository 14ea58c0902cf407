#pragma once

#include "BarTicks.h"
#include "ChCoord.h"
#include "ColorScale.h"
#include "MouseC.h"
#include "ui_cBar.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QRgb>
#include <QVector>

// The colour bar: a colour table, the value range zmin..zmax it spans, and a
// stretch of the table over that range set by dragging its two handles.
class cBar : public QFrame, private Ui_cBar
{
    Q_OBJECT
public:
    explicit cBar(QWidget* parent = nullptr);
    ~cBar() override;

    MouseC mouse;
    ChCoord coord;           // real y is the colour index
    QVector<QColor*> table;  // owned
    QColor aboveColor = Qt::white;
    QColor belowColor = Qt::black;
    QColor handleColor = QColor(150, 255, 150);
    QColor noDataColor = QColor(ColorScale::noData);  // values that are no numbers
    int count = 0;
    int topIndex = 0;
    int bottomIndex = 0;
    int topHandleY = 0;
    int bottomHandleY = 0;
    double zmax = 1.0;
    double zmin = 0.0;
    double indexAtTop = 0;
    double indexAtBottom = 0;
    enum Handle { TopHandle = 0, BottomHandle = 1, NoHandle = 2 };
    int grabbed = NoHandle;  // the handle a drag moves; stays after the release

    // The colour for a data value, noDataColor for NaN and infinities; never
    // null.
    const QColor* colorAt(double v) const;
    // The same colour as a plain value, for painting many map cells.
    QRgb rgbAt(double v) const;
    // Sets the range in one step, the lower value becoming zmin, with the
    // table spread over it again.
    void setRange(double a, double b);
    // The values the ends of the table stand for: zmin and zmax unless the
    // handles have stretched or slid the table.
    double spanMin() const;
    double spanMax() const;
    // Whether the handles have moved the table off zmin..zmax.
    bool stretched() const { return indexAtTop != topIndex || indexAtBottom != bottomIndex; }
    // Makes lo..hi the range and undoes the stretch: after a drag, with the
    // span as the fields show it, a range typed next applies as typed.
    void settle(double lo, double hi);

signals:
    void newScale();
    // The values the table spans changed by a handle drag or its undoing.
    void spanChanged();

public slots:
    void newZmax(double max);
    void newZmin(double min);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

    // The colours fill a strip at the left; the values along it are labelled
    // to its right at round values, when the bar is wide enough for them.
    static constexpr int leastStrip = 16;
    static constexpr int tickLength = 4;

private:
    struct Labels
    {
        int strip;  // width of the colour strip
        QFont font;
        QVector<BarTicks::Tick> ticks;  // empty: no labels
    };
    Labels labelsFor(int height) const;
    int entryAt(double v) const;
    void placeCoord();

    // The row runs of the last paint and what they were computed from.
    QVector<ColorScale::Run> runs;
    int runsHeight = -1;
    double runsTop = 0;
    double runsBottom = 0;
    int runsTopIndex = 0;
    int runsCount = 0;
};
