#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A spectrum as it stands in a two-column file: ascending energies in eV and
// the absorbance mu at each, already rounded to the digits the file carries.
struct DemoSpectrum
{
    QVector<double> energy;
    QVector<double> mu;

    // Linear interpolation between the points, extended along the end
    // segments: the way the analysis reads a spectrum between its points, so
    // that images made from it agree with what the program computes.
    double muAt(double e) const;

    // a * first + (1 - a) * second, point by point; both on the same grid.
    static DemoSpectrum mixture(const DemoSpectrum& first, double a, const DemoSpectrum& second);

    // mu as it reads back from the file (six decimals).
    static double roundedMu(double mu);

    bool write(const QString& path, const QStringList& comments, QString& error) const;
};
