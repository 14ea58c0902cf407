#pragma once

#include "LcfResult.h"

struct CalcInput;

namespace Methods {

// Linear combination fit of the normalised target over the energy range of
// the rows with their LCF box on. targetA and targetValence are the last
// target result and colour the current lcfVs4psColour; they only go into the
// graph point.
LcfResult lcf(const CalcInput& in, double targetA, double targetValence, int colour);

} // namespace Methods
