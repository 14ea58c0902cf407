#pragma once

#include <QObject>

class QLineEdit;

// Binds a line edit holding a number to a draggable line in a graph. The line
// edit is the only store of the position.
class MarkLine : public QObject
{
    Q_OBJECT
public:
    // Vertical: a line at an x value; any other orientation: horizontal, at
    // a y value. Without an edit the line keeps a hidden field of its own.
    enum Orientation { Vertical = 0, Horizontal = 1 };
    MarkLine(QLineEdit* edit, int orientation, QObject* parent = nullptr);
    ~MarkLine() override;

    // An index that names no line of a set.
    static constexpr int noLine = -1;

    int index = 0;
    QLineEdit* edit;
    int orientation;
    bool relative = false;
    int refIndex = noLine;

    bool vertical() const { return orientation == Vertical; }
    // The number in the field, 0 when it is not a number.
    double fieldValue() const;

private:
    QLineEdit* ownEdit = nullptr;
};
