#pragma once

#include <QCoreApplication>
#include <QString>

#include <limits>
#include <utility>
#include <vector>

// The one rule by which an energy-point row takes a frame by energy, from a
// stack with energies, a sequence of files named by energy, or anything else
// that offers frames at known energies:
//
//   The row takes the frame nearest its energy when that frame lies within
//   the larger of 1 eV and half the spacing between that frame and its
//   neighbour on the row's side (the neighbour on the other side where the
//   frame is the last one on the row's side). Otherwise the row takes no
//   frame and keeps its energy: a frame's energy never replaces a row's
//   energy it lies that far from.
//
// A row between two frames therefore always takes the nearer of them; only
// rows beyond the ends of the frames' range, by more than half a step (and
// more than 1 eV), are refused. That is what catches energies in another
// unit or a stack of another edge. Frames of equal energy count as one, the
// first of them in frame order.
//
// Plain values in and out, no state: callers log the texts it gives.
class NearestFrame
{
    Q_DECLARE_TR_FUNCTIONS(NearestFrame)
public:
    // The least tolerance, eV: a monochromator's readback spreads about this
    // much around the energy asked for.
    static constexpr double LeastTolerance = 1.0;

    struct Match
    {
        int frame = -1;  // the nearest frame, by index into the energies; -1: none has an energy
        double energy = std::numeric_limits<double>::quiet_NaN();     // the frame's, eV
        double distance = std::numeric_limits<double>::quiet_NaN();   // from the row's energy, eV
        double tolerance = std::numeric_limits<double>::quiet_NaN();  // the most the distance may be, eV
        bool within = false;                                          // the row takes the frame
    };

    // The frame for a row at rowEnergy (eV). Frame energies that are not
    // finite stand for frames without an energy and are never taken; nor
    // does a row energy that is not finite and positive take any.
    static Match find(double rowEnergy, const std::vector<double>& frameEnergies);

    // "Row R: the nearest frame of [FILE] is at E eV, D eV from the row's
    // energy", row counting from 1.
    static QString refusal(int row, const QString& file, const Match& match);

    // Which rows of a table take which frames when a stack or sequence is
    // chosen for all of them at once.
    struct Row
    {
        bool used = false;
        double energy = 0.0;  // eV; 0, negative or not finite: the row has none
    };
    struct Take
    {
        int row = 0;
        int frame = 0;
        Match match;            // how it was found by energy; frame -1 when by place
        bool byEnergy = false;  // false: the row had no energy, or the frames have none
    };
    struct Plan
    {
        std::vector<Take> taken;                     // in row order
        std::vector<std::pair<int, Match>> refused;  // (row, nearest frame), in row order
    };
    // With frames that have no energies at all (frameEnergies empty, or none
    // of them finite), row k takes frame k, used or not, for k below
    // `frames`. Otherwise every used row with an energy takes its frame by
    // find(); then the used rows without an energy take, from the top, the
    // frames no row took: those with energies from the lowest energy up
    // (a repeated energy once), then those without in frame order.
    static Plan plan(const std::vector<Row>& rows, const std::vector<double>& frameEnergies, int frames);
};
