#include "DispABase.h"

#include "DispArea.h"
#include "FrameLabels.h"
#include "PopBase.h"
#include "Readout.h"
#include "WidgetExport.h"

#include <QMenu>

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
    DispA->offerContextMenu(DispABFrame, [this](QMenu* menu) { fillContextMenu(menu); });
}

void DispABase::fitYReadout(const QString& sample)
{
    Readout::fit(YPos, sample);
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
    const FrameLabels labels(DispA->coord);
    const QFont font;
    p->setPen(Qt::black);
    if (xTitleInGraph)
        DispA->textDrawer.drawIn(p, labels.xTitle, font, Qt::AlignCenter, 1, xTitle, 12);
    if (yTitleInGraph) {
        // Rotated a quarter turn back: a strip along the left edge, reading upwards.
        p->rotate(270);
        DispA->textDrawer.drawIn(p, labels.yTitle, font, Qt::AlignCenter, 1, yTitle, 12);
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

void DispABase::fillContextMenu(QMenu* menu)
{
    WidgetExport::addAction(menu, DispABFrame);
}
