/*
 * Turns exposures into 32-bit detector frames by adding a noisy dark level to the beam's counts,
 * and writes the energy list that goes with a TIFF stack. The three frame makers follow one path:
 * size the frame, fill each pixel, then let the camera mark its defects. That last step must stay
 * last, because filling assigns every sample and would wipe the marks.
 */
#include "DemoDetectorFiles.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "DemoCamera.h"
#include "DemoExposure.h"
#include "DemoImageFiles.h"
#include "DemoRandom.h"
#include "DemoScene.h"

namespace DemoDetectorFiles {

namespace {

// Differs from the streams 1 to 4 of DemoExposure, which draws from the same generator, so dark
// noise does not repeat photon noise.
enum Stream : std::uint64_t { Dark = 11 };
constexpr double darkLevel = 100.0;
// Dark frames of the fields come first; each data frame and each flat
// frame has one of its own after them.
constexpr int dataDarkFrom = 100;
// The index ranges must not meet: a hundredth further data frame would reach 200 and share the
// noise of the first flat.
constexpr int flatDarkFrom = 200;

DetectorFrame counts(int width, int height)
{
    DetectorFrame f;
    f.width = width;
    f.height = height;
    f.kind = SampleKind::Unsigned;
    f.bits = 32;
    sizeSamples(f.samples, qint64(width) * height);
    return f;
}

// The spread is the square root of the level, 10 counts: z = 1 gives 110 and z = -2 gives 80. The
// floor at 0 keeps the count fit for an unsigned sample.
double darkAt(const DemoRandom& random, int index, int p)
{
    const double z = random.normal(Dark, std::uint64_t(index), std::uint64_t(p));
    return std::max(0.0, std::round(darkLevel + std::sqrt(darkLevel) * z));
}

}  // namespace

DetectorFrame dataFrame(const DemoExposure& exposure, const DemoRandom& random, int index,
                        const DemoCamera& camera)
{
    DetectorFrame f = counts(exposure.width, exposure.height);
    for (int p = 0; p < exposure.width * exposure.height; ++p)
        f.samples[size_t(p)] = double(exposure.i[p]) + darkAt(random, dataDarkFrom + index, p);
    camera.markDefects(f, false, random, dataDarkFrom + index);
    return f;
}

DetectorFrame flatFrame(const DemoScene& scene, const DemoRandom& random, int index, int threads,
                        const DemoCamera& camera, double photons)
{
    // No absorber: what the sample lets through is the beam itself.
    const DemoRandom own(
        std::uint64_t(random.uniform(Dark, 0x666c6174, std::uint64_t(index)) * 9007199254740992.0));
    // Both absorption coefficients are 0, so exp(0) = 1 and the scene matters only for its size.
    // Each flat is image 0 of its own generator; with the shared one, the flats would repeat each
    // other's photon noise.
    const DemoExposure beam(scene, 0.0, 0.0, 0, own, threads, camera.gain.isEmpty() ? nullptr : &camera.gain,
                            photons);
    DetectorFrame f = counts(scene.width, scene.height);
    for (int p = 0; p < scene.width * scene.height; ++p)
        f.samples[size_t(p)] = double(beam.i[p]) + darkAt(random, flatDarkFrom + index, p);
    camera.markDefects(f, true, random, flatDarkFrom + index);
    return f;
}

DetectorFrame darkFrame(int width, int height, const DemoRandom& random, int index, const DemoCamera& camera)
{
    DetectorFrame f = counts(width, height);
    for (int p = 0; p < width * height; ++p)
        f.samples[size_t(p)] = darkAt(random, index, p);
    camera.markDefects(f, false, random, index);
    return f;
}

bool writeEnergyList(const QString& path, const QVector<double>& energies, QString& error)
{
    // QSaveFile puts the file in place only at commit, so a failed write leaves an earlier list as
    // it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    QByteArray text;
    for (double e : energies)
        text += DemoImageFiles::energyText(e).toUtf8() + '\n';
    if (out.write(text) != text.size() || !out.commit()) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace DemoDetectorFiles
