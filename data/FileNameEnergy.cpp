#include "FileNameEnergy.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace FileNameEnergy {

bool parse(const QString& fileName, double& eV)
{
    // No digit or point just before the number, so that "1.2.5eV" is not
    // read as 2.5 eV, and no letter after the unit ("5evening").
    static const QRegularExpression energy(
        QStringLiteral("(?<![0-9.])([0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)\\s?(k?eV)(?![A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    const QString name = QFileInfo(fileName).fileName();
    QRegularExpressionMatch last;
    QRegularExpressionMatchIterator it = energy.globalMatch(name);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return false;
    bool ok = false;
    double value = last.captured(1).toDouble(&ok);
    if (!ok)
        return false;
    if (last.captured(2).size() == 3)  // keV
        value *= 1000.0;
    if (!std::isfinite(value) || value <= 0)
        return false;
    eV = value;
    return true;
}

}  // namespace FileNameEnergy
