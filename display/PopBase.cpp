#include "PopBase.h"

#include <QCloseEvent>

PopBase::PopBase(QWidget* parent)
    : QFrame(parent, Qt::Window)
{
    setupUi(this);
}

void PopBase::closeEvent(QCloseEvent* e)
{
    // Only a shown window holds the content; a hidden one being closed (at
    // shutdown) must not make its owner pop the content out again.
    if (isVisible())
        emit closed();
    e->accept();
}
