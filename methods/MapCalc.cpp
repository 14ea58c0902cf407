/*
 * Decides whether a map can be calculated and by which method, then runs that method. The checks
 * go from the V point and the references to the images of the used rows, the number of data sets
 * and the input values, and the first failure returns its message before any map form is started.
 * After a form succeeds, the result gets its row order and its tally. The helpers at the top serve
 * the forms: they build refusals, reject impossible image sizes and hand over the histograms.
 */
#include "MapCalc.h"

#include "CalcChecks.h"
#include "CalcInput.h"
#include "FormChoice.h"
#include "MapForms.h"
#include "MapPixelLoop.h"
#include "MapTally.h"
#include "RefChoice.h"
#include "RowRoles.h"

#include <QCoreApplication>

namespace MapCalcDetail {

using Methods::kTrustedMapPixels;

MapRun refusedRun(const QString& message)
{
    MapRun run;
    run.log.append(message);
    return run;
}

QString undefinedQualityMessage(int rows, int coefficients)
{
    return QCoreApplication::translate(
               "FourPs",
               "The Residual and R-factor maps are empty: the fit has %1 energy points for its %2 coefficients, and a residual needs more points than coefficients.")
        .arg(rows)
        .arg(coefficients);
}

// Returns true, with the refusal in run, when the stated size exceeds both the pixels the image
// holds and kTrustedMapPixels. A missing or empty geometry is not refused here.
bool MapForms::refusedForSize(const A2DData* geometry, MapRun& run) const
{
    if (!geometry || geometry->width <= 0 || geometry->height <= 0)
        return false;
    // Widened before multiplying: 65536 x 65536 is 4294967296, which does not fit a 32-bit int.
    const qint64 records = qint64(geometry->width) * geometry->height;
    if (records <= qMax<qint64>(geometry->pixelCount(), kTrustedMapPixels))
        return false;
    run = refusedRun(QCoreApplication::translate("FourPs", "Image size %1 x %2 does not match its %3 pixels.")
                         .arg(geometry->width)
                         .arg(geometry->height)
                         .arg(geometry->pixelCount()));
    return true;
}

// When hists.ratio is empty, the result keeps the ratio and dMut histograms it already had.
void MapForms::finish(Hists& hists)
{
    result.valence = hists.valence;
    result.thickness = hists.thickness;
    if (!hists.ratio.isEmpty()) {
        result.ratio = hists.ratio;
        result.dMut = hists.dMut;
    }
}

}  // namespace MapCalcDetail

using namespace MapCalcDetail;

namespace Methods {

MapRun calcMap(const CalcInput& in, const MapHistogramRanges& ranges, MapResult& result, int threads)
{
    const CalcOptions& o = in.options;
    // By their Use boxes: a used row without an image is refused below by
    // name, rather than counted out of a V point or a number of rows.
    const RowRoles roles = RowRoles::of(in.rows);
    // The non-isosbestic method does without a V point, so only the other forms insist on one.
    if (!o.nonEquiv && roles.vPoint == kNoRow)
        return refusedRun(QCoreApplication::translate("FourPs", "V Point is not selected"));
    const RefChoice refs = RefChoice::of(in.refs);
    if (refs.fitted.size() < 2)
        return refusedRun(
            QCoreApplication::translate("FourPs", "Number of valied Ref Files is %1, which is less than 2.")
                .arg(refs.fitted.size()));
    for (int r = 0; r < refs.rows; ++r) {
        if (in.refs[r].use && !in.refs[r].holdsSpectrum())
            return refusedRun(QCoreApplication::translate("FourPs", "Ref File %1 is not valid.").arg(r));
    }

    for (int r = 0; r < in.rows.size(); ++r) {
        if (in.rows[r].use && !in.rows[r].loaded)
            return refusedRun(
                QCoreApplication::translate(
                    "FourPs", "Row %1 is used but holds no image: choose an image for it or untick its Use.")
                    .arg(r + 1));
    }

    const int n = roles.used;
    using Methods::CalcForm;
    // Stands as it is for the non-isosbestic method; otherwise equivalentForm picks the form from
    // the number of used rows and the two options, or returns false.
    CalcForm form = CalcForm::NonEquiv;
    const bool vic = o.nonEquiv && !o.bgLinear;
    if (!o.nonEquiv) {
        if (!Methods::equivalentForm(n, o.exactForm, o.leastSquareForm, form))
            return refusedRun(Methods::notNumberRefusal(n, 4));
    } else {
        // One data set per fitted reference, two more, and another when the background is not
        // linear: three references need 5, or 6 with vic.
        const int need = refs.fitted.size() + 2 + (vic ? 1 : 0);
        if (n < need)
            return refusedRun(
                QCoreApplication::translate("FourPs", "Number of selected data sets %1 is less than %2.")
                    .arg(n)
                    .arg(need));
    }

    // Comes after the choice of form because what is checked depends on form and vic.
    const Methods::CheckOutcome check = Methods::checkMapInput(in, form, vic);
    if (!check.passed()) {
        MapRun run = refusedRun(check.refusal);
        run.fields = check.fields;
        return run;
    }
    // MapForms keeps a reference to the setup, so it must be a named object that outlives forms,
    // not a temporary.
    const MapSetup setup{in, ranges, refs, threads};
    MapForms forms(setup, result);
    MapRun run;
    switch (form) {
    case CalcForm::ThreePoints:
        run = forms.threePoints();
        break;
    case CalcForm::Exact:
        run = forms.exact();
        break;
    case CalcForm::LeastSquare:
        run = forms.leastSquare();
        break;
    case CalcForm::NonEquiv:
        run = forms.nonEquiv(vic);
        break;
    }
    // A form that refused skips all of this, so its run goes back with only its own message.
    if (run.ok) {
        // The image the map takes its geometry from: the first used row, or
        // the V point of a four-points map.
        int geometryRow = form == CalcForm::NonEquiv ? kNoRow : roles.vPoint;
        // Does nothing when the V point was taken above; otherwise it stops at the first used row.
        for (int r = 0; geometryRow == kNoRow && r < in.rows.size(); ++r)
            if (in.rows[r].use)
                geometryRow = r;
        result.rows =
            geometryRow != kNoRow && in.rows[geometryRow].frame ? RowOrder::TopDown : RowOrder::BottomUp;
        // Runs last, on the finished result, so its lines follow those of the form in the log.
        run.log += Methods::tallyMap(result);
        run.warnings = check.warnings;
    }
    return run;
}

}  // namespace Methods
