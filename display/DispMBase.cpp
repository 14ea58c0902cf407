#include "DispMBase.h"

#include "DispArea.h"
#include "PopBase.h"
#include "cBar.h"

DispMBase::DispMBase(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    pop = PopBase::forFrame(this);
    popLayout = pop->popLayout();
    // The frame's draw() is not tied to the pop-out window's update(): the area
    // repaints itself wherever it lives, and asking its own window to repaint
    // from inside that paint would repaint it without end.

    connect(DispA, &DispArea::nowPos, this, &DispMBase::receiveNowPos);
    connect(DispA, &DispArea::nowPos, this, &DispMBase::nowPos);
    connect(DispA, &DispArea::draw, this, &DispMBase::receiveDraw);
    connect(PopDockB, &QPushButton::clicked, this, &DispMBase::popDock);
    connect(pop, &PopBase::closed, this, &DispMBase::popDock);
    DispA->relayMouse(this);
    connect(MaxV, &QLineEdit::editingFinished, this, &DispMBase::newZmax);
    connect(MinV, &QLineEdit::editingFinished, this, &DispMBase::newZmin);
    connect(CBar, &cBar::newScale, this, QOverload<>::of(&QWidget::update));
}

DispMBase::~DispMBase()
{
    // A range field that has the focus reports editingFinished while the
    // children are destroyed, after this frame has ceased to be one.
    MaxV->disconnect(this);
    MinV->disconnect(this);
}

void DispMBase::setScale(double x0, double y0, double x1, double y1)
{
    DispA->setScaleOnce(x0, y0, x1, y1);
}

void DispMBase::setZRange(double min, double max)
{
    CBar->setRange(min, max);
    // The bar's ordered range, so that the fields never disagree with it.
    MaxV->setText(QString::number(CBar->zmax, 'g', 6));
    MaxV->setCursorPosition(0);
    MinV->setText(QString::number(CBar->zmin, 'g', 6));
    MinV->setCursorPosition(0);
}

void DispMBase::receiveNowPos(double rx, double ry)
{
    XPos->setText(QString::number(rx, 'g', 6));
    YPos->setText(QString::number(ry, 'g', 6));
}

void DispMBase::receiveDraw(QStylePainter* p)
{
    emit draw(p);
}

void DispMBase::popDock()
{
    docked = pop->moveContent(DispABFrame, gridLayout, docked);
}

void DispMBase::clearScale()
{
    DispA->scaleSet = false;
}

void DispMBase::newZmax()
{
    CBar->newZmax(MaxV->text().toDouble());
}

void DispMBase::newZmin()
{
    CBar->newZmin(MinV->text().toDouble());
}
