#include "FourPs.h"

#include "PanelMasks.h"

#include "AEPoint.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "ChCoord.h"
#include "ColorScale.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "MapCells.h"
#include "MapDrawer.h"
#include "MouseC.h"
#include "PixelView.h"
#include "cBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void showValue(QLineEdit* field, double v)
{
    field->setText(QString::number(v, 'g', 6));
    field->setCursorPosition(0);
}

// The cell under the real point (x, y) of a map of w x h cells, noCell when
// the point lies outside it. Tested per axis: a point right of the last column
// is off the map, not on the first cell of the next row.
qint64 cellIndex(double x, double y, qint64 w, qint64 h)
{
    if (!(x >= 0.0 && x < double(w) && y >= 0.0 && y < double(h)))
        return MapCells::noCell;
    return qint64(y) * w + qint64(x);
}

// The view of a whole map of w x h pixels. Real y is the row either way, so
// read-outs, regions and masks need not know which way the rows run.
void showWhole(ChCoord& c, int w, int h, RowOrder rows)
{
    if (rows == RowOrder::TopDown)
        c.setRealRange(0, h, w, 0);
    else
        c.setRealRange(0, 0, w, h);
}

}  // namespace

// Most map kinds are not kept but follow from a few planes with the
// operations of the fit, so one row of doubles for the kind shown keeps a
// repaint cheap; it is made again after every map calculation.
class FourPs::MapValueCache
{
public:
    const QVector<double>& values(const MapResult& r, quint64 run, MapKind kind)
    {
        if (int(kind) != cachedKind || run != cachedRun) {
            const qint64 n = r.count();
            const int entry = r.entryOf(kind);
            cells.resize(int(n));
            if (n > 0 && r.hasKind(kind))
                r.values(entry, 0, n, cells.data());
            else
                cells.fill(std::numeric_limits<double>::quiet_NaN());  // the method gives no such values
            cachedKind = int(kind);
            cachedRun = run;
        }
        return cells;
    }

private:
    QVector<double> cells;
    int cachedKind = -1;  // no kind: nothing cached yet
    quint64 cachedRun = 0;
};

const QVector<double>& FourPs::resultMapCells(MapKind kind)
{
    if (!resultMapValues)
        resultMapValues = std::make_shared<MapValueCache>();
    return resultMapValues->values(mapResult, mapRuns, kind);
}

bool FourPs::resultVectorsAvailable() const
{
    return (mapResult.nonEquiv || mapResult.quality) && mapResult.width > 0 && mapResult.height > 0;
}

double FourPs::resultValue(qint64 index, MapKind kind) const
{
    if (index < 0 || index >= mapResult.count())
        return 0.0;
    const int entry = mapResult.entryOf(kind);
    return entry >= 0 && entry < mapResult.valueCount() ? mapResult.value(index, entry) : 0.0;
}

RowOrder FourPs::rowOrderOf(const AEPoint* row)
{
    return row && row->frameSource().isSet() ? RowOrder::TopDown : RowOrder::BottomUp;
}

const AEPoint* FourPs::dataMapRow() const
{
    const int k = shownEnergyPoint();
    if (k < 0 || k >= energyPoints.size() || !energyPoints[k]->loaded)
        return nullptr;
    return energyPoints[k];
}

bool FourPs::autoZRange()
{
    if (!resultMap)
        return false;
    double min = 0, max = 0;
    if (!autoRangeOf(selectedMapKind(), min, max))
        return false;
    resultMap->setZRange(min, max);
    return true;
}

