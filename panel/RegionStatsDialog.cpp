/*
 * Shows the panel's region statistics as a table, and offers them as clipboard text or as lines in
 * the panel's messages. The table is built by refresh() from the panel's tab-separated text, and
 * the constructor leaves it unfilled. The two buttons ask the panel again when clicked instead of
 * reading the table, so they give the present statistics even if the table has not been refreshed
 * since.
 */
#include "RegionStatsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScreen>

#include "FourPs.h"
#include "MapKind.h"
#include "RegionStats.h"
#include "ScreenFit.h"

namespace {

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

RegionStatsDialog::RegionStatsDialog(FourPs& owner)
    : QDialog(&owner)
    , panel(owner)
{
    setupUi(this);
    connect(RegionStatsCopyB, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(panel.statisticsText()); });
    connect(RegionStatsLogB, &QPushButton::clicked, this, [this] {
        // With no mask applied, all pixels of the last map count as kept.
        const qint64 kept =
            panel.appliedMask().isEmpty() ? panel.lastMapResult().count() : panel.appliedMask().keptCount();
        panel.showMessage(
            tr("Region statistics over %1 of %2 pixels:").arg(kept).arg(panel.lastMapResult().count()));
        // A log line is one line with its spaces simplified: the table's
        // tabs would leave columns nobody could tell apart.
        for (const QuantityStats& q : panel.regionStatistics()) {
            // One arg() call fills all seven places in a single pass, so a percent sign inside a
            // shown name is not taken for a place marker. That overload takes only strings, hence
            // the converted count.
            QString line = tr("%1: %2 pixels, mean %3, SD %4, median %5, 5 % %6, 95 % %7")
                               .arg(shownName(panel, q.name), QString::number(q.count), number(q.mean),
                                    number(q.sd), number(q.median), number(q.p5), number(q.p95));
            if (q.hasErrors)
                line += tr("; pixel SD %1 on average, standard error of the mean %2")
                            .arg(number(q.meanSD), number(q.standardError));
            panel.showMessage(line);
        }
    });
}

// Finds the map kind with this file name and returns its button's text, so the log uses the
// panel's wording. Without a matching kind or button the file name itself is returned.
QString RegionStatsDialog::shownName(const FourPs& panel, const QString& fileName)
{
    for (const MapKindInfo& k : kMapKinds) {
        if (fileName == QLatin1String(k.fileName)) {
            if (const auto* b = panel.findChild<QAbstractButton*>(QLatin1String(k.mapButton)))
                return b->text();
            break;
        }
    }
    return fileName;
}

void RegionStatsDialog::refresh()
{
    // The first line holds the column heads and each further line is a row: 4 lines give 3 rows.
    // Splitting an empty text still yields one empty piece, so first() has an element to return
    // and the table gets no rows.
    const QStringList lines = panel.statisticsText().split(QLatin1Char('\n'));
    const QStringList head = lines.first().split(QLatin1Char('\t'));
    RegionStatsTable->clear();
    RegionStatsTable->setColumnCount(head.size());
    RegionStatsTable->setHorizontalHeaderLabels(head);
    RegionStatsTable->setRowCount(lines.size() - 1);
    for (int r = 1; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            RegionStatsTable->setItem(r - 1, c, item);
        }
    }
    RegionStatsTable->resizeColumnsToContents();
    // Every column in sight: the dialog opened too small cut off SD, the
    // median and the percentiles.
    int width = RegionStatsTable->frameWidth() * 2;
    for (int c = 0; c < RegionStatsTable->columnCount(); ++c)
        width += RegionStatsTable->columnWidth(c);
    int height = RegionStatsTable->frameWidth() * 2 + RegionStatsTable->horizontalHeader()->height();
    for (int r = 0; r < RegionStatsTable->rowCount(); ++r)
        height += RegionStatsTable->rowHeight(r);
    // The minimum size makes adjustSize() grow the dialog around the whole table. It has to follow
    // resizeColumnsToContents(), whose widths are summed above.
    RegionStatsTable->setMinimumSize(width, height);
    adjustSize();
    ScreenFit::fitNow(this, &panel);
}
