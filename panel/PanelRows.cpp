#include "PanelRows.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "BusyWork.h"
#include "Displays.h"
#include "FourPs.h"
#include "PanelFrames.h"

namespace {

// Grid rows of the table: two header rows, then one per energy point.
constexpr int kHeaderRows = 2;

// The background-subtracted mu of a spectrum at e, or an empty cell where the
// spectrum has no value there.
void showMu(QLineEdit* cell, const AXafsFileSelect* spectrum, double e)
{
    double v = 0.0;
    if (spectrum->bgSubtractedAt(e, v)) {
        cell->setText(QString::number(v, 'g', 6));
        cell->setCursorPosition(0);
    } else {
        cell->clear();
    }
}

// An empty energy is no energy: reading it as 0 eV would show the value of a
// spectrum far below its edge (or none at all, as "nan").
bool hasEnergy(const QLineEdit* energy)
{
    return !energy->text().trimmed().isEmpty();
}

// Wide enough for the longest number a cell shows (six significant digits
// with sign and exponent), so that 6.22787e-05 never reads as 6.22787.
void fitWholeNumber(QLineEdit* cell, const QString& longest = QStringLiteral("-8.88888e-288"))
{
    QStyleOptionFrame option;
    option.initFrom(cell);
    option.lineWidth = cell->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, cell);
    const QMargins margins = cell->textMargins();
    // QLineEdit keeps two pixels beside its text on either side.
    const int text = cell->fontMetrics().horizontalAdvance(longest) + margins.left() + margins.right() + 4;
    const int width =
        cell->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, cell->fontMetrics().height()), cell)
            .width();
    cell->setMinimumWidth(width);
    cell->setMaximumWidth(qMax(width, cell->maximumWidth()));
}

QStringList muTexts(const QList<QLineEdit*>& refCells, const QLineEdit* targetCell)
{
    QStringList texts;
    for (const QLineEdit* cell : refCells)
        texts << cell->text();
    return texts << targetCell->text();
}

}  // namespace

PanelRows::PanelRows(FourPs& owner, QGridLayout* table, const QVector<AEPoint*>& rows,
                     const QVector<AXafsFileSelect*>& references, AXafsFileSelect* target,
                     AFileSelect* severalImages, Displays* graphs, PanelFrames* frames)
    : QObject(&owner)
    , panel(owner)
    , grid(table)
    , energyPoints(rows)
    , refSpectra(references)
    , targetFile(target)
    , mapFilesSelect(severalImages)
    , displays(graphs)
    , frameRows(frames)
{
}

void PanelRows::build()
{
    // The headers keep the panel's translation context, where their
    // translations have always been.
    auto header = [this](const QString& text, int row, int column, int rowSpan,
                         Qt::Alignment alignment = Qt::AlignCenter) {
        auto* title = new QLabel(text);
        title->setAlignment(alignment);
        grid->addWidget(title, row, column, rowSpan, 1, alignment);
    };
    header(FourPs::tr("No."), 0, 0, 2);
    header(FourPs::tr("Use"), 0, 1, 2);
    header(FourPs::tr("Non"), 0, 2, 1);
    header(FourPs::tr("Equiv."), 1, 2, 1);
    header(FourPs::tr("LCF"), 0, 3, 1);
    header(FourPs::tr("F.P."), 1, 3, 1);
    header(FourPs::tr("Eng."), 0, 4, 1);
    header(FourPs::tr("[eV]"), 1, 4, 1);
    const QString refHeaders[] = {FourPs::tr("Ref.1"), FourPs::tr("Ref.2"), FourPs::tr("Ref.3"),
                                  FourPs::tr("Ref.4"), FourPs::tr("Target")};
    for (int k = 0; k < 5; ++k) {
        header(FourPs::tr("mut"), 0, 5 + k, 1);
        header(refHeaders[k], 1, 5 + k, 1);
    }
    header(FourPs::tr("Select 2D Map Data"), 0, 10, 2, Qt::AlignLeft | Qt::AlignVCenter);
    header(FourPs::tr("Show"), 0, 11, 1);
    header(FourPs::tr("Map"), 1, 11, 1);

    showMap = new QButtonGroup(&panel);
    showMap->setObjectName(QStringLiteral("showMapGroup"));
    showMap->setExclusive(true);
    for (int r = 0; r < energyPoints.size(); ++r) {
        AEPoint* row = energyPoints[r];
        const int g = r + kHeaderRows;
        // The row's frame is never shown: its cells move into this grid and
        // its own labels stay behind, hidden with it.
        row->NumDisp->setText(QStringLiteral("%1").arg(r + 1, 2));
        row->NumDisp->setAlignment(Qt::AlignCenter);
        grid->addWidget(row->NumDisp, g, 0, Qt::AlignCenter);
        grid->addWidget(row->UseCB, g, 1, Qt::AlignCenter);
        grid->addWidget(row->VPointCB, g, 2, Qt::AlignCenter);
        grid->addWidget(row->LCFCB, g, 3, Qt::AlignCenter);
        // Line edits and the file selector fill their cells up to their
        // maximum widths, and are centred within what is left over.
        // The mu cells' room must not come out of the energies'.
        fitWholeNumber(row->Energy, QStringLiteral("88888.8"));
        grid->addWidget(row->Energy, g, 4);
        for (int k = 0; k < row->mutEdits.size(); ++k) {
            fitWholeNumber(row->mutEdits[k]);
            grid->addWidget(row->mutEdits[k], g, 5 + k);
        }
        fitWholeNumber(row->MutT);
        grid->addWidget(row->MutT, g, 9);
        grid->addWidget(row->FileSelect, g, 10);
        grid->addWidget(row->ShowMapB, g, 11, Qt::AlignCenter);
        showMap->addButton(row->ShowMapB, r);
    }
    grid->addWidget(mapFilesSelect, kHeaderRows + energyPoints.size(), 10);
    grid->setColumnStretch(10, 1);

    if (!energyPoints.isEmpty())
        energyPoints.first()->ShowMapB->setChecked(true);
}

