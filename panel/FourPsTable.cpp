#include "FourPs.h"

#include "PanelFrames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "BusyWork.h"
#include "Histgram.h"
#include "HistgramEdits.h"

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

void FourPs::buildEnergyTable()
{
    auto header = [this](const QString& text, int row, int column, int rowSpan,
                         Qt::Alignment alignment = Qt::AlignCenter) {
        auto* title = new QLabel(text);
        title->setAlignment(alignment);
        CLayout->addWidget(title, row, column, rowSpan, 1, alignment);
    };
    header(tr("No."), 0, 0, 2);
    header(tr("Use"), 0, 1, 2);
    header(tr("Non"), 0, 2, 1);
    header(tr("Equiv."), 1, 2, 1);
    header(tr("LCF"), 0, 3, 1);
    header(tr("F.P."), 1, 3, 1);
    header(tr("Eng."), 0, 4, 1);
    header(tr("[eV]"), 1, 4, 1);
    const QString refHeaders[] = {tr("Ref.1"), tr("Ref.2"), tr("Ref.3"), tr("Ref.4"), tr("Target")};
    for (int k = 0; k < 5; ++k) {
        header(tr("mut"), 0, 5 + k, 1);
        header(refHeaders[k], 1, 5 + k, 1);
    }
    header(tr("Select 2D Map Data"), 0, 10, 2, Qt::AlignLeft | Qt::AlignVCenter);
    header(tr("Show"), 0, 11, 1);
    header(tr("Map"), 1, 11, 1);

    showMapGroup = new QButtonGroup(this);
    showMapGroup->setObjectName(QStringLiteral("showMapGroup"));
    showMapGroup->setExclusive(true);
    for (int r = 0; r < energyPoints.size(); ++r) {
        AEPoint* row = energyPoints[r];
        const int g = r + kHeaderRows;
        // The row's frame is never shown: its cells move into this grid and
        // its own labels stay behind, hidden with it.
        row->NumDisp->setText(QStringLiteral("%1").arg(r + 1, 2));
        row->NumDisp->setAlignment(Qt::AlignCenter);
        CLayout->addWidget(row->NumDisp, g, 0, Qt::AlignCenter);
        CLayout->addWidget(row->UseCB, g, 1, Qt::AlignCenter);
        CLayout->addWidget(row->VPointCB, g, 2, Qt::AlignCenter);
        CLayout->addWidget(row->LCFCB, g, 3, Qt::AlignCenter);
        // Line edits and the file selector fill their cells up to their
        // maximum widths, and are centred within what is left over.
        // The mu cells' room must not come out of the energies'.
        fitWholeNumber(row->Energy, QStringLiteral("88888.8"));
        CLayout->addWidget(row->Energy, g, 4);
        for (int k = 0; k < row->mutEdits.size(); ++k) {
            fitWholeNumber(row->mutEdits[k]);
            CLayout->addWidget(row->mutEdits[k], g, 5 + k);
        }
        fitWholeNumber(row->MutT);
        CLayout->addWidget(row->MutT, g, 9);
        CLayout->addWidget(row->FileSelect, g, 10);
        CLayout->addWidget(row->ShowMapB, g, 11, Qt::AlignCenter);
        showMapGroup->addButton(row->ShowMapB, r);
    }
    CLayout->addWidget(mapFilesSelect, kHeaderRows + energyPoints.size(), 10);
    CLayout->setColumnStretch(10, 1);

    if (!energyPoints.isEmpty())
        energyPoints.first()->ShowMapB->setChecked(true);
    for (AEPoint* row : qAsConst(energyPoints)) {
        connect(row, &AEPoint::newData, this, &FourPs::rowImageChanged);
        connect(row, &AEPoint::imageRefused, this, &FourPs::rowImageRefused);
    }
    connect(showMapGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &FourPs::updateDMap);

    valenceFields.reset(new HistgramEdits(HgAFrom, HgATo, HgABoxes, HgAAuto));
    thicknessFields.reset(new HistgramEdits(HgTFrom, HgTTo, HgTBoxes, HgTAuto));
    valenceHist = new Histgram(valenceFields.get(), this);
    thicknessHist = new Histgram(thicknessFields.get(), this);
    for (int k = 0; k < refFiles.refs.size(); ++k) {
        ratioHists.append(new Histgram(valenceFields.get(), this));
        dMutHists.append(new Histgram(thicknessFields.get(), this));
    }
}

void FourPs::setEnergyDefaults()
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

void FourPs::refreshRowMu(AEPoint* row)
{
    const bool known = hasEnergy(row->Energy);
    const double e = row->Energy->text().toDouble();
    for (int k = 0; k < refFiles.refs.size() && k < row->mutEdits.size(); ++k) {
        if (known)
            showMu(row->mutEdits[k], refFiles.refs[k]->XafsFS, e);
        else
            row->mutEdits[k]->clear();
    }
    if (known)
        showMu(row->MutT, TargetFile, e);
    else
        row->MutT->clear();
}

void FourPs::receiveNewEnergy(double)
{
    // The row's field rather than the number sent: it tells an empty energy
    // from a typed 0.
    AEPoint* row = qobject_cast<AEPoint*>(sender());
    if (!energyPoints.contains(row))
        return;
    // The field also finishes its editing whenever it loses the focus: only
    // a new text or new values recalculate.
    const bool typed = row->Energy->isModified();
    row->Energy->setModified(false);
    const QStringList before = muTexts(row->mutEdits, row->MutT);
    refreshRowMu(row);
    displays->update();
    // An image's ENERGY line is followed by its newData, which recalculates.
    if (!row->isReading() && (typed || muTexts(row->mutEdits, row->MutT) != before))
        calcBoth();
}

void FourPs::rowImageChanged()
{
    updateDMap();
    calcBoth();
}

void FourPs::rowImageRefused(const QString& path, const QString& reason)
{
    const int r = energyPoints.indexOf(qobject_cast<AEPoint*>(sender()));
    showMessage(tr("Row %1: the image [%2] was not read: %3").arg(r + 1).arg(path, reason));
}

void FourPs::receiveNewRef(int n)
{
    if (n < 0 || n >= refFiles.refs.size())
        return;
    const AXafsFileSelect* spectrum = refFiles.refs[n]->XafsFS;
    if (!spectrum->valid)
        return;
    for (AEPoint* row : qAsConst(energyPoints)) {
        const double e = row->Energy->text().toDouble();
        if (e > 0 && n < row->mutEdits.size())
            showMu(row->mutEdits[n], spectrum, e);
    }
    calcBoth();
    displays->update();
}

void FourPs::receiveNewTarget(QString)
{
    for (AEPoint* row : qAsConst(energyPoints)) {
        if (hasEnergy(row->Energy))
            showMu(row->MutT, TargetFile, row->Energy->text().toDouble());
        else
            row->MutT->clear();
    }
    displays->update();
}

void FourPs::receiveNewPaths(QStringList paths)
{
    // Single-frame TIFF files chosen together, or a folder of them, are one
    // scan whose names say the energies.
    if (frameRows->receiveSequence(paths))
        return;
    // One bar for all the images, which can take a while when they are large.
    const BusyWork::Steps steps(qMin(paths.size(), energyPoints.size()));
    // One recalculation after the last image, not one per image.
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    for (int i = 0; i < paths.size() && i < energyPoints.size(); ++i)
        energyPoints[i]->FileSelect->newFile(paths[i]);
}
