#include "PopBase.h"

#include <QCloseEvent>

#include "ScreenFit.h"

PopBase::PopBase(QWidget* parent)
    : QFrame(parent, Qt::Window)
{
    setupUi(this);
}

PopBase* PopBase::forFrame(QWidget* frame)
{
    auto* pop = new PopBase(frame);
    pop->resize(800, 600);
    ScreenFit::fitOnFirstShow(pop, frame);
    return pop;
}

bool PopBase::moveContent(QWidget* content, QGridLayout* home, bool docked)
{
    if (!docked) {
        home->addWidget(content, 1, 0);
        hide();
        return true;
    }
    PopBaseLayout->addWidget(content, 0, 0);
    show();
    return false;
}

void PopBase::closeEvent(QCloseEvent* e)
{
    // Only a shown window holds the content; a hidden one being closed (at
    // shutdown) must not make its owner pop the content out again.
    if (isVisible())
        emit closed();
    e->accept();
}
