#include "FourPs.h"

void FourPs::calcAndWrite()
{
}

void FourPs::write()
{
}
