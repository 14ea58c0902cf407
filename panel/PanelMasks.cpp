/*
 * Keeps the pixel mask of the result map and gives it to what is computed over a region. The mask
 * comes from an image, from shapes drawn with the mouse or from a session's list of shapes, and is
 * held in base. apply() joins base with the threshold into shownOne, which the statistics, the
 * region fit and the spectrum read, so a change to base counts there after apply() has run.
 * setFile() and setRegions() just store what a session names, since using it needs the map's size.
 * Mouse events gather corners until a shape is complete and goes to addRegion().
 */
#include "PanelMasks.h"

#include "FourPs.h"

#include "SessionFile.h"

#include "AtomicFile.h"

#include "ChCoord.h"
#include "DispABase.h"
#include "CalcInput.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "MaskControls.h"
#include "MapDrawer.h"
#include "MaskFile.h"
#include "MouseC.h"
#include "RegionStatsDialog.h"
#include "RefChoice.h"
#include "TargetCalc.h"
#include "TargetResult.h"
#include "WidgetExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStylePainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A press this close to a polygon's first corner, in screen pixels, closes it.
constexpr int kCloseDistance = 6;

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

PanelMasks::PanelMasks(FourPs& owner)
    : QObject(&owner)
    , panel(owner)
{
    controlsFrame = new MaskControls(&panel);
    // rowCount() is the row after the last one, so the controls go below what the grid already
    // holds.
    panel.gridLayout_2->addWidget(controlsFrame, panel.gridLayout_2->rowCount(), 0, 1, 3);
    MaskControls* m = controlsFrame;
    connect(m->thresholdBox, &QCheckBox::toggled, &panel, &FourPs::calcBoth);
    // With the box off, the kind and the percentage have no effect on the mask, so no
    // recalculation is started for them.
    connect(m->thresholdKind, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (controlsFrame->thresholdBox->isChecked())
            panel.calcBoth();
    });
    connect(m->thresholdPercent, &QLineEdit::editingFinished, this, [this] {
        if (controlsFrame->thresholdBox->isChecked())
            panel.calcBoth();
    });
    connect(m->loadButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(&panel, FourPs::tr("Load Mask"), QString(),
                                         FourPs::tr("Mask images (*.png *.tif *.tiff);;All files (*)"));
        if (!path.isEmpty())
            load(path);
    });
    connect(m->saveButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(&panel, FourPs::tr("Save Mask"), QString(),
                                                          FourPs::tr("PNG images (*.png)"));
        if (!path.isEmpty())
            save(path);
    });
    connect(m->clearButton, &QPushButton::clicked, this, &PanelMasks::clear);
    // The maps' scale bars follow the pixel size as it is typed.
    connect(m->pixelSize, &QLineEdit::textChanged, &panel, [this] { panel.updateMaps(true); });
    connect(m->statsButton, &QPushButton::clicked, this, &PanelMasks::showStatistics);
    connect(m->fitButton, &QPushButton::clicked, this, &PanelMasks::fitRegion);
    connect(m->spectrumButton, &QPushButton::clicked, this, &PanelMasks::showSpectrum);
    connect(m->exportSpectrumButton, &QPushButton::clicked, this, [this] {
        const QString path =
            WidgetExport::askFileName(&panel, FourPs::tr("Export spectrum"), FourPs::tr("CSV files (*.csv)"));
        if (!path.isEmpty())
            exportSpectrum(path);
    });
    // Corners left from another tool must go: a polygon of two corners would otherwise pass the
    // two-corner test in dragged() and released() as a rectangle being drawn.
    connect(m->regionMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        corners.clear();
        panel.resultMap->area()->update();
    });
    connect(panel.resultMap, &DispMBase::mPressed, this, &PanelMasks::pressed);
    connect(panel.resultMap, &DispMBase::mDragging, this, &PanelMasks::dragged);
    connect(panel.resultMap, &DispMBase::mReleased, this, &PanelMasks::released);
}

// With nonEquiv set, the list holds the valence of each fitted reference in their order. Otherwise
// it is the pair first and second, or empty when fewer than two references are fitted.
QVector<double> PanelMasks::fittedValences() const
{
    const CalcInput in = panel.readCalcInput();
    const RefChoice refs = RefChoice::of(in.refs);
    QVector<double> v;
    if (panel.mapResult.nonEquiv) {
        for (int row : refs.fitted)
            v << in.refs[row].valence;
    } else if (refs.fitted.size() >= 2) {
        v << in.refs[refs.first].valence << in.refs[refs.second].valence;
    }
    return v;
}

