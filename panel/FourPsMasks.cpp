#include "FourPs.h"

#include "SessionFile.h"

#include "ChCoord.h"
#include "CalcInput.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "MaskControls.h"
#include "MaskFile.h"
#include "MouseC.h"
#include "RegionStatsDialog.h"
#include "RefChoice.h"
#include "TargetCalc.h"
#include "TargetResult.h"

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

#include <cmath>

namespace {

// A press this close to a polygon's first corner, in screen pixels, closes it.
constexpr int kCloseDistance = 6;

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

void FourPs::setUpMasks()
{
    maskFrame = new MaskControls(this);
    gridLayout_2->addWidget(maskFrame, gridLayout_2->rowCount(), 0, 1, 3);
    MaskControls* m = maskFrame;
    connect(m->thresholdBox, &QCheckBox::toggled, this, &FourPs::calcBoth);
    connect(m->thresholdKind, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (maskFrame->thresholdBox->isChecked())
            calcBoth();
    });
    connect(m->thresholdPercent, &QLineEdit::editingFinished, this, [this] {
        if (maskFrame->thresholdBox->isChecked())
            calcBoth();
    });
    connect(m->loadButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, tr("Load Mask"), QString(), tr("Mask images (*.png *.tif *.tiff);;All files (*)"));
        if (!path.isEmpty())
            loadMask(path);
    });
    connect(m->saveButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Save Mask"), QString(), tr("PNG images (*.png)"));
        if (!path.isEmpty())
            saveMask(path);
    });
    connect(m->clearButton, &QPushButton::clicked, this, &FourPs::clearMask);
    connect(m->statsButton, &QPushButton::clicked, this, &FourPs::showStatistics);
    connect(m->fitButton, &QPushButton::clicked, this, &FourPs::fitRegion);
    connect(m->regionMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        regionCorners.clear();
        resultMap->area()->update();
    });
    connect(resultMap, &DispMBase::mPressed, this, &FourPs::regionPressed);
    connect(resultMap, &DispMBase::mDragging, this, &FourPs::regionDragged);
    connect(resultMap, &DispMBase::mReleased, this, &FourPs::regionReleased);
}

QVector<double> FourPs::fittedValences() const
{
    const CalcInput in = readCalcInput();
    const RefChoice refs = RefChoice::of(in.refs);
    QVector<double> v;
    if (mapResult.nonEquiv) {
        for (int row : refs.fitted)
            v << in.refs[row].valence;
    } else if (refs.fitted.size() >= 2) {
        v << in.refs[refs.first].valence << in.refs[refs.second].valence;
    }
    return v;
}

void FourPs::applyMask()
{
    const int w = mapResult.width, h = mapResult.height;
    shownMask = Mask();
    if (maskPending) {
        maskPending = false;
        QString error;
        if (!MaskFile::read(maskPath, w, h, mapResult.rows, baseMask, error))
            showMessage(error);
    }
    if (!baseMask.isEmpty() && !baseMask.fits(w, h)) {
        showMessage(tr("The mask is %1 x %2 pixels, the map %3 x %4: it is not applied.")
                        .arg(baseMask.width)
                        .arg(baseMask.height)
                        .arg(w)
                        .arg(h));
    }
    const QVector<double> valences = fittedValences();
    // The constructor's first recalculations run before the controls exist.
    double percent = 0.0;
    bool threshold = maskFrame && maskFrame->thresholdBox->isChecked();
    if (threshold && !MaskControls::percentOf(maskFrame->thresholdPercent->text(), percent)) {
        showMessage(tr("The mask threshold \"%1\" is not a number of at least 0: it is not applied.")
                        .arg(maskFrame->thresholdPercent->text()));
        threshold = false;
    }
    if (threshold) {
        const int kind = maskFrame->thresholdKind->currentIndex();
        shownMask = Masks::fromThreshold(mapResult, MapKind(kind), valences, percent);
        if (baseMask.fits(w, h)) {
            for (int i = 0; i < shownMask.keep.size(); ++i)
                shownMask.keep[i] = char(shownMask.keep[i] && baseMask.keep[i]);
        }
    } else if (baseMask.fits(w, h)) {
        shownMask = baseMask;
    }
    if (!shownMask.isEmpty())
        Methods::countKeptPixels(mapResult, shownMask, valences);
}

bool FourPs::loadMask(const QString& path)
{
    Mask m;
    QString error;
    if (!MaskFile::read(path, mapResult.width, mapResult.height, mapResult.rows, m, error)) {
        showMessage(error);
        return false;
    }
    baseMask = m;
    maskPath = path;
    maskPending = false;
    calcBoth();
    resultMap->area()->update();
    return true;
}

void FourPs::setMaskFile(const QString& path)
{
    baseMask = Mask();
    maskPath = path;
    maskPending = !path.isEmpty();
}

bool FourPs::saveMask(const QString& path)
{
    QString error;
    const Mask& m = !shownMask.isEmpty() ? shownMask : baseMask;
    // The mask's own file is what saving it replaces; no other input is.
    QVector<SessionInput> others;
    for (const SessionInput& in : sessionInputs()) {
        if (in.role != SessionFile::tr("Mask"))
            others << in;
    }
    error = WriteGuard::refusal(path, others);
    if (!error.isEmpty() || !MaskFile::write(path, m, mapResult.rows, error)) {
        showMessage(error);
        return false;
    }
    // The session names the image from now on, threshold included.
    baseMask = m;
    maskPath = path;
    return true;
}

