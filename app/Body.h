#pragma once

#include <QMainWindow>

#include "ui_Body.h"

class FourPs;

class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT
public:
    explicit Body(QWidget* parent = nullptr);

    FourPs* panel() const { return fourPs; }

private:
    FourPs* fourPs = nullptr;
};