// Rebuilds shownOne from nothing for the current map, so it has to run again after a change of the
// map, of base or of the threshold. base is settled first, from a pending file or the replayed
// shapes, because the size check and the threshold step both use it. An empty shownOne at the end
// means that no mask is in force.
void PanelMasks::apply()
{
    const int w = panel.mapResult.width, h = panel.mapResult.height;
    shownOne = Mask();
    if (pending) {
        // Cleared before the read, so a file that cannot be read is reported once and not tried
        // again at the next recalculation.
        pending = false;
        QString error;
        if (!MaskFile::read(imagePath, w, h, panel.mapResult.rows, base, error))
            panel.showMessage(error);
    }
    // The regions a session names, drawn again once the map's size is known.
    if (!replay.isEmpty() && w > 0 && h > 0) {
        // The first shape decides the ground, as in addRegion(). On a 10 x 10 map a first shape
        // covering 20 pixels leaves 80 kept when it subtracts, and 20 when it adds.
        base = replay.first().subtract ? Mask::keepingAll(w, h) : Mask::maskingAll(w, h);
        for (const MaskRegion& r : replay)
            Masks::applyRegion(base, r);
        drawn = replay;
        replay.clear();
    }
    // A mask of another size is reported but stays in base, so it takes effect again once a map of
    // its own size is back.
    if (!base.isEmpty() && !base.fits(w, h)) {
        panel.showMessage(FourPs::tr("The mask is %1 x %2 pixels, the map %3 x %4: it is not applied.")
                              .arg(base.width)
                              .arg(base.height)
                              .arg(w)
                              .arg(h));
    }
    const QVector<double> valences = fittedValences();
    // The constructor's first recalculations run before the controls exist.
    double percent = 0.0;
    bool threshold = controlsFrame && controlsFrame->thresholdBox->isChecked();
    // A percentage that cannot be used turns off the threshold alone; base still applies through
    // the other branch below.
    if (threshold && !MaskControls::percentOf(controlsFrame->thresholdPercent->text(), percent)) {
        panel.showMessage(
            FourPs::tr("The mask threshold \"%1\" is not a number of at least 0: it is not applied.")
                .arg(controlsFrame->thresholdPercent->text()));
        threshold = false;
    }
    if (threshold) {
        // The index is cast straight to MapKind, so the list's entries must stand in the order of
        // that enum.
        const int kind = controlsFrame->thresholdKind->currentIndex();
        shownOne = Masks::fromThreshold(panel.mapResult, MapKind(kind), valences, percent);
        if (base.fits(w, h)) {
            // A pixel stays when both masks keep it: 1 1 0 with 1 0 1 gives 1 0 0.
            for (int i = 0; i < shownOne.keep.size(); ++i)
                shownOne.keep[i] = char(shownOne.keep[i] && base.keep[i]);
        }
    } else if (base.fits(w, h)) {
        shownOne = base;
    }
    if (!shownOne.isEmpty())
        Methods::countKeptPixels(panel.mapResult, shownOne, valences);
}

// Reads into a mask of its own, so a file that fails leaves the present mask, its path and its
// shapes as they were.
bool PanelMasks::load(const QString& file)
{
    Mask m;
    QString error;
    if (!MaskFile::read(file, panel.mapResult.width, panel.mapResult.height, panel.mapResult.rows, m,
                        error)) {
        panel.showMessage(error);
        return false;
    }
    base = m;
    imagePath = file;
    // A file still pending or shapes still to be replayed would replace the loaded mask at the
    // next apply().
    pending = false;
    drawn.clear();
    replay.clear();
    panel.calcBoth();
    panel.resultMap->area()->update();
    return true;
}

// Reads and recalculates nothing: the file waits for the next apply(). An empty path leaves no
// mask and nothing pending.
void PanelMasks::setFile(const QString& file)
{
    base = Mask();
    imagePath = file;
    pending = !file.isEmpty();
    drawn.clear();
    replay.clear();
}

