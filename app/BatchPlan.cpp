/*
 * Works out which energies to measure from a session's references and prints them to stdout. The
 * session is read and its reference files are looked for on disk, then a reduced copy fills a
 * FourPs panel whose reference rows go to the energy planner, together with the batch's planning
 * model and the session's typed energies. An unreadable session, an absent reference file or a
 * failed plan ends in refuse, before anything reaches stdout.
 */
#include "BatchPlan.h"

#include <QFileInfo>

#include <cmath>
#include <cstdio>

#include "EnergyPlan.h"
#include "EnergyPlanning.h"
#include "FourPs.h"
#include "PanelSession.h"
#include "RunPlan.h"
#include "SessionFile.h"

namespace {

void print(std::FILE* to, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int refuse(const QString& why)
{
    print(stderr, QStringLiteral("ostra-batch: ") + why);
    return 2;
}

QString number(double v)
{
    // Infinities come out as nan too, so the output has one spelling for a value that is not
    // finite.
    return std::isfinite(v) ? QString::number(v, 'g', 6) : QStringLiteral("nan");
}

}  // namespace

namespace BatchPlan {

int run(const RunPlan& batch)
{
    const QString path = batch.runs.value(0).session;
    const RunPlan::Planning& model = batch.planning;
    SessionFile session;
    QString error;
    if (!SessionFile::read(path, session, error))
        return refuse(QStringLiteral("%1: %2").arg(path, error));

    // The references and the typed fields only: a plan is made before the
    // images exist.
    SessionFile references;
    references.references = session.references;
    references.fields = session.fields;
    references.checks = session.checks;
    for (int k = 0; k < session.references.size(); ++k) {
        const std::optional<QString>& file = session.references[k].file;
        if (file && !file->isEmpty() && !QFileInfo(*file).isFile())
            return refuse(
                QStringLiteral("%1: Ref %2 names %3, which is not there").arg(path).arg(k + 1).arg(*file));
    }
    FourPs panel;
    PanelSession::apply(panel, references);

    const QVector<RefRow> rows = EnergyPlanning::references(panel);

    Methods::PlanRequest request;
    request.energies = model.energies;
    request.counts = model.counts;
    request.thickness = model.thickness;
    request.matrix = model.matrix;
    // An empty method leaves the choice to the session's NonEquivBGVic check; a named one
    // overrides it. Any name other than four-points and neq-victoreen ends as NeqLinear.
    const bool victoreen = model.method.isEmpty()
                               ? session.checks.value(QStringLiteral("NonEquivBGVic"), false)
                               : model.method == QLatin1String("neq-victoreen");
    request.method = model.method == QLatin1String("four-points") ? Methods::PlanMethod::FourPoints
                     : victoreen                                  ? Methods::PlanMethod::NeqVictoreen
                                                                  : Methods::PlanMethod::NeqLinear;
    request.subPostForRef = session.checks.value(QStringLiteral("SubPostEforRef"), false);
    for (const SessionFile::EnergyPoint& p : session.energyPoints) {
        bool ok = false;
        const double e = p.energy.value_or(QString()).toDouble(&ok);
        if (p.use.value_or(false) && ok && std::isfinite(e)) {
            // The index is taken before the append and counts only the points kept: with rows 1
            // and 3 usable and row 3 marked, currentVPoint is 1. A later marked row replaces an
            // earlier one.
            if (p.vpoint.value_or(false))
                request.currentVPoint = request.current.size();
            request.current << e;
        }
    }

    const Methods::PlanResult plan = Methods::EnergyPlanner::plan(rows, request);
    if (!plan.ok)
        return refuse(plan.error);
    for (int k = 0; k < plan.energies.size(); ++k)
        print(stdout, QStringLiteral("energy\t") + QString::number(plan.energies[k], 'g', 10)
                          + (k == plan.vPoint ? QStringLiteral("\tV") : QString()));
    print(stdout, QStringLiteral("predicted SD of valence\t%1\t%2")
                      .arg(number(plan.plannedSD), number(plan.currentSD)));
    return 0;
}

}  // namespace BatchPlan
