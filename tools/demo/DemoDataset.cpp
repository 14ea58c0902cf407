/*
 * Builds a synthetic dataset on disk, from spectra to images to the session files that tie them
 * together. DemoDataset::write first writes the references, the target and the truth maps, then
 * either hands over to DemoFullStack or computes one exposure per energy point. That exposure
 * feeds the text images, written at once, and the detector frames, which are collected and written
 * after the loop. The random draws share one generator made from the seed, so the index passed
 * with each image or field frame keeps their noise apart. A step that fails ends the run with
 * false, and files already written stay in the folder.
 */
#include "DemoDataset.h"

#include "DemoAcquire.h"
#include "DemoCamera.h"
#include "DemoDetectorFiles.h"
#include "DemoExposure.h"
#include "DemoImageFiles.h"
#include "DemoOptions.h"
#include "DemoRandom.h"
#include "DemoReference.h"
#include "DemoScene.h"
#include "DemoSession.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "DemoFullStack.h"
#include "Hdf5Writer.h"
#include "TiffWriter.h"

namespace {

// One text layout and how its files are named. The table below drives both the image loop and the
// session loop of DemoDataset::write.
struct LayoutFiles
{
    // One bit of DemoOptions::layouts, tested with &, so several layouts can be chosen together.
    int layout;
    const char* prefix;
    const char* suffix;
    const char* session;  // when every layout is written
    const char* what;
};

// The row order is the order in which the images of one energy, and later the sessions, are
// written. A row added here also needs its own branch in the image loop, where anything but Plain
// and Pair goes to writeProcessed.
const LayoutFiles layoutFiles[] = {
    {DemoOptions::Plain, "img_", ".dat", "demo.ostra", "plain image"},
    {DemoOptions::Pair, "pair_", ".dat", "demo_pair.ostra", "intensity-pair image"},
    {DemoOptions::Processed, "proc_", ".2dd", "demo_2dd.ostra", "2dData absorbance"},
};

// Used when an image is written and again when its session is put together, so the two agree on
// the name without a list being kept.
QString fileName(const LayoutFiles& files, double energy)
{
    return QLatin1String(files.prefix) + DemoImageFiles::energyText(energy) + QLatin1String(files.suffix);
}

// demo.ostra for a detector layout: row k takes frame k of a stack, or
// frame 0 of its own file.
QStringList repeated(const QString& name, int n)
{
    QStringList names;
    for (int k = 0; k < n; ++k)
        names << name;
    return names;
}

// Writes demo.ostra for frames already on disk. `images` holds one name per energy point, in the
// order of `energies`; `tiff` says that the flat and dark fields are files of their own.
template <class Done>
bool writeDetectorSession(const DemoOptions& options, const QVector<double>& energies,
                          const QStringList& images, bool tiff, Done done, QString& error)
{
    // With a text layout beside it, demo.ostra is that layout's.
    if (options.layouts & DemoOptions::textLayouts)
        return true;
    DemoSession::Frames frames;
    // A stack is recognised by its name being repeated: first and last are equal. Three points in
    // stack.h5 give frames 0, 1, 2, while three single-frame files give 0, 0, 0. A list of one
    // name counts as no stack, which gives frame 0 either way.
    const bool stack = images.size() > 1 && images.first() == images.last();
    for (int k = 0; k < images.size(); ++k)
        frames.frame << (stack ? k : 0);
    // Only the TIFF layouts need these names; stack.h5 holds its flat and dark frames itself.
    if (tiff) {
        frames.flat = "flat.tif";
        frames.dark = "dark.tif";
    }
    if (!DemoSession::write(QDir(options.outDir).filePath("demo.ostra"), energies, images, error, &frames))
        return false;
    done("demo.ostra", "session with the detector frames");
    return true;
}

// A scan written as it is taken: the session first, naming the frames where
// they will be, then the frames at the scan's pace.
template <class Done>
bool acquire(const DemoOptions& options, const QVector<double>& energies,
             const std::vector<DetectorFrame>& frames, const std::vector<DetectorFrame>& flats,
             const std::vector<DetectorFrame>& darks, Done done, QString& error)
{
    const QDir dir(options.outDir);
    const bool tiff = options.layouts == DemoOptions::Tiff;
    // The fields are written before the session that names them. In the other layout they go to
    // DemoAcquire::run with the data frames.
    if (tiff) {
        if (!writeTiffStack(dir.filePath("flat.tif"), {flats[0]}, TiffLayout(), error)
            || !writeTiffStack(dir.filePath("dark.tif"), {darks[0]}, TiffLayout(), error))
            return false;
        done("flat.tif", "flat field: the beam alone, 32-bit counts");
        done("dark.tif", "dark field, 32-bit counts");
    }
    QStringList names;
    for (double e : energies) {
        // A frame inside the output folder is named relative to it. One outside would begin with
        // "..", and then the path is kept as framePath gave it.
        const QString path = DemoAcquire::framePath(options, e);
        const QString inside = dir.relativeFilePath(path);
        names << (inside.startsWith(QLatin1String("..")) ? path : inside);
    }
    // In a stack, a row's frame is the number of energies below its own, since the scan climbs in
    // energy while the list does not. For 8313, 8381, 8390, 8404.5, 8460, 8475, 8346, 8352 the
    // frames are 0, 3, 4, 5, 6, 7, 1, 2. The energies must differ, or two rows would name the same
    // frame.
    DemoSession::Frames rows;
    // In the file the frames stand in the order they were taken.
    for (int k = 0; k < energies.size(); ++k)
        rows.frame << (tiff ? 0 : int(std::count_if(energies.begin(), energies.end(), [&](double e) {
            return e < energies[k];
        })));
    if (tiff) {
        rows.flat = "flat.tif";
        rows.dark = "dark.tif";
    }
    if (!DemoSession::write(dir.filePath("demo.ostra"), energies, names, error, &rows))
        return false;
    done("demo.ostra", "session with the frames of the scan, where they will be");
    return DemoAcquire::run(
        options, energies, frames, flats, darks,
        [&](const QString& name, const QString& what) { done(name, what); }, error);
}

// The counts of every energy point with flat and dark fields, in the one
// detector layout chosen.
template <class Done>
bool writeDetectorFiles(const DemoOptions& options, const DemoScene& scene, const DemoRandom& random,
                        const DemoCamera& camera, const QVector<double>& energies,
                        std::vector<DetectorFrame>& frames, Done done, QString& error)
{
    const QDir dir(options.outDir);
    std::vector<DetectorFrame> flats;
    std::vector<DetectorFrame> darks;
    // The index j selects the noise of the field frame, so the frames of one kind differ from each
    // other.
    for (int j = 0; j < DemoDetectorFiles::fieldFrames; ++j) {
        flats.push_back(
            DemoDetectorFiles::flatFrame(scene, random, j, options.threads, camera, options.counts));
        darks.push_back(DemoDetectorFiles::darkFrame(scene.width, scene.height, random, j, camera));
    }
    if (!options.acquire.isEmpty())
        return acquire(options, energies, frames, flats, darks, done, error);
    const QString drift =
        options.drift > 0 ? QStringLiteral(", drifting %1 px per point").arg(options.drift) : QString();
    // The order of the tests sets the precedence: HDF5 wins over a TIFF stack, and single TIFF
    // frames are what remains.
    if (options.layouts & DemoOptions::Hdf5) {
        ExchangeContent content;
        // The frames are moved, not copied, so `frames`, `flats` and `darks` must not be used
        // after this. The texts below therefore count from `energies` and fieldFrames, and the
        // caller does not touch its vector again.
        content.data = std::move(frames);
        content.white = std::move(flats);
        content.dark = std::move(darks);
        content.energies.assign(energies.begin(), energies.end());
        content.chunked = true;
        if (!writeExchangeFile(dir.filePath("stack.h5"), content, error))
            return false;
        done("stack.h5", QStringLiteral("HDF5 counts of %1 energy points, %2 flat and %2 dark frames%3")
                             .arg(energies.size())
                             .arg(DemoDetectorFiles::fieldFrames)
                             .arg(drift));
        // One file holds all the points, so its name is repeated once per energy;
        // writeDetectorSession reads that as a stack.
        return writeDetectorSession(options, energies, repeated("stack.h5", energies.size()), false, done,
                                    error);
    }
    // A TIFF flat or dark file is one frame: the first of the fields.
    if (!writeTiffStack(dir.filePath("flat.tif"), {flats[0]}, TiffLayout(), error)
        || !writeTiffStack(dir.filePath("dark.tif"), {darks[0]}, TiffLayout(), error))
        return false;
    done("flat.tif", "flat field: the beam alone, 32-bit counts");
    done("dark.tif", "dark field, 32-bit counts");
    // The energies go into a text file beside the stack, in frame order, so line k belongs to
    // frame k.
    if (options.layouts & DemoOptions::TiffStack) {
        if (!writeTiffStack(dir.filePath("stack.tif"), frames, TiffLayout(), error)
            || !DemoDetectorFiles::writeEnergyList(dir.filePath("stack.txt"), energies, error))
            return false;
        done("stack.tif",
             QStringLiteral("TIFF stack of %1 frames of 32-bit counts%2").arg(energies.size()).arg(drift));
        done("stack.txt", "the stack's energies, one per line");
        return writeDetectorSession(options, energies, repeated("stack.tif", energies.size()), true, done,
                                    error);
    }
    // One file per energy. The names are collected in the order of `energies`, which the session
    // relies on to pair them.
    QStringList names;
    for (int k = 0; k < energies.size(); ++k) {
        const QString name = QStringLiteral("frame_%1.tif").arg(DemoImageFiles::energyText(energies[k]));
        if (!writeTiffStack(dir.filePath(name), {frames[size_t(k)]}, TiffLayout(), error))
            return false;
        done(name, QStringLiteral("TIFF frame of 32-bit counts at %1 eV")
                       .arg(DemoImageFiles::energyText(energies[k])));
        names << name;
    }
    return writeDetectorSession(options, energies, names, true, done, error);
}

}  // namespace

