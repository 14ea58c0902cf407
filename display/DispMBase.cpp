#include "DispMBase.h"

#include "DispArea.h"
#include "PopBase.h"
#include "Readout.h"
#include "WidgetExport.h"
#include "cBar.h"

#include <QColor>
#include <QLabel>
#include <QMenu>

#include <cmath>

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
    DispA->offerContextMenu(DispABFrame, [this](QMenu* menu) { fillContextMenu(menu); });
    connect(MaxV, &QLineEdit::editingFinished, this, &DispMBase::newZmax);
    connect(MinV, &QLineEdit::editingFinished, this, &DispMBase::newZmin);
    connect(CBar, &cBar::newScale, this, QOverload<>::of(&QWidget::update));
    connect(CBar, &cBar::spanChanged, this, &DispMBase::showSpan);
    // Map pixels are whole: their axes are labelled at whole pixels only.
    DispA->leastTickStep = 1;
    for (QLineEdit* field : {MaxV, MinV, Val})
        Readout::fit(field, Readout::anyNumber());
    for (QLineEdit* field : {XPos, YPos})
        Readout::fit(field, Readout::pixelNumber());
    NoData->setStyleSheet(
        QStringLiteral("background-color: %1; color: black;").arg(QColor(ColorScale::noData).name()));
    NoData->hide();
}

void DispMBase::showNoData(bool shown)
{
    if (NoData->isHidden() == shown)
        NoData->setHidden(!shown);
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
    showSpan();
}

void DispMBase::showSpan()
{
    // What the colours span, so that the fields never disagree with the bar.
    MaxV->setText(QString::number(CBar->spanMax(), 'g', 6));
    MaxV->setCursorPosition(0);
    MinV->setText(QString::number(CBar->spanMin(), 'g', 6));
    MinV->setCursorPosition(0);
}

void DispMBase::receiveNowPos(double rx, double ry)
{
    // The map pixel under the cursor, as its value is read out beside it.
    auto whole = [](double v) {
        return std::isfinite(v) && std::fabs(v) < 1e15 ? QString::number(qint64(std::floor(v))) : QString();
    };
    XPos->setText(whole(rx));
    YPos->setText(whole(ry));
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
    // After a drag the other field shows where the colours are; the typed
    // end joins it as the new range.
    if (CBar->stretched())
        CBar->settle(MinV->text().toDouble(), CBar->spanMax());
    CBar->newZmax(MaxV->text().toDouble());
}

void DispMBase::newZmin()
{
    if (CBar->stretched())
        CBar->settle(CBar->spanMin(), MaxV->text().toDouble());
    CBar->newZmin(MinV->text().toDouble());
}

void DispMBase::fillContextMenu(QMenu* menu)
{
    WidgetExport::addAction(menu, DispABFrame);
    if (exportMap) {
        QAction* values = menu->addAction(tr("Export Map..."));
        values->setObjectName(QStringLiteral("exportMapAction"));
        connect(values, &QAction::triggered, this, [this] { exportMap(); });
    }
}
