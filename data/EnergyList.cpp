/*
 * Turns a text list of energies, one number to a line, into values in eV. read() checks the file
 * and hands its bytes to parse(), which judges the content; on failure both set error and leave eV
 * as it was. The other two functions build the path of a list beside a stack and find frames that
 * share an energy.
 */
#include "EnergyList.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cmath>
#include <map>

#include "RegularFile.h"

namespace {

// Energies of X-ray absorption edges in keV stay below this; in eV above.
constexpr double KeVBelow = 100.0;

}  // namespace

bool EnergyList::read(const QString& path, int frames, std::vector<double>& eV, QString& error)
{
    error = RegularFile::special(path);
    if (!error.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("%1 cannot be opened").arg(path);
        return false;
    }
    if (file.size() > MaxBytes) {
        error = tr("%1 is more than %2 bytes long, far more than a list of energies").arg(path).arg(MaxBytes);
        return false;
    }
    // The extra byte lets parse() refuse a file that grew after the size check, instead of taking
    // a cut-off list.
    return parse(file.read(MaxBytes + 1), path, frames, eV, error);
}

bool EnergyList::parse(const QByteArray& text, const QString& name, int frames, std::vector<double>& eV,
                       QString& error)
{
    if (text.size() > MaxBytes) {
        error = tr("%1 is more than %2 bytes long, far more than a list of energies").arg(name).arg(MaxBytes);
        return false;
    }
    std::vector<double> values;
    bool allBelow = true;
    const QList<QByteArray> lines = text.split('\n');
    for (int k = 0; k < lines.size(); ++k) {
        // Trimming also removes the CR of a CRLF ending. Skipped lines still count in the line
        // number of a message.
        const QByteArray line = lines[k].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        bool ok = false;
        const double v = line.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v <= 0) {
            error = tr("%1: line %2 is not an energy: %3")
                        .arg(name)
                        .arg(k + 1)
                        .arg(QString::fromUtf8(line.left(40)));
            return false;
        }
        allBelow = allBelow && v < KeVBelow;
        values.push_back(v);
    }
    if (values.empty()) {
        error = tr("%1 lists no energies").arg(name);
        return false;
    }
    // A negative frames skips this check.
    if (frames >= 0 && int(values.size()) != frames) {
        error = tr("%1 lists %2 energies for %3 frames").arg(name).arg(values.size()).arg(frames);
        return false;
    }
    // The unit is decided for the list as a whole: 8.35 and 8.4 become 8350 and 8400, while a
    // single value of 100 or more leaves every number as it is.
    if (allBelow)
        for (double& v : values)
            v *= 1000.0;
    eV = std::move(values);
    return true;
}

QString EnergyList::besideStack(const QString& stackPath)
{
    // The folder part as the path gives it, so that a relative path stays so.
    const QFileInfo info(stackPath);
    // Only the last suffix is replaced: scans/run.1.tif gives scans/run.1.txt.
    return stackPath.left(stackPath.size() - info.fileName().size()) + info.completeBaseName()
           + QStringLiteral(".txt");
}

std::vector<std::pair<int, int>> EnergyList::repeated(const std::vector<double>& frameEnergies)
{
    std::vector<std::pair<int, int>> found;
    std::map<double, int> first;
    for (int k = 0; k < int(frameEnergies.size()); ++k) {
        // emplace() keeps the existing entry, so each repeat is paired with the first frame of
        // exactly equal energy: 7000, 7100, 7000, 7000 gives (2, 0) and (3, 0).
        const auto seen = first.emplace(frameEnergies[size_t(k)], k);
        if (!seen.second)
            found.emplace_back(k, seen.first->second);
    }
    return found;
}
