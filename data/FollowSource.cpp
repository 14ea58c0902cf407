/*
 * Turns a source that is still being written into a stream of finished frames. open() chooses a
 * folder follower, defined here, or one for HDF5 files made through FollowSourceKinds, and later
 * calls pass straight to it. In a folder, a file is first seen, then settles, then is read; it
 * ends as taken, refused until it changes, or held back for its line of the energy list. The first
 * frame taken fixes the size for those after it, and list lines are used up as frames are taken,
 * so one follower must serve the whole scan.
 */
#include "FollowSource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "A2DData.h"
#include "EnergyList.h"
#include "FileNameEnergy.h"
#include "FollowSourceKinds.h"
#include "FrameSource.h"
#include "RegularFile.h"
#include "TextImage.h"
#include "TiffStack.h"

qint64 FollowSource::Private::now() const
{
    return options.clock ? options.clock() : QDateTime::currentMSecsSinceEpoch();
}

namespace {

// File systems that keep modification times in whole seconds or two
// (FAT, some network mounts) may date a file still being written up to that
// far back: a time alone proves a file settled only when it is older still.
constexpr qint64 CoarseTimesMs = 2000;

// A result map this program wrote reads like a text image; it is none.
bool isResultMap(const QString& file)
{
    // The mark is 19 characters long, so 32 bytes are enough. A file that cannot be opened counts
    // as no result map, and the caller goes on to load it as a text image.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(32).startsWith("# ostrel result map");
}

// What a folder holds that is a frame, and what is known of each file that
// might become one.
class FolderFollow : public FollowSource::Private
{
public:
    FollowSource::Poll poll() override;
    QStringList watchedPaths() const override { return {path}; }

private:
    // A file as the last poll found it. A new size or modification time replaces the whole entry,
    // which restarts the settling and clears a refusal.
    struct Seen
    {
        qint64 size = -1;
        qint64 modified = 0;  // ms since the epoch
        qint64 since = 0;     // when it was first seen as it is now
        bool failed = false;  // read as it is now, and refused
    };
    // Failed is logged and Ignored is not, but both rest until the file changes. Waiting leaves
    // the file unmarked, so the next poll tries it again.
    enum class Read { Taken, Failed, Waiting, Ignored };
    Read readFrame(const QString& file, FollowedFrame& frame, QString& why);
    QString listPath() const;
    void readList();
    // Whether the list has line k (from 0), read again when it had not.
    bool listHas(size_t k);

