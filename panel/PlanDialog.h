#pragma once

#include <QDialog>
#include <QVector>

#include "ui_PlanDialog.h"

class FourPs;

// Tools > Plan Energies...: plans the energies from the panel's references
// and shows them beside the rows' energies; Apply types them into the rows.
// A plan never changes the rows unless applied.
class PlanDialog : public QDialog, private Ui_PlanDialog
{
    Q_OBJECT
public:
    explicit PlanDialog(FourPs& panel, QWidget* parent = nullptr);

    const QVector<double>& plannedEnergies() const { return planned; }

public slots:
    void plan();
    void applyPlan();

private:
    void showEnergies(const QVector<double>& now);

    FourPs& panel;
    QVector<double> planned;
    int plannedVPoint = -1;  // a four-points plan's V point in planned
};
