#pragma once

#include "TargetResult.h"

struct CalcInput;

namespace Methods {

// The checks, in their order, and the form they choose: three points, exact
// four points, least square, or the non-isosbestic-point method. The first
// failing check is the only log line of a refused run.
TargetResult calcTarget(const CalcInput& in);

}  // namespace Methods
