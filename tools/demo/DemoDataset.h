#pragma once

#include <QString>
#include <QVector>

#include <functional>

struct DemoOptions;

// Writes the whole demo dataset into options.outDir (created if missing).
class DemoDataset
{
public:
    // Fraction of ref_v2.dat in target.dat; the rest is ref_v3.dat.
    static constexpr double targetFraction = 0.3;

    // The program's six default energy points, then two on the rising edge,
    // where the 2.5 eV shift between the valences shows most and the fit of
    // the fractions gains the most.
    static QVector<double> energyPoints(int count = 8);

    // Called after each file with its name in the folder, its size and what it holds.
    using Report = std::function<void(const QString& name, qint64 bytes, const QString& what)>;

    static bool write(const DemoOptions& options, const Report& report, QString& error);
};
