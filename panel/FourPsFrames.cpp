#include "FourPs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <vector>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "BusyWork.h"
#include "EnergyList.h"
#include "FrameAlign.h"
#include "FrameImage.h"
#include "GuardedRead.h"
#include "Hdf5Stack.h"

namespace {

bool hasEnergy(const QLineEdit* energy)
{
    return !energy->text().trimmed().isEmpty() && energy->text().toDouble() > 0;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

struct FrameRead
{
    int row = 0;
    FrameSource source;
    AbsorbanceMap map;
    QString error;
    bool ok = false;
    FrameImage::DefectRepair repair;
};

}  // namespace

int FourPs::frameBinning() const
{
    const int n = Binning->currentText().toInt();
    return FrameAbsorbance::isBinning(n) ? n : 1;
}

void FourPs::setFrameBinning(int n)
{
    const int at = Binning->findText(QString::number(n));
    Binning->setCurrentIndex(at < 0 ? 0 : at);
}

int FourPs::alignmentReference() const
{
    int last = -1;
    for (int r = 0; r < energyPoints.size(); ++r) {
        if (!energyPoints[r]->UseCB->isChecked())
            continue;
        if (energyPoints[r]->VPointCB->isChecked())
            return r;
        last = r;
    }
    return last;
}

// Which rows an alignment covers and what they lie on: a click that leaves
// it as it was needs no new alignment.
QString FourPs::alignmentKey() const
{
    QString key = QString::number(alignmentReference());
    for (int r = 0; r < energyPoints.size(); ++r) {
        if (energyPoints[r]->UseCB->isChecked() && energyPoints[r]->frameSource().isSet())
            key += QLatin1Char(' ') + QString::number(r);
    }
    return key;
}

QVector<int> FourPs::readFrameRows(const QMap<int, FrameSource>& fresh)
{
    std::vector<FrameRead> reads;
    for (int r = 0; r < energyPoints.size(); ++r) {
        FrameRead read;
        read.row = r;
        read.source = fresh.contains(r) ? fresh.value(r) : energyPoints[r]->frameSource();
        if (read.source.isSet())
            reads.push_back(std::move(read));
    }
    if (reads.empty())
        return {};
    const int binning = frameBinning();
    const bool repair = RepairCB->isChecked();
    FrameImage::FieldCache fields;
    {
        const BusyWork::Steps steps(int(reads.size()));
        for (FrameRead& read : reads) {
            const bool finished = GuardedRead::run(
                [&] {
                    BusyWork::run(BusyWork::loading(QFileInfo(read.source.file).fileName()), [&] {
                        read.ok = FrameImage::read(read.source, binning, read.map, read.error, &fields,
                                                   repair ? &read.repair : nullptr);
                    });
                },
                read.error);
            if (!finished) {
                read.ok = false;
                read.map = AbsorbanceMap();
            }
        }
    }
    std::vector<FrameRead*> good;
    QStringList repairedFiles;
    for (FrameRead& read : reads) {
        if (read.ok && read.repair.defects > 0 && !repairedFiles.contains(read.source.file)) {
            // The defects are the detector's: once for each file.
            repairedFiles << read.source.file;
            showMessage(read.repair.left > 0
                            ? tr("[%1]: %2 of %3 defective pixels were repaired; the others have no valid "
                                 "neighbour and are missing.")
                                  .arg(read.source.file)
                                  .arg(read.repair.defects - read.repair.left)
                                  .arg(read.repair.defects)
                            : tr("[%1]: %2 defective pixels were repaired.")
                                  .arg(read.source.file)
                                  .arg(read.repair.defects));
        }
        if (read.ok) {
            good.push_back(&read);
        } else {
            showMessage(tr("Row %1: the image [%2] was not read: %3")
                            .arg(read.row + 1)
                            .arg(read.source.file, read.error));
            // The row keeps the image it had, and what it came from.
            if (fresh.contains(read.row))
                energyPoints[read.row]->keepShownFile();
        }
    }

    if (AlignFrames->isChecked()) {
        const int reference = alignmentReference();
        std::vector<FrameRead*> used;
        const FrameRead* referenceRead = nullptr;
        for (FrameRead* read : good) {
            if (!energyPoints[read->row]->UseCB->isChecked())
                continue;
            used.push_back(read);
            if (read->row == reference)
                referenceRead = read;
        }
        if (!used.empty() && !referenceRead) {
            showMessage(tr("The frames are not aligned: the reference row %1 holds no detector frame.")
                            .arg(reference + 1));
        } else if (!used.empty()) {
            std::vector<const AbsorbanceMap*> maps;
            for (const FrameRead* read : used)
                maps.push_back(&read->map);
            std::vector<FrameShift> shifts;
            std::vector<AbsorbanceMap> moved;
            QString error;
            bool measured = false;
            // Every frame is shifted, or none (a step that stops half-way
            // leaves the frames as read).
            const bool ran = guarded(QStringLiteral("alignFrames"), [&] {
                BusyWork::run(tr("Aligning the frames"), [&] {
                    measured = FrameAlign::measureShifts(referenceRead->map, maps, 0, shifts, error);
                });
                for (size_t k = 0; measured && k < used.size(); ++k)
                    moved.push_back(FrameAlign::use(shifts[k]) == FrameAlign::Use::Applied
                                        ? FrameAlign::shifted(used[k]->map, shifts[k])
                                        : AbsorbanceMap());
            });
            if (ran && !measured) {
                showMessage(tr("The frames are not aligned: %1").arg(error));
            } else if (ran) {
                for (size_t k = 0; k < used.size(); ++k) {
                    if (FrameAlign::use(shifts[k]) == FrameAlign::Use::Applied)
                        used[k]->map = std::move(moved[k]);
                    showMessage(FrameAlign::shiftMessage(used[k]->row + 1, shifts[k]));
                }
            }
        }
    }
    alignedFor = AlignFrames->isChecked() ? alignmentKey() : QString();

    QVector<int> taken;
    for (FrameRead* read : good) {
        if (read->map.missing > 0) {
            showMessage(tr("Row %1: %2 of %3 pixels of frame %4 of [%5] have no usable value and are missing.")
                            .arg(read->row + 1)
                            .arg(read->map.missing)
                            .arg(qint64(read->map.width) * read->map.height)
                            .arg(read->source.frame)
                            .arg(read->source.file));
        }
        A2DData image;
        QString failure;
        const bool filled = GuardedRead::run([&] { FrameImage::fill(read->map, image); }, failure);
        read->map = AbsorbanceMap();
        if (!filled) {
            showMessage(tr("Row %1: the image [%2] was not read: %3").arg(read->row + 1).arg(read->source.file, failure));
            if (fresh.contains(read->row))
                energyPoints[read->row]->keepShownFile();
            continue;
        }
        energyPoints[read->row]->takeFrame(image, read->source);
        if (fresh.contains(read->row))
            taken << read->row;
    }
    // The key is that of the rows as they now are.
    if (AlignFrames->isChecked())
        alignedFor = alignmentKey();
    return taken;
}

void FourPs::receiveDetectorFile(QString path)
{
    AEPoint* from = qobject_cast<AEPoint*>(sender());
    const int row = energyPoints.indexOf(from);
    if (row < 0)
        return;
    // Every row the stack fills announces its image: one recalculation
    // after the last of them.
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    FrameSource base;
    base.file = QFileInfo(path).absoluteFilePath();
    base.hdf5 = DetectorFile::kindOf(path) == DetectorFile::Kind::Hdf5;
    if (base.hdf5) {
        base.dataset = Hdf5Stack::defaultData();
        base.energyDataset = Hdf5Stack::defaultEnergy();
    } else {
        base.flat = sessionFlat;
        base.dark = sessionDark;
    }
    StackContents stack;
    QString error;
    bool opened = false;
    if (!GuardedRead::run([&] { opened = FrameImage::contents(base, stack, error); }, error) || !opened) {
        showMessage(tr("Row %1: the image [%2] was not read: %3").arg(row + 1).arg(base.file, error));
        from->keepShownFile();
        return;
    }
    if (stack.frames > 1) {
        fillRowsFromStack(base, stack);
    } else {
        QMap<int, FrameSource> fresh;
        fresh.insert(row, base);
        if (!readFrameRows(fresh).isEmpty() && !stack.energies.empty()) {
            from->Energy->setText(number(stack.energies.front()));
            from->Energy->setCursorPosition(0);
            from->inNewEnergy();
        }
    }
}

void FourPs::fillRowsFromStack(const FrameSource& base, const StackContents& stack)
{
    QMap<int, FrameSource> fresh;
    QMap<int, double> frameEnergy;
    if (!stack.energies.empty()) {
        for (const auto& pair : EnergyList::repeated(stack.energies)) {
            showMessage(tr("Frames %1 and %2 of [%3] have the same energy, %4 eV: frame %2 counts.")
                            .arg(pair.first).arg(pair.second).arg(base.file)
                            .arg(number(stack.energies[size_t(pair.first)])));
        }
        std::vector<double> rowEnergies;
        QVector<int> rows;
        for (int r = 0; r < energyPoints.size(); ++r) {
            if (energyPoints[r]->UseCB->isChecked() && hasEnergy(energyPoints[r]->Energy)) {
                rows << r;
                rowEnergies.push_back(energyPoints[r]->Energy->text().toDouble());
            }
        }
        if (rows.isEmpty())
            showMessage(tr("No used row has an energy to take a frame of [%1] for.").arg(base.file));
        const std::vector<EnergyList::Match> matches = EnergyList::nearestFrames(rowEnergies, stack.energies);
        for (int k = 0; k < rows.size(); ++k) {
            const EnergyList::Match& m = matches[size_t(k)];
            if (m.frame < 0)
                continue;
            FrameSource source = base;
            source.frame = m.frame;
            fresh.insert(rows[k], source);
            frameEnergy.insert(rows[k], stack.energies[size_t(m.frame)]);
            showMessage(tr("Row %1 takes frame %2 of [%3] at %4 eV, %5 eV from the row's %6 eV.")
                            .arg(rows[k] + 1).arg(m.frame).arg(base.file)
                            .arg(number(stack.energies[size_t(m.frame)]), number(m.distance),
                                 number(rowEnergies[size_t(k)])));
        }
    } else {
        for (int r = 0; r < energyPoints.size() && r < stack.frames; ++r) {
            FrameSource source = base;
            source.frame = r;
            fresh.insert(r, source);
            showMessage(tr("Row %1 takes frame %2 of [%3], which has no energies.").arg(r + 1).arg(r).arg(base.file));
        }
    }
    for (int r : readFrameRows(fresh)) {
        if (!frameEnergy.contains(r))
            continue;
        AEPoint* row = energyPoints[r];
        row->Energy->setText(number(frameEnergy.value(r)));
        row->Energy->setCursorPosition(0);
        row->inNewEnergy();
    }
}

void FourPs::frameSettingsChanged()
{
    bool any = false;
    for (const AEPoint* row : qAsConst(energyPoints))
        any = any || row->frameSource().isSet();
    if (!any)
        return;
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    readFrameRows();
}

// Runs before the recalculation a click starts, so that it computes with
// frames aligned to the reference the click chose.
void FourPs::frameRowsChosen()
{
    if (!AlignFrames->isChecked() || alignmentKey() == alignedFor)
        return;
    bool any = false;
    for (const AEPoint* row : qAsConst(energyPoints))
        any = any || row->frameSource().isSet();
    if (any) {
        // The click's own recalculation follows.
        const RecalcHold hold(*this, RecalcHold::AtEnd::Drop);
        readFrameRows();
    }
}

void FourPs::setFieldFiles(const QString& flat, const QString& dark)
{
    sessionFlat = flat;
    sessionDark = dark;
    FlatField->showFileName(flat);
    DarkField->showFileName(dark);
}

// A flat or dark field chosen in the window: every TIFF row that took the
// one before takes the new one and is read again (a row that names a file
// of its own keeps it). A row that cannot be read with it keeps the image
// it had, and the field it had it with, which a saved session then names
// for that row.
void FourPs::fieldFileChosen(QString path)
{
    auto* from = qobject_cast<AFileSelect*>(sender());
    if (from != FlatField && from != DarkField)
        return;
    const bool flat = from == FlatField;
    QString& field = flat ? sessionFlat : sessionDark;
    const QString file = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (!file.isEmpty() && DetectorFile::kindOf(file) != DetectorFile::Kind::Tiff) {
        showMessage(flat ? tr("The flat field [%1] was not taken: it is not a TIFF file that can be read.").arg(file)
                         : tr("The dark field [%1] was not taken: it is not a TIFF file that can be read.").arg(file));
        from->showFileName(field);
        return;
    }
    const QString before = field;
    field = file;
    from->showFileName(file);
    if (file == before)
        return;
    QMap<int, FrameSource> fresh;
    for (int r = 0; r < energyPoints.size(); ++r) {
        FrameSource source = energyPoints[r]->frameSource();
        QString& used = flat ? source.flat : source.dark;
        if (!source.isSet() || source.hdf5 || used != before)
            continue;
        used = file;
        fresh.insert(r, source);
    }
    if (fresh.isEmpty())
        return;
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    readFrameRows(fresh);
}
