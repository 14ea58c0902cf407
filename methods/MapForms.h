#pragma once

#include "CalcInput.h"
#include "MapCalc.h"
#include "RefChoice.h"

class A2DData;

// The map forms calcMap chooses among, each over the pixel loop. Internal to
// the map calculation.
namespace MapCalcDetail {

struct Hists;

// Everything a map form needs before its pixel loop.
struct MapSetup
{
    const CalcInput& in;
    const MapHistogramRanges& ranges;
    RefChoice refs;
    int threads = 0;
};

class MapForms
{
public:
    MapForms(const MapSetup& setup, MapResult& out)
        : s(setup)
        , result(out)
    {
    }

    MapRun threePoints();
    MapRun exact();
    MapRun leastSquare();
    MapRun nonEquiv(bool vic);

private:
    const A2DData* imageOf(int row) const { return row >= 0 ? s.in.rows[row].image : nullptr; }
    bool refusedForSize(const A2DData* geometry, MapRun& run) const;
    void startFourPoints(const A2DData* geometry, Hists& hists);
    void finish(Hists& hists);
    double valence1() const { return s.in.refs[s.refs.first].valence; }
    double valence2() const { return s.in.refs[s.refs.second].valence; }

    const MapSetup& s;
    MapResult& result;
};

MapRun refusedRun(const QString& message);

// Why a map's Residual and R-factor are empty: rows energy points, no more
// than the fit's coefficients.
QString undefinedQualityMessage(int rows, int coefficients);

}  // namespace MapCalcDetail
