/*
 * Plans energies from what the user enters and the panel's references, and shows them beside the
 * energies the rows use now. A run of the planner leaves its result in the dialog, either a full
 * plan or an empty one, and this decides whether Apply is enabled. Applying hands the kept plan to
 * the panel and reads the rows' energies back into the table. The inputs are read afresh for each
 * plan, so edits made after it do not alter what is applied.
 */
#include "PlanDialog.h"

#include <QAbstractButton>
#include <QPushButton>

#include <cmath>

#include "EnergyPlan.h"
#include "EnergyPlanning.h"
#include "FourPs.h"

PlanDialog::PlanDialog(FourPs& owner, QWidget* parent)
    : QDialog(parent)
    , panel(owner)
{
    setupUi(this);
    const auto* nonEquiv = panel.findChild<QAbstractButton*>(QStringLiteral("TypeNonEquiv"));
    // The indexes are the ones plan() turns back into a method: 2 is FourPoints, 1 NeqVictoreen
    // and 0 NeqLinear. If the TypeNonEquiv button is not found, the choice falls to the last two.
    PlanMethod->setCurrentIndex(nonEquiv && !nonEquiv->isChecked() ? 2
                                : EnergyPlanning::victoreen(panel) ? 1
                                                                   : 0);
    PlanButtons->button(QDialogButtonBox::Apply)->setEnabled(false);
    PlanButtons->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("PlanApply"));
    connect(PlanB, &QPushButton::clicked, this, &PlanDialog::plan);
    connect(PlanButtons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &PlanDialog::applyPlan);
    connect(PlanButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showEnergies(EnergyPlanning::usedEnergies(panel));
}

void PlanDialog::showEnergies(const QVector<double>& now)
{
    // The longer list sets the row count and the shorter one is padded with blank cells: 12
    // planned against 10 in use gives 12 rows, the last two blank in the second column.
    const int n = std::max(planned.size(), now.size());
    PlanTable->setRowCount(n);
    for (int k = 0; k < n; ++k) {
        const QString a = k < planned.size() ? QString::number(planned[k], 'g', 10) : QString();
        const QString b = k < now.size() ? QString::number(now[k], 'g', 10) : QString();
        PlanTable->setItem(k, 0, new QTableWidgetItem(a));
        PlanTable->setItem(k, 1, new QTableWidgetItem(b));
    }
}

void PlanDialog::plan()
{
    Methods::PlanRequest r;
    r.energies = PlanCount->value();
    bool okCounts = false, okThickness = false, okMatrix = false;
    r.counts = PlanCounts->text().toDouble(&okCounts);
    r.thickness = PlanThickness->text().toDouble(&okThickness);
    r.matrix = PlanMatrix->text().toDouble(&okMatrix);
    if (!okCounts)
        r.counts = std::nan("");
    if (!okThickness)
        r.thickness = std::nan("");
    if (!okMatrix)
        r.matrix = std::nan("");
    r.method = PlanMethod->currentIndex() == 2   ? Methods::PlanMethod::FourPoints
               : PlanMethod->currentIndex() == 1 ? Methods::PlanMethod::NeqVictoreen
                                                 : Methods::PlanMethod::NeqLinear;
    r.subPostForRef = EnergyPlanning::subPostForRef(panel);
    const QVector<double> now = EnergyPlanning::usedEnergies(panel);
    r.current = now;
    r.currentVPoint = EnergyPlanning::usedVPoint(panel);
    const Methods::PlanResult result = Methods::EnergyPlanner::plan(EnergyPlanning::references(panel), r);
    // A failed plan also drops the one before it, so applyPlan() cannot put an outdated plan into
    // the rows.
    planned = result.ok ? result.energies : QVector<double>();
    plannedVPoint = result.ok ? result.vPoint : -1;
    showEnergies(now);
    PlanButtons->button(QDialogButtonBox::Apply)->setEnabled(result.ok);
    if (!result.ok) {
        PlanSD->setText(result.error);
        return;
    }
    const QString current = std::isfinite(result.currentSD) ? QString::number(result.currentSD, 'g', 3)
                                                            : tr("cannot be predicted (too few used rows)");
    PlanSD->setText(tr("Predicted SD of the valence: %1 planned, %2 now.")
                        .arg(QString::number(result.plannedSD, 'g', 3), current));
}

void PlanDialog::applyPlan()
{
    if (planned.isEmpty())
        return;
    EnergyPlanning::apply(panel, planned, plannedVPoint);
    // The rows are read again, so the second column shows what they hold after applying, not a
    // copy of the plan.
    showEnergies(EnergyPlanning::usedEnergies(panel));
}