// Writes the mask as shown, threshold included, or base when none is shown. After a refusal or a
// failed write, base, the path and the shapes are unchanged.
bool PanelMasks::save(const QString& file)
{
    QString error;
    const Mask& m = !shownOne.isEmpty() ? shownOne : base;
    // The mask's own file is what saving it replaces; no other input is.
    QVector<SessionInput> others;
    for (const SessionInput& in : panel.sessionInputs()) {
        // The role is compared as translated text, so it must be the very string sessionInputs()
        // gives the mask.
        if (in.role != SessionFile::tr("Mask"))
            others << in;
    }
    error = WriteGuard::refusal(file, others);
    if (!error.isEmpty() || !MaskFile::write(file, m, panel.mapResult.rows, error)) {
        panel.showMessage(error);
        return false;
    }
    // The session names the image from now on, threshold included.
    base = m;
    // The image now holds the drawn shapes, so their list is dropped.
    imagePath = file;
    drawn.clear();
    return true;
}

// Gives 0 when there is no usable size: the controls do not exist yet, or the text is empty, no
// number, zero, negative or infinite.
double PanelMasks::pixelSizeMicrometres() const
{
    if (!controlsFrame)
        return 0;
    // Sessions are written with a point whatever the locale; a hand-typed
    // comma in a locale that writes one is taken too.
    const QString text = controlsFrame->pixelSize->text().trimmed();
    bool ok = false;
    double size = QLocale::c().toDouble(text, &ok);
    if (!ok)
        size = QLocale().toDouble(text, &ok);
    return ok && std::isfinite(size) && size > 0 ? size : 0;
}

// Drops the pending file and the shapes to replay as well, or the next apply() would bring a mask
// back.
void PanelMasks::clear()
{
    base = Mask();
    imagePath.clear();
    pending = false;
    corners.clear();
    drawn.clear();
    replay.clear();
    marked = -1;
    panel.calcBoth();
    panel.resultMap->area()->update();
}

// Adds to a base that fits the map, and otherwise starts a new one, on which earlier shapes no
// longer count. Without a map it does nothing.
void PanelMasks::addRegion(const MaskRegion& region)
{
    const int w = panel.mapResult.width, h = panel.mapResult.height;
    if (w <= 0 || h <= 0)
        return;
    if (!base.fits(w, h)) {
        base = region.subtract ? Mask::keepingAll(w, h) : Mask::maskingAll(w, h);
        drawn.clear();
    }
    Masks::applyRegion(base, region);
    drawn << region;
    // A marked pixel goes before the mask in spectrumMask(), so it is dropped for the spectrum to
    // follow the new region.
    marked = -1;
    imagePath.clear();  // drawn: no image holds it until it is saved
    pending = false;
    panel.calcBoth();
    panel.resultMap->area()->update();
}

// Handles three cases: picking a pixel without a tool, starting a rectangle or ellipse, and adding
// a corner to a polygon or closing it.
void PanelMasks::pressed(MouseC* m)
{
    const MaskControls::RegionMode mode = controlsFrame->mode();
    if (!m || !panel.resultVectorsAvailable())
        return;
    const ChCoord& c = panel.resultMap->area()->coord;
    const QPointF at(c.toRealX(m->pressPos.x()), c.toRealY(m->pressPos.y()));
    if (mode == MaskControls::None) {
        // Without a region tool a click picks the pixel whose spectrum to show.
        const int w = panel.mapResult.width, h = panel.mapResult.height;
        // The bounds are tested before the cast, which cuts towards zero and would turn -0.4 into
        // column 0. On a map 10 wide, a press at (3.7, 2.2) marks pixel 2 * 10 + 3 = 23.
        if (at.x() >= 0 && at.x() < w && at.y() >= 0 && at.y() < h) {
            marked = qint64(at.y()) * w + qint64(at.x());
            markedWidth = w;
            markedHeight = h;
        } else {
            marked = -1;
        }
        panel.resultMap->area()->update();
        return;
    }
    if (mode != MaskControls::Polygon) {
        // Both corners start at the press; dragged() then moves the second.
        corners = {at, at};
    } else if (corners.size() >= 3
               && std::abs(c.toScreenX(corners[0].x()) - m->pressPos.x()) <= kCloseDistance
               && std::abs(c.toScreenY(corners[0].y()) - m->pressPos.y()) <= kCloseDistance) {
        // The region takes the corners before they are cleared, and they are cleared before
        // addRegion() redraws, so the finished outline is gone from the map.
        const MaskRegion region{MaskRegion::Shape::Polygon, corners, controlsFrame->subtractBox->isChecked()};
        corners.clear();
        addRegion(region);
        return;
    } else {
        corners << at;
    }
    panel.resultMap->area()->update();
}

