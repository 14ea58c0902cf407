#include "MarkLine.h"

#include <QLineEdit>

MarkLine::MarkLine(QLineEdit* edit, int orientation, QObject* parent)
    : QObject(parent)
    , edit(edit)
    , orientation(orientation)
{
    if (!this->edit) {
        ownEdit = new QLineEdit;
        ownEdit->hide();
        this->edit = ownEdit;
    }
}

MarkLine::~MarkLine()
{
    delete ownEdit;
}

double MarkLine::fieldValue() const
{
    return edit->text().toDouble();
}
