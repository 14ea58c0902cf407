#pragma once

#include "ui_PopBase.h"

#include <QFrame>

// The window a graph or map frame moves its content into when popped out.
class PopBase : public QFrame, private Ui_PopBase
{
    Q_OBJECT
public:
    // A top-level window although it has a parent: the owning frame.
    explicit PopBase(QWidget* parent = nullptr);

    QGridLayout* popLayout() const { return PopBaseLayout; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
};
