#include "DispMBase.h"

#include "DispArea.h"
#include "PopBase.h"
#include "cBar.h"

DispMBase::DispMBase(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    pop = new PopBase(this);
    popLayout = pop->popLayout();
    pop->resize(800, 600);
    // The frame's draw() is not tied to the pop-out window's update(): the area
    // repaints itself wherever it lives, and asking its own window to repaint
    // from inside that paint would repaint it without end.

    connect(DispA, &DispArea::nowPos, this, &DispMBase::receiveNowPos);
    connect(DispA, &DispArea::nowPos, this, &DispMBase::nowPos);
    connect(DispA, &DispArea::draw, this, &DispMBase::receiveDraw);
    connect(PopDockB, &QPushButton::clicked, this, &DispMBase::popDock);
    connect(pop, &PopBase::closed, this, &DispMBase::popDock);
    connect(DispA, &DispArea::mPressed, this, &DispMBase::mPressed);
    connect(DispA, &DispArea::mDragging, this, &DispMBase::mDragging);
    connect(DispA, &DispArea::mReleased, this, &DispMBase::mReleased);
    connect(DispA, &DispArea::mDClicked, this, &DispMBase::mDClicked);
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
    if (DispA->scaleSet)
        return;
    DispA->coord.setRealRange(x0, y0, x1, y1);
    DispA->scaleSet = true;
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
    if (!docked) {
        gridLayout->addWidget(DispABFrame, 1, 0);
        pop->hide();
        docked = true;
    } else {
        popLayout->addWidget(DispABFrame, 0, 0);
        pop->show();
        docked = false;
    }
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
