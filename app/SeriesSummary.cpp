#include "SeriesSummary.h"

#include <QAbstractButton>

#include <array>

#include "CsvTable.h"
#include "FourPs.h"
#include "MapKind.h"
#include "ValueStats.h"

namespace SeriesSummary {

namespace {

constexpr int kFractions = 4;  // the panel's reference rows

// Where each group of columns starts; they follow header()'s order.
enum Column {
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
    ValenceStats,  // mean, sd, median
    FractionStats = ValenceStats + 3,  // mean, sd, median of each fraction
    ColumnCount = FractionStats + 3 * kFractions,
};

QStringList makeHeader()
{
    QStringList h{"name", "status", "message", "method", "target_a", "target_valence", "target_t"};
    for (int k = 1; k <= kFractions; ++k)
        h << QStringLiteral("lcf_fraction%1").arg(k);
    h << "lcf_valence" << "lcf_base" << "pixels" << "valence_mean" << "valence_sd" << "valence_median";
    for (int k = 1; k <= kFractions; ++k) {
        for (const char* s : {"mean", "sd", "median"})
            h << QStringLiteral("fraction%1_%2").arg(k).arg(QLatin1String(s));
    }
    Q_ASSERT(h.size() == ColumnCount);
    return h;
}

void putStats(QStringList& l, int column, const QVector<double>& values)
{
    const ValueStats s = ValueStats::of(values);
    l[column] = number(s.mean);
    l[column + 1] = number(s.stdDev);
    l[column + 2] = number(s.median);
}

void putMap(QStringList& l, const FourPs& panel)
{
    const MapResult& map = panel.lastMapResult();
    const qint64 n = map.count();
    if (n == 0)
        return;
    l[Pixels] = QString::number(n);
    const int fitted = std::min(panel.fittedReferences(), kFractions);
    QVector<double> values(int(n), 0.0);
    if (map.nonEquiv) {
        map.values(int(MapKind::Valence), 0, n, values.data());
        putStats(l, ValenceStats, values);
        for (int k = 0; k < fitted && k < map.valueCount(); ++k) {
            map.values(int(MapKind::Ratio1) + k, 0, n, values.data());
            putStats(l, FractionStats + 3 * k, values);
        }
        return;
    }
    // A four-points map has the first reference's fraction a; the second's
    // is the rest, and the valence is the writer's V1 a + V2 (1 - a).
    double v1 = 0.0, v2 = 0.0;
    const bool withValence = panel.fourPointsValences(v1, v2);
    for (qint64 i = 0; i < n; ++i)
        values[int(i)] = map.a(i);
    putStats(l, FractionStats, values);
    if (withValence) {
        const int count = values.size();
        QVector<double> rest(count), valence(count);
        for (int i = 0; i < count; ++i) {
            const double a = values[i];
            rest[i] = 1 - a;
            valence[i] = v1 * a + v2 * (1 - a);
        }
        putStats(l, FractionStats + 3, rest);
        putStats(l, ValenceStats, valence);
    }
}

}  // namespace

const QStringList& header()
{
    static const QStringList h = makeHeader();
    return h;
}

QString number(double v)
{
    return QString::number(v, 'g', 10);
}

QStringList line(const QString& name, const QString& status, const QString& message)
{
    QStringList l;
    for (int k = 0; k < ColumnCount; ++k)
        l << QString();
    l[Name] = name;
    l[Status] = status;
    l[Message] = message;
    return l;
}

QStringList line(const QString& name, const QString& status, const QString& message,
                 const FourPs& panel)
{
    QStringList l = line(name, status, message);
    const auto* neq = panel.findChild<QAbstractButton*>(QStringLiteral("TypeNonEquiv"));
    l[Method] = neq && neq->isChecked() ? QStringLiteral("non-isosbestic")
                                        : QStringLiteral("four-points");
    const TargetResult& target = panel.lastTargetResult();
    if (target.ok) {
        l[TargetA] = number(target.a);
        l[TargetValence] = number(target.valence);
        l[TargetT] = number(target.t);
    }
    const LcfResult& fit = panel.lastLcfResult();
    if (fit.ok) {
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
    QVector<QStringList> table{header()};
    table += lines;
    return CsvTable::write(path, table, error);
}

int merge(const QString& out, const QStringList& parts, QString& error)
{
    QVector<QStringList> table;
    for (const QString& part : parts) {
        QVector<QStringList> records;
        if (!CsvTable::read(part, records, error))
            return 2;
        if (records.isEmpty()) {
            error = QStringLiteral("%1 is empty: a summary has at least its header").arg(part);
            return 2;
        }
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
