#pragma once

#include <limits>

#include "AMutE.h"
#include "CalcField.h"
#include "LcfVs4psPoint.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What lcf leaves for the panel: the result text for LCFRes and the log, the
// point for the "LCF vs MPS" graph and the points of the new lcfFitCurve.
struct LcfResult
{
    bool ok = false;            // false: refused, log holds the reason; change nothing else
    QStringList log;            // lines for the message log, in order
    CalcFields fields;          // fields read whose text is not a finite number (refused)
    QString text;               // the new contents of LCFRes
    QVector<int> refRows;       // the fitted reference rows, row order
    QVector<double> weights;    // c_1..c_m
    QVector<double> fractions;  // c_k / (c_1 + ... + c_m)
    double base = 0.0;
    double valence = 0.0;     // from the fractions
    LcfVs4psPoint point;      // to append to lcfVs4psPoints
    QVector<MutPoint> curve;  // angle, E - dE and the fitted value of every kept point
    // sum((y - fit)^2) / sum(y^2) and sum((y - fit)^2) / (N - p) over the N
    // kept points of the normalised target, p coefficients.
    double rFactor = 0.0;
    double reducedSum = 0.0;
    // The SDs of the valence and of each fraction from the fit's residual;
    // NaN and empty where the fit has no spare points.
    double valenceSD = std::numeric_limits<double>::quiet_NaN();
    QVector<double> fractionSD;
};
