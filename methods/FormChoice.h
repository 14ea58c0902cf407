#pragma once

#include "CalcChecks.h"

#include <QString>

namespace Methods {

// The refusal of n used rows where the calculation needs a count of
// needed: the map and the target calculation word it alike.
QString notNumberRefusal(int n, int needed);
// The form of an equivalent (not NonEquiv) calculation on n used rows:
// three points on 3, exact or least squares on 4, least squares beyond when
// allowed. False, with form left alone, where n fits none of them.
bool equivalentForm(int n, bool exactForm, bool leastSquareForm, CalcForm& form);

}  // namespace Methods
