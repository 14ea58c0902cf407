#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QScrollArea;
class QSplitter;
class QTextEdit;
class QWidget;

// The panel's three areas, one above the other: the spectra and the
// settings of the calculation, the energy-point table with what follows
// it, and the log. The first two scroll each on their own, so that on a
// laptop's screen the table keeps its rows in sight however much of the
// settings above it has to scroll; the heights are shared out again at
// every resize until the user drags a divider.
class PanelAreas : public QObject
{
    Q_OBJECT
public:
    // Moves `table` and `below` out of the settings' scroll area into one
    // of their own, between it and the log.
    PanelAreas(QSplitter* splitter, QScrollArea* settings, QWidget* table, QWidget* below, QTextEdit* log,
               int logLines, int logLeastLines);

    QScrollArea* tableScroll() const { return tableArea; }
    // What the areas would show without scrolling.
    QSize contentsHint() const;
    // The part of the table in sight, in global coordinates: what windows
    // opened beside the panel must leave clear.
    QRect tableShown() const;

    struct Heights
    {
        int settings = 0;
        int table = 0;
        int log = 0;
    };
    // Shares `total` pixels among the areas wanting these heights: the
    // table area takes whatever is spare; short of room the log gives way
    // first, down to its least, then the settings (which scroll), down to
    // what leaves the table `tableLeast`; below that the table scrolls too.
    static Heights share(int total, int settings, int tableWhole, int tableLeast, int logWanted,
                         int logLeast);

    // The rows the table shows in full with the first at the top.
    static constexpr int RowsInSight = 6;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shareNow();
    // Height of the table's header and its first `rows` rows.
    int tableHeight(int rows) const;

    QSplitter* splitter;
    QScrollArea* settingsArea;
    QScrollArea* tableArea = nullptr;
    QPointer<QWidget> tableFrame;
    QTextEdit* log;
    int logLines;
    int logLeastLines;
    bool dragged = false;
    bool syncing = false;
};
