/*
 * Makes the tab order of a form follow its layouts. The walk starts at the root, gathers the
 * widgets that take tab focus into one chain and then links each to the next. Two collect
 * functions call each other, one for widgets and one for layouts, so nesting can go to any depth.
 */
#include "TabOrder.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QVector>

#include <algorithm>

namespace {

// Controls whose inner widgets are their own business.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

void collect(QWidget* w, QVector<QWidget*>& out);

void collect(QLayout* layout, QVector<QWidget*>& out)
{
    struct Cell
    {
        int row, column, index;
        QLayoutItem* item;
    };
    QVector<Cell> cells;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    for (int k = 0; k < layout->count(); ++k) {
        // Outside a grid the row stays 0 and the column is the item's index, so sorting keeps the
        // layout's order. Items that start in the same grid cell keep their order too, as the sort
        // is stable.
        int row = 0, column = k, rowSpan = 0, columnSpan = 0;
        if (grid)
            grid->getItemPosition(k, &row, &column, &rowSpan, &columnSpan);
        cells.append({row, column, k, layout->itemAt(k)});
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Cell& c : qAsConst(cells)) {
        if (QWidget* w = c.item->widget())
            collect(w, out);
        else if (QLayout* inner = c.item->layout())
            collect(inner, out);
    }
}

void collect(QWidget* w, QVector<QWidget*>& out)
{
    if (isControl(w)) {
        if (w->focusPolicy() & Qt::TabFocus)
            out << w;
        return;
    }
    // Its own stop first: from there the arrow keys scroll.
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (scroll->focusPolicy() & Qt::TabFocus)
            out << scroll;
        if (scroll->widget())
            collect(scroll->widget(), out);
        return;
    }
    // A splitter holds its panes without a QLayout, so the layout step below would miss them.
    if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        for (int k = 0; k < splitter->count(); ++k)
            collect(splitter->widget(k), out);
        return;
    }
    if (w->layout())
        collect(w->layout(), out);
}

}  // namespace

void TabOrder::followLayout(QWidget* root)
{
    QVector<QWidget*> chain;
    collect(root, chain);
    // Links neighbours in pairs; a chain of one widget or none changes nothing.
    for (int k = 1; k < chain.size(); ++k)
        QWidget::setTabOrder(chain[k - 1], chain[k]);
}
