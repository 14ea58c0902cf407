#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <vector>

// The energies of a stack's frames from a text file, one per line (the
// frame each row takes from them is NearestFrame's).
class EnergyList
{
    Q_DECLARE_TR_FUNCTIONS(EnergyList)
public:
    // A list longer than this is not an energy list.
    static constexpr qint64 MaxBytes = qint64(1) << 20;

    // One energy per line in eV, or in keV when every value is below 100;
    // empty lines and lines starting with '#' are skipped. With `frames`
    // at 0 or more the list must hold that many energies.
    static bool read(const QString& path, int frames, std::vector<double>& eV, QString& error);
    static bool parse(const QByteArray& text, const QString& name, int frames, std::vector<double>& eV,
                      QString& error);

    // Where a stack's list lies when the session names none: beside it,
    // with its base name and the suffix .txt (scan.tif: scan.txt).
    static QString besideStack(const QString& stackPath);

    // Frames whose energy an earlier frame already has, with that frame:
    // (later, earlier), in frame order, for the log.
    static std::vector<std::pair<int, int>> repeated(const std::vector<double>& frameEnergies);
};
