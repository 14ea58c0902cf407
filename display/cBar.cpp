/*
 * Paints a vertical colour scale and turns data values into colours from a table. Two pairs of
 * indices carry the state: topIndex and bottomIndex mark the ends of the table, indexAtTop and
 * indexAtBottom the indices that lie at the bar's edges, where zmax and zmin are. A drag changes
 * the second pair and so slides or stretches the colours while zmin and zmax stay; setRange(),
 * settle() and a double click make the pairs equal again. Painting and mouse handling both call
 * placeCoord() first, so that rows and indices match the current size and stretch.
 */
#include "cBar.h"

#include "BarTicks.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

cBar::cBar(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    // Three segments of 256: black to red, red to yellow, yellow to white.
    table.reserve(768);
    // The channels have 16 bits: 255 * 257 = 65535, so k covers the full range.
    for (int k = 0; k < 256; ++k)
        table.append(new QColor(QColor::fromRgba64(k * 257, 0, 0)));
    for (int k = 0; k < 256; ++k)
        table.append(new QColor(QColor::fromRgba64(65535, k * 257, 0)));
    for (int k = 0; k < 256; ++k)
        table.append(new QColor(QColor::fromRgba64(65535, 65535, k * 257)));
    // topIndex is 768, one past the last entry: it marks the table's upper edge and must not be
    // used as a subscript.
    count = topIndex = table.size();
    bottomIndex = 0;
    indexAtTop = count;
    indexAtBottom = 0;
    update();
}

cBar::~cBar()
{
    qDeleteAll(table);
}

int cBar::entryAt(double v) const
{
    // count and table are both public and may differ; the smaller keeps the subscript inside the
    // table.
    const int n = std::min(count, int(table.size()));
    if (n <= 0)
        return ColorScale::Below;  // no table: every value takes belowColor
    return ColorScale::index(v, zmin, zmax, indexAtBottom, indexAtTop, n);
}

// The pointer leads to a member or a table entry, so it must not be deleted or kept beyond the
// bar's life.
const QColor* cBar::colorAt(double v) const
{
    if (ColorScale::isNoData(v))
        return &noDataColor;
    const int i = entryAt(v);
    return i < 0 ? &belowColor : table[i];
}

QRgb cBar::rgbAt(double v) const
{
    return colorAt(v)->rgb();
}

void cBar::setRange(double a, double b)
{
    zmin = std::min(a, b);
    zmax = std::max(a, b);
    indexAtTop = topIndex;
    indexAtBottom = bottomIndex;
    update();
    emit newScale();
}

double cBar::spanMin() const
{
    return ColorScale::valueAt(bottomIndex, zmin, zmax, indexAtBottom, indexAtTop);
}

double cBar::spanMax() const
{
    return ColorScale::valueAt(topIndex, zmin, zmax, indexAtBottom, indexAtTop);
}

// Does what setRange() does but without newScale, so listeners are not told.
void cBar::settle(double lo, double hi)
{
    zmin = std::min(lo, hi);
    zmax = std::max(lo, hi);
    indexAtTop = topIndex;
    indexAtBottom = bottomIndex;
    update();
}

void cBar::newZmax(double max)
{
    // A maximum below zmin swaps the roles: with zmin 5, a new maximum of 3 gives the range 3 to
    // 5. Unlike setRange(), this keeps the stretch.
    zmax = max;
    if (zmin > max) {
        zmax = zmin;
        zmin = max;
    }
    emit newScale();
}

void cBar::newZmin(double min)
{
    zmin = min;
    if (min > zmax) {
        zmin = zmax;
        zmax = min;
    }
    emit newScale();
}

void cBar::placeCoord()
{
    // The vertical area runs from height() up to 0, so indices grow upwards.
    coord.setArea(0, height(), width(), 0);
    coord.setRealRange(0, indexAtBottom, 1, indexAtTop);
}

