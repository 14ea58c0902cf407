/*
 * Pairs the rows of a table with frames by energy, either one row at a time or the whole table at
 * once. The single lookup picks the nearest frame and derives from the frame spacing how far off
 * it may lie. The table version runs that lookup first for the used rows that have an energy, then
 * hands frames still free to used rows without one, so the second pass depends on what the first
 * has marked as taken. Nothing is kept between calls.
 */
#include "NearestFrame.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Energies come through keV lists and text; their last bits do not decide.
constexpr double Rounding = 1e-6;

bool hasEnergy(double e)
{
    return std::isfinite(e) && e > 0;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

NearestFrame::Match NearestFrame::find(double rowEnergy, const std::vector<double>& frameEnergies)
{
    Match best;
    if (!hasEnergy(rowEnergy))
        return best;
    for (int k = 0; k < int(frameEnergies.size()); ++k) {
        const double e = frameEnergies[size_t(k)];
        if (!std::isfinite(e))
            continue;
        // best.distance starts as NaN, and a comparison with NaN is false, so the frame < 0 test
        // is what lets the first finite energy in.
        const double d = std::abs(e - rowEnergy);
        // Strictly nearer only: of equal energies the first frame stays.
        if (best.frame < 0 || d < best.distance) {
            best.frame = k;
            best.energy = e;
            best.distance = d;
        }
    }
    if (best.frame < 0)
        return best;
    // The neighbour on the row's side, else on the other side.
    double below = -std::numeric_limits<double>::infinity();
    double above = std::numeric_limits<double>::infinity();
    for (double e : frameEnergies) {
        if (!std::isfinite(e))
            continue;
        // Energies equal to the best one fall in neither branch, so a repeated energy cannot make
        // the spacing zero.
        if (e < best.energy)
            below = std::max(below, e);
        else if (e > best.energy)
            above = std::min(above, e);
    }
    const bool rowAbove = rowEnergy > best.energy;
    double neighbour = rowAbove ? above : below;
    if (!std::isfinite(neighbour))
        neighbour = rowAbove ? below : above;
    // With frames at 100, 104 and 110, a row at 106.5 has 104 as nearest and 110 as neighbour:
    // half step 3, distance 2.5, taken. A row at 113.5 has nothing above 110, so 104 serves: half
    // step 3, distance 3.5, refused. With one distinct energy there is no neighbour and
    // LeastTolerance alone applies.
    const double halfStep = std::isfinite(neighbour) ? std::abs(neighbour - best.energy) / 2 : 0.0;
    best.tolerance = std::max(LeastTolerance, halfStep);
    best.within = best.distance <= best.tolerance + Rounding;
    return best;
}

QString NearestFrame::refusal(int row, const QString& file, const Match& match)
{
    return tr("Row %1: the nearest frame of [%2] is at %3 eV, %4 eV from the row's energy")
        .arg(row)
        .arg(file)
        .arg(number(match.energy), number(match.distance));
}

NearestFrame::Plan NearestFrame::plan(const std::vector<Row>& rows, const std::vector<double>& frameEnergies,
                                      int frames)
{
    Plan out;
    const bool anyEnergy =
        std::any_of(frameEnergies.begin(), frameEnergies.end(), [](double e) { return std::isfinite(e); });
    if (!anyEnergy) {
        for (int r = 0; r < int(rows.size()) && r < frames; ++r) {
            Take t;
            t.row = r;
            t.frame = r;
            out.taken.push_back(t);
        }
        return out;
    }
    // Indexed by row because the two passes below fill it in turn; the last loop then gives the
    // takes in row order.
    std::vector<Take> byRow(rows.size());
    std::vector<bool> has(rows.size(), false);
    std::set<int> takenFrames;
    for (int r = 0; r < int(rows.size()); ++r) {
        if (!rows[size_t(r)].used || !hasEnergy(rows[size_t(r)].energy))
            continue;
        const Match m = find(rows[size_t(r)].energy, frameEnergies);
        if (m.frame < 0)
            continue;
        if (!m.within) {
            out.refused.emplace_back(r, m);
            continue;
        }
        Take& t = byRow[size_t(r)];
        t.row = r;
        t.frame = m.frame;
        t.match = m;
        t.byEnergy = true;
        has[size_t(r)] = true;
        // Several rows may take the same frame by energy; the set only keeps it from the rows
        // served by place.
        takenFrames.insert(m.frame);
    }

    // What is left, in the order rows without energies take it.
    std::vector<int> left;
    std::set<double> seen;
    std::vector<int> withEnergy;
    for (int k = 0; k < int(frameEnergies.size()) && k < frames; ++k) {
        if (std::isfinite(frameEnergies[size_t(k)]))
            withEnergy.push_back(k);
    }
    std::stable_sort(withEnergy.begin(), withEnergy.end(),
                     [&](int a, int b) { return frameEnergies[size_t(a)] < frameEnergies[size_t(b)]; });
    // The energy goes into seen even when its frame is taken, so its repeats are dropped too. With
    // energies 100, 100, 105 and frame 0 taken, only frame 2 is left. The stable sort puts the
    // first of equal energies in front, the one find() picks.
    for (int k : withEnergy) {
        if (seen.insert(frameEnergies[size_t(k)]).second && !takenFrames.count(k))
            left.push_back(k);
    }
    // Frames beyond the end of frameEnergies count as having no energy.
    for (int k = 0; k < frames; ++k) {
        if ((k >= int(frameEnergies.size()) || !std::isfinite(frameEnergies[size_t(k)]))
            && !takenFrames.count(k))
            left.push_back(k);
    }
    // Refused rows have an energy and are passed over here, so they get no frame by place. Once
    // left runs out, the remaining rows without an energy get none.
    size_t next = 0;
    for (int r = 0; r < int(rows.size()) && next < left.size(); ++r) {
        if (!rows[size_t(r)].used || hasEnergy(rows[size_t(r)].energy))
            continue;
        Take& t = byRow[size_t(r)];
        t.row = r;
        t.frame = left[next++];
        // Only the energy is filled in; match.frame stays -1 and byEnergy false, which marks a
        // take by place.
        if (t.frame < int(frameEnergies.size()) && std::isfinite(frameEnergies[size_t(t.frame)]))
            t.match.energy = frameEnergies[size_t(t.frame)];
        has[size_t(r)] = true;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (has[r])
            out.taken.push_back(byRow[r]);
    }
    return out;
}