// Two corners mean that a press has begun a rectangle or ellipse. The polygon mode is ruled out by
// name, since a polygon can have two corners as well.
void PanelMasks::dragged(MouseC* m)
{
    const MaskControls::RegionMode mode = controlsFrame->mode();
    if (!m || corners.size() != 2 || mode == MaskControls::None || mode == MaskControls::Polygon)
        return;
    const ChCoord& c = panel.resultMap->area()->coord;
    corners[1] = QPointF(c.toRealX(m->curPos.x()), c.toRealY(m->curPos.y()));
    panel.resultMap->area()->update();
}

void PanelMasks::released(MouseC* m)
{
    const MaskControls::RegionMode mode = controlsFrame->mode();
    if (!m || corners.size() != 2 || mode == MaskControls::None || mode == MaskControls::Polygon)
        return;
    // Brings the second corner to the last mouse position before the region is made from it.
    dragged(m);
    const MaskRegion region{mode == MaskControls::Ellipse ? MaskRegion::Shape::Ellipse
                                                          : MaskRegion::Shape::Rectangle,
                            corners, controlsFrame->subtractBox->isChecked()};
    corners.clear();
    addRegion(region);
}

// The index depends on the width it was made with: 23 is column 3 of row 2 at width 10, but column
// 3 of row 1 at width 20. After a change of size it therefore counts as no mark, -1.
qint64 PanelMasks::markedPixel() const
{
    return marked >= 0 && markedWidth == panel.mapResult.width && markedHeight == panel.mapResult.height
               ? marked
               : -1;
}

// The marked pixel goes first, then the shown mask if it fits the map, then base, which may be
// empty.
Mask PanelMasks::spectrumMask() const
{
    const qint64 pixel = markedPixel();
    if (pixel >= 0) {
        Mask one = Mask::maskingAll(markedWidth, markedHeight);
        one.keep[int(pixel)] = 1;
        return one;
    }
    const int w = panel.mapResult.width, h = panel.mapResult.height;
    return shownOne.fits(w, h) ? shownOne : base;
}

// Keeps the points for the display and redraws even when no pixel gave a number, so an earlier
// spectrum does not stay in view.
bool PanelMasks::showSpectrum()
{
    const CalcInput in = panel.readCalcInput();
    const Mask mask = spectrumMask();
    spectrum = Methods::regionSpectrum(in, mask);
    // The pixels that gave numbers, as the legend names them.
    spectrumPixels = 0;
    // Rows can differ in how many pixels gave a number, so the largest count is taken: 12, 10 and
    // 12 give 12.
    for (const RegionSpectrumPoint& p : spectrum)
        spectrumPixels = std::max(spectrumPixels, p.pixels);
    const bool any = spectrumPixels > 0;
    if (!any)
        panel.showMessage(FourPs::tr("The region has no pixel with an absorbance at the used rows."));
    // The view fits again, so that the points are in it.
    if (DispABase* muts = panel.displays->disp(Displays::Muts))
        muts->clearScale();
    panel.displays->update();
    return any;
}

// Computes the spectrum anew from the present settings and mask, so showSpectrum() need not have
// run. Unlike in save(), no input is left out of the check on the file name.
bool PanelMasks::exportSpectrum(const QString& file)
{
    QString error = WriteGuard::refusal(file, panel.sessionInputs());
    const QByteArray csv =
        Methods::regionSpectrumCsv(Methods::regionSpectrum(panel.readCalcInput(), spectrumMask()));
    QString reason;
    if (error.isEmpty() && !AtomicFile::save(file, csv, reason))
        error = FourPs::tr("%1 cannot be written: %2").arg(file, reason);
    if (!error.isEmpty()) {
        panel.showMessage(error);
        return false;
    }
    panel.showMessage(FourPs::tr("Exported %1").arg(file));
    return true;
}

