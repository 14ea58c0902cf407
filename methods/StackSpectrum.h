#pragma once

#include <QCoreApplication>
#include <QString>

#include <limits>
#include <vector>

#include "StackKind.h"

class StackBands;
class StackModel;

// One spectrum of a stack as its graph shows it: a pixel's, or the mean of
// a rectangle of pixels, with what the analysis makes of it.
struct StackSpectrum
{
    Q_DECLARE_TR_FUNCTIONS(StackSpectrum)
public:
    // Absorbance of every frame in file order: one pixel's, or the mean
    // over the rectangle [x0, x1) x [y0, y1) of the pixels that have a value
    // in that frame (NaN for a frame where none has). False, with the
    // reason, when the rectangle holds no pixel of the frames or the read
    // fails.
    static bool read(StackBands& bands, int x0, int y0, int x1, int y1, std::vector<double>& mu,
                     QString& error);

    // The frames the model uses, in increasing energy, and what the model
    // makes of mu (file order): its normalised form, the edge and white
    // line, and the fit with its residual over the fit window. A spectrum
    // without an edge step keeps its raw values only.
    static StackSpectrum of(const StackModel& model, const std::vector<double>& mu);

    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> energy;      // eV
    std::vector<double> raw;         // absorbance
    std::vector<double> normalised;  // empty: no edge step
    double step = NaN;
    double e0Half = NaN;
    double e0Slope = NaN;
    double wlEnergy = NaN;
    double wlHeight = NaN;
    // The fit at the fit window's frames [fitFirst, fitFirst + fit.size()).
    int fitFirst = 0;
    std::vector<double> fit;
    std::vector<double> residual;  // normalised - fit
    std::vector<double> fractions;
    double valence = NaN;
};
