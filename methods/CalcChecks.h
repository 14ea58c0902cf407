#pragma once

#include "CalcField.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QVector>

class A2DData;
class AMutE;
struct CalcInput;
struct MapResult;
struct Mask;

// The checks a calculation makes once its selection is known and before it
// computes, in this order: number fields it reads, image sizes (maps),
// energies inside the measured spectra, edge jumps, and systems that no data
// can solve because the references cannot be told apart. Good input passes
// them all and gives the results it always gave.
namespace Methods {

enum class CalcForm { ThreePoints, Exact, LeastSquare, NonEquiv };

// A map may be larger than its geometry image's own records (the rest reads
// as -1.0 at position 0, 0) only up to the size the program is built for, so
// that an image file that lies about its size cannot make us allocate
// without bound.
constexpr qint64 kTrustedMapPixels = 2048 * 2048;

struct CheckOutcome
{
    QString refusal;    // empty: the input passed
    CalcFields fields;  // the fields read whose text is not a finite number
    // Input that passed but looks wrong: lines for the log (warnings, on
    // stderr in batch), after the calculation's own.
    QStringList warnings;
    bool passed() const { return refusal.isEmpty(); }
};

CheckOutcome checkMapInput(const CalcInput& in, CalcForm form, bool vic);
CheckOutcome checkTargetInput(const CalcInput& in, CalcForm form, bool vic);
// The fit's range [eMin, eMax], from the rows with their LCF box on.
CheckOutcome checkLcfInput(const CalcInput& in, double eMin, double eMax);

// The plausibility of a completed map's valences: among the kept pixels
// (all with an empty mask or one of another size) whose edge step exceeds a
// tenth of the edge step's 99th percentile, the share with a valence
// outside the references' valences widened by 0.5. A warning when it is
// above 5 %, else empty. valences: those of the fitted references, in order.
QString valenceSpreadWarning(const MapResult& result, const Mask& mask, const QVector<double>& valences);

// The energy of an image's last ENERGY header line, NaN without one.
double imageEnergy(const A2DData& image);

// The LCF basis: G is the n x n normal matrix (row-major) of the fit over
// the kept points, the m = n - 1 fitted references first, the constant last.
QString lcfBasisRefusal(const QVector<double>& G, const QVector<int>& refRows);

// The measured energies of a spectrum on the corrected scale (E - dE).
// False when it has no points.
bool measuredRange(const AMutE& s, double& lo, double& hi);

// The first step at which the LU decomposition of the symmetric normal
// matrix G (n x n, row-major), its rows and columns scaled to a unit
// diagonal, meets a pivot that is zero, not finite, or below 1e-12 times the
// largest pivot; kNoWeakPivot when there is none. The scaling makes the rule ask
// whether the columns are dependent, whatever their units: an energy column
// of 7000 eV beside absorbances of 0.1 is not a reason to refuse.
constexpr int kNoWeakPivot = -1;
int weakPivot(const QVector<double>& G, int n);

}  // namespace Methods