bool FourPs::autoRangeOf(MapKind kind, double& min, double& max) const
{
    // Sum of the edge jumps of the references that take part: the scale of
    // every edge-step quantity.
    double jumps = 0.0;
    for (const ARefFile* row : refFiles.refs)
        if (row->UseCB->isChecked() && row->XafsFS->valid)
            jumps += row->XafsFS->edgeJump();

    switch (kind) {
    case MapKind::Ratio1:
    case MapKind::Ratio2:
    case MapKind::Ratio3:
    case MapKind::Ratio4:
        min = -0.1;
        max = 1.1;
        return true;
    case MapKind::DMut1:
    case MapKind::DMut2:
    case MapKind::DMut3:
    case MapKind::DMut4:
    case MapKind::Mut0:
    case MapKind::Amount:
        min = -jumps / 10;
        max = 1.1 * jumps;
        return true;
    case MapKind::Valence: {
        double width;
        refValenceRange(min, max, width);
        min -= 0.5;
        max += 0.5;
        return true;
    }
    case MapKind::C1:
    case MapKind::C2:
    case MapKind::Residual:
    case MapKind::RFactor:
    case MapKind::ValenceSD:
    case MapKind::Ratio1SD:
    case MapKind::Ratio2SD:
    case MapKind::Ratio3SD:
    case MapKind::Ratio4SD:
        break;  // no natural scale
    }
    return false;
}

void FourPs::fitZRangeToData(bool extend)
{
    if (!resultMap)
        return;
    const MapKind kind = selectedMapKind();
    double min = 1e300, max = -1e300;
    const int entry = mapResult.entryOf(kind);
    if (entry >= 0 && entry < mapResult.valueCount()) {
        const QVector<double>& cells = resultMapCells(kind);
        const bool masked = masks->applied().fits(mapResult.width, mapResult.height)
                            && masks->applied().keep.size() == cells.size();
        for (int i = 0; i < cells.size(); ++i) {
            if (masked && !masks->applied().kept(i))
                continue;
            // A pixel without a value has no place in the range.
            const double v = cells[i];
            if (ColorScale::isNoData(v))
                continue;
            if (v < min)
                min = v;
            if (v > max)
                max = v;
        }
    }
    if (extend) {
        const cBar* bar = resultMap->colorBar();
        min = std::max(bar->zmin, min);
        max = std::max(bar->zmax, max);
    }
    resultMap->setZRange(min, max);
    // Fixed, so that the zoom of the current view stays.
    resultMap->area()->scaleSet = true;
}

void FourPs::updateMaps(bool)
{
    showMapTitles();
    showNoDataLegends();
    if (resultMap)
        resultMap->area()->update();
    if (dataMap)
        dataMap->area()->update();
}

void FourPs::updateDMap()
{
    if (!dataMap)
        return;
    showMapTitles();
    showNoDataLegends();
    dataMap->clearScale();
    dataMap->area()->update();
}

void FourPs::showNoDataLegends()
{
    if (resultMap) {
        bool none = false;
        if (resultVectorsAvailable()) {
            const QVector<double>& cells = resultMapCells(selectedMapKind());
            const bool masked = masks->applied().fits(mapResult.width, mapResult.height);
            none = cells.size() < qint64(mapResult.width) * mapResult.height
                   || ColorScale::anyNoData(cells.constData(), cells.size(),
                                            masked ? masks->applied().keep.constData() : nullptr,
                                            masked ? masks->applied().keep.size() : 0);
        }
        resultMap->showNoData(none);
    }
    if (dataMap) {
        const AEPoint* row = dataMapRow();
        const PixelView image(row);
        dataMap->showNoData(row && ColorScale::anyNoData(image.values, image.count));
    }
}

MapSnapshot FourPs::resultMapSnapshot()
{
    MapSnapshot s;
    if (!resultMap || !resultVectorsAvailable())
        return s;
    const QVector<double>& values = resultMapCells(selectedMapKind());
    s.values = values.constData();
    s.count = values.size();
    s.width = mapResult.width;
    s.height = mapResult.height;
    if (masks->applied().fits(s.width, s.height)) {
        s.keep = masks->applied().keep.constData();
        s.kept = masks->applied().keep.size();
    }
    s.grid = MapWGrid->isChecked();
    s.bar = resultMap->colorBar();
    s.pixelSize = pixelSizeMicrometres();
    masks->outline(s);
    return s;
}

MapSnapshot FourPs::dataMapSnapshot() const
{
    MapSnapshot s;
    const AEPoint* row = dataMap ? dataMapRow() : nullptr;
    if (!row || row->width <= 0 || row->height <= 0)
        return s;
    const PixelView image(row);
    s.values = image.values;
    s.count = image.count;
    s.width = row->width;
    s.height = row->height;
    // A cell beyond the image's records reads -1, as the pixel loops read it.
    s.beyond = -1.0;
    s.grid = MapWGrid->isChecked();
    s.bar = dataMap->colorBar();
    s.pixelSize = pixelSizeMicrometres();
    return s;
}

