/*
 * Brings detector frames from TIFF and HDF5 files into the energy-point rows. A file chosen on a
 * row, a stack, a sequence of files, a changed setting, a click on the rows or a new flat or dark
 * field all end in readRows, given the sources that are new. That reads every frame it needs,
 * aligns them if asked, and only then hands images to the rows, so a cancelled read changes none
 * of them. Kept between calls are the session's field files, the rows refused for want of a flat
 * field, the settings of the last completed read, and the key of the rows last aligned.
 */
#include "PanelFrames.h"

#include "FourPs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "BusyWork.h"
#include "EnergyList.h"
#include "FrameSequence.h"
#include "FrameAlign.h"
#include "FrameImage.h"
#include "GuardedRead.h"
#include "Hdf5Chooser.h"
#include "Hdf5Stack.h"
#include "NearestFrame.h"
#include "Progress.h"
#include "TiffStack.h"

namespace {

// Text that is no number reads as 0 and so counts as no energy, as do zero and negative values.
bool hasEnergy(const QLineEdit* energy)
{
    return !energy->text().trimmed().isEmpty() && energy->text().toDouble() > 0;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// What one row's read needs and yields. The row number is stored because rows without a detector
// frame are left out, so the position in the list is not the row.
struct FrameRead
{
    int row = 0;
    FrameSource source;
    AbsorbanceMap map;
    QString error;
    bool ok = false;
    FrameImage::DefectRepair repair;
};

// Counts of a TIFF file read without a flat field, which they cannot do
// without: a flat field chosen later reads them again.
bool lacksFlatField(const FrameSource& source)
{
    // HDF5 sources are not asked for a flat field file, and TIFF files of floating-point samples
    // are not taken for counts. A file that cannot be opened gives false: another flat field would
    // not help it.
    if (source.hdf5 || !source.flat.isEmpty())
        return false;
    TiffStack stack;
    QString error;
    return stack.open(source.file, error) && stack.kind() != SampleKind::Float;
}

}  // namespace

PanelFrames::PanelFrames(FourPs& owner)
    : QObject(&owner)
    , panel(owner)
{
}

int PanelFrames::binning() const
{
    const int n = panel.Binning->currentText().toInt();
    // Text that is no number gives 0 and, like any size isBinning refuses, falls back to 1.
    return FrameAbsorbance::isBinning(n) ? n : 1;
}

void PanelFrames::setBinning(int n)
{
    const int at = panel.Binning->findText(QString::number(n));
    // A size that is not in the list selects the first entry.
    panel.Binning->setCurrentIndex(at < 0 ? 0 : at);
}

// The first ticked row with its VPointCB set, else the last ticked row, else -1. With rows 0, 1
// and 3 ticked and the box set on 1 the answer is 1; with it set on none, 3. The box on an
// unticked row has no effect.
int PanelFrames::alignmentReference() const
{
    int last = -1;
    for (int r = 0; r < panel.energyPoints.size(); ++r) {
        if (!panel.energyPoints[r]->UseCB->isChecked())
            continue;
        if (panel.energyPoints[r]->VPointCB->isChecked())
            return r;
        last = r;
    }
    return last;
}

// Which rows an alignment covers and what they lie on: a click that leaves
// it as it was needs no new alignment.
QString PanelFrames::alignmentKey() const
{
    // The reference, then each ticked row that holds a detector frame: reference 2 with frames in
    // rows 0, 2 and 3 gives "2 0 2 3". It is never empty, so the empty alignedFor of an unaligned
    // read differs from every key.
    QString key = QString::number(alignmentReference());
    for (int r = 0; r < panel.energyPoints.size(); ++r) {
        if (panel.energyPoints[r]->UseCB->isChecked() && panel.energyPoints[r]->frameSource().isSet())
            key += QLatin1Char(' ') + QString::number(r);
    }
    return key;
}

// Rows in fresh are read from the source given there, the others again from the source they have.
// The result lists only the fresh rows that took their image. Callers hold the recalculation,
// since each image handed over announces itself.
QVector<int> PanelFrames::readRows(const QMap<int, FrameSource>& fresh, const QMap<int, double>& energies,
                                   bool freshOnly)
{
    // Alignment needs the maps of all the rows, and these live only for this call; with it
    // switched on the other rows are read again even when only the fresh ones were asked for.
    const bool others = !freshOnly || panel.AlignFrames->isChecked();
    std::vector<FrameRead> reads;
    for (int r = 0; r < panel.energyPoints.size(); ++r) {
        if (!others && !fresh.contains(r))
            continue;
        FrameRead read;
        read.row = r;
        read.map.counts = panel.ErrorsFrom->currentIndex() == 1;
        read.source = fresh.contains(r) ? fresh.value(r) : panel.energyPoints[r]->frameSource();
        // Rows that are empty or hold a text image have no source to read.
        if (read.source.isSet())
            reads.push_back(std::move(read));
    }
    if (reads.empty())
        return {};
    // One flat and dark field for every frame: their noise is common to all
    // the rows (and taken up by the fit's constant).
    QSet<QString> fieldPairs;
    for (const FrameRead& read : reads) {
        const FrameSource& f = read.source;
        fieldPairs.insert(f.hdf5
                              ? f.file + QLatin1Char('\n') + f.flatDataset + QLatin1Char('\n') + f.darkDataset
                              : f.flat + QLatin1Char('\n') + f.dark);
    }
    // A loaded row without a source holds a text image, about whose fields nothing is known here;
    // one such row is enough to stop the fields from counting as shared.
    const bool textRows =
        std::any_of(panel.energyPoints.begin(), panel.energyPoints.end(),
                    [](const AEPoint* row) { return row->loaded && !row->frameSource().isSet(); });
    // Needs a loop of its own, as the number of field pairs is known only after all the reads were
    // looked at.
    for (FrameRead& read : reads)
        read.map.sharedFields = fieldPairs.size() == 1 && !textRows;
    const int blocks = binning();
    const bool repair = panel.RepairCB->isChecked();
    FrameImage::FieldCache fields;
    // One for the reads and the alignment: a cancel in any of them leaves
    // every row as it was.
    Progress progress;
    // Asked after the reads and again after the alignment, both before any row is given its image.
    // The fresh rows' selectors go back to the file still held, and the controls to the settings
    // the shown images were read with.
    const auto cancelled = [&] {
        if (!progress.cancelled())
            return false;
        panel.showMessage(FourPs::tr("Cancelled: no image is read, and the rows keep what they had."));
        for (int r : fresh.keys())
            panel.energyPoints[r]->keepShownFile();
        restoreSettings();
        return true;
    };
    // The bar and the dialog stay up from the first read to the alignment.
    auto steps =
        std::make_unique<BusyWork::Steps>(int(reads.size()) + (panel.AlignFrames->isChecked() ? 1 : 0));
    {
        for (FrameRead& read : reads) {
            // The outer run catches a read that fails part-way; its map may be half filled and is
            // replaced by an empty one.
            const bool finished = GuardedRead::run(
                [&] {
                    BusyWork::run(
                        BusyWork::loading(QFileInfo(read.source.file).fileName()),
                        [&] {
                            read.ok = FrameImage::read(read.source, blocks, read.map, read.error, &fields,
                                                       repair ? &read.repair : nullptr, &progress);
                        },
                        &progress);
                },
                read.error);
            if (!finished) {
                read.ok = false;
                read.map = AbsorbanceMap();
            }
            // Leaves the loop only; the check after it does the messages and puts everything back.
            if (progress.cancelled())
                break;
        }
    }
    if (cancelled())
        return {};
    // Points into reads, which must not grow or be reordered from here on.
    std::vector<FrameRead*> good;
    QStringList repairedFiles;
    for (FrameRead& read : reads) {
        // With 12 defects of which 2 are left, the message says 10 of 12 were repaired. The second
        // text is for none left.
        if (read.ok && read.repair.defects > 0 && !repairedFiles.contains(read.source.file)) {
            // The defects are the detector's: once for each file.
            repairedFiles << read.source.file;
            panel.showMessage(
                read.repair.left > 0
                    ? FourPs::tr("[%1]: %2 of %3 defective pixels were repaired; the others have no valid "
                                 "neighbour and are missing.")
                          .arg(read.source.file)
                          .arg(read.repair.defects - read.repair.left)
                          .arg(read.repair.defects)
                    : FourPs::tr("[%1]: %2 defective pixels were repaired.")
                          .arg(read.source.file)
                          .arg(read.repair.defects));
        }
        if (read.ok) {
            good.push_back(&read);
        } else {
            panel.showMessage(FourPs::tr("Row %1: the image [%2] was not read: %3")
                                  .arg(read.row + 1)
                                  .arg(read.source.file, read.error));
            // The row keeps the image it had, and what it came from.
            if (fresh.contains(read.row))
                panel.energyPoints[read.row]->keepShownFile();
            // Remembered with the energy it was to bring, 0 for none, so that fieldFileChosen can
            // make up for the read once a flat field is there.
            if (lacksFlatField(read.source))
                lacking.insert(read.row, LackingFlat{read.source, energies.value(read.row, 0.0)});
        }
    }

    if (panel.AlignFrames->isChecked()) {
        const int reference = alignmentReference();
        std::vector<FrameRead*> used;
        // Stays null when the reference row holds a text image or its frame failed to read. The
        // frames then go to their rows unshifted, with a message.
        const FrameRead* referenceRead = nullptr;
        for (FrameRead* read : good) {
            if (!panel.energyPoints[read->row]->UseCB->isChecked())
                continue;
            used.push_back(read);
            if (read->row == reference)
                referenceRead = read;
        }
        // No row is ticked when the reference is -1, and then used is empty too, so the message
        // cannot name a row 0.
        if (!used.empty() && !referenceRead) {
            panel.showMessage(
                FourPs::tr("The frames are not aligned: the reference row %1 holds no detector frame.")
                    .arg(reference + 1));
        } else if (!used.empty()) {
            std::vector<const AbsorbanceMap*> maps;
            for (const FrameRead* read : used)
                maps.push_back(&read->map);
            std::vector<FrameShift> shifts;
            // The shifted maps are built beside the originals and moved over only after the last
            // one succeeded, so a failure half-way cannot mix shifted and unshifted frames.
            std::vector<AbsorbanceMap> moved;
            QString error;
            bool measured = false;
            // Every frame is shifted, or none (a step that stops half-way
            // leaves the frames as read).
            const bool ran = panel.guarded(QStringLiteral("alignFrames"), [&] {
                BusyWork::run(
                    FourPs::tr("Aligning the frames"),
                    [&] {
                        measured =
                            FrameAlign::measureShifts(referenceRead->map, maps, 0, shifts, error, &progress);
                    },
                    &progress);
                // Frames whose shift is not applied still add an empty map, which keeps moved[k]
                // in step with used[k]; that placeholder is not moved over the frame's own map.
                for (size_t k = 0; measured && k < used.size(); ++k)
                    moved.push_back(FrameAlign::use(shifts[k]) == FrameAlign::Use::Applied
                                        ? FrameAlign::shifted(used[k]->map, shifts[k])
                                        : AbsorbanceMap());
            });
            if (cancelled()) {
                return {};
            } else if (ran && !measured) {
                panel.showMessage(FourPs::tr("The frames are not aligned: %1").arg(error));
            } else if (ran) {
                // Every ticked frame gets its message, also where its shift was not applied.
                for (size_t k = 0; k < used.size(); ++k) {
                    if (FrameAlign::use(shifts[k]) == FrameAlign::Use::Applied)
                        used[k]->map = std::move(moved[k]);
                    panel.showMessage(FrameAlign::shiftMessage(used[k]->row + 1, shifts[k]));
                }
            }
        }
    }
    // All long steps are over, so the bar goes before the rows take their images.
    steps.reset();
    // Set even if the frames could not be aligned, so that a click which changes nothing does not
    // try again. At the end it is made anew: a row 0 filled by this call turns "2 2" into "2 0 2".
    alignedFor = panel.AlignFrames->isChecked() ? alignmentKey() : QString();

    QVector<int> taken;
    for (FrameRead* read : good) {
        if (read->map.missing > 0) {
            // The pixel total is multiplied in 64 bits, so that a large image does not overflow
            // int.
            panel.showMessage(
                FourPs::tr(
                    "Row %1: %2 of %3 pixels of frame %4 of [%5] have no usable value and are missing.")
                    .arg(read->row + 1)
                    .arg(read->map.missing)
                    .arg(qint64(read->map.width) * read->map.height)
                    .arg(read->source.frame)
                    .arg(read->source.file));
        }
        A2DData image;
        QString failure;
        // Copying the map into an image needs memory and can fail by itself; that row then keeps
        // what it had while the others go on.
        const bool filled = GuardedRead::run([&] { FrameImage::fill(read->map, image); }, failure);
        // Freed at once, row by row, so that all the maps and all the images are not in memory
        // together.
        read->map = AbsorbanceMap();
        if (!filled) {
            panel.showMessage(FourPs::tr("Row %1: the image [%2] was not read: %3")
                                  .arg(read->row + 1)
                                  .arg(read->source.file, failure));
            if (fresh.contains(read->row))
                panel.energyPoints[read->row]->keepShownFile();
            continue;
        }
        panel.energyPoints[read->row]->takeFrame(image, read->source);
        if (fresh.contains(read->row))
            taken << read->row;
    }
    // Energies are written once the images are in place, and only for rows that took theirs: a
    // failed read does not leave its frame's energy on the old image. An absent energy reads as 0
    // and leaves the text alone.
    for (int r : qAsConst(taken)) {
        const double e = energies.value(r, 0.0);
        if (e <= 0)
            continue;
        AEPoint* row = panel.energyPoints[r];
        row->Energy->setText(number(e));
        row->Energy->setCursorPosition(0);
        row->inNewEnergy();
    }
    // The key is that of the rows as they now are.
    if (panel.AlignFrames->isChecked())
        alignedFor = alignmentKey();
    // Reached only by a read that was not cancelled, so restoreSettings goes back to settings that
    // were really read with.
    keepSettings();
    return taken;
}

void PanelFrames::keepSettings()
{
    readWith.known = true;
    readWith.binning = panel.Binning->currentIndex();
    readWith.align = panel.AlignFrames->isChecked();
    readWith.repair = panel.RepairCB->isChecked();
}

void PanelFrames::restoreSettings()
{
    // Before the first completed read there is nothing to go back to, and the controls stay as the
    // user set them.
    if (!readWith.known)
        return;
    // Quietly: putting them back reads nothing again.
    const QSignalBlocker binning(panel.Binning);
    const QSignalBlocker align(panel.AlignFrames);
    const QSignalBlocker repair(panel.RepairCB);
    panel.Binning->setCurrentIndex(readWith.binning);
    panel.AlignFrames->setChecked(readWith.align);
    panel.RepairCB->setChecked(readWith.repair);
}

// Works only as a slot of a row: the row is found from sender(), and a direct call or another
// sender is ignored.
void PanelFrames::receiveDetectorFile(QString path)
{
    AEPoint* from = qobject_cast<AEPoint*>(sender());
    const int row = panel.energyPoints.indexOf(from);
    if (row < 0)
        return;
    // A folder dropped on a row is a sequence for all the rows.
    if (QFileInfo(path).isDir()) {
        // The row's selector shows the folder by now, which is no image of this row.
        from->keepShownFile();
        receiveSequence({path});
        return;
    }
    // Every row the stack fills announces its image: one recalculation
    // after the last of them.
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    FrameSource base;
    // Absolute, because the file is later compared as text with the source of the rows.
    base.file = QFileInfo(path).absoluteFilePath();
    base.hdf5 = DetectorFile::kindOf(path) == DetectorFile::Kind::Hdf5;
    // The session's fields are files for TIFF counts; an HDF5 source gets its fields as datasets.
    if (!base.hdf5) {
        base.flat = flatFile;
        base.dark = darkFile;
    }
    // A file in none of the layouts: the user says where its frames are.
    Hdf5Datasets picked;
    // When the chooser gives no answer the dataset names stay empty and the file is opened without
    // them.
    if (base.hdf5 && Hdf5Chooser::ask(base.file, &panel, picked)) {
        base.dataset = picked.frames;
        base.flatDataset = picked.flat;
        base.darkDataset = picked.dark;
        base.energyDataset = picked.energy;
    }
    StackContents stack;
    QString error;
    bool opened = false;
    // Two ways to fail: the guarded call did not finish, or it finished and contents returned
    // false. Either way the row goes back to the file it shows.
    if (!GuardedRead::run([&] { opened = FrameImage::contents(base, stack, error); }, error) || !opened) {
        panel.showMessage(
            FourPs::tr("Row %1: the image [%2] was not read: %3").arg(row + 1).arg(base.file, error));
        from->keepShownFile();
        return;
    }
    // An HDF5 file's datasets as its layout gave them, kept with each row.
    base = stack.source;
    for (const QString& note : qAsConst(stack.notes))
        panel.showMessage(note);
    if (stack.frames > 1) {
        fillRowsFromStack(base, stack);
        // The row it was chosen on shows what it holds where the stack gave
        // it nothing (no frame near its energy, or a cancelled read).
        if (from->frameSource().file != base.file)
            from->keepShownFile();
    } else {
        // A frame at a known energy goes to the row chosen by the one rule
        // too: its energy replaces no typed energy it lies far from.
        QMap<int, double> energy;
        if (!stack.energies.empty()) {
            // A row at 7100 eV whose match with the frame is within range takes it along with the
            // frame's own energy, while one out of range is refused with a message. A row without
            // an energy accepts the frame whatever its energy.
            if (hasEnergy(from->Energy)) {
                const NearestFrame::Match m =
                    NearestFrame::find(from->Energy->text().toDouble(), stack.energies);
                if (m.frame >= 0 && !m.within) {
                    panel.showMessage(NearestFrame::refusal(row + 1, base.file, m));
                    from->keepShownFile();
                    return;
                }
            }
            energy.insert(row, stack.energies.front());
        }
        QMap<int, FrameSource> fresh;
        fresh.insert(row, base);
        readRows(fresh, energy);
    }
}

// Like choosing a stack on a row, but with no row to put back. True means the stack could be
// opened, not that a row took one of its frames.
bool PanelFrames::takeStack(const FrameSource& from)
{
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    StackContents stack;
    QString error;
    bool opened = false;
    if (!GuardedRead::run([&] { opened = FrameImage::contents(from, stack, error); }, error) || !opened) {
        panel.showMessage(FourPs::tr("The frames of [%1] were not taken: %2").arg(from.file, error));
        return false;
    }
    for (const QString& note : qAsConst(stack.notes))
        panel.showMessage(note);
    fillRowsFromStack(stack.source, stack);
    return true;
}

void PanelFrames::fillRowsFromStack(const FrameSource& base, const StackContents& stack)
{
    // Only a message: the frames the stack does hold are still offered to the rows.
    if (!stack.truncation.isEmpty())
        panel.showMessage(FourPs::tr("[%1] ends early: %2").arg(base.file, stack.truncation));
    // The pairs index the stack's energies, so the frame numbers shown count from 0.
    for (const auto& pair : EnergyList::repeated(stack.energies)) {
        panel.showMessage(FourPs::tr("Frames %1 and %2 of [%3] have the same energy, %4 eV: frame %2 counts.")
                              .arg(pair.first)
                              .arg(pair.second)
                              .arg(base.file)
                              .arg(number(stack.energies[size_t(pair.first)])));
    }
    std::vector<FrameSource> frames;
    // One source per frame, alike but for the frame number, so that position k in this list, in
    // the energies and in the file are the same.
    for (int k = 0; k < stack.frames; ++k) {
        FrameSource source = base;
        source.frame = k;
        frames.push_back(source);
    }
    fillRowsByEnergy(frames, stack.energies, base.file);
    // The rows take a few frames of many: the others are not lost to the
    // user.
    int taken = 0;
    // Counted from what the rows hold after the read, so a cancelled or failed read is not
    // reported as taken. A row that already held a frame of this file counts as well. With 200
    // frames and 8 rows filled, the message says 200 and 8.
    for (const AEPoint* row : qAsConst(panel.energyPoints))
        taken += row->frameSource().isSet() && row->frameSource().file == base.file ? 1 : 0;
    if (stack.frames > taken)
        panel.showMessage(
            FourPs::tr(
                "[%1] holds %2 frames, of which the rows take %3: File > Analyse the Whole Stack analyses every frame.")
                .arg(base.file)
                .arg(stack.frames)
                .arg(taken));
}

void PanelFrames::fillRowsByEnergy(const std::vector<FrameSource>& frames,
                                   const std::vector<double>& energies, const QString& stack)
{
    // An empty stack name marks a sequence, where each frame is a file of its own; otherwise all
    // the frames are in the one file named, and messages give the frame number too.
    const bool sequence = stack.isEmpty();
    // Unticked rows go in as well, marked unused, so that the row numbers in the plan are those of
    // the panel.
    std::vector<NearestFrame::Row> rows;
    for (const AEPoint* row : qAsConst(panel.energyPoints)) {
        NearestFrame::Row r;
        r.used = row->UseCB->isChecked();
        r.energy = hasEnergy(row->Energy) ? row->Energy->text().toDouble() : 0.0;
        rows.push_back(r);
    }
    const bool anyFrameEnergy =
        std::any_of(energies.begin(), energies.end(), [](double e) { return std::isfinite(e); });
    const bool anyUsed =
        std::any_of(rows.begin(), rows.end(), [](const NearestFrame::Row& r) { return r.used; });
    if (anyFrameEnergy && !anyUsed && !frames.empty()) {
        panel.showMessage(FourPs::tr("No used row has an energy to take a frame of [%1] for.")
                              .arg(sequence ? QFileInfo(frames.front().file).absolutePath() : stack));
    }
    // The choice is made here for all rows at once; what follows reports it and gathers the
    // sources and energies to read.
    const NearestFrame::Plan plan = NearestFrame::plan(rows, energies, int(frames.size()));
    const auto fileOf = [&](int k) { return sequence ? frames[size_t(k)].file : stack; };
    for (const auto& [r, m] : plan.refused)
        panel.showMessage(NearestFrame::refusal(r + 1, fileOf(m.frame), m));

    QMap<int, FrameSource> fresh;
    QMap<int, double> frameEnergy;
    for (const NearestFrame::Take& t : plan.taken) {
        fresh.insert(t.row, frames[size_t(t.frame)]);
        const QString file = fileOf(t.frame);
        // The row takes over the frame's exact energy: typed 7100, frame at 7100.3, and the
        // message tells of 0.3 eV before the field is changed to 7100.3. Saying it here keeps the
        // typed value in the log.
        if (t.byEnergy) {
            frameEnergy.insert(t.row, t.match.energy);
            panel.showMessage(
                sequence ? FourPs::tr("Row %1 takes [%2] at %3 eV, %4 eV from the row's %5 eV.")
                               .arg(t.row + 1)
                               .arg(file)
                               .arg(number(t.match.energy), number(t.match.distance),
                                    number(rows[size_t(t.row)].energy))
                         : FourPs::tr("Row %1 takes frame %2 of [%3] at %4 eV, %5 eV from the row's %6 eV.")
                               .arg(t.row + 1)
                               .arg(t.frame)
                               .arg(file)
                               .arg(number(t.match.energy), number(t.match.distance),
                                    number(rows[size_t(t.row)].energy)));
        } else if (std::isfinite(t.match.energy)) {
            // The frame's energy fills the blank field of the row.
            frameEnergy.insert(t.row, t.match.energy);
            panel.showMessage(
                sequence ? FourPs::tr("Row %1 takes [%2] at %3 eV; the row had no energy.")
                               .arg(t.row + 1)
                               .arg(file)
                               .arg(number(t.match.energy))
                         : FourPs::tr("Row %1 takes frame %2 of [%3] at %4 eV; the row had no energy.")
                               .arg(t.row + 1)
                               .arg(t.frame)
                               .arg(file)
                               .arg(number(t.match.energy)));
        } else {
            // Nothing is added to frameEnergy, so the row's field stays blank.
            panel.showMessage(
                sequence
                    ? FourPs::tr("Row %1 takes [%2], whose name carries no energy.").arg(t.row + 1).arg(file)
                    : FourPs::tr("Row %1 takes frame %2 of [%3], which has no energies.")
                          .arg(t.row + 1)
                          .arg(t.frame)
                          .arg(file));
        }
    }
    readRows(fresh, frameEnergy);
}

// The result tells whether the paths were a sequence, not whether it was read: false leaves them
// to the caller, while a sequence that failed has had its message and gives true.
bool PanelFrames::receiveSequence(const QStringList& paths)
{
    if (!FrameSequence::isSequence(paths))
        return false;
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    std::vector<FrameSequence::Frame> files;
    QStringList notes;
    QString error;
    bool listed = false;
    if (!GuardedRead::run([&] { listed = FrameSequence::list(paths, files, notes, error); }, error)
        || !listed) {
        panel.showMessage(
            FourPs::tr("The sequence in [%1] was not read: %2").arg(FrameSequence::folderOf(paths), error));
        return true;
    }
    for (const QString& note : qAsConst(notes))
        panel.showMessage(note);
    // frames and energies are filled side by side, one entry per file, as the plan matches them by
    // position.
    std::vector<FrameSource> frames;
    std::vector<double> energies;
    for (const FrameSequence::Frame& f : files) {
        FrameSource source;
        source.file = f.file;
        // Each file gets the session's fields as they are now; fieldFileChosen later recognises
        // the rows to read again by these names.
        source.flat = flatFile;
        source.dark = darkFile;
        frames.push_back(source);
        energies.push_back(f.eV);
    }
    fillRowsByEnergy(frames, energies, QString());
    return true;
}

void PanelFrames::settingsChanged()
{
    bool any = false;
    for (const AEPoint* row : qAsConst(panel.energyPoints))
        any = any || row->frameSource().isSet();
    // Binning, alignment and repair have no effect on text images, so without a detector frame
    // there is nothing to do.
    if (!any)
        return;
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    // With no fresh rows, each row is read again from the source it already has, under the
    // settings as they are now.
    readRows();
}

// Runs before the recalculation a click starts, so that it computes with
// frames aligned to the reference the click chose.
void PanelFrames::rowsChosen()
{
    // Ticking a text row, for example, leaves the key alone unless it changes the reference. After
    // a cancelled read alignedFor is still the old key, so the next click tries again.
    if (!panel.AlignFrames->isChecked() || alignmentKey() == alignedFor)
        return;
    bool any = false;
    for (const AEPoint* row : qAsConst(panel.energyPoints))
        any = any || row->frameSource().isSet();
    if (any) {
        // The click's own recalculation follows.
        const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::Drop);
        readRows();
    }
}