    QHash<QString, Seen> seen;
    // Absolute paths already reported. They are passed over before their size or time is looked
    // at, so a later change to such a file does not report it twice.
    QSet<QString> taken;
    std::vector<double> listEnergies;
    // Index of the next unused list line. It moves on only when a frame takes a line, not when a
    // file waits or is refused.
    size_t listUsed = 0;
    // Both are 0 until the first frame is taken.
    int scanWidth = 0;
    int scanHeight = 0;
    bool goneTold = false;
};

QString FolderFollow::listPath() const
{
    return options.energyList.isEmpty() ? QDir(path).filePath(QStringLiteral("energies.txt"))
                                        : options.energyList;
}

// A list that grows with the scan: only its finished lines count, since the
// last may be half written.
void FolderFollow::readList()
{
    QFile file(listPath());
    if (!RegularFile::is(file.fileName()) || !file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.read(EnergyList::MaxBytes);
    // With "7100\n7110\n71" the text is cut after 7110. Without any line end the index is -1 and
    // nothing is kept.
    const int end = text.lastIndexOf('\n');
    text.truncate(end + 1);
    std::vector<double> eV;
    QString error;
    // A list that does not parse leaves the energies read before in place.
    if (EnergyList::parse(text, file.fileName(), -1, eV, error))
        listEnergies = eV;
}

bool FolderFollow::listHas(size_t k)
{
    // The file is read again only when line k lies beyond the energies in hand, so lines already
    // read are not looked up anew.
    if (k >= listEnergies.size())
        readList();
    return k < listEnergies.size();
}

// Reads one settled file and finds its energy. The list comes last, after every check that can
// refuse the file, so that a refused file does not use up a line and shift the energies of the
// frames after it.
FolderFollow::Read FolderFollow::readFrame(const QString& file, FollowedFrame& frame, QString& why)
{
    frame = FollowedFrame();
    frame.file = file;
    double eV = std::numeric_limits<double>::quiet_NaN();
    switch (DetectorFile::kindOf(file)) {
    case DetectorFile::Kind::Tiff: {
        frame.kind = FollowedFrame::Kind::Tiff;
        // A frame that waits for its line of the list is not read until it is there.
        double named = 0;
        // The same condition is met again at the end of this method; testing it here spares
        // decoding the pixels on every poll while the line is missing. A text image has no such
        // early test, since its energy may stand inside the file.
        if (!FileNameEnergy::parse(file, named)
            && (!options.energyList.isEmpty() || QFileInfo::exists(listPath())) && !listHas(listUsed))
            return Read::Waiting;
        TiffStack stack;
        DetectorFrame pixels;
        if (!stack.open(file, why) || !stack.readFrame(0, pixels, why))
            return Read::Failed;
        if (stack.frameCount() != 1) {
            why = FollowSource::tr("it holds %1 frames, not one").arg(stack.frameCount());
            return Read::Failed;
        }
        frame.width = pixels.width;
        frame.height = pixels.height;
        break;
    }
    case DetectorFile::Kind::Hdf5:
        why = FollowSource::tr("an HDF5 file is followed on its own, not as a frame of a folder");
        return Read::Failed;
    case DetectorFile::Kind::None: {
        frame.kind = FollowedFrame::Kind::TextImage;
        if (isResultMap(file))
            return Read::Ignored;
        A2DData image;
        const TextImageLoad load = loadTextImage(file, image);
        if (!load.opened) {
            why = FollowSource::tr("it cannot be opened");
            return Read::Failed;
        }
        if (!load.loaded) {
            why = FollowSource::tr("it is not an image");
            return Read::Failed;
        }
        // A text image cut short reads as fewer pixels than its size.
        if (qint64(image.width) * image.height != image.pixelCount()) {
            why = FollowSource::tr("it holds %1 pixels, not the %2 x %3 of its size")
                      .arg(image.pixelCount())
                      .arg(image.width)
                      .arg(image.height);
            return Read::Failed;
        }
        frame.width = image.width;
        frame.height = image.height;
        for (const QString& text : load.energyTexts) {
            bool ok = false;
            const double e = text.toDouble(&ok);
            // The first text that is a positive, finite number wins; the others are passed over.
            if (ok && std::isfinite(e) && e > 0) {
                eV = e;
                break;
            }
        }
        break;
    }
    }
    // Checked before the energy is settled, so a frame of the wrong size costs no list line.
    if (scanWidth > 0 && (frame.width != scanWidth || frame.height != scanHeight)) {
        why = FollowSource::tr("it is %1 x %2 pixels, the scan's frames %3 x %4")
                  .arg(frame.width)
                  .arg(frame.height)
                  .arg(scanWidth)
                  .arg(scanHeight);
        return Read::Failed;
    }
    if (!std::isfinite(eV) && !FileNameEnergy::parse(file, eV))
        eV = std::numeric_limits<double>::quiet_NaN();
    // A list named for the scan may be created only after its first frame.
    if (!std::isfinite(eV) && (!options.energyList.isEmpty() || QFileInfo::exists(listPath()))) {
        if (!listHas(listUsed))
            return Read::Waiting;
        // Reached only when listHas() has just confirmed this index.
        eV = listEnergies[listUsed++];
    }
    frame.eV = eV;
    return Read::Taken;
}

FollowSource::Poll FolderFollow::poll()
{
    FollowSource::Poll out;
    if (!QFileInfo(path).isDir()) {
        out.gone = true;
        if (!goneTold)
            out.log << FollowSource::tr("The folder [%1] is gone: following stops.").arg(path);
        // While the folder is missing each poll reports it as gone, but the log gets the line
        // once.
        goneTold = true;
        return out;
    }
    // 0.5 s becomes 500 ms; a negative setting counts as 0.
    const qint64 settle = qint64(std::llround(std::max(0.0, options.settleSeconds) * 1000.0));
    const QString list = QFileInfo(listPath()).absoluteFilePath();
    // Name order decides which ready file takes the next list line. It compares text, so frame_10
    // comes before frame_2.
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // One reading of the clock serves the whole pass, so all files are judged at the same moment.
    const qint64 t = now();
    for (const QString& name : names) {
        if (FollowSource::ignoredName(name))
            continue;
        const QString file = QDir(path).absoluteFilePath(name);
        // The energy list may lie in the followed folder itself and would otherwise be tried as a
        // text image.
        if (taken.contains(file) || file == list || (options.ownOutput && options.ownOutput(file)))
            continue;
        const QFileInfo info(file);
        Seen now;
        now.size = info.size();
        now.modified = info.lastModified().toMSecsSinceEpoch();
        now.since = t;
        auto it = seen.find(file);
        if (it == seen.end() || it->size != now.size || it->modified != now.modified) {
            it = seen.insert(file, now);
        } else if (it->failed) {
            continue;
        }
        // Either proof is enough. With 500 ms to settle, a file dated 3000 ms ago is read on first
        // sight, since 3000 is at least 500 + 2000; one dated 1000 ms ago must stay unchanged for
        // 500 ms after it was first seen.
        const bool stood = t - it->since >= settle || t - it->modified >= settle + CoarseTimesMs;
        if (!stood) {
            const qint64 wait = it->since + settle - t;
            // The shortest wait of all settling files is kept; -1 means none was noted yet.
            out.recheckIn = out.recheckIn < 0 ? wait : std::min(out.recheckIn, wait);
            continue;
        }
        if (!RegularFile::is(file)) {
            it->failed = true;
            out.log << FollowSource::tr("[%1] is not taken: %2").arg(file, RegularFile::reason(file));
            continue;
        }
        FollowedFrame frame;
        QString why;
        switch (readFrame(file, frame, why)) {
        case Read::Taken:
            // Only a frame that was taken sets the size, so a refused first file does not bind the
            // scan.
            if (scanWidth == 0) {
                scanWidth = frame.width;
                scanHeight = frame.height;
            }
            taken.insert(file);
            // The entry is no longer needed once the path is in taken. The iterator is invalid
            // from here on.
            seen.erase(it);
            out.frames.push_back(std::move(frame));
            break;
        case Read::Failed:
            it->failed = true;
            out.log << FollowSource::tr("[%1] is not taken: %2").arg(file, why);
            break;
        // No recheck time is set for a missing list line; the caller's next poll looks again.
        case Read::Waiting:
            break;
        case Read::Ignored:
            it->failed = true;
            break;
        }
    }
    // Files that went away before they settled are forgotten.
    for (auto it = seen.begin(); it != seen.end();) {
        if (!QFileInfo::exists(it.key()))
            it = seen.erase(it);
        else
            ++it;
    }
    return out;
}

}  // namespace

namespace FollowSourceKinds {

// Does not check that path is a folder; open() has done so.
std::unique_ptr<FollowSource::Private> folder(const QString& path, const FollowSource::Options& options)
{
    auto d = std::make_unique<FolderFollow>();
    d->path = path;
    d->options = options;
    return d;
}

}  // namespace FollowSourceKinds

// Constructor and destructor are defined here because unique_ptr needs the complete Private to
// delete it, and the public header only declares that type.
FollowSource::FollowSource() = default;
FollowSource::~FollowSource() = default;

bool FollowSource::open(const QString& source, const Options& options, QString& error)
{
    // The old source is dropped first, so after a failed open() there is none and poll() returns
    // nothing.
    d.reset();
    const QString path = QFileInfo(source).absoluteFilePath();
    const QFileInfo info(path);
    if (info.isDir()) {
        d = FollowSourceKinds::folder(QDir::cleanPath(path), options);
        return true;
    }
    if (!info.exists()) {
        error = FollowSource::tr("%1 does not exist").arg(path);
        return false;
    }
    if (!options.energyList.isEmpty() && DetectorFile::kindOf(path) == DetectorFile::Kind::Hdf5) {
        error = FollowSource::tr("an energy list serves a folder of frames; the HDF5 file %1 holds its own "
                                 "energies")
                    .arg(path);
        return false;
    }
    // Whatever exists and is no folder goes to the HDF5 side, which returns null with the reason
    // when it cannot follow it.
    d = FollowSourceKinds::hdf5(path, options, error);
    return d != nullptr;
}

void FollowSource::close()
{
    d.reset();
}

FollowSource::Poll FollowSource::poll()
{
    // Without a source the result is empty: no frames, not gone, and a recheck time of -1.
    return d ? d->poll() : Poll();
}

QString FollowSource::path() const
{
    return d ? d->path : QString();
}

bool FollowSource::isHdf5() const
{
    return d && !QFileInfo(d->path).isDir();
}

QStringList FollowSource::watchedPaths() const
{
    return d ? d->watchedPaths() : QStringList();
}

bool FollowSource::ignoredName(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    if (name.startsWith(QLatin1Char('.')))
        return true;
    // Suffixes match in any case, so "scan.TMP" is passed over too.
    for (const char* suffix : {".tmp", ".part", ".ostra", ".ostra-lock"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    // The histogram files beside a result map.
    const QString base = QFileInfo(name).completeBaseName();
    // Only the last suffix is cut before the test: "map_HGAlpha.txt" gives "map_HGAlpha". Here the
    // case must match.
    return base.endsWith(QLatin1String("_HGAlpha")) || base.endsWith(QLatin1String("_HGThick"));
}
