#include "FourPs.h"

#include "PanelMasks.h"

#include "AEPoint.h"
#include "BusyWork.h"
#include "CalcInput.h"
#include "DispABase.h"
#include "DispMBase.h"
#include "MapCalc.h"
#include "MapExport.h"
#include "MapHistogramRanges.h"
#include "MapImage.h"
#include "PixelView.h"
#include "Progress.h"
#include "StepGuard.h"
#include "WidgetExport.h"
#include "cBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

enum class MapFile { Png, Tiff, Csv, None };

// Only the part after the last dot counts, in either case: map.old.TIF gives Tiff, and a name
// without a suffix gives None.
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

// On a worker, with a Cancel once it takes long; a cancelled export
// leaves no file of its own and a file it would have replaced as it was.
bool writeMap(const QString& path, const MapImageSource& picture, QString& error)
{
    const MapFile kind = mapFileKind(path);
    if (kind == MapFile::None) {
        error = FourPs::tr("%1: the name must end in .png, .tif or .csv").arg(path);
        return false;
    }
    // The picture's text is drawn here, on the window's thread.
    const QImage image = kind == MapFile::Png ? MapImage::render(picture) : QImage();
    Progress progress;
    bool written = false;
    BusyWork::run(
        BusyWork::writing(QFileInfo(path).fileName()),
        [&] {
            written = kind == MapFile::Png    ? MapImage::savePng(path, image, error, &progress)
                      : kind == MapFile::Tiff ? MapExport::writeTiff(path, picture.map, error, &progress)
                                              : MapExport::writeCsv(path, picture.map, error, &progress);
        },
        &progress);
    // A cancel that came after the last piece is too late: the file is whole.
    if (progress.cancelled() && !written) {
        error = FourPs::tr("Cancelled: [%1] is not written.").arg(path);
        return false;
    }
    return written;
}

// The range of the values that are numbers: missing pixels take no part.
// False when there are none.
bool finiteRange(const double* values, qint64 n, double& min, double& max)
{
    min = std::numeric_limits<double>::infinity();
    max = -min;
    for (qint64 i = 0; i < n; ++i)
        if (const double v = values[i]; std::isfinite(v)) {
            min = std::min(min, v);
            max = std::max(max, v);
        }
    return min <= max;
}

}  // namespace

const MapResult* FourPs::mapResultWith(MapKind kind, QString& error)
{
    if (mapResult.hasKind(kind))
        return &mapResult;
    // The fit quality and the SDs cost time in the pixel loop, so a map leaves
    // them out unless they are shown or recorded; an export of one makes the map again
    // from the same inputs. That run neither logs nor replaces the panel's
    // result, and the other kinds it gives are the panel's to the bit.
    if ((isQualityKind(kind) || isSdKind(kind)) && mapResult.count() > 0) {
        if (!qualityMap || qualityMapRun != mapRuns || !qualityMap->hasKind(kind)) {
            CalcInput in = readCalcInput();
            in.options.fitQuality = true;
            in.options.fitSD = in.options.fitSD || isSdKind(kind);
            auto made = std::make_shared<MapResult>();
            made->store = mapResult.store;
            MapRun run;
            const bool ran = StepGuard::run(
                QStringLiteral("calcMap"), [&] { run = Methods::calcMap(in, readHistogramRanges(), *made); },
                [&](const QString& message) { error = message; });
            if (!ran || !run.ok) {
                if (error.isEmpty())
                    error = run.log.isEmpty() ? QString() : run.log.last();
                qualityMap.reset();
                return nullptr;
            }
            qualityMap = made;
            qualityMapRun = mapRuns;
        }
        if (qualityMap->hasKind(kind))
            return qualityMap.get();
    }
    error =
        mapResult.count() > 0
            ? tr("The map of this method has no %1 values to export.").arg(mapKindName(kind))
            : tr(
                "There is no result map to export: calculate a map with the non-isosbestic-point method first.");
    return nullptr;
}

