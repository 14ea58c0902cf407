/*
 * Turns the panel's widgets into plain values for planning and writes a plan back through the same
 * widgets. The index from usedVPoint counts used rows only, so it fits the list from usedEnergies
 * as long as both apply the same filter. apply takes such a pair and fills the table from the top.
 */
#include "EnergyPlanning.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <cmath>

#include "AEPoint.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"

namespace {

bool checked(const QObject& o, const char* name)
{
    // A name that matches no button reads as unchecked, so renaming the widget would silently turn
    // the option off.
    const auto* b = o.findChild<QAbstractButton*>(QLatin1String(name));
    return b && b->isChecked();
}

}  // namespace

QVector<RefRow> EnergyPlanning::references(const FourPs& panel)
{
    QVector<RefRow> rows;
    for (const ARefFile* row : panel.referenceRows()) {
        RefRow r;
        r.use = row->UseCB->isChecked();
        r.spectrum = row->XafsFS;
        r.valence = row->Valence->text().toDouble();
        rows << r;
    }
    return rows;
}

QVector<double> EnergyPlanning::usedEnergies(const FourPs& panel)
{
    QVector<double> energies;
    for (const AEPoint* row : panel.energyPointRows()) {
        bool ok = false;
        const double e = row->Energy->text().toDouble(&ok);
        if (row->UseCB->isChecked() && ok && std::isfinite(e))
            energies << e;
    }
    return energies;
}

bool EnergyPlanning::victoreen(const FourPs& panel)
{
    return checked(panel, "NonEquivBGVic");
}

bool EnergyPlanning::subPostForRef(const FourPs& panel)
{
    return checked(panel, "SubPostEforRef");
}

// With rows 1 and 3 used, row 2 unused and the V point on row 3, the result is 1, not 2.
int EnergyPlanning::usedVPoint(const FourPs& panel)
{
    // Counted as usedEnergies counts its rows.
    int used = 0, vPoint = -1;
    for (const AEPoint* row : panel.energyPointRows()) {
        bool ok = false;
        const double e = row->Energy->text().toDouble(&ok);
        if (!row->UseCB->isChecked() || !ok || !std::isfinite(e))
            continue;
        if (row->VPointCB->isChecked())
            vPoint = used;  // the last one counts, as in the four-points method
        ++used;
    }
    return vPoint;
}

void EnergyPlanning::apply(FourPs& panel, const QVector<double>& energies, int vPoint)
{
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    // The table's length is the limit: energies beyond its last row are not written.
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    for (int k = 0; k < rows.size(); ++k) {
        AEPoint* row = rows[k];
        const bool wanted = k < energies.size();
        if (wanted) {
            // As typed and confirmed: the row's own confirmation fills its
            // mu cells and asks for the recalculation the hold keeps.
            row->Energy->setText(QString::number(energies[k], 'g', 10));
            row->Energy->setCursorPosition(0);
            row->inNewEnergy();
        }
        // click() flips the box and signals as a user's click does, so it is called only where the
        // state differs.
        if (row->UseCB->isChecked() != wanted)
            row->UseCB->click();
        if (vPoint >= 0 && row->VPointCB->isChecked() != (k == vPoint))
            row->VPointCB->click();
    }
}
