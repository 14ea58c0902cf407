#pragma once

#include "A2DData.h"
#include "AMutE.h"
#include "CalcInput.h"

#include <functional>

// Synthetic spectra, images and table inputs built in memory.
namespace Fixtures {

// Points every 2 eV from 8200 to 8600 eV: flat at pre below 8330, a linear
// rise over 40 eV, then flat at pre + jump, plus a white line of the given
// height centred at peakAt; edge 8350, regions ending at 8300 and starting at
// 8450, lines fitted. Its edge jump is close to jump.
AMutE spectrum(double pre, double jump, double peak = 0.0, double peakAt = 8360.0);

// Points every 1 eV from 8300 to 8400 eV with the given mu values and with the
// lines set, not fitted: pre-edge 0 and post-edge 1, so that the normalised
// value of every point is its mu exactly.
AMutE normalisedSpectrum(const std::function<double(int)>& muAt);

// An image holding absorbance directly (i0 = 0), coordinates x * 10 and
// y * 10 + 1 so that copied positions are recognisable.
A2DData absorbanceImage(int width, int height, const std::function<double(int, int)>& mu);
// The image's pixels as records (the absorbance as i, i0 = 0), changed by
// edit and made the image again; size and header stay.
void editPixels(A2DData& image, const std::function<void(QVector<Pixel2D>&)>& edit);

// Eight table rows at 8313, 8381, 8390, 8404.5, 8460, 8475, 8490, 8520 eV,
// none used; four reference rows, none used, valences 0, 1, 2, 3; the
// four-points method (least square) selected.
CalcInput emptyInput();

// Sets the Use and V-point boxes of the table rows: "use" and "vPoint" give,
// for each row in table order, '1' for on and '0' for off.
void setRows(CalcInput& in, const char* use, const char* vPoint);

}  // namespace Fixtures
