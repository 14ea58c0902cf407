/*
 * Puts windows in their places the first time each is shown and leaves them alone on later shows.
 * An event filter catches a window's Show event, has the places of all the windows worked out
 * together and applies the one at that window's index. The lists of windows, wanted sizes and
 * shown flags run in parallel, so their order must stay the same.
 */
#include "PanelWindows.h"

#include "PanelAreas.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ScreenFit.h"
#include "WindowPlacement.h"

PanelWindows::PanelWindows(QWidget* panelWidget, const PanelAreas* panelAreas,
                           const QVector<QWidget*>& placed, const QVector<Wanted>& sizes)
    : QObject(panelWidget)
    , panel(panelWidget)
    , areas(panelAreas)
    , wanted(sizes)
    , shown(placed.size(), false)
{
    for (QWidget* w : placed) {
        windows.append(w);
        w->installEventFilter(this);
    }
}

QVector<QRect> PanelWindows::places() const
{
    // A window already destroyed adds empty sizes instead of being skipped, so that the entries
    // after it keep their index.
    QVector<QSize> want, least;
    for (int k = 0; k < windows.size(); ++k) {
        const QWidget* w = windows[k];
        want.append(w ? (k < wanted.size() && wanted[k] ? wanted[k]() : w->size()) : QSize());
        least.append(w ? w->minimumSize().expandedTo(w->minimumSizeHint()) : QSize());
    }
    const QWidget* top = panel ? panel->window() : nullptr;
    QScreen* screen = top && top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    const QRect available = ScreenFit::availableOn(screen);
    // Before the window manager has framed the panel its frame is a guess.
    const QRect outer =
        top ? QRect(top->frameGeometry().topLeft(), top->size() + ScreenFit::frameAllowance()) : QRect();
    const QRect clear = areas && top && top->isVisible() ? areas->tableShown() : QRect();
    return WindowPlacement::beside(available, outer, clear, want, least);
}

bool PanelWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    for (int k = 0; k < windows.size(); ++k) {
        if (windows[k] != watched || shown[k])
            continue;
        // Show comes before the window is mapped: it opens in its place
        // rather than jumping there.
        shown[k] = true;
        // Past the end of the list value() gives an invalid rectangle, and the window then keeps
        // the size and position it has.
        const QRect place = places().value(k);
        if (place.isValid()) {
            windows[k]->resize(place.size());
            windows[k]->move(place.topLeft());
        }
    }
    return false;
}