bool FourPs::exportResultMap(const QString& path, MapKind kind, bool asShown, QString& error,
                             double pixelSize)
{
    if (!resultMap || !isMapKind(int(kind)) || mapResult.width <= 0 || mapResult.height <= 0) {
        error = tr(
            "There is no result map to export: calculate a map with the non-isosbestic-point method first.");
        return false;
    }
    error = WriteGuard::refusal(path, sessionInputs());
    if (!error.isEmpty())
        return false;
    const MapResult* source = mapResultWith(kind, error);
    if (!source)
        return false;
    const qint64 n = qint64(source->width) * source->height;
    // Cells without a record of their own, and masked pixels, have no value.
    // Only those are filled beforehand: the values of a whole map would be
    // written twice, and it is the largest part of a TIFF export.
    const qint64 kept = std::max<qint64>(0, std::min(n, source->count()));
    const std::unique_ptr<double[]> values(new double[size_t(n)]);
    if (kept > 0)
        source->values(source->entryOf(kind), 0, kept, values.get());
    std::fill(values.get() + kept, values.get() + n, std::numeric_limits<double>::quiet_NaN());
    if (masks->applied().fits(source->width, source->height))
        for (qint64 i = 0; i < n; ++i)
            if (!masks->applied().kept(i))
                values[size_t(i)] = std::numeric_limits<double>::quiet_NaN();

    const cBar& bar = *resultMap->colorBar();
    MapImageSource picture;
    if (asShown && kind == selectedMapKind()) {
        picture = MapImageSource::fromBar(bar);
    } else if (mapFileKind(path) != MapFile::Png) {
        // Only a picture has a colour range; a pass over the map for it
        // would cost a TIFF or CSV export a quarter of its time.
        picture = MapImageSource::fromBar(bar, 0, 1);
    } else {
        double min = 0, max = 0;
        if (!autoRangeOf(kind, min, max) && !finiteRange(values.get(), n, min, max)) {
            min = 0;
            max = 1;
        }
        picture = MapImageSource::fromBar(bar, min, max);
    }
    picture.map = MapPlane{values.get(), source->width, source->height, source->rows};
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
    error = WriteGuard::refusal(path, sessionInputs());
    if (!error.isEmpty())
        return false;
    const PixelView image(row);
    const qint64 n = qint64(row->width) * row->height;
    // A cell beyond the image's records reads -1, as the map window shows it.
    std::vector<double> values(size_t(n), -1.0);
    for (qint64 k = 0; k < std::min(n, image.count); ++k)
        values[size_t(k)] = image.at(k);
    MapImageSource picture = MapImageSource::fromBar(*dataMap->colorBar());
    double lo = 0, hi = 0;
    if (!dataMap->area()->scaleSet && finiteRange(values.data(), qint64(values.size()), lo, hi)) {
        // Never drawn yet: the range the window would fit to the image.
        picture = MapImageSource::fromBar(*dataMap->colorBar(), lo, hi);
    }
    picture.map = MapPlane{values.data(), row->width, row->height, rowOrderOf(row)};
    picture.name = tr("Absorbance ln(I0/I) at %1 eV").arg(row->Energy->text());
    picture.pixelSize = pixelSize;
    return writeMap(path, picture, error);
}

void FourPs::guardExports()
{
    const QPointer<FourPs> self(this);
    const WidgetExport::Refusal refusal = [self](const QString& path) {
        return self ? WriteGuard::refusal(path, self->sessionInputs()) : QString();
    };
    // The windows are top-level, outside the panel.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(displays),
                       static_cast<QWidget*>(resultMap), static_cast<QWidget*>(dataMap)}) {
        if (w)
            WidgetExport::setRefusal(w, refusal);
    }
}

void FourPs::fillExportMenu(QMenu* menu)
{
    const WidgetExport::Refusal refusal = WidgetExport::refusalFor(this);
    if (displays) {
        WidgetExport::addAction(menu, displays, tr("&Graph Window..."), refusal);
        QMenu* graphs = menu->addMenu(tr("G&raph"));
        graphs->setObjectName(QStringLiteral("exportGraphMenu"));
        for (int id = Displays::Ref1; id <= Displays::M2M3; ++id) {
            const DispABase* graph = displays->disp(Displays::DispId(id));
            if (graph && !graph->isHidden())
                WidgetExport::addAction(graphs, graph->content(),
                                        graph->titleLabel()->text() + QStringLiteral("..."), refusal);
        }
    }
    menu->addSeparator();
    if (resultMap)
        WidgetExport::addAction(menu, resultMap->content(), tr("Result &Map Window..."), refusal);
    if (dataMap)
        WidgetExport::addAction(menu, dataMap->content(), tr("&Data Map Window..."), refusal);
    menu->addSeparator();
    QAction* resultExport =
        menu->addAction(tr("Res&ult Map (PNG, TIFF, CSV)..."), this, &FourPs::askToExportResultMap);
    resultExport->setObjectName(QStringLiteral("exportResultMapAction"));
    resultExport->setEnabled(resultVectorsAvailable());
    QAction* dataExport =
        menu->addAction(tr("D&ata Map (PNG, TIFF, CSV)..."), this, &FourPs::askToExportDataMap);
    dataExport->setObjectName(QStringLiteral("exportDataMapAction"));
    dataExport->setEnabled(dataMapRow() != nullptr);
}

void FourPs::askToExportResultMap()
{
    const QString path = WidgetExport::askFileName(resultMap ? resultMap->window() : window(),
                                                   tr("Export Result Map"), mapFilters());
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
    const QString path = WidgetExport::askFileName(dataMap ? dataMap->window() : window(),
                                                   tr("Export Data Map"), mapFilters());
    if (path.isEmpty())
        return;
    QString error;
    if (exportDataMap(path, error, pixelSizeMicrometres()))
        showMessage(tr("Exported %1").arg(path));
    else
        showMessage(error);
}
