#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include "RefRow.h"

namespace Methods {

// Which fit the energies are planned for. The four-points forms take their
// valence from fixed roles (isosbestic rows and the V point), which this
// planner does not model.
enum class PlanMethod { NeqLinear, NeqVictoreen };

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
    double grid = 0.25;          // eV between candidate energies
    bool subPostForRef = false;  // the references with the post-edge line taken off
    QVector<double> current;     // the energies the session uses now, for comparison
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
    // background's two (linear) or three (Victoreen) terms.
    static int coefficients(int references, PlanMethod method);
};

}  // namespace Methods
