#pragma once

#include "DemoSpectrum.h"

#include <QVector>

// Synthetic Ni K-edge absorption spectrum of a compound of one valence: a
// Victoreen-like falling background, an arctangent edge step that moves up
// 2.5 eV per valence unit, a Gaussian white line that grows with the
// valence, a weak pre-edge peak and a damped EXAFS-like wiggle whose period
// follows a bond length that shrinks with the valence.
class DemoReference
{
public:
    // The edge region the program starts with: the session file names it too,
    // and the edge jump of every reference is made 1 when measured with it.
    static constexpr double sessionEdge = 8350.0;
    static constexpr double sessionPreEdgeDE = -50.0;
    static constexpr double sessionPostEdgeDE = 100.0;

    explicit DemoReference(int valence);

    int valence() const { return val; }
    double edgeEnergy() const { return edgeE; }  // half height of the step, eV

    double mu(double e) const;
    DemoSpectrum sampled() const;  // on energyGrid(), rounded as the file carries it

    // 8150 to 8800 eV, 0.5 eV steps across the edge and coarser further out.
    static QVector<double> energyGrid();

private:
    static double background(double e);
    double edgeShape(double e) const;

    int val;
    double edgeE;
    double whiteLine;
    double bondLength;  // angstrom
    double jumpScale = 1.0;
};
