#include "DispABase.h"

#include "DispArea.h"
#include "PopBase.h"

#include <cmath>

DispABase::DispABase(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    pop = PopBase::forFrame(this);
    popLayout = pop->popLayout();
    // The frame's draw() is not tied to the pop-out window's update(): the area
    // repaints itself wherever it lives, and asking its own window to repaint
    // from inside that paint would repaint it without end.

    connect(DispA, &DispArea::nowPos, this, &DispABase::receiveNowPos);
    connect(DispA, &DispArea::draw, this, &DispABase::receiveDraw);
    connect(PopDockB, &QPushButton::clicked, this, &DispABase::popDock);
    connect(pop, &PopBase::closed, this, &DispABase::popDock);
    DispA->relayMouse(this);
}

ChCoord& DispABase::coord()
{
    return DispA->coord;
}

void DispABase::setScale(double x0, double y0, double x1, double y1)
{
    DispA->setScaleOnce(x0, y0, x1, y1);
}

void DispABase::setXYTitle(const QString& x, const QString& y)
{
    xTitle = x;
    yTitle = y;
    XTitle->setText(xTitleInGraph ? QString() : xTitle);
    YTitle->setText(yTitleInGraph ? QString() : yTitle);
}

void DispABase::receiveNowPos(double rx, double ry)
{
    XPos->setText(QString::number(rx, 'g', 6));
    XPos->setCursorPosition(0);
    YPos->setText(QString::number(ry, 'g', 6));
    YPos->setCursorPosition(0);
}

void DispABase::receiveDraw(QStylePainter* p)
{
    emit draw(p);
    if (DispA->coord.drawTitles)
        drawXYTitle(p);
}

void DispABase::drawXYTitle(QStylePainter* p)
{
    const ChCoord& c = DispA->coord;
    const int l = c.lineHeight();
    const int b = ChCoord::toPixel(l * c.textBoxRatio);
    const int g = ChCoord::toPixel(l * (1 - c.textBoxRatio));
    const int h = std::abs(ChCoord::toPixel(c.areaY1 - c.areaY0));
    const int fx0 = ChCoord::toPixel(c.frameX0);
    const int fw = std::abs(ChCoord::toPixel(c.frameX1 - c.frameX0));
    const int fy0 = ChCoord::toPixel(c.frameY0);
    const QFont font;
    p->setPen(Qt::black);
    if (xTitleInGraph)
        DispA->textDrawer.drawIn(p, QRectF(fx0, fy0 + g, fw, b), font, Qt::AlignCenter, 1, xTitle, 12);
    if (yTitleInGraph) {
        // Rotated a quarter turn back: a vertical strip b..2b from the left edge, reading upwards.
        p->rotate(270);
        DispA->textDrawer.drawIn(p, QRectF(-h, b, h, b), font, Qt::AlignCenter, 1, yTitle, 12);
        p->rotate(-270);
    }
}

void DispABase::popDock()
{
    docked = pop->moveContent(DispABFrame, gridLayout, docked);
}

void DispABase::clearScale()
{
    DispA->scaleSet = false;
}