void FourPs::drawMap(QStylePainter* p)
{
    if (!resultMap || !p)
        return;
    const MapSnapshot s = resultMapSnapshot();
    DispArea* area = resultMap->area();
    // A free view shows the whole map, in the kind's colour range.
    if (MapDrawer::hasMap(s) && !area->scaleSet) {
        if (!autoZRange())
            fitZRangeToData(false);
        showWhole(area->coord, s.width, s.height, mapResult.rows);
        area->scaleSet = true;
    }
    MapDrawer::draw(s, area, p);
}

void FourPs::drawDMap(QStylePainter* p)
{
    if (!dataMap || !p)
        return;
    const MapSnapshot s = dataMapSnapshot();
    DispArea* area = dataMap->area();
    if (MapDrawer::hasMap(s) && !area->scaleSet) {
        double min, max;
        MapDrawer::valueRange(s, min, max);
        showWhole(area->coord, s.width, s.height, rowOrderOf(dataMapRow()));
        area->scaleSet = true;
        dataMap->setZRange(min, max);
    }
    MapDrawer::draw(s, area, p);
}

QString FourPs::mapKindTitle(MapKind kind) const
{
    // The kind's "Map Select" button names it as the user picked it, in the
    // user's language (the kinds' table holds the untranslated file names).
    const QAbstractButton* b = isMapKind(int(kind)) ? mapKindButtons[std::size_t(kind)] : nullptr;
    return b ? b->text() : QString();
}

void FourPs::showMapTitles()
{
    if (resultMap) {
        const QString kind = mapKindTitle(selectedMapKind());
        const QString title = kind.isEmpty() ? tr("Result Map") : tr("Result Map: %1").arg(kind);
        if (resultMap->titleLabel()->text() != title)
            resultMap->titleLabel()->setText(title);
    }
    if (dataMap) {
        const int k = shownEnergyPoint();
        const QString energy =
            k >= 0 && k < energyPoints.size() ? energyPoints[k]->Energy->text() : QString();
        const QString title = energy.isEmpty() ? tr("Data Map") : tr("Data Map: %1 eV").arg(energy);
        if (dataMap->titleLabel()->text() != title)
            dataMap->titleLabel()->setText(title);
    }
}

void FourPs::selectedNewMap()
{
    if (!resultMap)
        return;
    // A map is made without its fit quality and SDs unless they are asked
    // for: the first look at one makes the map again.
    if (isQualityKind(selectedMapKind()) && !mapResult.quality && mapResult.count() > 0)
        calcMap();
    else if (isSdKind(selectedMapKind()) && !mapResult.sd && mapResult.nonEquiv && mapResult.count() > 0)
        calcMap();
    resultMap->area()->update();
    autoZRange();
    showMapTitles();
    showNoDataLegends();
}

void FourPs::receiveNowPosInMap(double x, double y)
{
    if (!resultMap || !resultVectorsAvailable())
        return;
    const qint64 index = cellIndex(x, y, mapResult.width, mapResult.height);
    showValue(resultMap->valEdit(), index < 0 ? 0.0 : resultValue(index, selectedMapKind()));
}

void FourPs::receiveNowPosInDMap(double x, double y)
{
    const AEPoint* row = dataMap ? dataMapRow() : nullptr;
    if (!row)
        return;
    const qint64 index = cellIndex(x, y, row->width, row->height);
    const PixelView image(row);
    const double v = index >= 0 && index < image.count ? image.at(index) : -1.0;
    showValue(dataMap->valEdit(), v);
}

void FourPs::dClickedInMap(MouseC* m)
{
    if (!resultMap || !m || !resultVectorsAvailable() || m->dClickButton != Qt::LeftButton)
        return;
    const int mods = m->dClickModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == 0) {
        fitZRangeToData(false);
    } else if (mods == Qt::ShiftModifier) {
        fitZRangeToData(true);
    } else if (mods == Qt::ControlModifier) {
        if (!autoZRange())
            fitZRangeToData(false);
    }
    resultMap->area()->update();
}