// Only sets the names and shows them; no row is read again, unlike a choice made in the window.
void PanelFrames::setFieldFiles(const QString& flat, const QString& dark)
{
    flatFile = flat;
    darkFile = dark;
    panel.FlatField->showFileName(flat);
    panel.DarkField->showFileName(dark);
}

// A flat or dark field chosen in the window: every TIFF row that took the
// one before takes the new one and is read again (a row that names a file
// of its own keeps it). A row that cannot be read with it keeps the image
// it had, and the field it had it with, which a saved session then names
// for that row.
void PanelFrames::fieldFileChosen(QString path)
{
    // Both selectors share this slot, and sender() tells which of them was used.
    auto* from = qobject_cast<AFileSelect*>(sender());
    if (from != panel.FlatField && from != panel.DarkField)
        return;
    const bool flat = from == panel.FlatField;
    // A reference to the member, so the rest serves both kinds of field and the assignment below
    // changes the session's own name.
    QString& field = flat ? flatFile : darkFile;
    // An empty path clears the field. Otherwise the name is made absolute, to be compared with the
    // names the rows carry.
    const QString file = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (!file.isEmpty() && DetectorFile::kindOf(file) != DetectorFile::Kind::Tiff) {
        panel.showMessage(
            flat ? FourPs::tr("The flat field [%1] was not taken: it is not a TIFF file that can be read.")
                       .arg(file)
                 : FourPs::tr("The dark field [%1] was not taken: it is not a TIFF file that can be read.")
                       .arg(file));
        // The selector already shows the refused file; the field itself has not changed yet.
        from->showFileName(field);
        return;
    }
    // The old name is needed after the change: it tells which rows followed the session's field
    // and which have one of their own.
    const QString before = field;
    field = file;
    from->showFileName(file);
    if (file == before)
        return;
    QMap<int, FrameSource> fresh;
    for (int r = 0; r < panel.energyPoints.size(); ++r) {
        // A copy: the row's own source still names the old field until the read succeeds and
        // takeFrame hands over the new one.
        FrameSource source = panel.energyPoints[r]->frameSource();
        QString& used = flat ? source.flat : source.dark;
        if (!source.isSet() || source.hdf5 || used != before)
            continue;
        used = file;
        fresh.insert(r, source);
    }
    // Rows refused for want of a flat field take this one now, in place of
    // the image they kept; a dark field alone gives them none, and they
    // wait with it.
    QMap<int, double> energies;
    // Here the stored entry itself is changed. A row refused with no fields, then given a dark
    // field D, notes D and waits; a flat field F chosen next has it read with both.
    for (auto it = lacking.begin(); it != lacking.end(); ++it) {
        QString& used = flat ? it->source.flat : it->source.dark;
        if (used != before)
            continue;
        used = file;
        if (it->source.flat.isEmpty())
            continue;
        // Takes the place of an entry the first loop made for the same row, so the refused file is
        // read and not the image kept meanwhile.
        fresh.insert(it.key(), it->source);
        if (it->energy > 0)
            energies.insert(it.key(), it->energy);
    }
    if (fresh.isEmpty())
        return;
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::RunOnce);
    readRows(fresh, energies);
}
