/*
 * Splits a panel into settings, table and log areas and shares the height among them. The
 * constructor moves the table out of the settings' layout into a scroll area of its own, ties the
 * two sideways scroll bars together and watches the splitter. Each resize then runs shareNow(),
 * which measures the contents, lets share() do the arithmetic and applies the result. The flag
 * dragged ends this for good once the user moves a divider.
 */
#include "PanelAreas.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

int linesHigh(const QTextEdit* log, int lines)
{
    // Frame and document margin count at top and bottom: 5 lines of 16 pixels with a frame of 1
    // and a margin of 4 need 80 + 2 + 8 = 90.
    const int margins = 2 * log->frameWidth() + 2 * int(log->document()->documentMargin());
    return lines * log->fontMetrics().lineSpacing() + margins;
}

}  // namespace

PanelAreas::PanelAreas(QSplitter* panelSplitter, QScrollArea* settings, QWidget* table, QWidget* below,
                       QTextEdit* logEdit, int lines, int leastLines)
    : QObject(panelSplitter)
    , splitter(panelSplitter)
    , settingsArea(settings)
    , tableFrame(table)
    , log(logEdit)
    , logLines(lines)
    , logLeastLines(leastLines)
{
    // The settings area must already hold its widget here; a widget without a layout is allowed
    // for.
    QLayout* from = settings->widget()->layout();
    // Created without a parent: setWidget() and insertWidget() below take over ownership.
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("tableContents"));
    auto* layout = new QVBoxLayout(contents);
    if (from) {
        from->removeWidget(table);
        from->removeWidget(below);
        layout->setContentsMargins(from->contentsMargins());
        layout->setSpacing(from->spacing());
    }
    layout->addWidget(table);
    layout->addWidget(below);
    // The stretch takes up spare height, so the table stays at the top of a tall area.
    layout->addStretch(1);

    tableArea = new QScrollArea;
    tableArea->setObjectName(QStringLiteral("tableScroll"));
    tableArea->setFrameShape(settings->frameShape());
    tableArea->setWidgetResizable(true);
    tableArea->setWidget(contents);
    // Index 1 relies on the splitter already holding the settings at 0 and the log after them; the
    // stretch factors and shareNow() count on that order too.
    splitter->insertWidget(1, tableArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    // The two areas are one panel, wider than a laptop's screen: they
    // scroll sideways together.
    QScrollBar* a = settings->horizontalScrollBar();
    QScrollBar* b = tableArea->horizontalScrollBar();
    // The narrower one stops at its end; the wider one goes on alone.
    const auto follow = [this](QScrollBar* to) {
        return [this, to](int value) {
            // setValue() makes the other bar signal in turn, and the flag swallows that echo. Say
            // one bar ends at 300 and the other at 200: moving the first to 250 sets the second to
            // 200, and without the flag the echo would pull the first back to 200.
            if (syncing)
                return;
            syncing = true;
            to->setValue(value);
            syncing = false;
        };
    };
    connect(a, &QScrollBar::valueChanged, this, follow(b));
    connect(b, &QScrollBar::valueChanged, this, follow(a));

    log->setMinimumHeight(linesHigh(log, logLeastLines));
    // A drag emits splitterMoved but setSizes() does not, so shareNow() never sets the flag
    // itself.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { dragged = true; });
    splitter->installEventFilter(this);
    shareNow();
}

QSize PanelAreas::contentsHint() const
{
    const QSize top = settingsArea->widget()->sizeHint();
    const QSize table = tableArea->widget()->sizeHint();
    return QSize(std::max(top.width(), table.width()),
                 top.height() + table.height() + splitter->handleWidth() + linesHigh(log, logLines));
}

