#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

// Where the windows that a panel opens go when they are first shown: beside
// the panel where the screen has room, otherwise over the parts of it that
// may be covered, never over the part to keep clear (the rows the user
// types into), and always with their title bars on the screen.
namespace WindowPlacement {

// `available` is the screen's free area and `panel` the panel window's
// outer rectangle, both in screen coordinates; `keepClear` the part of the
// panel no window may cover (empty: none). `wanted` and `least` are the
// windows' sizes without their frames. Gives each window its place as
// QWidget::move() and resize() take it: the frame's top left corner and
// the size inside the frame.
//
// The free regions are tried in order: to the right of the panel, then
// above and below what is kept clear (the taller first). Each window goes
// to the first region that holds it with those placed there before, side
// by side from the region's right edge at the sizes they would like (or
// narrower, keeping most of the width they would like), else stacked,
// each a step below and to the left of the one before; only when no
// region holds it so, to the first that holds it at all. A window that no region holds is fitted to
// the screen at its right edge, covering what it must.
QVector<QRect> beside(const QRect& available, const QRect& panel, const QRect& keepClear,
                      const QVector<QSize>& wanted, const QVector<QSize>& least);

// How far each stacked window lies below and to the left of the one before:
// enough to leave its title bar to be grabbed.
constexpr int StackStep = 32;

}  // namespace WindowPlacement
