#include "FourPs.h"

void FourPs::clearLCFvs4PS(MouseC*)
{
}

void FourPs::newColorLCFvs4PS(MouseC*)
{
}

void FourPs::draw(Displays::DispId, DispABase*, QStylePainter*)
{
}

void FourPs::mPressedInAllMut(MouseC*)
{
}
