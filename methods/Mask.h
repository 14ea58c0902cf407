#pragma once

#include <QByteArray>
#include <QPointF>
#include <QVector>

struct MapResult;
enum class MapKind;

// Which pixels of a map take part: one byte per pixel, row-major like the
// map, 0 for a masked pixel and anything else for a kept one. An empty mask
// keeps everything; a mask of another size than the map is never applied.
struct Mask
{
    int width = 0;
    int height = 0;
    QByteArray keep;

    static Mask keepingAll(int w, int h);
    static Mask maskingAll(int w, int h);

    bool isEmpty() const { return keep.isEmpty(); }
    bool fits(int w, int h) const
    {
        return !keep.isEmpty() && width == w && height == h && keep.size() == qint64(w) * h;
    }
    bool kept(qint64 i) const { return keep.at(int(i)) != 0; }
    qint64 keptCount() const;
};

// A shape drawn on the result map, in the map's pixel coordinates (x the
// column, y the row, pixel (c, r) covering c .. c + 1 and r .. r + 1). A pixel
// belongs to it when its centre lies inside. A rectangle or an ellipse is
// given by two opposite corners of its bounding box, a polygon by its
// corners in order (closed by the last edge, inside by the even-odd rule).
struct MaskRegion
{
    enum class Shape { Rectangle, Ellipse, Polygon };
    Shape shape = Shape::Rectangle;
    QVector<QPointF> points;
    bool subtract = false;  // false: its pixels are kept; true: masked

    bool contains(double x, double y) const;
};

namespace Masks {

// The percentage of the 99th percentile below which the threshold masks:
// the edge step of a hole is noise around zero, of the sample far above it.
constexpr double kDefaultThresholdPercent = 5.0;

// Masks every pixel whose value lies below percent % of the values' 99th
// percentile, and every pixel whose value is not a finite number (a hole
// gives NaN and infinities). values holds w * h numbers, row-major; a mask
// of everything kept when there are none finite.
Mask fromThreshold(const QVector<double>& values, int w, int h, double percent);

// The same mask over map kind `kind` of a result, as
// fromThreshold(Methods::kindValues(result, kind, valences), ...) gives it,
// reading a plane of a Planes result in place instead of copying it.
Mask fromThreshold(const MapResult& result, MapKind kind, const QVector<double>& valences, double percent);

// The region's pixels of `mask` kept (an added region) or masked (a
// subtracted one). A region with too few points changes nothing.
void applyRegion(Mask& mask, const MaskRegion& region);

// A mask of w x h from regions in order: it starts with everything masked
// when the first region adds, and with everything kept when it subtracts.
Mask fromRegions(int w, int h, const QVector<MaskRegion>& regions);

}  // namespace Masks
