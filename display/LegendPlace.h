#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// Where a legend goes inside a plot: at the corner where it hides the fewest
// of the points drawn, so that it never covers the curves when a corner is
// free of them.
namespace LegendPlace {

enum class Corner { TopRight, TopLeft, BottomRight, BottomLeft };

// The legend's box at a corner of the plot, inset by `inset`.
QRectF box(const QRectF& plot, const QSizeF& size, Corner corner, const QPointF& inset);

// The corner whose box covers the fewest points; of equal ones the first in
// the order above (top right, where legends are looked for first).
Corner choose(const QRectF& plot, const QSizeF& size, const QPointF& inset, const QVector<QPointF>& points);

}  // namespace LegendPlace
