/*
 * Builds the frame of mask and region controls and turns their text and indexes into values. The
 * constructor creates, names and lays out the widgets but connects none of their signals, so
 * whoever owns the frame has to do that. The combo boxes work by position: their items must stay
 * in the order of kMapKinds and of RegionMode, because mode() and kindNamed() deal in plain
 * indexes.
 */
#include "MaskControls.h"

#include "MapKind.h"
#include "Mask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

bool MaskControls::percentOf(const QString& text, double& percent)
{
    // percent is written only on success, so a caller can preset a value and keep it when the text
    // is refused.
    bool ok = false;
    const double p = text.trimmed().toDouble(&ok);
    // The negated comparison also refuses nan, which a plain p < 0 would let through. Infinity
    // passes the comparison and is stopped by isfinite(). So " 5 " gives 5, while "-1", "nan" and
    // "inf" give false.
    if (!ok || !(p >= 0.0) || !std::isfinite(p))
        return false;
    percent = p;
    return true;
}

// The index returned also fits thresholdKind, since the constructor fills that box from the same
// array in the same order.
int MaskControls::kindNamed(const QString& name)
{
    for (int k = 0; k < int(kMapKinds.size()); ++k) {
        if (name.compare(QLatin1String(kMapKinds[std::size_t(k)].fileName), Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

MaskControls::MaskControls(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MaskControls"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);

    // The object names let the widgets be found by name from outside, so renaming one can break a
    // lookup that no compiler checks.
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    thresholdBox = new QCheckBox(tr("Mask below"), this);
    named(thresholdBox, "MaskThresholdCB");
    thresholdBox->setToolTip(tr(
        "Masks the pixels where the chosen quantity lies below the given percentage of its 99th percentile, and those without a finite value: a hole in the sample has an edge step near zero."));
    // QString::number() writes the number in the C locale, the form percentOf() reads back
    // whatever the system's language.
    thresholdPercent = new QLineEdit(QString::number(Masks::kDefaultThresholdPercent), this);
    named(thresholdPercent, "MaskThresholdPercent");
    thresholdPercent->setMaximumWidth(50);
    thresholdPercent->setAlignment(Qt::AlignRight);
    thresholdPercent->setToolTip(tr("The percentage of the 99th percentile below which a pixel is masked."));
    thresholdKind = new QComboBox(this);
    named(thresholdKind, "MaskThresholdKind");
    // The names go in untranslated and in array order: kindNamed() compares against the same
    // strings, and an item's index has to equal its kind's index.
    for (const MapKindInfo& k : kMapKinds)
        thresholdKind->addItem(QString::fromLatin1(k.fileName));
    // The enum value serves as the item index, so MapKind must number the kinds in the order of
    // kMapKinds.
    thresholdKind->setCurrentIndex(int(MapKind::Amount));
    thresholdKind->setToolTip(tr("The quantity the threshold looks at; Total-dMut is the edge step."));
    // Inside the constructor this label hides the static method percentOf() from here on. It needs
    // no member because the frame, as its parent, deletes it.
    auto* percentOf = new QLabel(tr("% of the 99th percentile of"), this);

    regionMode = new QComboBox(this);
    named(regionMode, "MaskRegionMode");
    // The items follow RegionMode: None is 0, Rectangle 1, Ellipse 2 and Polygon 3. A mode added
    // to one list must go into the other at the same place, and mode() must take the new last one
    // as its bound.
    regionMode->addItems({tr("No region"), tr("Rectangle"), tr("Ellipse"), tr("Polygon")});
    regionMode->setToolTip(tr(
        "Draw a region on the result map with the mouse: drag for a rectangle or an ellipse; click each corner of a polygon and click its first corner again to close it. Shift-drag still pans and the wheel zooms."));
    subtractBox = new QCheckBox(tr("Subtract"), this);
    named(subtractBox, "MaskSubtractCB");
    subtractBox->setToolTip(tr("A region drawn now masks its pixels instead of adding them."));
    loadButton = new QPushButton(tr("Load Mask..."), this);
    named(loadButton, "MaskLoadB");
    loadButton->setToolTip(
        tr("An 8-bit grey PNG or TIFF of the map's size: 0 masks a pixel, any other value keeps it."));
    saveButton = new QPushButton(tr("Save Mask..."), this);
    named(saveButton, "MaskSaveB");
    saveButton->setToolTip(tr("Saves the mask as an 8-bit grey PNG of the map's size: 0 masked, 255 kept."));
    clearButton = new QPushButton(tr("Clear Mask"), this);
    named(clearButton, "MaskClearB");
    clearButton->setToolTip(tr("Forgets the loaded or drawn mask; the threshold stays as it is set."));

    writeNanBox = new QCheckBox(tr("Write masked as nan"), this);
    named(writeNanBox, "WriteMaskedNanCB");
    writeNanBox->setToolTip(tr(
        "The result file writes nan for every value of a masked pixel; unchecked it writes them as they are."));
    // The field starts empty, so a reader has to cope with there being no pixel size.
    pixelSize = new QLineEdit(this);
    named(pixelSize, "PixelSize");
    pixelSize->setMaximumWidth(60);
    pixelSize->setAlignment(Qt::AlignRight);
    pixelSize->setToolTip(tr("The size of one pixel in micrometres, kept with the session."));
    auto* sizeLabel = new QLabel(tr("Pixel (um):"), this);
    statsButton = new QPushButton(tr("Statistics..."), this);
    named(statsButton, "MaskStatsB");
    statsButton->setToolTip(tr(
        "Count, mean, standard deviation, median and 5 / 95 % points of the valence, the fractions and the edge step over the mask, or the whole map without one."));

    fitButton = new QPushButton(tr("Fit Region"), this);
    named(fitButton, "RegionFitB");
    fitButton->setToolTip(tr(
        "Fits the mean absorbance of the mask's pixels (the whole map without one) at the rows' energies as the target is fitted, by the chosen method; the result goes to the log and the points to \"Muts\"."));

    spectrumButton = new QPushButton(tr("Show spectrum"), this);
    named(spectrumButton, "RegionSpectrumB");
    spectrumButton->setToolTip(tr(
        "Draws in \"Muts\" the mean absorbance of the region (the pixel clicked with \"No region\", or the mask's pixels, or the whole map) at the used rows' energies, its standard deviation as error bars, scaled onto the target."));
    exportSpectrumButton = new QPushButton(tr("Export spectrum..."), this);
    named(exportSpectrumButton, "RegionSpectrumExportB");
    exportSpectrumButton->setToolTip(tr(
        "Writes the region's mean absorbance at the used rows as CSV: energy, mean, SD and pixel count, unscaled."));

    grid->addWidget(thresholdBox, 0, 0);
    grid->addWidget(thresholdPercent, 0, 1);
    // The label spans columns 2 and 3, which puts the kind box in column 4, in line with the last
    // buttons of the rows below.
    grid->addWidget(percentOf, 0, 2, 1, 2);
    grid->addWidget(thresholdKind, 0, 4);
    grid->addWidget(regionMode, 1, 0);
    grid->addWidget(subtractBox, 1, 1);
    grid->addWidget(loadButton, 1, 2);
    grid->addWidget(saveButton, 1, 3);
    grid->addWidget(clearButton, 1, 4);
    grid->addWidget(writeNanBox, 2, 0);
    grid->addWidget(sizeLabel, 2, 1);
    grid->addWidget(pixelSize, 2, 2);
    grid->addWidget(statsButton, 2, 3);
    grid->addWidget(fitButton, 2, 4);
    grid->addWidget(spectrumButton, 3, 3);
    grid->addWidget(exportSpectrumButton, 3, 4);
}

MaskControls::RegionMode MaskControls::mode() const
{
    // A combo box without a selection reports -1, which the lower bound turns into None; the upper
    // bound keeps the cast within the enum.
    return RegionMode(qBound(0, regionMode->currentIndex(), int(Polygon)));
}
