/*
 * Ties a marker line to the text field holding its position, making a hidden field when none is
 * given.
 */
#include "MarkLine.h"

#include <QLineEdit>

MarkLine::MarkLine(QLineEdit* field, int lineOrientation, QObject* parent)
    : QObject(parent)
    , edit(field)
    , orientation(lineOrientation)
{
    if (!this->edit) {
        ownEdit = new QLineEdit;
        ownEdit->hide();
        this->edit = ownEdit;
    }
}

MarkLine::~MarkLine()
{
    // Null when the caller supplied the field, which is then left alone.
    delete ownEdit;
}

double MarkLine::fieldValue() const
{
    return edit->text().toDouble();
}