void PanelRows::setDefaults()
{
    if (energyPoints.size() > 2)
        energyPoints[2]->VPointCB->setChecked(true);
    const double energies[] = {8313, 8381, 8390, 8404.5, 8460, 8475};
    for (int r = 0; r < 6 && r < energyPoints.size(); ++r) {
        QLineEdit* e = energyPoints[r]->Energy;
        e->setText(QString::number(energies[r], 'g', 6));
        e->setCursorPosition(0);
    }
}

void PanelRows::refreshMu(AEPoint* row)
{
    const bool known = hasEnergy(row->Energy);
    const double e = row->Energy->text().toDouble();
    for (int k = 0; k < refSpectra.size() && k < row->mutEdits.size(); ++k) {
        if (known)
            showMu(row->mutEdits[k], refSpectra[k], e);
        else
            row->mutEdits[k]->clear();
    }
    if (known)
        showMu(row->MutT, targetFile, e);
    else
        row->MutT->clear();
}

bool PanelRows::takeEnergy(AEPoint* row)
{
    // The row's field rather than the number it sent: it tells an empty
    // energy from a typed 0.
    if (!energyPoints.contains(row))
        return false;
    const bool typed = row->Energy->isModified();
    row->Energy->setModified(false);
    const QStringList before = muTexts(row->mutEdits, row->MutT);
    refreshMu(row);
    displays->update();
    // An image's ENERGY line is followed by its newData, which recalculates.
    return !row->isReading() && (typed || muTexts(row->mutEdits, row->MutT) != before);
}

void PanelRows::imageRefused(const QString& path, const QString& reason)
{
    const int r = energyPoints.indexOf(qobject_cast<AEPoint*>(sender()));
    panel.showMessage(FourPs::tr("Row %1: the image [%2] was not read: %3").arg(r + 1).arg(path, reason));
}

bool PanelRows::showReference(int n)
{
    if (n < 0 || n >= refSpectra.size())
        return false;
    const AXafsFileSelect* spectrum = refSpectra[n];
    if (!spectrum->valid)
        return false;
    for (AEPoint* row : qAsConst(energyPoints)) {
        const double e = row->Energy->text().toDouble();
        if (e > 0 && n < row->mutEdits.size())
            showMu(row->mutEdits[n], spectrum, e);
    }
    return true;
}

void PanelRows::showTarget()
{
    for (AEPoint* row : qAsConst(energyPoints)) {
        if (hasEnergy(row->Energy))
            showMu(row->MutT, targetFile, row->Energy->text().toDouble());
        else
            row->MutT->clear();
    }
    displays->update();
}

void PanelRows::takeImages(const QStringList& paths)
{
    // Single-frame TIFF files chosen together, or a folder of them, are one
    // scan whose names say the energies.
    if (frameRows->receiveSequence(paths))
        return;
    // One bar for all the images, which can take a while when they are large.
    const BusyWork::Steps steps(qMin(paths.size(), energyPoints.size()));
    // One recalculation after the last image, not one per image.
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    for (int i = 0; i < paths.size() && i < energyPoints.size(); ++i)
        energyPoints[i]->FileSelect->newFile(paths[i]);
}
