#pragma once

#include <QDialog>

#include "ui_BusyDialog.h"

class Progress;

// The dialog long work shows once it has taken a while: what is being
// done, how far it has come, and a Cancel that asks the work to stop. It
// stays up, saying so, until the work has reached a point where it can.
class BusyDialog : public QDialog, private Ui_BusyDialog
{
    Q_OBJECT
public:
    explicit BusyDialog(QWidget* parent = nullptr);

    void setWhat(const QString& what);
    // 0 to 1; below 0 for work that cannot tell how far it is.
    void setFraction(double fraction);
    void watch(Progress* progress);

    // Escape and the window's close button cancel too.
    void reject() override;

private:
    void cancelWork();

    Progress* watched = nullptr;
};
