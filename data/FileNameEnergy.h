#pragma once

#include <QString>

// The one reader of energies written into file names, for sequences of
// frames and for anything that follows a scan by its file names: a number
// followed by "eV" or "keV", in any case, not followed by a letter
// ("scan_7121.5eV.tif", "Fe_7.1215keV.tiff", "7121EV_0003.tif"). Where a
// name carries several, the last one counts, since a scan's energy is
// written last; a number in keV is turned into eV.
namespace FileNameEnergy {

// The energy in eV of the file name (a path's directories are not read);
// false when the name carries none, or a number that is not a positive,
// finite energy.
bool parse(const QString& fileName, double& eV);

}  // namespace FileNameEnergy
