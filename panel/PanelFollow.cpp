/*
 * Keeps the energy-point rows supplied with frames while a scan is still being written. Once a
 * source has been opened and the old images let go, the watch's due signal leads to a look at the
 * source; what it brings is recorded, matched to the rows again from scratch, and loaded only
 * where a row's frame differs from the one it holds. Frames are known by their index in one list
 * that only grows during a follow, so replaced and released ones stay in it as marked entries.
 * Stopping drops the source but leaves the list and the rows as they are.
 */
#include "PanelFollow.h"

#include "FourPs.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "A2DData.h"
#include "AEPoint.h"
#include "AFileSelect.h"
#include "FollowWatch.h"
#include "FrameAbsorbance.h"
#include "FrameImage.h"
#include "NearestFrame.h"

namespace {

// Frames this close in energy are the same point of the scan taken again.
constexpr double SameEnergy = 1e-3;  // eV

QString number(double v)
{
    // Six significant digits: 7121.5 stays "7121.5", 12345.678 becomes "12345.7". An energy
    // written to a row is read back from this text, so it is rounded there too.
    return QString::number(v, 'g', 6);
}

}  // namespace

bool PanelFollow::rowUsed(const AEPoint* row)
{
    return row->UseCB->isChecked();
}

void PanelFollow::setRowEnergy(AEPoint* row, double eV)
{
    // setText sends no editingFinished, so the row is told of its new energy by the direct call to
    // inNewEnergy. The cursor goes to the start so that a narrow field shows the leading digits.
    row->Energy->setText(number(eV));
    row->Energy->setCursorPosition(0);
    row->inNewEnergy();
}

double PanelFollow::rowEnergy(const AEPoint* row)
{
    if (row->Energy->text().trimmed().isEmpty())
        return 0.0;
    const double e = row->Energy->text().toDouble();
    return std::isfinite(e) && e > 0 ? e : 0.0;
}

PanelFollow::PanelFollow(FourPs& owner)
    : QObject(&owner)
    , panel(owner)
    , watch(new FollowWatch(this))
{
    connect(watch, &FollowWatch::due, this, &PanelFollow::takeNow);
}

PanelFollow::~PanelFollow() = default;

bool PanelFollow::start(const Settings& chosen, QString& error)
{
    // A follow already running ends here even if the new one then fails to open. The list of
    // frames and the rows are touched only after the new source is open, so a failed start leaves
    // the images in place.
    stop();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(chosen.settleSeconds >= 0 && chosen.settleSeconds <= MaxSettleSeconds)) {
        error = FourPs::tr("The settling time %1 s is not a number of seconds from 0 to %2.")
                    .arg(chosen.settleSeconds)
                    .arg(MaxSettleSeconds);
        return false;
    }
    FollowSource::Options options;
    options.settleSeconds = chosen.settleSeconds;
    options.energyList = chosen.energyList;
    options.ownOutput = chosen.ownOutput;
    auto source = std::make_unique<FollowSource>();
    if (!source->open(chosen.source, options, error))
        return false;
    settings = chosen;
    settings.source = source->path();
    followed = std::move(source);
    frames.clear();
    lastFrameAt = 0;
    lastEnergy = 0.0;
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    // Both lists are indexed by row and sized once here; plan and loadRows go by the current rows,
    // so the number of rows must stay the same while a scan is followed.
    rowFrame = QVector<int>(rows.size(), -1);
    rowTemplates = QVector<FrameSource>(rows.size());
    bool dropped = false;
    {
        // Emptying rows asks for recalculations that would run on a half-emptied panel; they are
        // dropped, and one calcBoth follows after this block has ended the hold.
        const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::Drop);
        for (int r = 0; r < rows.size(); ++r) {
            // The fields are looked up in order: those of the frame the row holds, then the row's
            // entry in rowFields, then the session's. This has to come before loadData lets the
            // image go. The session's are used only when both are empty: a row with a dark field
            // alone keeps just that.
            FrameSource t = rows[r]->frameSource();
            if (!t.isSet() && r < chosen.rowFields.size()) {
                t.flat = chosen.rowFields[r].flat;
                t.dark = chosen.rowFields[r].dark;
            }
            if (t.flat.isEmpty() && t.dark.isEmpty()) {
                t.flat = panel.sessionFlat();
                t.dark = panel.sessionDark();
            }
            rowTemplates[r] = t;
            if (!rows[r]->imageFile().isEmpty()) {
                rows[r]->loadData(QString());
                dropped = true;
            }
        }
    }
    // The maps of the images let go go with them.
    if (dropped)
        panel.calcBoth();
    say(FourPs::tr("Following [%1]: %2 of the rows are used.").arg(settings.source).arg(rowsUsed()));
    watch->start(followed->watchedPaths(), settings.notices, settings.pollMs);
    // Frames already in the source are taken at once, without waiting for the watch. The look can
    // also find the source gone, in which case the follow has ended again before start returns.
    takeNow();
    emit statusChanged();
    return true;
}