// The list is not in rising order: 8346 and 8352 stand last, so a count of 6 leaves out just these
// two. A count above 8 gives all eight points.
QVector<double> DemoDataset::energyPoints(int count)
{
    const QVector<double> all{8313, 8381, 8390, 8404.5, 8460, 8475, 8346, 8352};
    return all.mid(0, count);
}

// The order of the steps matters: the sessions come after the spectra and images they depend on,
// except in a scan written as it is taken, whose session comes first.
bool DemoDataset::write(const DemoOptions& options, const Report& report, QString& error)
{
    const QDir dir(options.outDir);
    // mkpath alone is not enough; the second test makes sure that what stands at the path is a
    // folder.
    if (!QDir().mkpath(options.outDir) || !QFileInfo(options.outDir).isDir()) {
        error = QStringLiteral("cannot create the folder %1").arg(options.outDir);
        return false;
    }
    // Reads the size from the disk, so it has to be called after the file is complete. An empty
    // `report` is allowed and skips the call.
    auto done = [&](const QString& name, const QString& what) {
        if (report)
            report(name, QFileInfo(dir.filePath(name)).size(), what);
    };

    // Filled in the order of the valences: refs[0] is valence 2, refs[1] is 3, refs[2] is 4. The
    // target and the images mix only the first two; the third is written as a reference that has
    // no part in them.
    QVector<DemoSpectrum> refs;
    for (int valence : {2, 3, 4}) {
        const DemoReference model(valence);
        // The sampled spectrum, not the model, is kept and used for the images, so they follow the
        // same points as the file.
        const DemoSpectrum spectrum = model.sampled();
        const QString name = QStringLiteral("ref_v%1.dat").arg(valence);
        const QStringList comments{
            QStringLiteral("ostra demo reference: synthetic Ni K edge, valence %1").arg(valence),
            QStringLiteral("edge step centred at %1 eV; edge jump 1 with the edge at %2 eV and "
                           "the background fitted below %3 eV and above %4 eV")
                .arg(model.edgeEnergy())
                .arg(DemoReference::sessionEdge)
                .arg(DemoReference::sessionEdge + DemoReference::sessionPreEdgeDE)
                .arg(DemoReference::sessionEdge + DemoReference::sessionPostEdgeDE),
            QStringLiteral("energy [eV], mu")};
        if (!spectrum.write(dir.filePath(name), comments, error))
            return false;
        done(name, QStringLiteral("reference spectrum, valence %1, %2 points")
                       .arg(valence)
                       .arg(spectrum.energy.size()));
        refs.append(spectrum);
    }

    // With a fraction of 0.3 the mean valence is 0.3 x 2 + 0.7 x 3 = 2.7, which is the 3 -
    // targetFraction given in the comment lines.
    const DemoSpectrum target = DemoSpectrum::mixture(refs[0], targetFraction, refs[1]);
    const QStringList targetComments{QStringLiteral("ostra demo target: a mixture of the references"),
                                     QStringLiteral("fraction of ref_v2.dat %1, of ref_v3.dat %2: valence %3")
                                         .arg(targetFraction)
                                         .arg(1.0 - targetFraction)
                                         .arg(3.0 - targetFraction),
                                     QStringLiteral("energy [eV], mu")};
    if (!target.write(dir.filePath("target.dat"), targetComments, error))
        return false;
    done("target.dat", QStringLiteral("target spectrum, %1 x ref_v2.dat + %2 x ref_v3.dat")
                           .arg(targetFraction)
                           .arg(1.0 - targetFraction));

    // The scene at rest. The truth maps are written from it, so with a drift they match the
    // sample's position at the first point, where the shift is 0.
    const DemoScene scene(options.size, options.size, options.threads);
    if (!DemoImageFiles::writeMap(dir.filePath("truth_fraction.2dd"), scene.fraction, scene.width,
                                  scene.height, "ostra demo true fraction of ref_v2.dat", error))
        return false;
    done("truth_fraction.2dd", "true fraction of ref_v2.dat (rest ref_v3.dat)");
    if (!DemoImageFiles::writeMap(dir.filePath("truth_thickness.2dd"), scene.thickness, scene.width,
                                  scene.height, "ostra demo true thickness", error))
        return false;
    done("truth_thickness.2dd", "true thickness (the edge jump of the pixel)");

    // A full stack has its own energies, noise and session, so nothing below runs for it.
    if (options.frames > 0)
        return DemoFullStack::write(options, scene, refs[0], refs[1], done, error);

    const QVector<double> energies = energyPoints(options.energies);
    const DemoRandom random(options.seed);
    const bool detector = options.layouts & ~DemoOptions::textLayouts;
    // Defects are drawn only when detector frames are wanted. The gain pattern acts on the beam
    // inside the exposure, so the text images carry it too.
    const DemoCamera camera(options.size, options.size, options.fixedPattern, detector ? options.defects : 0,
                            random, options.threads);
    // DemoExposure indexes the gain whenever the pointer is set, so no pattern must be passed as
    // null and not as an empty vector.
    const QVector<double>* gain = camera.gain.isEmpty() ? nullptr : &camera.gain;
    std::vector<DetectorFrame> frames;
    for (int k = 0; k < energies.size(); ++k) {
        const double e = energies[k];
        std::unique_ptr<DemoScene> drifted;
        // The maps are rebuilt for each shifted position. With a drift of 2 px, point 3 has the
        // offsets 6 and -3. Beam profile and gain go by pixel and stay where they are.
        if (options.drift > 0)
            drifted.reset(new DemoScene(options.size, options.size, options.threads, k * options.drift,
                                        -k * options.drift / 2));
        // k is the place in the list, not the rank in energy. It selects the noise and, unless
        // options.counts sets a steady beam, the slow decay of 0.4 % per image: at k = 5 the mean
        // flux is 98000 before its wobble.
        const DemoExposure exposure(drifted ? *drifted : scene, refs[0].muAt(e), refs[1].muAt(e), k, random,
                                    options.threads, gain, options.counts);
        // Kept in memory until the loop ends, as a stack file takes its frames together. The text
        // images use the same exposure and so the same transmitted counts.
        if (detector)
            frames.push_back(DemoDetectorFiles::dataFrame(exposure, random, k, camera));
        for (const LayoutFiles& files : layoutFiles) {
            if (!(options.layouts & files.layout))
                continue;
            const QString name = fileName(files, e);
            const QString path = dir.filePath(name);
            bool ok = false;
            if (files.layout == DemoOptions::Plain)
                ok = DemoImageFiles::writePlain(path, exposure, e, options.threads, error);
            else if (files.layout == DemoOptions::Pair)
                ok = DemoImageFiles::writePair(path, exposure, e, options.threads, error);
            else
                ok = DemoImageFiles::writeProcessed(path, exposure, e, options.threads, error);
            if (!ok)
                return false;
            done(name,
                 QStringLiteral("%1 at %2 eV").arg(QLatin1String(files.what), DemoImageFiles::energyText(e)));
        }
    }

    if (detector && !writeDetectorFiles(options, scene, random, camera, energies, frames, done, error))
        return false;

    // A text layout chosen alone gets the plain name demo.ostra. Pair alone writes demo.ostra, but
    // Plain and Pair together write demo.ostra and demo_pair.ostra, so that neither replaces the
    // other.
    const bool single = options.layouts == DemoOptions::Plain || options.layouts == DemoOptions::Pair
                        || options.layouts == DemoOptions::Processed;
    for (const LayoutFiles& files : layoutFiles) {
        if (!(options.layouts & files.layout))
            continue;
        QStringList images;
        // Rebuilds the names in the order of `energies`, so image k and energy k of the session
        // belong together.
        for (double e : energies)
            images.append(fileName(files, e));
        const QString name = single ? QStringLiteral("demo.ostra") : QLatin1String(files.session);
        if (!DemoSession::write(dir.filePath(name), energies, images, error))
            return false;
        done(name, QStringLiteral("session with the %1s").arg(QLatin1String(files.what)));
    }
    return true;
}