void PanelMasks::outline(MapSnapshot& s) const
{
    const qint64 pixel = markedPixel();
    // Undoes the index: 23 at width 10 becomes the unit square at column 3, row 2.
    if (pixel >= 0)
        s.marked = QRectF(double(pixel % markedWidth), double(pixel / markedWidth), 1, 1);
    s.corners = corners;
    if (corners.isEmpty())
        return;
    switch (controlsFrame->mode()) {
    case MaskControls::Polygon:
        s.outline = MapSnapshot::Outline::Polyline;
        break;
    case MaskControls::Ellipse:
        s.outline = MapSnapshot::Outline::Ellipse;
        break;
    case MaskControls::Rectangle:
        s.outline = MapSnapshot::Outline::Rectangle;
        break;
    case MaskControls::None:
        s.outline = MapSnapshot::Outline::None;
        break;
    }
}

QVector<QuantityStats> PanelMasks::statistics() const
{
    return Methods::regionStatistics(panel.mapResult, shownOne, fittedValences());
}

// Tab-separated lines, one per quantity under a heading. The heading's tabs are part of the
// translated text, so a translation must keep them and the order of the cells below.
QString PanelMasks::statisticsText() const
{
    const QVector<QuantityStats> rows = statistics();
    const bool errors =
        std::any_of(rows.begin(), rows.end(), [](const QuantityStats& s) { return s.hasErrors; });
    QString head = FourPs::tr("Quantity\tPixels\tMean\tSD\tMedian\t5 %\t95 %");
    if (errors)
        head += QLatin1Char('\t') + FourPs::tr("Pixel SD\tSE of mean");
    QStringList lines{head};
    for (const QuantityStats& s : rows) {
        QStringList cells{RegionStatsDialog::shownName(panel, s.name),
                          QString::number(s.count),
                          number(s.mean),
                          number(s.sd),
                          number(s.median),
                          number(s.p5),
                          number(s.p95)};
        // Once one quantity has errors, all lines get the two extra columns; those without errors
        // leave them blank, so the columns stay in line.
        if (errors)
            cells << (s.hasErrors ? number(s.meanSD) : QString())
                  << (s.hasErrors ? number(s.standardError) : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void PanelMasks::showStatistics()
{
    // The dialog is looked up by its object name among the panel's children, so an existing one is
    // refreshed and raised instead of a second being opened.
    auto* dialog = panel.findChild<RegionStatsDialog*>(QStringLiteral("RegionStatsDialog"));
    if (!dialog)
        dialog = new RegionStatsDialog(panel);
    dialog->refresh();
    dialog->show();
    dialog->raise();
}

// Averages the masked pixels into regionMut and runs the target's calculation on that. A marked
// pixel plays no part here, unlike in the spectrum.
bool PanelMasks::fitRegion()
{
    CalcInput in = panel.readCalcInput();
    const int w = panel.mapResult.width, h = panel.mapResult.height;
    const Mask& mask = shownOne.fits(w, h) ? shownOne : base;
    in.regionMut = Methods::regionMeans(in, mask);
    TargetResult r;
    panel.guarded(QStringLiteral("fitRegion"), [&] { r = Methods::calcTarget(in); });
    // An empty mask stands for the whole map, so the map's own count is reported.
    const qint64 pixels = mask.isEmpty() ? panel.mapResult.count() : mask.keptCount();
    panel.showMessage(FourPs::tr("Region of %1 pixels, fitted as the target:").arg(pixels));
    for (const QString& text : r.log)
        panel.showMessage(text);
    // Emptied before the result is looked at, so a failed fit leaves no points of an earlier one
    // on the display.
    regionMuts.clear();
    if (r.ok) {
        for (int j = 0; j < in.rows.size(); ++j)
            if (in.rows[j].use && std::isfinite(in.regionMut.value(j)))
                regionMuts << QPointF(in.rows[j].energy, in.regionMut[j]);
    }
    panel.displays->update();
    return r.ok;
}

// Stores the shapes without drawing them; apply() does that at its first run with a map of
// non-zero size.
void PanelMasks::setRegions(const QVector<MaskRegion>& regions)
{
    base = Mask();
    imagePath.clear();
    pending = false;
    drawn.clear();
    replay = regions;
}