double FourPs::pixelSizeMicrometres() const
{
    if (!maskFrame)
        return 0;
    // Sessions are written with a point whatever the locale; a hand-typed
    // comma in a locale that writes one is taken too.
    const QString text = maskFrame->pixelSize->text().trimmed();
    bool ok = false;
    double size = QLocale::c().toDouble(text, &ok);
    if (!ok)
        size = QLocale().toDouble(text, &ok);
    return ok && std::isfinite(size) && size > 0 ? size : 0;
}

void FourPs::clearMask()
{
    baseMask = Mask();
    maskPath.clear();
    maskPending = false;
    regionCorners.clear();
    calcBoth();
    resultMap->area()->update();
}

void FourPs::addRegion(const MaskRegion& region)
{
    const int w = mapResult.width, h = mapResult.height;
    if (w <= 0 || h <= 0)
        return;
    if (!baseMask.fits(w, h))
        baseMask = region.subtract ? Mask::keepingAll(w, h) : Mask::maskingAll(w, h);
    Masks::applyRegion(baseMask, region);
    maskPath.clear();  // drawn: no image holds it until it is saved
    maskPending = false;
    calcBoth();
    resultMap->area()->update();
}

void FourPs::regionPressed(MouseC* m)
{
    const MaskControls::RegionMode mode = maskFrame->mode();
    if (mode == MaskControls::None || !m || !resultVectorsAvailable())
        return;
    const ChCoord& c = resultMap->area()->coord;
    const QPointF at(c.toRealX(m->pressPos.x()), c.toRealY(m->pressPos.y()));
    if (mode != MaskControls::Polygon) {
        regionCorners = {at, at};
    } else if (regionCorners.size() >= 3
               && std::abs(c.toScreenX(regionCorners[0].x()) - m->pressPos.x()) <= kCloseDistance
               && std::abs(c.toScreenY(regionCorners[0].y()) - m->pressPos.y()) <= kCloseDistance) {
        const MaskRegion region{MaskRegion::Shape::Polygon, regionCorners,
                                maskFrame->subtractBox->isChecked()};
        regionCorners.clear();
        addRegion(region);
        return;
    } else {
        regionCorners << at;
    }
    resultMap->area()->update();
}

void FourPs::regionDragged(MouseC* m)
{
    const MaskControls::RegionMode mode = maskFrame->mode();
    if (!m || regionCorners.size() != 2 || mode == MaskControls::None || mode == MaskControls::Polygon)
        return;
    const ChCoord& c = resultMap->area()->coord;
    regionCorners[1] = QPointF(c.toRealX(m->curPos.x()), c.toRealY(m->curPos.y()));
    resultMap->area()->update();
}

void FourPs::regionReleased(MouseC* m)
{
    const MaskControls::RegionMode mode = maskFrame->mode();
    if (!m || regionCorners.size() != 2 || mode == MaskControls::None || mode == MaskControls::Polygon)
        return;
    regionDragged(m);
    const MaskRegion region{mode == MaskControls::Ellipse ? MaskRegion::Shape::Ellipse
                                                          : MaskRegion::Shape::Rectangle,
                            regionCorners, maskFrame->subtractBox->isChecked()};
    regionCorners.clear();
    addRegion(region);
}

void FourPs::drawRegionOutline(QStylePainter* p)
{
    if (regionCorners.isEmpty())
        return;
    const ChCoord& c = resultMap->area()->coord;
    QVector<QPointF> screen;
    for (const QPointF& q : regionCorners)
        screen << QPointF(c.toScreenX(q.x()), c.toScreenY(q.y()));
    p->save();
    p->setPen(QPen(QColor(0, 160, 255), 1, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    const MaskControls::RegionMode mode = maskFrame->mode();
    if (mode == MaskControls::Polygon) {
        p->drawPolyline(screen.constData(), screen.size());
    } else if (screen.size() == 2) {
        const QRectF box = QRectF(screen[0], screen[1]).normalized();
        if (mode == MaskControls::Ellipse)
            p->drawEllipse(box);
        else
            p->drawRect(box);
    }
    p->restore();
}

QVector<QuantityStats> FourPs::regionStatistics() const
{
    return Methods::regionStatistics(mapResult, shownMask, fittedValences());
}

QString FourPs::statisticsText() const
{
    QStringList lines{tr("Quantity\tPixels\tMean\tSD\tMedian\t5 %\t95 %")};
    for (const QuantityStats& s : regionStatistics()) {
        lines << QStringList{RegionStatsDialog::shownName(*this, s.name),
                             QString::number(s.count),
                             number(s.mean),
                             number(s.sd),
                             number(s.median),
                             number(s.p5),
                             number(s.p95)}
                     .join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void FourPs::showStatistics()
{
    auto* dialog = findChild<RegionStatsDialog*>(QStringLiteral("RegionStatsDialog"));
    if (!dialog)
        dialog = new RegionStatsDialog(*this);
    dialog->refresh();
    dialog->show();
    dialog->raise();
}

bool FourPs::fitRegion()
{
    CalcInput in = readCalcInput();
    const int w = mapResult.width, h = mapResult.height;
    const Mask& mask = shownMask.fits(w, h) ? shownMask : baseMask;
    in.regionMut = Methods::regionMeans(in, mask);
    TargetResult r;
    guarded(QStringLiteral("fitRegion"), [&] { r = Methods::calcTarget(in); });
    const qint64 pixels = mask.isEmpty() ? mapResult.count() : mask.keptCount();
    showMessage(tr("Region of %1 pixels, fitted as the target:").arg(pixels));
    for (const QString& text : r.log)
        showMessage(text);
    regionMuts.clear();
    if (r.ok) {
        for (int j = 0; j < in.rows.size(); ++j)
            if (in.rows[j].use && std::isfinite(in.regionMut.value(j)))
                regionMuts << QPointF(in.rows[j].energy, in.regionMut[j]);
    }
    displays->update();
    return r.ok;
}