void cBar::paintEvent(QPaintEvent*)
{
    placeCoord();
    const int h = height();
    // The runs are rebuilt when one of these inputs has changed. They hold entry numbers, not
    // colours, so a new colour shows without a rebuild.
    if (runsHeight != h || runsTop != indexAtTop || runsBottom != indexAtBottom || runsTopIndex != topIndex
        || runsCount != count) {
        runs = ColorScale::rows(h, indexAtTop, indexAtBottom, topIndex, std::min(count, int(table.size())));
        runsHeight = h;
        runsTop = indexAtTop;
        runsBottom = indexAtBottom;
        runsTopIndex = topIndex;
        runsCount = count;
    }

    QPainter p(this);
    const Labels labels = labelsFor(h);
    const int w = labels.strip;
    for (const ColorScale::Run& run : runs) {
        const QColor& c = run.entry == ColorScale::Above   ? aboveColor
                          : run.entry == ColorScale::Below ? belowColor
                                                           : *table[run.entry];
        // last belongs to the run, hence the + 1.
        p.fillRect(0, run.first, w, run.last - run.first + 1, c);
    }
    if (!labels.ticks.isEmpty()) {
        p.fillRect(w, 0, width() - w, h, Qt::white);
        p.setPen(Qt::black);
        p.setFont(labels.font);
        const int line = QFontMetrics(labels.font).height();
        for (const BarTicks::Tick& t : labels.ticks) {
            p.drawLine(w, t.row, w + tickLength - 1, t.row);
            const int top = std::clamp(t.row - line / 2, 0, std::max(0, h - line));
            p.drawText(QRect(w + tickLength + 1, top, width() - w - tickLength - 1, line),
                       Qt::AlignLeft | Qt::AlignVCenter, t.text);
        }
    }

    // A handle stretched beyond the bar is drawn on its edge row. Unstretched, the bottom index
    // lies at row h, just outside, and is drawn at h - 1.
    const auto handleRow = [h](double y) { return std::max(0, std::min(h - 1, ChCoord::toPixel(y))); };
    topHandleY = handleRow(coord.toScreenY(topIndex));
    bottomHandleY = handleRow(coord.toScreenY(bottomIndex));
    p.setPen(handleColor);
    p.drawLine(0, topHandleY, w, topHandleY);
    p.drawLine(0, bottomHandleY, w, bottomHandleY);
}

cBar::Labels cBar::labelsFor(int h) const
{
    Labels l;
    l.strip = width();
    // A font given in points has no pixel size and is replaced by one at two thirds of its height,
    // 18 becoming 12; a font set in pixels stays as it is.
    l.font = font();
    // Small enough for a label to fit beside a bar of the width the map
    // windows give it, never below a legible size.
    if (l.font.pixelSize() <= 0)
        l.font.setPixelSize(std::max(9, QFontMetrics(l.font).height() * 2 / 3));
    const QFontMetrics metrics(l.font);
    const QVector<BarTicks::Tick> ticks = BarTicks::along(zmin, zmax, h, metrics.height());
    int widest = 0;
    for (const BarTicks::Tick& t : ticks)
        widest = std::max(widest, metrics.horizontalAdvance(t.text));
    // The 2 leaves a pixel before and after the text. A width of 60 with labels 25 wide leaves a
    // strip of 29; a width of 40 would leave 9, too little, so the strip keeps the whole width.
    const int strip = width() - widest - tickLength - 2;
    // A bar too narrow for its labels shows its colours alone.
    if (!ticks.isEmpty() && strip >= leastStrip) {
        l.strip = strip;
        l.ticks = ticks;
    }
    return l;
}

void cBar::mousePressEvent(QMouseEvent* e)
{
    mouse.press(e);
    placeCoord();
    // Where both handles are within reach the bottom one wins, being tested last. A press near
    // neither leaves the previous choice in force.
    if (std::fabs(mouse.pressPos.y() - coord.toScreenY(topIndex)) < 10)
        grabbed = TopHandle;
    if (std::fabs(mouse.pressPos.y() - coord.toScreenY(bottomIndex)) < 10)
        grabbed = BottomHandle;
    update();
}

void cBar::mouseMoveEvent(QMouseEvent* e)
{
    mouse.move(e);
    if (mouse.pressed) {
        placeCoord();
        // Both rows start from the present stretch, so the handle not being dragged keeps its
        // place.
        int yt = ChCoord::toPixel(coord.toScreenY(topIndex));
        int yb = ChCoord::toPixel(coord.toScreenY(bottomIndex));
        if (grabbed == TopHandle)
            yt = mouse.curPos.y();
        if (grabbed == BottomHandle)
            yb = mouse.curPos.y();
        if (ColorScale::stretch(topIndex, bottomIndex, yt, yb, height(), indexAtTop, indexAtBottom)) {
            emit newScale();
            emit spanChanged();
        }
    }
    update();
}

void cBar::mouseReleaseEvent(QMouseEvent* e)
{
    mouse.release(e);
    update();
}

void cBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    mouse.dClick(e);
    // zmin and zmax are untouched; the table just spans them exactly again.
    indexAtBottom = bottomIndex;
    indexAtTop = topIndex;
    // The colours of the map change back with the bar's, as after a stretch.
    emit newScale();
    update();
    emit spanChanged();
}
