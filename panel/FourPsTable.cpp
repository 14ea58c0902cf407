#include "FourPs.h"

void FourPs::buildEnergyTable()
{
}

void FourPs::setEnergyDefaults()
{
}

void FourPs::receiveNewEnergy(double)
{
}

void FourPs::receiveNewRef(int)
{
}

void FourPs::receiveNewTarget(QString)
{
}

void FourPs::receiveNewPaths(QStringList)
{
}
