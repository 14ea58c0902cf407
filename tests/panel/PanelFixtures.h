#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "DetectorFrame.h"

class AFileSelect;
class FourPs;
class QGridLayout;
class QLineEdit;
class QWidget;

// Files and look-ups for the tests that drive the real panel.
namespace PanelFixtures {

// The references on a 1 eV grid from 8200 to 8600 eV: 0 below 8340, a
// half-cosine rise to 1 at 8360, 1 above it. The first also has a white line
// of height 0.3 between 8383 and 8397 (peak 1.3 at 8390), the second none, so
// that at the panel's default energies both read 0 at 8313 and 1 at 8381 and
// 8404.5 (isosbestic) and 1.3 against 1 at the V point 8390. Both pre-edge
// regions (below the edge minus 50) are flat at 0 and both post-edge regions
// (above the edge plus 100) flat at 1, so the edge jumps are equal and 1.
double ref1At(double e);
double ref2At(double e);
// The target: 0.3 of the first reference and 0.7 of the second.
double targetAt(double e);
constexpr double kTargetFraction = 0.3;

// Two-column spectrum files (energy, mu).
bool writeSpectrum(const QString& path, double (*muAt)(double));
bool writeRef1(const QString& path);
bool writeRef2(const QString& path);
bool writeTarget(const QString& path);

// The fraction a of the first reference and the thickness t of the 2 x 2
// test images, pixel k = x + 2 y.
extern const double kPixelA[4];
extern const double kPixelT[4];

// A 2 x 2 plain-layout image (# X-NUM 2, # Y-NUM 2, then "x y v" with
// v = exp(-mu), so that its absorbance is mu) of the test sample at energy e:
// mu = t (a ref1 + (1 - a) ref2) per pixel.
bool writeImage(const QString& path, double e);
// A 2 x 2 plain-layout image with every pixel at absorbance mu.
bool writeFlatImage(const QString& path, double mu);

// A file choice as the file dialog reports it.
void choose(AFileSelect* selector, const QString& path);
void chooseMany(AFileSelect* selector, const QStringList& paths);

// The energy-point table: the widget in data row r (0..7) and grid column c.
QWidget* tableCell(const FourPs& panel, int r, int column);
QLineEdit* energyField(const FourPs& panel, int r);
// Column 5 + k: the mu of reference k (0..3); k = 4: the target.
QLineEdit* muField(const FourPs& panel, int r, int k);

// The sample a run calculates on, in folder dir: ref1.dat, ref2.dat,
// target.dat and img1.dat to img4.dat at the panel's default energies.
bool writeSample(const QString& dir);
// References at valence 2 and 3, the target and the images of rows 1 to 4,
// all from writeSample's folder, loaded through the panel's own selectors.
// The readers' size traces are turned on and expected.
void loadSample(FourPs& panel, const QString& dir);

// The message log, one entry per line.
QStringList logLines(const FourPs& panel);

// The bytes of a file, written whole.
bool writeText(const QString& path, const QByteArray& text);

// Detector frames of kFrameSide x kFrameSide pixels. Frame k of a stack:
// floating-point absorbance whose level tells the frame apart (k + 1), with
// a smooth pattern moved by (shiftX, shiftY) pixels per frame.
constexpr int kFrameSide = 32;
DetectorFrame absorbanceFrame(int k, double shiftX = 0, double shiftY = 0);
// 16-bit counts around `level`.
DetectorFrame countFrame(double level);

}  // namespace PanelFixtures
