#include <QAbstractButton>

#include <algorithm>

#include "EnergyPlan.h"
#include "EnergyPlanning.h"
#include "FourPs.h"
#include "StackWindow.h"

namespace {

// The method the panel computes with, as the planner's dialog reads it.
Methods::PlanMethod panelMethod(const FourPs& panel)
{
    const auto* nonEquiv = panel.findChild<QAbstractButton*>(QStringLiteral("TypeNonEquiv"));
    if (nonEquiv && !nonEquiv->isChecked())
        return Methods::PlanMethod::FourPoints;
    return EnergyPlanning::victoreen(panel) ? Methods::PlanMethod::NeqVictoreen
                                            : Methods::PlanMethod::NeqLinear;
}

// As many energies as the panel uses, but at least the method needs (a
// stack has frames to spare) and at most the panel has rows for.
int plannedCount(const FourPs& panel, const QVector<RefRow>& refs, Methods::PlanMethod method, int used)
{
    int references = 0;
    for (const RefRow& ref : refs)
        references += ref.use && ref.holdsSpectrum() ? 1 : 0;
    const int least = method == Methods::PlanMethod::FourPoints
                          ? 4
                          : Methods::EnergyPlanner::coefficients(references, method) + 1;
    const int most = std::min(int(panel.energyPointRows().size()), 8);
    return std::min(std::max(used, least), most);
}

}  // namespace

bool StackWindow::usePlannedEnergies()
{
    if (!source) {
        say(tr("There is no stack to take frames from: File > Open Stack... opens one."));
        return false;
    }
    Methods::PlanRequest r;
    r.method = panelMethod(panel);
    r.current = EnergyPlanning::usedEnergies(panel);
    r.currentVPoint = EnergyPlanning::usedVPoint(panel);
    r.subPostForRef = EnergyPlanning::subPostForRef(panel);
    // Chosen among the frames, so that no two rows share one and each row
    // takes the very frame the plan was made for.
    for (double e : source->energies())
        r.candidates << e;
    const QVector<RefRow> refs = EnergyPlanning::references(panel);
    r.energies = plannedCount(panel, refs, r.method, int(r.current.size()));
    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(refs, r);
    if (!plan.ok) {
        say(tr("No energies were planned: %1").arg(plan.error));
        return false;
    }
    // The rows' energies and their frames change together: the panel
    // computes once, on the frames.
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    EnergyPlanning::apply(panel, plan.energies, plan.vPoint);
    return useInPanel();
}
