#pragma once

#include "ColorScale.h"
#include "MapExport.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QVector>

class Progress;
class cBar;

// What an exported map picture shows: the values, the colours the colour
// bar gives them (its table and stretch, as the window shows them), the
// range its labels read and the quantity's name.
struct MapImageSource
{
    MapPlane map;
    QVector<QRgb> table;
    QRgb below = qRgb(0, 0, 0);
    QRgb above = qRgb(255, 255, 255);
    QRgb noData = ColorScale::noData;  // NaN and infinities: missing and masked pixels
    double zmin = 0;
    double zmax = 1;
    double indexAtBottom = 0;
    double indexAtTop = 0;
    int topIndex = 0;
    double labelMin = 0;  // the values the bar's ends stand for
    double labelMax = 1;
    QString name;
    double pixelSize = 0;  // micrometres; 0: no scale bar

    // The bar's colours, range and stretch as it stands.
    static MapImageSource fromBar(const cBar& bar);
    // The bar's colours spread over min..max, unstretched.
    static MapImageSource fromBar(const cBar& bar, double min, double max);
};

struct MapImageLayout;

namespace MapImage {

// Where render puts the parts of the picture.
MapImageLayout layoutOf(const MapImageSource& source);

// The rows run as the map's rows say, as in the map windows. Pixels without
// a value take the no-data colour, explained beside the colour bar.
QImage render(const MapImageSource& source);
// The legend's text, in the program's language.
QString noDataText();
bool savePng(const QString& path, const MapImageSource& source, QString& error);
// A picture rendered already (on the window's thread: text is drawn
// there), encoded and written anywhere. A cancelled progress writes no file.
bool savePng(const QString& path, const QImage& image, QString& error, Progress* progress = nullptr);

}  // namespace MapImage