// Does nothing when no follow runs, so start can call it unconditionally. frames and rowFrame are
// left alone, which lets framesTaken and rowsFilled still answer afterwards.
void PanelFollow::stop()
{
    if (!followed)
        return;
    watch->stop();
    say(FourPs::tr("Following [%1] stopped: %2 frames taken, %3 of %4 rows filled.")
            .arg(settings.source)
            .arg(frames.size())
            .arg(rowsFilled())
            .arg(rowsUsed()));
    followed.reset();
    emit statusChanged();
}

bool PanelFollow::isFollowing() const
{
    return followed != nullptr;
}

int PanelFollow::rowsUsed() const
{
    int n = 0;
    for (const AEPoint* row : panel.energyPointRows())
        n += rowUsed(row) ? 1 : 0;
    return n;
}

int PanelFollow::rowsFilled() const
{
    int n = 0;
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    // Before the first start rowFrame is empty, and the second bound makes the count 0. A row
    // unticked after it took a frame is not counted, which keeps the number comparable with
    // rowsUsed.
    for (int r = 0; r < rows.size() && r < rowFrame.size(); ++r)
        n += rowFrame[r] >= 0 && rowUsed(rows[r]) ? 1 : 0;
    return n;
}

QString PanelFollow::status(qint64 nowMs) const
{
    if (!followed)
        return QString();
    const QString name = QDir::toNativeSeparators(settings.source);
    if (frames.empty())
        return FourPs::tr("Following %1: %2 of %3 rows, no frame yet")
            .arg(name)
            .arg(rowsFilled())
            .arg(rowsUsed());
    // Whole seconds, rounded down: 2400 ms gives 2. The floor of 0 covers a system clock set back
    // since the last frame.
    const qint64 ago = std::max<qint64>(0, (nowMs - lastFrameAt) / 1000);
    return lastEnergy > 0 ? FourPs::tr("Following %1: %2 of %3 rows, last frame %4 eV %5 s ago")
                                .arg(name)
                                .arg(rowsFilled())
                                .arg(rowsUsed())
                                .arg(number(lastEnergy))
                                .arg(ago)
                          : FourPs::tr("Following %1: %2 of %3 rows, last frame %4 s ago")
                                .arg(name)
                                .arg(rowsFilled())
                                .arg(rowsUsed())
                                .arg(ago);
}

void PanelFollow::say(const QString& text)
{
    panel.showMessage(text);
    emit line(text);
}

QString PanelFollow::frameName(const Taken& t) const
{
    return t.frame.kind == FollowedFrame::Kind::Hdf5
               ? FourPs::tr("frame %1 of [%2]").arg(t.frame.frame).arg(t.frame.file)
               : QStringLiteral("[%1]").arg(t.frame.file);
}

// A recalculation may let the event loop run (its progress); a look asked
// for meanwhile is made after it, with whatever has landed by then.
void PanelFollow::takeNow()
{
    // A signal or a call may still arrive after the follow has ended.
    if (!followed)
        return;
    if (busy) {
        again = true;
        return;
    }
    // Guards against a second look starting inside the first. The inner call only sets again, and
    // the loop then polls once more; it also tests followed, since stop may have been called while
    // a recalculation let events through.
    busy = true;
    do {
        again = false;
        FollowSource::Poll poll = followed->poll();
        for (const QString& l : qAsConst(poll.log))
            say(l);
        if (!poll.frames.empty())
            place(std::move(poll.frames));
        if (poll.recheckIn >= 0)
            watch->recheckIn(poll.recheckIn);
        // Looked at after the frames are placed, so that those delivered by the last look still
        // reach their rows.
        if (poll.gone) {
            const QString why = poll.log.isEmpty() ? FourPs::tr("the source is gone") : poll.log.join(' ');
            // Cleared before stop and the signal: a slot that starts a new follow from there would
            // otherwise find busy set, and its first look would only be noted.
            busy = false;
            stop();
            emit stopped(why);
            return;
        }
    } while (again && followed);
    busy = false;
    emit statusChanged();
}

