#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <vector>

#include "StackKind.h"
#include "StackLcf.h"
#include "StackSettings.h"

// What every pixel of one stack shares: the frames used (in increasing
// energy, the first of repeated energies), the windows as runs of those
// frames, the operators of the two background lines, the normalised
// references and the prepared fit. Made once per analysis, read by every
// thread.
class StackModel
{
    Q_DECLARE_TR_FUNCTIONS(StackModel)
public:
    // frameEnergies: eV, one per frame in file order. Lines it would be
    // good to know (fallback windows, repeated energies) go to log; false,
    // with the reason in error, when the stack cannot be analysed so.
    static bool build(const StackSettings& settings, const std::vector<double>& frameEnergies,
                      StackModel& out, QStringList& log, QString& error);

    // A run of used frames [first, first + count).
    struct Window
    {
        StackRange range;
        int first = 0;
        int count = 0;
    };

    int frames = 0;              // in the file
    std::vector<int> order;      // the file's frame of used frame k
    std::vector<double> energy;  // eV of used frame k, increasing
    int used() const { return int(energy.size()); }

    Window pre, post, fit, pca;
    double edge = 0.0;
    int terms = 2;                 // coefficients of a background line
    std::vector<double> preOp;     // terms x pre.count: line coefficients from the window's values
    std::vector<double> postOp;    // terms x post.count
    std::vector<double> preBasis;  // used() x terms: the pre-edge line's basis at each frame
    double preAtEdge[3] = {};      // the lines' bases at the edge
    double postAtEdge[3] = {};
    int halfFrom = 1;  // E0-half is looked for from this frame on

    std::vector<std::vector<double>> references;  // normalised, at every used frame (NaN where not covered)
    std::vector<double> valences;
    StackLcf lcf;
    bool fitsReferences() const { return !references.empty(); }

    // Pixel spectrum to its normalised form; false when it has no edge
    // step to normalise by.
    struct Normalised
    {
        double step;
        double preMean;
        double pre[3];  // the pre-edge line's coefficients
    };
    bool normalise(const double* mu, double* norm, Normalised& out) const;
    // The normalised value at used frame k of a raw value there, with the
    // pre-edge line and step normalise() found: the same number it gave.
    double normalisedAt(int k, double mu, const double* line, double step) const
    {
        const double* b = preBasis.data() + size_t(terms) * size_t(k);
        const double at =
            terms == 2 ? line[0] * b[0] + line[1] * b[1] : line[0] * b[0] + line[1] * b[1] + line[2] * b[2];
        return (mu - at) * (1.0 / step);
    }

    // The edge kinds of a normalised spectrum into kinds[EdgeStep ..
    // PreEdgeMean] (step and pre-edge mean from n); false when no frame
    // reaches half the step.
    bool edgeKinds(const double* norm, const Normalised& n, float* kinds) const;

    // Vertex (x, y) of the parabola through three points; the middle point
    // where they have no curvature.
    static void vertex(double x0, double x1, double x2, double y0, double y1, double y2, double& x,
                       double& y);

    static constexpr double halfLevel = 0.5;
    static constexpr double whiteLineWindow = 30.0;  // eV above E0-half
};
