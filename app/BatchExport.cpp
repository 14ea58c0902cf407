/*
 * Turns map kind names into numbers and writes the maps of a loaded panel as files, one per kind
 * in each format that has a folder. parseKinds resolves a comma list through kindOfColumn; run
 * settles the kinds, refuses those the result cannot give, then goes through the TIFF, PNG and CSV
 * folders. A folder or file that fails is reported and the rest is still tried.
 */
#include "BatchExport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "FourPs.h"
#include "MapKind.h"

namespace BatchExport {

int kindOfColumn(const QString& name)
{
    for (const MapKindInfo& info : kMapKinds)
        if (name.compare(QLatin1String(info.fileName), Qt::CaseInsensitive) == 0)
            return int(info.kind);
    return -1;
}

bool parseKinds(const QString& list, QVector<int>& kinds, QString& bad)
{
    QVector<int> parsed;
    // The split keeps empty items, so "valence,,alpha1" fails with an empty bad.
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        const int kind = kindOfColumn(name);
        if (kind < 0) {
            bad = name;
            return false;
        }
        if (!parsed.contains(kind))
            parsed.append(kind);
    }
    // Assigned only after the whole list has passed, so a failure leaves the caller's kinds as
    // they were.
    kinds = parsed;
    return true;
}

bool run(FourPs& panel, const RunPlan::Exports& exports, const QString& sessionPath,
         const std::function<void(const QString&)>& report)
{
    QVector<int> kinds = exports.kinds;
    if (kinds.isEmpty()) {
        // The result file's columns.
        for (int k = 0; k < kMapKindCount; ++k)
            if (panel.isRecorded(MapKind(k)))
                kinds.append(k);
    }
    // The four-points methods give the fit quality at most.
    if (!panel.resultIsNonEquiv()
        && std::any_of(kinds.begin(), kinds.end(), [](int k) { return !isQualityKind(MapKind(k)); })) {
        // One kind that is not a quality kind refuses the whole export, before a folder is made.
        report(QStringLiteral("the map result has no map kinds to export "
                              "(only the non-isosbestic-point method gives them)"));
        return false;
    }
    // Only the session suffix goes, in any case: "scan.v2.ostra" gives "scan.v2".
    QString base = QFileInfo(sessionPath).fileName();
    if (base.endsWith(QLatin1String(".ostra"), Qt::CaseInsensitive))
        base.chop(6);
    bool ok = true;
    const QPair<QString, QString> targets[] = {{exports.tiff, QStringLiteral(".tif")},
                                               {exports.png, QStringLiteral(".png")},
                                               {exports.csv, QStringLiteral(".csv")}};
    for (const auto& target : targets) {
        if (target.first.isEmpty())
            continue;
        if (!QDir().mkpath(target.first)) {
            report(QStringLiteral("cannot make the folder %1").arg(target.first));
            ok = false;
            continue;
        }
        const QDir dir(target.first);
        for (const int kind : kinds) {
            const QString path =
                dir.filePath(base + QLatin1Char('_') + FourPs::mapKindName(MapKind(kind)) + target.second);
            QString error;
            if (!panel.exportResultMap(path, MapKind(kind), false, error, panel.pixelSizeMicrometres())) {
                report(error);
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace BatchExport
