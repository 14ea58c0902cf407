#include "FourPs.h"

void FourPs::setHistogramRanges()
{
}

void FourPs::calcBoth()
{
}

void FourPs::calcMap()
{
}

void FourPs::calcTarget()
{
}

void FourPs::lcf()
{
}
