#pragma once

#include "AMutE.h"
#include "LcfResult.h"

struct CalcInput;

namespace Methods {

// Linear combination fit of the normalised target over the energy range of
// the rows with their LCF box on. targetA and targetValence are the last
// target result and colour the current lcfVs4psColour; they only go into the
// graph point.
LcfResult lcf(const CalcInput& in, double targetA, double targetValence, int colour);

// The fitted curve as a spectrum with the target's background lines and
// edge: the fit is of the target normalised by its two lines, so undoing
// that normalisation gives its mu t, and the spectrum then shows the fit in
// whatever normalisation the target is shown in. Without a target the
// values stay as fitted.
AMutE lcfCurveSpectrum(const QVector<MutPoint>& curve, const AMutE* target);

}  // namespace Methods
