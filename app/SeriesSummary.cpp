/*
 * Makes the lines of a batch summary, one per session or member, and keeps the CSV table they go
 * into. A line starts as one empty cell per header column and is filled by column index from the
 * panel's target, LCF and map results, so whatever was not calculated stays empty. The header, the
 * Column enum and stackColumn() describe one layout and have to change together. Writing merges
 * new lines into an existing table under a lock, while merging joins finished tables without
 * touching their lines.
 */
#include "SeriesSummary.h"

#include <QAbstractButton>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "AtomicFile.h"
#include "CsvTable.h"
#include "FourPs.h"
#include "MapKind.h"
#include "OutputLock.h"
#include "WriteGuard.h"
#include "RegionStats.h"
#include "StackKind.h"

namespace SeriesSummary {

namespace {

// Part of the file layout: another value changes the header, and write() then refuses the
// summaries already on disk.
constexpr int kFractions = 4;  // the panel's reference rows

// Where each group of columns starts; they follow header()'s order.
enum Column {
    // The values are indices into a line. With four fractions LcfFraction1 is 7, LcfValence 11,
    // FractionStats 17 and ColumnCount 35. Entries that stand for several cells push the next one
    // on by hand, as ValenceStats + 3 does.
    Name,
    Status,
    Message,
    Method,
    TargetA,
    TargetValence,
    TargetT,
    LcfFraction1,
    LcfValence = LcfFraction1 + kFractions,
    LcfBase,
    Pixels,
    ValenceStats,                      // mean, sd, median
    FractionStats = ValenceStats + 3,  // mean, sd, median of each fraction
    TargetResidual = FractionStats + 3 * kFractions,
    TargetRFactor,
    MapResidual,  // mean, median
    MapRFactor = MapResidual + 2,
    ColumnCount = MapRFactor + 2,
};

QStringList makeHeader()
{
    QStringList h{"name", "status", "message", "method", "target_a", "target_valence", "target_t"};
    for (int k = 1; k <= kFractions; ++k)
        h << QStringLiteral("lcf_fraction%1").arg(k);
    h << "lcf_valence"
      << "lcf_base"
      << "pixels"
      << "valence_mean"
      << "valence_sd"
      << "valence_median";
    for (int k = 1; k <= kFractions; ++k) {
        for (const char* s : {"mean", "sd", "median"})
            h << QStringLiteral("fraction%1_%2").arg(k).arg(QLatin1String(s));
    }
    h << "target_residual_rms"
      << "target_r_factor"
      << "residual_mean"
      << "residual_median"
      << "r_factor_mean"
      << "r_factor_median";
    // Catches, in builds with assertions, a column added to the enum but not here, which would
    // shift the values under the wrong names. The stack columns come after this point and have no
    // enum entries.
    Q_ASSERT(h.size() == ColumnCount);
    // The kinds before the SDs: a summary's columns are those of every
    // series, with SDs or without.
    for (int k = 0; k <= int(StackKind::ClusterDistance); ++k)
        for (const char* s : {"mean", "median"})
            h << QStringLiteral("%1_%2").arg(QString::fromLatin1(kStackKindNames[size_t(k)])
                                                 .toLower()
                                                 .replace(QLatin1Char('-'), QLatin1Char('_')),
                                             QLatin1String(s));
    return h;
}

// Fills three neighbouring cells in the order mean, sd, median. Without values the cells stay
// empty, so that no zero is mistaken for a result.
void putStats(QStringList& l, int column, const QuantityStats& s)
{
    if (s.count == 0)
        return;
    l[column] = number(s.mean);
    l[column + 1] = number(s.sd);
    l[column + 2] = number(s.median);
}

// The statistics are the panel's region statistics, those `--stats` writes,
// so that the summary and a member's own statistics file agree: over the
// applied mask, or the whole map without one.
void putMap(QStringList& l, const FourPs& panel)
{
    const MapResult& map = panel.lastMapResult();
    const qint64 n = map.count();
    if (n == 0)
        return;
    const Mask& mask = panel.appliedMask();
    // A mask that does not fit the map's size counts as no mask, and the whole map is described.
    const bool masked = mask.fits(map.width, map.height);
    l[Pixels] = QString::number(masked ? mask.keptCount() : n);
    // Only a map whose fit computed them has the quality kinds.
    const auto putQuality = [&](int column, MapKind kind) {
        if (!map.quality)
            return;
        QVector<double> v(static_cast<int>(n));
        map.values(map.entryOf(kind), 0, n, v.data());
        if (masked) {
            // Closes the gaps in place. The write position never passes the read position, so no
            // value is lost before it is read: with pixels 0, 2 and 3 of four kept, v[2] moves to
            // 1, v[3] to 2, and the size becomes 3.
            int to = 0;
            for (int i = 0; i < v.size(); ++i)
                if (mask.kept(i))
                    v[to++] = v[i];
            v.resize(to);
        }
        const QuantityStats s = Methods::describe(QString(), v);
        if (s.count > 0) {
            l[column] = number(s.mean);
            l[column + 1] = number(s.median);
        }
    };
    putQuality(MapResidual, MapKind::Residual);
    putQuality(MapRFactor, MapKind::RFactor);
    // The limit below takes off the valence and the amount: four rows leave two fractions. With no
    // rows it is negative and the loop does not run.
    const QVector<QuantityStats> rows = panel.regionStatistics();
    // Rows: the valence, each fitted reference's fraction, the amount.
    const int fitted = std::min({panel.fittedReferences(), kFractions, int(rows.size()) - 2});
    if (map.nonEquiv) {
        putStats(l, ValenceStats, rows.value(0));
        for (int k = 0; k < fitted; ++k)
            putStats(l, FractionStats + 3 * k, rows.at(1 + k));
        return;
    }
    // A four-points map has the first reference's fraction a; the second's
    // is the rest, which the region statistics leave out.
    putStats(l, FractionStats, rows.value(1));
    // Without the two valences only the first fraction is written; the second fraction and the
    // valence stay empty.
    double v1 = 0.0, v2 = 0.0;
    if (panel.fourPointsValences(v1, v2)) {
        // Takes 1 - a pixel by pixel, over the same pixels as the count above: a = 0.3 adds 0.7.
        QVector<double> rest;
        rest.reserve(int(n));
        for (qint64 i = 0; i < n; ++i) {
            if (!masked || mask.kept(i))
                rest << 1 - map.a(i);
        }
        putStats(l, FractionStats + 3, Methods::describe(QString(), rest));
        putStats(l, ValenceStats, rows.value(0));
    }
}

}  // namespace

const QStringList& header()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList h = makeHeader();
    return h;
}