QRect PanelAreas::tableShown() const
{
    // The QPointer turns null if the table is destroyed before this object.
    if (!tableFrame)
        return QRect();
    const QWidget* viewport = tableArea->viewport();
    const QRect view(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRect table(tableFrame->mapToGlobal(QPoint(0, 0)), tableFrame->size());
    return view.intersected(table);
}

int PanelAreas::tableHeight(int rows) const
{
    // The grid is looked up by its object name; without it the height is 0, and share() then
    // reserves no least height for the table.
    const auto* grid = tableFrame ? tableFrame->findChild<QGridLayout*>(QStringLiteral("CLayout")) : nullptr;
    if (!grid)
        return 0;
    // From the cells' size hints, as the layout gives the rows their
    // heights: the laid-out places are not there before the first show.
    // The header takes grid rows 0 and 1, table row r grid row r + 1.
    const int gridRows = std::min(rows + 2, grid->rowCount());
    std::vector<int> high(size_t(gridRows), 0);
    for (int k = 0; k < grid->count(); ++k) {
        int r = 0, c = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(k, &r, &c, &rowSpan, &columnSpan);
        QLayoutItem* item = grid->itemAt(k);
        // Hidden widgets make empty items, which must not add to a row's height.
        if (r >= gridRows || !item || item->isEmpty())
            continue;
        // An item over several rows is split evenly and rounded up: 25 pixels over 2 rows count as
        // 13 in each.
        const int each = (item->sizeHint().height() + rowSpan - 1) / std::max(1, rowSpan);
        for (int s = r; s < std::min(gridRows, r + rowSpan); ++s)
            high[size_t(s)] = std::max(high[size_t(s)], each);
    }
    int sum = 0;
    for (int h : high)
        sum += h + grid->verticalSpacing();
    const QMargins inner = grid->contentsMargins();
    const QLayout* frameLayout = tableFrame->layout();
    const QMargins frameMargins = frameLayout ? frameLayout->contentsMargins() : QMargins();
    const QMargins outer = tableArea->widget()->layout()->contentsMargins();
    const auto* frame = qobject_cast<const QFrame*>(tableFrame.data());
    // A table wider than its area has a scroll bar under it. The rows kept
    // in sight are fewer than the table holds, so the area also scrolls
    // down, and that bar narrows it: counting the viewport as it is now
    // would miss a sideways bar that comes with the downward one.
    const int across =
        tableArea->width() - 2 * tableArea->frameWidth() - tableArea->verticalScrollBar()->sizeHint().width();
    const bool sideways = tableArea->widget()->minimumSizeHint().width() > across;
    // Only the top margins are added, because what lies below the last wanted row may stay out of
    // sight.
    return sum + inner.top() + frameMargins.top() + outer.top() + (frame ? frame->frameWidth() : 0)
           + 2 * tableArea->frameWidth()
           + (sideways ? tableArea->horizontalScrollBar()->sizeHint().height() : 0);
}

PanelAreas::Heights PanelAreas::share(int total, int settings, int tableWhole, int tableLeast, int logWanted,
                                      int logLeast)
{
    // Take settings 500, tableWhole 400, tableLeast 200, logWanted 150 and logLeast 50. A total of
    // 1000 gives the log 100, the table 400 and the settings 500. A total of 600 gives the log 50,
    // the table its least 200 and the settings 350. A total of 200 leaves the log 50, the table
    // 150 and the settings nothing.
    Heights h;
    h.log = logWanted;
    // std::clamp() needs its lower bound not above the upper one, hence the inner min().
    if (settings + tableWhole + h.log > total)
        h.log = std::clamp(total - settings - tableWhole, std::min(logLeast, logWanted), logWanted);
    int table = std::max(total - settings - h.log, std::min(tableLeast, std::max(0, total - h.log)));
    // The bounds at 0 matter when the total is less than the log's height: 30 with a log of 50
    // gives 0, 0 and 50, never a negative size.
    h.settings = std::max(0, total - h.log - table);
    h.table = std::max(0, total - h.log - h.settings);
    return h;
}

void PanelAreas::shareNow()
{
    // Three areas have two handles between them. Before the splitter has a real height there is
    // nothing to share.
    const int total = splitter->height() - 2 * splitter->handleWidth();
    if (total <= 0)
        return;
    // Size hints are those of the contents, so each scroll area's own frame is added on both
    // sides.
    const int frames = 2 * settingsArea->frameWidth();
    const int settings = settingsArea->widget()->sizeHint().height() + frames;
    const int tableWhole = tableArea->widget()->sizeHint().height() + 2 * tableArea->frameWidth();
    const Heights h = share(total, settings, tableWhole, tableHeight(RowsInSight), linesHigh(log, logLines),
                            linesHigh(log, logLeastLines));
    splitter->setSizes({h.settings, h.table, h.log});
}

bool PanelAreas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == splitter && event->type() == QEvent::Resize && !dragged)
        shareNow();
    // Returning false lets the splitter handle the event itself as well; true would swallow its
    // resize.
    return false;
}
