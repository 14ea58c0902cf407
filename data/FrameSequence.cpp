/*
 * Builds the checked frame list of a scan kept as single-frame TIFF files. Folders and files are
 * gathered into one list, sorted by name, opened once for frame count and size, and then given the
 * energies in their names. Every refusal comes before the energies are read, so a refused list
 * leaves the caller's frames and notes as they were.
 */
#include "FrameSequence.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <map>

#include "FileNameEnergy.h"
#include "FrameSource.h"
#include "TiffStack.h"

namespace {

// Orders by file name without the folder, so files from several folders mix by name; the full path
// decides between equal names. The comparison minds case, so "B_1.tif" comes before "a_1.tif".
bool byName(const FrameSequence::Frame& a, const FrameSequence::Frame& b)
{
    const QString na = QFileInfo(a.file).fileName();
    const QString nb = QFileInfo(b.file).fileName();
    return na != nb ? na < nb : a.file < b.file;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

bool FrameSequence::isSequence(const QStringList& paths)
{
    // A single file is not a sequence, even when it is a TIFF file.
    if (paths.size() == 1)
        return QFileInfo(paths.front()).isDir();
    if (paths.size() < 2)
        return false;
    return std::all_of(paths.begin(), paths.end(), [](const QString& p) {
        return QFileInfo(p).isFile() && DetectorFile::kindOf(p) == DetectorFile::Kind::Tiff;
    });
}

QString FrameSequence::folderOf(const QStringList& paths)
{
    if (paths.isEmpty())
        return QString();
    const QFileInfo first(paths.front());
    // For files, this is the folder of the first one given, even when the others lie elsewhere.
    return first.isDir() ? first.absoluteFilePath() : first.absolutePath();
}

bool FrameSequence::list(const QStringList& paths, std::vector<Frame>& frames, QStringList& notes,
                         QString& error)
{
    std::vector<Frame> found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            Frame f;
            f.file = info.absoluteFilePath();
            found.push_back(f);
            continue;
        }
        const QDir dir(info.absoluteFilePath());
        const QStringList names = dir.entryList({QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
                                                QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        // The limit holds for each folder alone; files given one by one are not counted against
        // it.
        if (names.size() > MaxFiles) {
            error = tr("%1 holds %2 TIFF files, more than a sequence of frames")
                        .arg(dir.path())
                        .arg(names.size());
            return false;
        }
        if (names.isEmpty()) {
            error = tr("%1 holds no TIFF files").arg(dir.path());
            return false;
        }
        for (const QString& name : names) {
            Frame f;
            f.file = dir.absoluteFilePath(name);
            found.push_back(f);
        }
    }
    // The folder listing ignored case, so its order is not kept; this one sort sets the order for
    // all paths together.
    std::stable_sort(found.begin(), found.end(), byName);

    // Frame counts and sizes; the size most files have is the sequence's.
    std::vector<std::pair<int, int>> sizes(found.size(), {0, 0});
    // Number of files for each width and height.
    std::map<std::pair<int, int>, int> tally;
    for (size_t k = 0; k < found.size(); ++k) {
        TiffStack stack;
        QString why;
        // The file keeps the size 0 x 0, which stands for unknown: it has no part in the tally and
        // is passed over in the comparison below.
        if (!stack.open(found[k].file, why))
            continue;
        if (stack.frameCount() > 1) {
            error = tr("%1 holds %2 frames; a sequence takes files of one frame each")
                        .arg(found[k].file)
                        .arg(stack.frameCount());
            return false;
        }
        sizes[k] = {stack.width(), stack.height()};
        ++tally[sizes[k]];
    }
    if (!tally.empty()) {
        // On a tie the smaller pair in map order wins, as max_element returns the first of equals.
        // With one file of 1024 x 1024 and one of 2048 x 2048, the second is named as the odd one.
        const auto common = std::max_element(
            tally.begin(), tally.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (size_t k = 0; k < found.size(); ++k) {
            if (sizes[k].first == 0 || sizes[k] == common->first)
                continue;
            error = tr("%1 is %2 x %3 pixels, the other frames of the sequence %4 x %5")
                        .arg(found[k].file)
                        .arg(sizes[k].first)
                        .arg(sizes[k].second)
                        .arg(common->first.first)
                        .arg(common->first.second);
            return false;
        }
    }

    // The first file of each energy. Energies match only when the doubles are exactly equal.
    std::map<double, QString> seen;
    for (Frame& f : found) {
        double e = 0;
        if (!FileNameEnergy::parse(f.file, e)) {
            notes << tr("%1: its name carries no energy; it is taken in name order").arg(f.file);
            continue;
        }
        f.eV = e;
        // emplace does not replace an entry, so the first file in name order stays. The later
        // frame keeps its energy and its place in the list; only a note is added.
        const auto first = seen.emplace(e, f.file);
        if (!first.second)
            notes << tr("%1 and %2 carry the same energy, %3 eV: %1 counts")
                         .arg(first.first->second, f.file, number(e));
    }
    frames = std::move(found);
    return true;
}