int stackColumn(int kind)
{
    // The mean and median of a kind stand side by side after the fixed columns: kind 0 has 35 and
    // 36, kind 3 has 41 and 42. Kinds after ClusterDistance have no column in the header.
    return ColumnCount + 2 * kind;
}

QString number(double v)
{
    // QString::number ignores the locale, so the decimal sign is a point on every system: one
    // third is written 0.3333333333.
    return QString::number(v, 'g', 10);
}

QStringList line(const QString& name, const QString& status, const QString& message)
{
    // Every line gets the header's full length here, which is what lets the other functions assign
    // cells by index.
    QStringList l;
    for (int k = 0; k < header().size(); ++k)
        l << QString();
    l[Name] = name;
    l[Status] = status;
    l[Message] = message;
    return l;
}

QStringList line(const QString& name, const QString& status, const QString& message, const FourPs& panel)
{
    QStringList l = line(name, status, message);
    // The method is read from the button with this object name; a panel without it is reported as
    // four-points.
    const auto* neq = panel.findChild<QAbstractButton*>(QStringLiteral("TypeNonEquiv"));
    l[Method] = neq && neq->isChecked() ? QStringLiteral("non-isosbestic") : QStringLiteral("four-points");
    const TargetResult& target = panel.lastTargetResult();
    if (target.ok) {
        l[TargetA] = number(target.a);
        l[TargetValence] = number(target.valence);
        l[TargetT] = number(target.t);
        // A value that is not finite leaves its cell empty instead of writing "nan" or "inf" into
        // the table.
        if (std::isfinite(target.residualRms))
            l[TargetResidual] = number(target.residualRms);
        if (std::isfinite(target.rFactor))
            l[TargetRFactor] = number(target.rFactor);
    }
    const LcfResult& fit = panel.lastLcfResult();
    if (fit.ok) {
        // Fractions beyond the fourth have no column and are left out.
        for (int k = 0; k < fit.fractions.size() && k < kFractions; ++k)
            l[LcfFraction1 + k] = number(fit.fractions[k]);
        l[LcfValence] = number(fit.valence);
        l[LcfBase] = number(fit.base);
    }
    if (panel.lastMapRefusal().isEmpty())
        putMap(l, panel);
    return l;
}