// The result has one entry per row, an index into frames or -1. It is worked out anew from all the
// frames, so a row can change to a nearer frame that landed later.
QVector<int> PanelFollow::plan() const
{
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    QVector<int> want(rows.size(), -1);
    // live and energies run in parallel, because a match gives a position in energies. With frame
    // 0 replaced, live is {1, 2}, and match 0 means frame 1.
    std::vector<int> live;
    std::vector<double> energies;
    for (int k = 0; k < int(frames.size()); ++k) {
        if (frames[size_t(k)].replaced || frames[size_t(k)].released)
            continue;
        live.push_back(k);
        energies.push_back(frames[size_t(k)].frame.eV);
    }
    // Rows with energies: the rule, and then a frame for its nearest row only.
    std::vector<double> best(frames.size(), -1.0);
    std::vector<bool> withinSome(frames.size(), false);
    QVector<int> candidate(rows.size(), -1);
    QVector<double> distance(rows.size(), 0.0);
    for (int r = 0; r < rows.size(); ++r) {
        const double e = rowEnergy(rows[r]);
        if (!rowUsed(rows[r]) || e <= 0)
            continue;
        const NearestFrame::Match m = NearestFrame::find(e, energies);
        if (m.frame < 0 || !m.within)
            continue;
        const int k = live[size_t(m.frame)];
        candidate[r] = k;
        distance[r] = m.distance;
        // Marks a frame that is some row's nearest. One that is close to a row but beaten by
        // another frame stays unmarked, and may go to a row without an energy.
        withinSome[size_t(k)] = true;
        if (best[size_t(k)] < 0 || m.distance < best[size_t(k)])
            best[size_t(k)] = m.distance;
    }
    // With rows at 7100 and 7101 eV and one frame at 7100.2, the distances are 0.2 and 0.8: only
    // the first row takes it, the second waits for its own. At equal distances the upper row wins,
    // as held blocks the next.
    std::vector<bool> held(frames.size(), false);
    for (int r = 0; r < rows.size(); ++r) {
        const int k = candidate[r];
        if (k >= 0 && !held[size_t(k)] && distance[r] <= best[size_t(k)]) {
            want[r] = k;
            held[size_t(k)] = true;
        }
    }
    // Rows without energies from the top: the frames at energies no row is
    // near, from the lowest energy up, then those without one as they came.
    std::vector<int> spare;
    for (int k : live) {
        if (!withinSome[size_t(k)])
            spare.push_back(k);
    }
    // NaN compared with < would break the ordering that the sort requires, so finite energies are
    // put first and two frames without one count as equal; the stable sort keeps those in order of
    // arrival. NaN, 7110, 7100 becomes 7100, 7110, NaN.
    std::stable_sort(spare.begin(), spare.end(), [&](int a, int b) {
        const double ea = frames[size_t(a)].frame.eV;
        const double eb = frames[size_t(b)].frame.eV;
        if (std::isfinite(ea) != std::isfinite(eb))
            return std::isfinite(ea);
        return std::isfinite(ea) && ea < eb;
    });
    // A frame without an energy can move down when one with an energy lands: it held row 1, the
    // spare order is now 7100 and then it, so it goes to row 2. A row that gets a frame's energy
    // is matched by that energy in the next plan.
    size_t next = 0;
    for (int r = 0; r < rows.size() && next < spare.size(); ++r) {
        if (rowUsed(rows[r]) && rowEnergy(rows[r]) <= 0)
            want[r] = spare[next++];
    }
    return want;
}

// Records the new frames, plans, loads and recalculates at most once. The guard emits taken on the
// way out, therefore after rowsChanged.
void PanelFollow::place(std::vector<FollowedFrame> arrived)
{
    // Counted whether or not a row takes them: --until counts frames.
    const auto announce = qScopeGuard([this] { emit taken(framesTaken()); });
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const size_t first = frames.size();
    for (FollowedFrame& f : arrived) {
        Taken t;
        t.number = int(frames.size()) + 1;
        t.frame = std::move(f);
        if (std::isfinite(t.frame.eV)) {
            // Frames of the same batch are compared too, since each is appended before the next is
            // looked at. Energies of 7100 and 7100.0005 eV are the same point; a frame without an
            // energy replaces none.
            for (Taken& old : frames) {
                if (!old.replaced && std::isfinite(old.frame.eV)
                    && std::abs(old.frame.eV - t.frame.eV) < SameEnergy) {
                    old.replaced = true;
                    say(FourPs::tr("%1 at %2 eV repeats the energy of %3: the later frame counts.")
                            .arg(frameName(t), number(t.frame.eV), frameName(old)));
                }
            }
            lastEnergy = t.frame.eV;
        } else {
            lastEnergy = 0.0;
        }
        frames.push_back(std::move(t));
        lastFrameAt = now;
    }
    const QVector<int> want = plan();
    for (size_t k = first; k < frames.size(); ++k) {
        const Taken& t = frames[k];
        // A frame no row wants gives the position past the end, which equals want.size().
        const int row = int(std::find(want.begin(), want.end(), int(k)) - want.begin());
        const QString energy = std::isfinite(t.frame.eV) ? FourPs::tr("at %1 eV").arg(number(t.frame.eV))
                                                         : FourPs::tr("without an energy");
        if (row < want.size()) {
            say(FourPs::tr("Frame %1: %2 %3, to row %4.")
                    .arg(t.number)
                    .arg(frameName(t), energy)
                    .arg(row + 1));
        } else if (!t.replaced) {
            say(std::isfinite(t.frame.eV)
                    ? FourPs::tr("Frame %1: %2 %3 lies far from the energy of every free row: not used.")
                          .arg(t.number)
                          .arg(frameName(t), energy)
                    : FourPs::tr("Frame %1: %2 %3: no row without an energy is left for it, not used.")
                          .arg(t.number)
                          .arg(frameName(t), energy));
        }
    }
    const bool changed = loadRows(want);
    // The pixels of HDF5 frames no row holds are let go: a scan of many
    // frames would otherwise be kept whole in memory. Such a frame takes no
    // row later.
    for (size_t k = 0; k < frames.size(); ++k) {
        Taken& t = frames[k];
        // rowFrame is up to date only after loadRows. An HDF5 frame whose loading failed is in no
        // row either, so it is released here and plan passes over it from then on. The entry
        // itself stays, to keep the indexes valid.
        if (t.frame.kind == FollowedFrame::Kind::Hdf5 && !t.released && !rowFrame.contains(int(k))) {
            t.frame.pixels = DetectorFrame();
            t.released = true;
        }
    }
    if (changed) {
        panel.calcBoth();
        emit rowsChanged(framesTaken());
    }
}

