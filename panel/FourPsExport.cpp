#include "FourPs.h"

#include "AEPoint.h"
#include "DispABase.h"
#include "DispMBase.h"
#include "MapExport.h"
#include "MapImage.h"
#include "PixelView.h"
#include "WidgetExport.h"
#include "cBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

enum class MapFile { Png, Tiff, Csv, None };

MapFile mapFileKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return MapFile::Png;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return MapFile::Tiff;
    if (suffix == QLatin1String("csv"))
        return MapFile::Csv;
    return MapFile::None;
}

QString mapFilters()
{
    return FourPs::tr("PNG image (*.png);;32-bit float TIFF (*.tif);;CSV table (*.csv)");
}

bool writeMap(const QString& path, const MapImageSource& picture, QString& error)
{
    switch (mapFileKind(path)) {
    case MapFile::Png:
        return MapImage::savePng(path, picture, error);
    case MapFile::Tiff:
        return MapExport::writeTiff(path, picture.map, error);
    case MapFile::Csv:
        return MapExport::writeCsv(path, picture.map, error);
    case MapFile::None:
        break;
    }
    error = FourPs::tr("%1: the name must end in .png, .tif or .csv").arg(path);
    return false;
}

}  // namespace

bool FourPs::exportResultMap(const QString& path, MapKind kind, bool asShown, QString& error, double pixelSize)
{
    if (!resultMap || !resultVectorsAvailable() || !isMapKind(int(kind))) {
        error = tr("There is no result map to export: calculate a map with the non-isosbestic-point method first.");
        return false;
    }
    const qint64 n = qint64(mapResult.width) * mapResult.height;
    std::vector<double> values(size_t(n), 0.0);
    const qint64 kept = std::min(n, mapResult.count());
    const int entry = mapResult.entryOf(kind);
    if (entry >= 0 && entry < mapResult.valueCount() && kept > 0)
        mapResult.values(entry, 0, kept, values.data());

    const cBar& bar = *resultMap->colorBar();
    MapImageSource picture;
    if (asShown && kind == selectedMapKind()) {
        picture = MapImageSource::fromBar(bar);
    } else {
        double min = 0, max = 0;
        if (!autoRangeOf(kind, min, max)) {
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            min = *lo;
            max = *hi;
        }
        picture = MapImageSource::fromBar(bar, min, max);
    }
    picture.map = MapPlane{values.data(), mapResult.width, mapResult.height};
    picture.name = mapKindTitle(kind);
    picture.pixelSize = pixelSize;
    return writeMap(path, picture, error);
}

bool FourPs::exportDataMap(const QString& path, QString& error, double pixelSize)
{
    const AEPoint* row = dataMap ? dataMapRow() : nullptr;
    if (!row || row->width <= 0 || row->height <= 0) {
        error = tr("There is no data map to export.");
        return false;
    }
    const PixelView image(row);
    const qint64 n = qint64(row->width) * row->height;
    // A cell beyond the image's records reads -1, as the map window shows it.
    std::vector<double> values(size_t(n), -1.0);
    for (qint64 k = 0; k < std::min(n, image.count); ++k)
        values[size_t(k)] = image.at(k);
    MapImageSource picture = MapImageSource::fromBar(*dataMap->colorBar());
    if (!dataMap->area()->scaleSet) {
        // Never drawn yet: the range the window would fit to the image.
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        picture = MapImageSource::fromBar(*dataMap->colorBar(), *lo, *hi);
    }
    picture.map = MapPlane{values.data(), row->width, row->height};
    picture.name = tr("Absorbance ln(I0/I) at %1 eV").arg(row->Energy->text());
    picture.pixelSize = pixelSize;
    return writeMap(path, picture, error);
}

void FourPs::fillExportMenu(QMenu* menu)
{
    if (displays) {
        WidgetExport::addAction(menu, displays, tr("Graph Window..."));
        QMenu* graphs = menu->addMenu(tr("Graph"));
        graphs->setObjectName(QStringLiteral("exportGraphMenu"));
        for (int id = Displays::Ref1; id <= Displays::M2M3; ++id) {
            const DispABase* graph = displays->disp(Displays::DispId(id));
            if (graph && !graph->isHidden())
                WidgetExport::addAction(graphs, graph->content(), graph->titleLabel()->text() + QStringLiteral("..."));
        }
    }
    menu->addSeparator();
    if (resultMap)
        WidgetExport::addAction(menu, resultMap->content(), tr("Result Map Window..."));
    if (dataMap)
        WidgetExport::addAction(menu, dataMap->content(), tr("Data Map Window..."));
    menu->addSeparator();
    QAction* resultExport = menu->addAction(tr("Result Map (PNG, TIFF, CSV)..."), this, &FourPs::askToExportResultMap);
    resultExport->setObjectName(QStringLiteral("exportResultMapAction"));
    resultExport->setEnabled(resultVectorsAvailable());
    QAction* dataExport = menu->addAction(tr("Data Map (PNG, TIFF, CSV)..."), this, &FourPs::askToExportDataMap);
    dataExport->setObjectName(QStringLiteral("exportDataMapAction"));
    dataExport->setEnabled(dataMapRow() != nullptr);
}

void FourPs::askToExportResultMap()
{
    const QString path = WidgetExport::askFileName(resultMap ? resultMap->window() : window(), tr("Export Result Map"), mapFilters());
    if (path.isEmpty())
        return;
    QString error;
    if (exportResultMap(path, selectedMapKind(), true, error, pixelSizeMicrometres()))
        showMessage(tr("Exported %1").arg(path));
    else
        showMessage(error);
}

void FourPs::askToExportDataMap()
{
    const QString path = WidgetExport::askFileName(dataMap ? dataMap->window() : window(), tr("Export Data Map"), mapFilters());
    if (path.isEmpty())
        return;
    QString error;
    if (exportDataMap(path, error, pixelSizeMicrometres()))
        showMessage(tr("Exported %1").arg(path));
    else
        showMessage(error);
}
