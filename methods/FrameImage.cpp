/*
 * Turns one frame of an HDF5 or TIFF stack into an absorbance map, and lists a stack's frame count
 * and energies beforehand. A read takes the frame first, then its flat and dark fields through the
 * caller's cache, repairs defective pixels when asked, and hands all three to the absorbance step
 * with the binning. The cache is the state shared between reads: fields meant for repair lie under
 * keys of their own and are altered in place once, when their pair's defects are first found.
 */
#include "FrameImage.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "A2DData.h"
#include "EnergyList.h"
#include "Hdf5Layout.h"
#include "Hdf5Stack.h"
#include "Progress.h"
#include "TiffStack.h"

// The defects of a pair of fields, found once; the fields themselves, read
// for a repair, are repaired in place in the cache.
struct FrameImage::Repaired
{
    // Also marks the pair as done: while the cache holds an entry for a pair, its fields there are
    // already repaired and must not be searched for defects again.
    DefectMap defects;
};

namespace {

// The source's datasets, those it leaves out taken from the file's layout.
bool resolved(const FrameSource& source, Hdf5Datasets& sets, QString& note, QString& error)
{
    const Hdf5Datasets named{source.dataset, source.flatDataset, source.darkDataset, source.energyDataset};
    return Hdf5Layout::resolve(source.file, named, sets, note, error);
}

using Field = std::shared_ptr<const DetectorFrame>;

// The field under `key` from the cache, or read() and kept there.
template <class Read>
bool cachedField(FrameImage::FieldCache* cache, const QString& key, Field& out, QString& error, Read read)
{
    // A null cache means every call reads the field afresh and the caller holds the sole
    // reference.
    if (cache) {
        const auto it = cache->fields.find(key);
        if (it != cache->fields.end()) {
            out = it->second;
            return true;
        }
    }
    auto field = std::make_shared<DetectorFrame>();
    // A failed read returns before the cache is touched, so a half-read field is not found by a
    // later row.
    if (!read(*field, error))
        return false;
    out = field;
    if (cache)
        cache->fields.emplace(key, out);
    return true;
}

}  // namespace

// Fails on a stack that cannot be opened or energies that cannot be read; a stack without energies
// succeeds with the list empty.
bool FrameImage::contents(const FrameSource& source, StackContents& out, QString& error)
{
    out = StackContents();
    out.source = source;
    if (source.hdf5) {
        Hdf5Datasets sets;
        QString note;
        Hdf5Stack stack;
        // The order matters: resolved() fills in sets.frames, the dataset that open() needs.
        if (!resolved(source, sets, note, error) || !stack.open(source.file, sets.frames, error))
            return false;
        if (!note.isEmpty())
            out.notes << note;
        out.source.dataset = sets.frames;
        out.source.flatDataset = sets.flat;
        out.source.darkDataset = sets.dark;
        out.source.energyDataset = sets.energy;
        out.frames = stack.frameCount();
        // An energy dataset that is named but absent is passed over, while one that is there and
        // unreadable fails the call.
        if (!sets.energy.isEmpty() && stack.hasDataset(sets.energy)) {
            if (!stack.readEnergies(sets.energy, out.energies, error, &note))
                return false;
            if (!note.isEmpty())
                out.notes << note;
            out.energySource = sets.energy;
        }
        return true;
    }
    TiffStack stack;
    if (!stack.open(source.file, error))
        return false;
    out.frames = stack.frameCount();
    out.truncation = stack.endError();
    // A list the session names must be there; one beside the stack is
    // taken only when it is.
    QString list = source.energies;
    if (list.isEmpty() && QFileInfo(EnergyList::besideStack(source.file)).isFile())
        list = EnergyList::besideStack(source.file);
    if (!list.isEmpty()) {
        // A stack cut short has lost frames at its end, not at its start:
        // the list says how many there were.
        const bool cut = !out.truncation.isEmpty();
        // With -1 the frames still readable are not given as the expected count; the check below
        // asks only that the list covers them. With 100 readable frames, a list of 120 passes and
        // one of 90 is refused.
        if (!EnergyList::read(list, cut ? -1 : out.frames, out.energies, error))
            return false;
        if (cut && int(out.energies.size()) < out.frames) {
            error = QCoreApplication::translate("EnergyList", "%1 lists %2 energies for %3 frames")
                        .arg(list)
                        .arg(out.energies.size())
                        .arg(out.frames);
            return false;
        }
        // For a cut stack this raises the count to the list's, 120 in that example, so the lost
        // frames still count and `truncation` says why they cannot be read.
        out.frames = int(out.energies.size());
        out.energySource = list;
    }
    return true;
}

