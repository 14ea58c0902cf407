/*
 * Makes a long series of 16-bit frames over the whole edge, with flat and dark fields and a
 * session that names them. The counts are computed here from the scene and two spectra, without
 * DemoExposure or DemoCamera, so there is no decay of the beam, gain pattern or bad pixel. The
 * lambda frameAt computes frame k on demand, and the three outputs (a scan being taken, an HDF5
 * file, TIFF files) all get their frames from it. The session reads ref_v2.dat, ref_v3.dat and
 * target.dat, which DemoDataset::write puts into the folder before calling.
 */
#include "DemoFullStack.h"

#include "DemoAcquire.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "DemoOptions.h"
#include "DemoParallel.h"
#include "DemoRandom.h"
#include "DemoReference.h"
#include "DemoScene.h"
#include "Hdf5CountStack.h"
#include "SessionFile.h"
#include "TiffWriter.h"

namespace DemoFullStack {

namespace {

// With the dark level on top, the open beam stays near 20100 counts with a noise of about 141, far
// below the 16-bit limit of 65535.
constexpr double Flux = 20000.0;  // counts per pixel in the open beam
constexpr double DarkLevel = 100.0;
constexpr int FieldFrames = 4;
// One stream for each kind of frame, so frame 0 of the data, the flats and the darks do not share
// their noise.
enum Stream : std::uint64_t { DataNoise = 301, FlatNoise = 302, DarkNoise = 303 };

// The limits are applied before the cast, as converting a double outside the range of the type is
// undefined.
std::uint16_t clamped(double v)
{
    return std::uint16_t(std::clamp(std::round(v), 0.0, 65535.0));
}

// The open beam of pixel p: a little brighter in the middle.
double beam(const DemoScene& scene, int p)
{
    // u and v run from -0.5 to just under 0.5. At the centre the exponential is 1 and the beam is
    // 20000; at the corner it is exp(-2) = 0.135, which gives about 19135.
    const double u = double(p % scene.width) / scene.width - 0.5;
    const double v = double(p / scene.width) / scene.height - 0.5;
    return Flux * (0.95 + 0.05 * std::exp(-4.0 * (u * u + v * v)));
}

}  // namespace

// For 20 frames the parts are 5, 9 and 6: steps of 24 eV from 8200, of about 11.1 eV from 8320 and
// of 46 eV from 8420 to 8650. The first two parts stop short of their upper end, where the next
// one starts, so no energy comes twice.
QVector<double> energies(int frames)
{
    // A quarter in the pre-edge, nearly half across the edge, the rest above.
    const int below = std::max(1, int(std::lround(0.25 * frames)));
    const int across = std::max(1, int(std::lround(0.45 * frames)));
    const int above = std::max(1, frames - below - across);
    QVector<double> e;
    for (int k = 0; k < below; ++k)
        e << 8200.0 + 120.0 * k / below;
    for (int k = 0; k < across; ++k)
        e << 8320.0 + 100.0 * k / across;
    for (int k = 0; k < above; ++k)
        e << 8420.0 + 230.0 * k / std::max(1, above - 1);
    // Each part has at least one point, so 1 or 2 frames would give three energies; the cut
    // restores the number asked for.
    return e.mid(0, frames);
}

bool write(const DemoOptions& options, const DemoScene& scene, const DemoSpectrum& first,
           const DemoSpectrum& second, const std::function<void(const QString&, const QString&)>& done,
           QString& error)
{
    const QDir dir(options.outDir);
    const DemoRandom random(options.seed);
    const QVector<double> e = energies(options.frames);
    const int w = scene.width, h = scene.height;
    const int pixels = w * h;
    const int threads = demoThreads(options.threads);
    // Holds references to the locals of this function, so it must not be used after write returns.
    // `out` is resized before the threads start, since they write into it by index.
    const auto frameAt = [&](int k, std::vector<std::uint16_t>& out) {
        out.resize(size_t(pixels));
        const double muFirst = first.muAt(e[k]), muSecond = second.muAt(e[k]);
        // A drifting stage: at frame k the sample stands at (k D, -k D / 2).
        std::unique_ptr<DemoScene> drifted;
        if (options.drift > 0)
            drifted.reset(new DemoScene(w, h, threads, k * options.drift, -k * options.drift / 2));
        const DemoScene& at = drifted ? *drifted : scene;
        // Each call handles whole rows, from * w up to to * w, and writes only its own pixels. The
        // noise goes by frame and pixel, so it does not hang on how the rows are shared out.
        demoParallel(h, threads, [&](int from, int to, int) {
            for (int p = from * w; p < to * w; ++p) {
                const double f = at.fraction[p];
                const double mu = at.thickness[p] * (f * muFirst + (1.0 - f) * muSecond);
                // Where mu is 1 in the middle of the beam, about 7358 of 20000 counts pass, with a
                // noise of about 86. The beam comes from the pixel alone, so it stays put while
                // the sample drifts.
                const double through = beam(scene, p) * std::exp(-mu);
                out[size_t(p)] =
                    clamped(DarkLevel + through
                            + std::sqrt(through) * random.normal(DataNoise, quint64(k), quint64(p)));
            }
        });
    };
    std::vector<std::vector<std::uint16_t>> flats, darks;
    for (int j = 0; j < FieldFrames; ++j) {
        std::vector<std::uint16_t> flat(static_cast<size_t>(pixels)), dark(static_cast<size_t>(pixels));
        for (int p = 0; p < pixels; ++p) {
            const double open = beam(scene, p);
            flat[size_t(p)] = clamped(DarkLevel + open
                                      + std::sqrt(open) * random.normal(FlatNoise, quint64(j), quint64(p)));
            dark[size_t(p)] = clamped(DarkLevel + 3.0 * random.normal(DarkNoise, quint64(j), quint64(p)));
        }
        flats.push_back(flat);
        darks.push_back(dark);
    }

    SessionFile s;
    // The order matches `first` and `second`: k = 0 is valence 2 and k = 1 is valence 3, which is
    // where k + 2 comes from.
    const char* refs[] = {"ref_v2.dat", "ref_v3.dat"};
    for (int k = 0; k < 2; ++k) {
        SessionFile::Reference r;
        r.file = dir.absoluteFilePath(QLatin1String(refs[k]));
        r.use = true;
        r.valence = QString::number(k + 2);
        s.references << r;
    }
    s.target.file = dir.absoluteFilePath(QStringLiteral("target.dat"));
    s.fields.insert(QStringLiteral("EdgeE"), QString::number(DemoReference::sessionEdge));
    s.fields.insert(QStringLiteral("PreEEndDE"), QString::number(DemoReference::sessionPreEdgeDE));
    s.fields.insert(QStringLiteral("PostEStartDE"), QString::number(DemoReference::sessionPostEdgeDE));
    SessionFile::Stack stack;
    const QString what = QStringLiteral("%1 frames of %2 x %3 pixels, 16-bit counts from 8200 to 8650 eV")
                             .arg(e.size())
                             .arg(w)
                             .arg(h);
    const auto asFrame = [&](const std::vector<std::uint16_t>& v) {
        DetectorFrame f;
        f.width = w;
        f.height = h;
        f.kind = SampleKind::Unsigned;
        f.bits = 16;
        f.samples.assign(v.begin(), v.end());
        return f;
    };
    if ((options.layouts & DemoOptions::Hdf5) && !options.acquire.isEmpty()) {
        // The session first, naming the stack where it will be written.
        stack.file = QFileInfo(options.acquire).absoluteFilePath();
        s.stack = stack;
        if (!s.write(dir.filePath("demo.ostra"), error))
            return false;
        done("demo.ostra", "session with the full stack still to be taken");
        // DemoAcquire::run takes finished frames, so the whole series is computed and held in
        // memory before the scan starts.
        std::vector<DetectorFrame> frames, flatFrames, darkFrames;
        std::vector<std::uint16_t> one;
        for (int k = 0; k < e.size(); ++k) {
            frameAt(k, one);
            frames.push_back(asFrame(one));
        }
        for (int j = 0; j < FieldFrames; ++j) {
            flatFrames.push_back(asFrame(flats[size_t(j)]));
            darkFrames.push_back(asFrame(darks[size_t(j)]));
        }
        return DemoAcquire::run(options, e, frames, flatFrames, darkFrames, done, error);
    }
    // Without the HDF5 bit the stack is written as TIFF, whichever other layouts are set.
    if (options.layouts & DemoOptions::Hdf5) {
        CountStack c;
        c.width = w;
        c.height = h;
        c.energies.assign(e.begin(), e.end());
        c.white = flats;
        c.dark = darks;
        // The writer gets the function and not the frames, so the series need not be collected
        // here first.
        c.frameAt = frameAt;
        if (!writeCountStack(dir.filePath("stack.h5"), c, error))
            return false;
        done("stack.h5",
             QStringLiteral("HDF5 full stack: %1, %2 flat and %2 dark frames").arg(what).arg(FieldFrames));
        stack.file = dir.absoluteFilePath(QStringLiteral("stack.h5"));
    } else {
        std::vector<DetectorFrame> frames;
        std::vector<std::uint16_t> one;
        for (int k = 0; k < e.size(); ++k) {
            frameAt(k, one);
            frames.push_back(asFrame(one));
        }
        QByteArray list;
        for (double x : e)
            list += QByteArray::number(x, 'g', 10) + '\n';
        QFile energyList(dir.filePath("stack.txt"));
        // The chain stops at the first failure. Its last two steps, opening and writing the list,
        // do not fill `error`, so the message is supplied below when it is still empty.
        if (!writeTiffStack(dir.filePath("stack.tif"), frames, TiffLayout(), error)
            || !writeTiffStack(dir.filePath("flat.tif"), {asFrame(flats[0])}, TiffLayout(), error)
            || !writeTiffStack(dir.filePath("dark.tif"), {asFrame(darks[0])}, TiffLayout(), error)
            || !energyList.open(QIODevice::WriteOnly) || energyList.write(list) != list.size()) {
            if (error.isEmpty())
                error = QStringLiteral("cannot write %1").arg(energyList.fileName());
            return false;
        }
        // Closing flushes the list to disk before `done` is called, which looks up the size of the
        // file.
        energyList.close();
        done("stack.tif", QStringLiteral("TIFF full stack: %1").arg(what));
        done("stack.txt", "the stack's energies, one per line");
        done("flat.tif", "flat field: the beam alone, 16-bit counts");
        done("dark.tif", "dark field, 16-bit counts");
        // The session names one flat and one dark file, each holding the first of the four frames
        // drawn.
        stack.file = dir.absoluteFilePath(QStringLiteral("stack.tif"));
        stack.flat = dir.absoluteFilePath(QStringLiteral("flat.tif"));
        stack.dark = dir.absoluteFilePath(QStringLiteral("dark.tif"));
    }
    // Set only now, as the branch above decides which files the stack names; by this point they
    // are all written.
    s.stack = stack;
    if (!s.write(dir.filePath("demo.ostra"), error))
        return false;
    done("demo.ostra", "session with the full stack");
    return true;
}

}  // namespace DemoFullStack
