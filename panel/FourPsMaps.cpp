#include "FourPs.h"

bool FourPs::autoZRange()
{
    return false;
}

void FourPs::fitZRangeToData(bool)
{
}

void FourPs::updateMaps(bool)
{
}

void FourPs::updateDMap()
{
}

void FourPs::drawMap(QStylePainter*)
{
}

void FourPs::drawDMap(QStylePainter*)
{
}

void FourPs::selectedNewMap()
{
}

void FourPs::receiveNowPosInMap(double, double)
{
}

void FourPs::receiveNowPosInDMap(double, double)
{
}

void FourPs::dClickedInMap(MouseC*)
{
}
