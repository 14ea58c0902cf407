#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include "RefRow.h"

namespace Methods {

// Which method the energies are planned for. FourPoints plans the
// least-square four-points form of the first two references: isosbestic
// rows, where their edge-normalised spectra meet, and one V point.
enum class PlanMethod { NeqLinear, NeqVictoreen, FourPoints };

// The sample that the plan predicts for: I0 photons per pixel per frame, its
// edge step T and the absorbance A of the matrix around it, all in
// absorbance; the mixture is an equal share of every used reference.
struct PlanRequest
{
    PlanMethod method = PlanMethod::NeqLinear;
    int energies = 6;
    double counts = 10000.0;
    double thickness = 1.0;
    double matrix = 0.5;
    double grid = 0.25;  // eV between candidate energies
    // When not empty, the only energies to choose from (a stack's frames,
    // eV, any order) in place of the grid: a plan then needs no frame
    // matched to it afterwards.
    QVector<double> candidates;
    bool subPostForRef = false;  // the references with the post-edge line taken off
    QVector<double> current;     // the energies the session uses now, for comparison
    int currentVPoint = -1;      // FourPoints: the V point's index in current (-1: none)
};

struct PlanResult
{
    bool ok = false;
    QString error;             // translated, when not ok
    QVector<double> energies;  // ascending
    double plannedSD = 0.0;
    double currentSD = 0.0;  // NaN when the current energies cannot determine the fit
    int fitted = 0;          // references in the model
    int coefficients = 0;    // p: references and background terms
    int vPoint = -1;         // FourPoints: the V point's index in energies
};

class EnergyPlanner
{
    Q_DECLARE_TR_FUNCTIONS(EnergyPlanner)

public:
    // The predicted standard deviation of the valence that the weighted
    // least-squares fit of the chosen method gives at these energies, from
    // photon statistics alone (var of a row's absorbance = 1/I + 1/I0). NaN
    // when the energies cannot determine the fit.
    static double predictedSD(const QVector<RefRow>& refs, const PlanRequest& request,
                              const QVector<double>& energies);

    // The energies within the used references' common measured range, on the
    // request's grid, that minimise the predicted SD: a greedy choice, then
    // passes that exchange one chosen energy for one candidate until no
    // single exchange lowers it. Deterministic for the same input.
    static PlanResult plan(const QVector<RefRow>& refs, const PlanRequest& request);

    // The number of fit coefficients for m references: m plus the
    // background's two (linear) or three (Victoreen) terms; for FourPoints
    // the three of the isosbestic line (offset, slope and scale).
    static int coefficients(int references, PlanMethod method);

    // FourPoints: the predicted SD of the valence at these energies, the
    // one at index vPoint the V point and the others isosbestic rows; NaN
    // with fewer than three isosbestic rows or no V point.
    static double predictedFourPointsSD(const QVector<RefRow>& refs, const PlanRequest& request,
                                        const QVector<double>& energies, int vPoint);
};

}  // namespace Methods
