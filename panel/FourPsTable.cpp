/*
 * Builds the energy-point table and turns its signals into recalculations. buildEnergyTable must
 * run first, since the other methods use energyTable untested.
 */
#include "FourPs.h"

#include <QButtonGroup>

#include "AEPoint.h"
#include "PanelRows.h"

// The energy-point table is PanelRows; the panel wires it and keeps the order
// of the recalculations.

void FourPs::buildEnergyTable()
{
    // mid stops before targetSelector, so with a value of 4 the table gets selectors 0 to 3; the
    // target goes in separately as TargetFile.
    energyTable = new PanelRows(*this, CLayout, energyPoints, spectrumSelects.mid(0, targetSelector),
                                TargetFile, mapFilesSelect, displays, frameRows);
    energyTable->build();
    for (AEPoint* row : qAsConst(energyPoints)) {
        connect(row, &AEPoint::newData, this, &FourPs::rowImageChanged);
        connect(row, &AEPoint::imageRefused, energyTable, &PanelRows::imageRefused);
    }
    connect(energyTable->showMapButtons(),
            QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this, &FourPs::updateDMap);
}

void FourPs::setEnergyDefaults()
{
    energyTable->setDefaults();
}

void FourPs::receiveNewEnergy(double)
{
    // sender() names the row only while its signal is being delivered; a direct call passes null
    // to takeEnergy.
    if (energyTable->takeEnergy(qobject_cast<AEPoint*>(sender())))
        calcBoth();
}

void FourPs::rowImageChanged()
{
    updateDMap();
    calcBoth();
}

void FourPs::receiveNewRef(int n)
{
    // A reference that the table does not show changes nothing, so the recalculation is skipped.
    if (!energyTable->showReference(n))
        return;
    calcBoth();
    displays->update();
}

void FourPs::receiveNewTarget(QString)
{
    energyTable->showTarget();
}

void FourPs::receiveNewPaths(QStringList paths)
{
    energyTable->takeImages(paths);
}