bool PanelFollow::loadRows(const QVector<int>& want)
{
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    // place recalculates once when this returns true, so the requests made by the rows meanwhile
    // are dropped.
    const FourPs::RecalcHold hold(panel, FourPs::RecalcHold::AtEnd::Drop);
    QMap<int, FrameSource> tiffRows;
    QMap<int, double> energies;
    bool changed = false;
    for (int r = 0; r < rows.size(); ++r) {
        const int k = want[r];
        // Untouched rows are not read again, which keeps a look's cost to the rows that gain,
        // change or lose a frame.
        if (k == rowFrame[r])
            continue;
        changed = true;
        rowFrame[r] = k;
        AEPoint* row = rows[r];
        if (k < 0) {
            row->loadData(QString());
            continue;
        }
        const FollowedFrame& f = frames[size_t(k)].frame;
        // Only a blank row takes the frame's energy; a typed one is left as it stands.
        const bool withoutEnergy = rowEnergy(row) <= 0 && std::isfinite(f.eV);
        switch (f.kind) {
        case FollowedFrame::Kind::Tiff: {
            // From the template only what concerns the fields is wanted; what would point into a
            // stack or an HDF5 file is reset. TIFF rows are gathered and read in one go after the
            // loop.
            FrameSource source = rowTemplates[r];
            source.file = f.file;
            source.frame = 0;
            source.hdf5 = false;
            source.dataset.clear();
            source.energyDataset.clear();
            source.flatDataset.clear();
            source.darkDataset.clear();
            source.energies.clear();
            tiffRows.insert(r, source);
            if (withoutEnergy)
                energies.insert(r, f.eV);
            break;
        }
        case FollowedFrame::Kind::TextImage:
            row->fileSelector()->newFile(f.file);
            // An ENERGY line has given the row its energy already.
            if (withoutEnergy && rowEnergy(row) <= 0)
                setRowEnergy(row, f.eV);
            break;
        case FollowedFrame::Kind::Hdf5: {
            // The file is still being written: the frame as the follower
            // read it, with the file's fields.
            FrameSource source;
            source.file = f.file;
            source.frame = f.frame;
            source.hdf5 = true;
            source.dataset = f.dataset;
            source.energyDataset = f.energyDataset;
            source.flatDataset = f.flatDataset;
            source.darkDataset = f.darkDataset;
            AbsorbanceMap map;
            QString error;
            const QString name = FourPs::tr("frame %1 of %2").arg(f.frame).arg(f.file);
            A2DData image;
            if (!FrameAbsorbance::absorbance(f.pixels, f.flat.get(), f.dark.get(), panel.frameBinning(), name,
                                             map, error)) {
                say(FourPs::tr("Row %1: the image [%2] was not read: %3").arg(r + 1).arg(f.file, error));
                // The row counts as holding nothing, and continue goes on with the next row of the
                // loop, past the switch.
                rowFrame[r] = -1;
                continue;
            }
            FrameImage::fill(map, image);
            row->takeFrame(image, source);
            if (withoutEnergy)
                setRowEnergy(row, f.eV);
            break;
        }
        }
    }
    if (!tiffRows.isEmpty()) {
        const QVector<int> taken = panel.readFrameRows(tiffRows, energies, true);
        for (auto it = tiffRows.cbegin(); it != tiffRows.cend(); ++it) {
            // A TIFF row that was not filled goes back to -1, so the next batch of frames finds it
            // different from the plan and tries it again.
            if (!taken.contains(it.key()))
                rowFrame[it.key()] = -1;
        }
    }
    return changed;
}
