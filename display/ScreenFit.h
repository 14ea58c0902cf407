#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QScreen;
class QWidget;

// Nothing about windows is kept between runs, so each window opens at the
// size it would like, shrunk to the free area of the screen it opens on, and
// then keeps whatever size the user gives it.
namespace ScreenFit {

// Room left for the window manager's title bar and borders, which are not
// known before the window is shown.
QSize frameAllowance();

// The size a window that would like `wanted` gets on a screen whose free
// area is `available`: never more than the area less the frame allowance,
// never less than `minimum` (a window cannot be smaller than its layout).
QSize fitted(const QSize& wanted, const QSize& minimum, const QRect& available);

// Where a window of `geometry` goes so that it lies inside `available`: where
// it is when it already does, otherwise moved in by the least distance.
QPoint placed(const QRect& geometry, const QRect& available);

// The size a window would like; empty: the size it has.
using Wanted = std::function<QSize()>;

// Fits `window` when it is shown for the first time, on the screen of
// `anchor`'s window when one is given (a window opened from the panel opens
// on the panel's screen), otherwise on the window's own screen.
void fitOnFirstShow(QWidget* window, QWidget* anchor = nullptr, Wanted wanted = {});

// Fits `window` now, as fitOnFirstShow does when it is shown.
void fitNow(QWidget* window, QWidget* anchor = nullptr, const Wanted& wanted = {});

// The free area of the screen (its available geometry), or the one set by
// setAvailable.
QRect availableOn(const QScreen* screen);
// Every window is fitted to this area as if a screen gave it, for the
// tests of a laptop's screen on a platform whose screen has another size;
// an empty one gives the screens' own again.
void setAvailable(const QRect& area);

// Shows a window the user asks for at the front, also when it is minimised
// or hidden behind others.
void bringToFront(QWidget* window);

}  // namespace ScreenFit
