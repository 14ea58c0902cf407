#pragma once

#include <limits>

#include "CalcField.h"
#include "RowIndex.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtNumeric>

// What calcTarget leaves for the panel to write back.
struct TargetResult
{
    // One fitted reference row's result fields after a non-isosbestic run.
    struct RefDisplay
    {
        int row = kNoRow;  // reference row index, 0 for "Ref 1"
        double ratio = 0.0;
        double amount = 0.0;  // dMut
        QString ratioText;    // for RatioDisp
        QString amountText;   // for AmountDisp
    };

    bool ok = false;       // false: refused, log holds the reason; write nothing else back
    QStringList log;       // lines for the message log, in order
    QStringList warnings;  // input that looks wrong, after the log (stderr in batch)
    CalcFields fields;     // fields read whose text is not a finite number (refused)
    QString text;          // the new contents of CalcRes
    double a = 0.0;        // targetA
    double valence = 0.0;  // targetValence
    // The valence's SD from the non-isosbestic fit's residual; NaN where it
    // is not defined or the method gives none.
    double valenceSD = std::numeric_limits<double>::quiet_NaN();
    double t = 0.0;  // t/ts, or the total edge jump of a non-isosbestic run
    // The fit's quality, NaN when the run did not get as far as its fit.
    double residualRms = qQNaN();
    double rFactor = qQNaN();

    bool nonEquiv = false;            // the fields below are set
    QString dMutText;                 // for TargetDMut
    QVector<RefDisplay> refDisplays;  // one per fitted reference; other rows keep their texts
    QVector<double> neqValues;        // the full value vector
};