bool FrameImage::read(const FrameSource& source, int binning, AbsorbanceMap& out, QString& error,
                      FieldCache* fields, DefectRepair* repair, Progress* progress)
{
    DetectorFrame data;
    Field flat;
    // Stays null when the source names no such field, and is passed on as a null pointer.
    Field dark;
    // Fields read for a repair are kept apart, by the pair they came with,
    // and repaired where they lie: the defects are the pair's.
    const QString pair = source.hdf5 ? source.file : source.flat + QLatin1Char('\n') + source.dark;
    // The tag keeps fields to be repaired apart from plain ones, so a read without repair still
    // gets the raw values. A flat file used with two different darks is held once for each pair,
    // since each pair has its own defects.
    const QString tag = repair ? QStringLiteral("repair\n") + pair + QLatin1Char('\n') : QString();
    if (source.hdf5) {
        Hdf5Datasets sets;
        QString note;
        Hdf5Stack stack;
        if (!resolved(source, sets, note, error) || !stack.open(source.file, sets.frames, error))
            return false;
        stack.setProgress(progress);
        // Counts without a flat field give no absorbance: refused before a
        // frame of perhaps a gigabyte is decoded.
        if (stack.kind() != SampleKind::Float && sets.flat.isEmpty()) {
            error = QCoreApplication::translate("FrameAbsorbance",
                                                "%1 holds counts and needs a flat field to give absorbance")
                        .arg(tr("frame %1 of %2").arg(source.frame).arg(source.file));
            return false;
        }
        if (!stack.readFrame(source.frame, data, error))
            return false;
        for (const auto& [name, into] :
             {std::pair<QString, Field*>{sets.flat, &flat}, std::pair<QString, Field*>{sets.dark, &dark}}) {
            if (name.isEmpty())
                continue;
            const QString key = tag + source.file + QLatin1Char('\n') + name;
            // A lambda cannot capture a structured binding before C++20, hence the plain copy.
            const QString dataset = name;
            if (!cachedField(fields, key, *into, error,
                             [&](DetectorFrame& f, QString& e) { return stack.readAverage(dataset, f, e); }))
                return false;
        }
    } else {
        TiffStack stack;
        stack.setProgress(progress);
        if (!stack.open(source.file, error) || !stack.readFrame(source.frame, data, error))
            return false;
        for (const auto& [path, into] : {std::pair<QString, Field*>{source.flat, &flat},
                                         std::pair<QString, Field*>{source.dark, &dark}}) {
            if (path.isEmpty())
                continue;
            const QString file = path;
            if (!cachedField(fields, tag + file, *into, error, [&](DetectorFrame& f, QString& e) {
                    TiffStack fieldFile;
                    fieldFile.setProgress(progress);
                    // A TIFF field is the file's first frame alone, whereas an HDF5 field is
                    // averaged over its dataset.
                    return fieldFile.open(file, e) && fieldFile.readFrame(0, f, e);
                }))
                return false;
        }
    }
    const QString name = tr("frame %1 of %2").arg(source.frame).arg(source.file);
    if (repair && flat) {
        *repair = DefectRepair();
        // Defects are indices into the sample arrays, which mean the same pixel only when all
        // sizes agree; otherwise the repair is skipped and the counts stay 0.
        const bool sameSize = data.width == flat->width && data.height == flat->height
                              && (!dark || (dark->width == flat->width && dark->height == flat->height));
        if (sameSize) {
            std::shared_ptr<const Repaired> found;
            if (fields) {
                const auto it = fields->repaired.find(pair);
                if (it != fields->repaired.end())
                    found = it->second;
            }
            if (!found) {
                auto made = std::make_shared<Repaired>();
                // Must come before both repairs, which overwrite the very values the defects are
                // found from.
                made->defects = FrameDefects::find(*flat, dark.get());
                // Made by cachedField as frames of their own, under this
                // pair's keys: nothing else reads them unrepaired.
                FrameDefects::repair(*std::const_pointer_cast<DetectorFrame>(flat), made->defects);
                if (dark)
                    FrameDefects::repair(*std::const_pointer_cast<DetectorFrame>(dark), made->defects);
                found = made;
                if (fields)
                    fields->repaired.emplace(pair, found);
            }
            // The frame belongs to this call, so it is repaired on every read, even when the
            // fields and defects came from the cache.
            FrameDefects::repair(data, found->defects);
            repair->defects = found->defects.count();
            // A pixel still NaN in both frame and flat counts once.
            for (qint64 p : found->defects.pixels)
                repair->left +=
                    std::isnan(data.samples[size_t(p)]) || std::isnan(flat->samples[size_t(p)]) ? 1 : 0;
        }
    }
    // Checked after the fields and their defects are both stored, so cancelling here leaves the
    // cache consistent for the next read.
    if (progress && progress->cancelled()) {
        error = Progress::cancelledText();
        return false;
    }
    return FrameAbsorbance::absorbance(data, flat.get(), dark.get(), binning, name, out, error);
}

void FrameImage::fill(const AbsorbanceMap& map, A2DData& image)
{
    image.clear();
    image.headerLines.clear();
    image.setAbsorbancePlane(map.width, map.height, map.values.data());
    // The plane is set first so that pixelCount() is the new image's; a variance of any other
    // length is left out.
    if (!map.variance.empty() && qint64(map.variance.size()) == image.pixelCount()) {
        std::shared_ptr<double[]> plane(new double[map.variance.size()]);
        std::copy(map.variance.begin(), map.variance.end(), plane.get());
        image.setAbsorbanceVariance(plane);
    }
}
