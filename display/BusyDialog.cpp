/*
 * Shows how far long work has come and passes a cancel to the watched Progress, which is not owned
 * and must be detached with watch(nullptr) before it goes away.
 */
#include "BusyDialog.h"

#include "Progress.h"

BusyDialog::BusyDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("busyDialog"));
    connect(busyCancel, &QPushButton::clicked, this, &BusyDialog::cancelWork);
}

void BusyDialog::setWhat(const QString& what)
{
    setWindowTitle(what);
    // Called again on every poll, so a cancelled run has to keep its stopping text here.
    busyDialogLabel->setText(watched && watched->cancelled() ? tr("%1: stopping...").arg(what) : what);
}

void BusyDialog::setFraction(double fraction)
{
    if (fraction < 0) {
        busyDialogProgress->setRange(0, 0);
        return;
    }
    busyDialogProgress->setRange(0, 1000);
    // Rounds to the nearest step: 0.4567 gives 457.
    busyDialogProgress->setValue(int(qBound(0.0, fraction, 1.0) * 1000 + 0.5));
}

void BusyDialog::watch(Progress* progress)
{
    watched = progress;
    busyCancel->setEnabled(progress && !progress->cancelled());
}

// Leaves out QDialog::reject, which would hide the dialog while the work still runs.
void BusyDialog::reject()
{
    cancelWork();
}

void BusyDialog::cancelWork()
{
    if (!watched)
        return;
    watched->cancel();
    busyCancel->setEnabled(false);
    busyDialogLabel->setText(tr("%1: stopping...").arg(windowTitle()));
}
