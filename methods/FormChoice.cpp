/*
 * Words the refusal for a wrong count of used rows and picks the calculation form a count allows.
 */
#include "FormChoice.h"

#include <QCoreApplication>

namespace Methods {

QString notNumberRefusal(int n, int needed)
{
    return QCoreApplication::translate("FourPs", "Number of selected data sets %1 is not %2.")
        .arg(n)
        .arg(needed);
}

bool equivalentForm(int n, bool exactForm, bool leastSquareForm, CalcForm& form)
{
    // Three rows ignore both flags, while six rows without leastSquareForm give false.
    if (n == 3)
        form = CalcForm::ThreePoints;
    else if (n == 4)
        form = exactForm ? CalcForm::Exact : CalcForm::LeastSquare;
    else if (n > 4 && leastSquareForm)
        form = CalcForm::LeastSquare;
    else
        return false;
    return true;
}

}  // namespace Methods
