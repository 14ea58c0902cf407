/*
 * Builds the demo's session as one JSON object in memory and then writes it out in a single call.
 * Small helpers supply the reference rows and the number texts, and the energy-point table is
 * padded with unused rows to its fixed length. Frame data, when passed, raises the "ostraSession"
 * number to 2 and adds the frame numbers and any field files.
 */
#include "DemoSession.h"

#include "DemoImageFiles.h"
#include "DemoReference.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The program has eight energy-point rows and four reference rows.
constexpr int tableRows = 8;
constexpr int vPointRow = 2;
constexpr int lastLcfRow = 5;

// "use" follows from the file name alone, so a row with an empty name is written as unused.
QJsonObject reference(const QString& file, int valence)
{
    return QJsonObject{
        {"file", file}, {"use", !file.isEmpty()}, {"valence", QString::number(valence)}, {"dE", "0"}};
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

namespace DemoSession {

bool write(const QString& path, const QVector<double>& energies, const QStringList& images, QString& error,
           const Frames* frames)
{
    const int used = energies.size();
    // Four energies give min(5, 3) = 3, so rows 0 and 3 get the "lcf" flag; eight give 5. Without
    // energies this is -1, which matches no row.
    const int lcfEnd = std::min(lastLcfRow, used - 1);
    QJsonArray rows;
    for (int r = 0; r < tableRows; ++r) {
        const bool use = r < used;
        // images must hold an entry for each used row, since it is indexed by the same r as
        // energies.
        QJsonObject row{{"use", use},
                        {"vpoint", use && r == vPointRow},
                        {"lcf", use && (r == 0 || r == lcfEnd)},
                        {"energy", use ? DemoImageFiles::energyText(energies[r]) : QString()},
                        {"image", use ? images[r] : QString()}};
        if (frames && use)
            row.insert("frame", frames->frame.value(r));
        rows.append(row);
    }
    QJsonObject session{{"ostraSession", frames ? 2 : 1},
                        {"references", QJsonArray{reference("ref_v2.dat", 2), reference("ref_v3.dat", 3),
                                                  reference(QString(), 2), reference(QString(), 3)}},
                        {"target", QJsonObject{{"file", "target.dat"}, {"dE", "0"}}},
                        {"displayOnly", QJsonArray()},
                        {"energyPoints", rows},
                        {"showMap", 1},
                        {"fields", QJsonObject{{"EdgeE", number(DemoReference::sessionEdge)},
                                               {"PreEEndDE", number(DemoReference::sessionPreEdgeDE)},
                                               {"PostEStartDE", number(DemoReference::sessionPostEdgeDE)}}},
                        {"checks", QJsonObject{{"TypeNonEquiv", true}, {"NonEquivBGLinear", true}}},
                        {"output", "result.dat"}};
    if (frames && !frames->flat.isEmpty())
        session.insert("flat", frames->flat);
    if (frames && !frames->dark.isEmpty())
        session.insert("dark", frames->dark);
    const QByteArray json = QJsonDocument(session).toJson(QJsonDocument::Indented);
    QFile file(path);
    // A short write counts as a failure too: write() returns the number of bytes taken, or -1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace DemoSession