bool write(const QString& path, const QVector<QStringList>& lines, QString& error)
{
    // Taken before the old table is read and held until the function returns. If two runs could
    // read the same old table, the later write would drop the lines of the earlier one.
    OutputLock lock;
    QString reason;
    const OutputLock::Outcome locked = lock.lock(path, reason);
    if (locked == OutputLock::Failed) {
        error = QStringLiteral("%1 is not written: no lock can be had beside it (%2), and other runs may "
                               "write it")
                    .arg(path, reason);
        return false;
    }
    // Only with the lock in hand, as a leftover could otherwise be the file another run is still
    // writing.
    if (locked == OutputLock::Locked)
        AtomicFile::removeLeftovers(path);
    QVector<QStringList> table{header()};
    if (QFileInfo::exists(path)) {
        QVector<QStringList> old;
        if (!CsvTable::read(path, old, error)) {
            error = QStringLiteral("%1 is kept and not written: %2").arg(path, error);
            return false;
        }
        // An existing file without any record passes and is filled like a new one.
        if (!old.isEmpty() && old.first() != header()) {
            error =
                QStringLiteral("%1 is kept and not written: it is not a summary with this program's columns")
                    .arg(path);
            return false;
        }
        table += old.mid(1);
    }
    // A line of a session the table holds replaces it where it stands, so
    // that running a session again leaves one line of it.
    const int oldLines = int(table.size());
    // An old line is replaced at most once, and the search stops at the old lines. If the table
    // holds one "a" and two new lines are named "a", the first replaces it and the second is
    // appended, so neither new line overwrites the other.
    QVector<bool> replaced(oldLines, false);
    for (const QStringList& l : lines) {
        int at = -1;
        for (int k = 1; k < oldLines && at < 0; ++k) {
            if (!replaced[k] && table[k].value(Name) == l.value(Name))
                at = k;
        }
        if (at < 0) {
            table << l;
        } else {
            table[at] = l;
            replaced[at] = true;
        }
    }
    return CsvTable::write(path, table, error);
}

// Lines are joined as they are: the same name in two parts gives two lines. The output is written
// only after every part has been read, so a part that does not fit leaves an existing file as it
// was.
int merge(const QString& out, const QStringList& parts, QString& error)
{
    QVector<SessionInput> inputs;
    for (int k = 0; k < parts.size(); ++k)
        inputs.append({parts[k], QStringLiteral("summary %1").arg(k + 1)});
    // Checked before anything is read, with the parts as inputs that the output must not replace.
    error = WriteGuard::refusal(out, inputs);
    if (!error.isEmpty())
        return 1;
    QVector<QStringList> table;
    for (const QString& part : parts) {
        QVector<QStringList> records;
        if (!CsvTable::read(part, records, error))
            return 2;
        if (records.isEmpty()) {
            error = QStringLiteral("%1 is empty: a summary has at least its header").arg(part);
            return 2;
        }
        // The first part sets the columns. They are not compared with header(), so tables with
        // another layout can be joined as long as they agree with each other.
        if (table.isEmpty())
            table << records.first();
        else if (records.first() != table.first()) {
            error = QStringLiteral("%1 has other columns than %2").arg(part, parts.first());
            return 2;
        }
        table += records.mid(1);
    }
    return CsvTable::write(out, table, error) ? 0 : 1;
}

}  // namespace SeriesSummary
