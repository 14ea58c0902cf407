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

    // The window of a graph or map frame, at the size a popped-out graph has.
    static PopBase* forFrame(QWidget* frame);
    // Moves a frame's content between its cell in `home` and this window:
    // out when `docked`, back otherwise. Returns whether it is docked now.
    bool moveContent(QWidget* content, QGridLayout* home, bool docked);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
};
