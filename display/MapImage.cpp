/*
 * Turns a map and its colour bar into a picture and writes it as a PNG. fromBar copies the bar's
 * colours and range into a source, to which the caller adds the map, name and pixel size. layoutOf
 * measures the texts and places the parts, render fills in the pixels and draws the legend around
 * them, and savePng encodes the result into an AtomicFile that is committed only after a
 * successful write. Measuring and drawing share the same font and number format, which keeps the
 * labels within their boxes.
 */
#include "MapImage.h"

#include "AtomicFile.h"
#include "Progress.h"
#include "ColorScale.h"
#include "MapImageLayout.h"
#include "ScaleBar.h"
#include "cBar.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace {

// Six significant digits: 0.123456789 reads 0.123457.
QString rangeText(double v)
{
    return QString::number(v, 'g', 6);
}

// Sized in pixels rather than points, so the text does not grow or shrink with the screen's
// resolution. Both layoutOf and render must use this font, or the texts would no longer match
// their boxes.
QFont labelFont()
{
    QFont f;
    f.setPixelSize(14);
    return f;
}

// Colour bar rows run top to bottom; the bar's own arithmetic picks them.
void paintBar(QPainter& p, const QRect& r, const MapImageSource& s)
{
    const int n = s.table.size();
    for (const ColorScale::Run& run :
         ColorScale::rows(r.height(), s.indexAtTop, s.indexAtBottom, s.topIndex, n)) {
        // Above and Below are markers, not places in the table, so they are sorted out before it
        // is indexed.
        const QRgb c = run.entry == ColorScale::Above   ? s.above
                       : run.entry == ColorScale::Below ? s.below
                                                        : s.table[run.entry];
        // A run includes its last row, hence the + 1: rows 4 to 6 are three pixels high.
        p.fillRect(r.left(), r.top() + run.first, r.width(), run.last - run.first + 1, QColor(c));
    }
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom sides just beyond the rectangle, so it is shrunk
    // by one to keep the border on the bar.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

MapImageSource MapImageSource::fromBar(const cBar& bar)
{
    MapImageSource s;
    // The smaller of the two counts, so the loop cannot run past the table. The colours are copied
    // by value, and the source does not need the bar afterwards.
    const int n = std::min(bar.count, int(bar.table.size()));
    s.table.reserve(n);
    for (int k = 0; k < n; ++k)
        s.table.append(bar.table[k]->rgb());
    s.below = bar.belowColor.rgb();
    s.above = bar.aboveColor.rgb();
    s.noData = bar.noDataColor.rgb();
    s.zmin = bar.zmin;
    s.zmax = bar.zmax;
    s.indexAtBottom = bar.indexAtBottom;
    s.indexAtTop = bar.indexAtTop;
    s.topIndex = bar.topIndex;
    s.labelMin = bar.spanMin();
    s.labelMax = bar.spanMax();
    return s;
}

MapImageSource MapImageSource::fromBar(const cBar& bar, double min, double max)
{
    MapImageSource s = fromBar(bar);
    // The ends may come in either order. The labels follow the new range too, so that they read
    // what the colours now mean.
    s.zmin = s.labelMin = std::min(min, max);
    s.zmax = s.labelMax = std::max(min, max);
    // Replacing the stretched ends by the bar's own first and last index is what removes the
    // stretch.
    s.indexAtBottom = bar.bottomIndex;
    s.indexAtTop = bar.topIndex;
    return s;
}

namespace MapImage {

MapImageLayout layoutOf(const MapImageSource& s)
{
    const QFontMetrics metrics(labelFont());
    const int labelWidth = std::max(metrics.horizontalAdvance(rangeText(s.labelMax)),
                                    metrics.horizontalAdvance(rangeText(s.labelMin)))
                           + 2;
    // Multiplied in 64 bits: 50000 x 50000 cells are 2.5e9, more than an int holds.
    const qint64 n = s.map.width > 0 && s.map.height > 0 ? qint64(s.map.width) * s.map.height : 0;
    // A width of 0 tells compute to leave out the no-data swatch and its label, so the legend
    // appears only when some pixel needs it.
    const int noDataWidth =
        ColorScale::anyNoData(s.map.values, n) ? metrics.horizontalAdvance(noDataText()) + 2 : 0;
    return MapImageLayout::compute(s.map.width, s.map.height, metrics.height(), labelWidth, s.pixelSize,
                                   noDataWidth);
}

QString noDataText()
{
    return QCoreApplication::translate("MapImage", "no data");
}

QImage render(const MapImageSource& s)
{
    const QFont font = labelFont();
    const QString maxText = rangeText(s.labelMax);
    const QString minText = rangeText(s.labelMin);
    const MapImageLayout l = layoutOf(s);

    QImage image(l.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int w = s.map.width;
    const int h = s.map.height;
    const int n = s.table.size();
    // Without values, cells or colours the map's area stays white, while the frame, bar and labels
    // are still drawn.
    if (s.map.values && w > 0 && h > 0 && n > 0) {
        // One row of colours per data row, copied into its `scale` image rows.
        std::vector<QRgb> row(size_t(l.map.width()));
        for (int r = 0; r < h; ++r) {
            const double* v = s.map.values + qint64(r) * w;
            for (int c = 0; c < w; ++c) {
                // No-data is tested first because NaN and infinities have no place in the table.
                const QRgb colour =
                    ColorScale::isNoData(v[c])
                        ? s.noData
                        : s.table[ColorScale::index(v[c], s.zmin, s.zmax, s.indexAtBottom, s.indexAtTop, n)];
                std::fill_n(row.begin() + qint64(c) * l.scale, l.scale, colour);
            }
            // Unless the rows run top down, data row 0 goes to the bottom: with h = 3 and a scale
            // of 4 it starts 8 image rows below the map's top.
            const int top = l.map.top() + (s.map.rows == RowOrder::TopDown ? r : h - 1 - r) * l.scale;
            for (int k = 0; k < l.scale; ++k)
                std::copy(row.begin(), row.end(),
                          reinterpret_cast<QRgb*>(image.scanLine(top + k)) + l.map.left());
        }
    }

    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    // The frame runs one pixel outside the map on all four sides, so it hides no data.
    p.drawRect(l.map.adjusted(-1, -1, 0, 0));
    paintBar(p, l.bar, s);
    p.setPen(Qt::black);
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, s.name);
    p.drawText(l.maxLabel, Qt::AlignLeft | Qt::AlignTop, maxText);
    p.drawText(l.minLabel, Qt::AlignLeft | Qt::AlignBottom, minText);
    // Empty rectangles mean that the layout left this part out; the same holds for the scale bar
    // below.
    if (!l.noDataSwatch.isEmpty()) {
        p.fillRect(l.noDataSwatch, QColor(s.noData));
        p.drawRect(l.noDataSwatch.adjusted(0, 0, -1, -1));
        p.drawText(l.noDataLabel, Qt::AlignLeft | Qt::AlignVCenter, noDataText());
    }
    if (!l.scaleBar.isEmpty()) {
        p.fillRect(l.scaleBar, Qt::black);
        p.drawText(l.scaleLabel, Qt::AlignLeft | Qt::AlignTop, ScaleBar::text(l.scaleLength));
    }
    return image;
}

bool savePng(const QString& path, const MapImageSource& source, QString& error)
{
    return savePng(path, render(source), error);
}

bool savePng(const QString& path, const QImage& image, QString& error, Progress* progress)
{
    if (progress)
        progress->setTotal(1);
    AtomicFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&out, "png");
        // Fast deflate: a map of flat colours packs well even so, and the
        // default level takes several times as long on a big map.
        writer.setQuality(80);
        // The outcome is kept in ok while the progress is served, so a cancellation is reported as
        // such even when the encoding failed.
        ok = writer.write(image);
        if (progress) {
            progress->advance();
            if (progress->cancelled()) {
                error = Progress::cancelledText();
                return false;  // the temporary file goes with `out`
            }
        }
        // Commit runs only after a complete write; its own failure also ends in the message below.
        ok = ok && out.commit();
    }
    // The file's own reason is preferred, with the general device error as the fallback.
    if (!ok)
        error = QCoreApplication::translate("MapImage", "%1 cannot be written: %2")
                    .arg(path, out.reason().isEmpty() ? out.errorString() : out.reason());
    return ok;
}

}  // namespace MapImage
