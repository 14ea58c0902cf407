/*
 * Builds test data from formulas, writes it to disk and drives a FourPs panel with it through the
 * panel's own widgets. The curves ref1At and ref2At underlie the spectra, the target mix and the
 * pixel images, so a test can work out expected values from the same functions. writeSample must
 * fill the folder before loadSample points the selectors at it. The look-ups find the panel's
 * table and log by object name, and give null or an empty list where there is none.
 */
#include "PanelFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>
#include <QTextEdit>

#include <cmath>

#include "AFileSelect.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"

namespace PanelFixtures {

namespace {

const double kPi = 3.14159265358979323846;

// The half cosine meets 0 and 1 without a kink; halfway, at 8350, cos(pi / 2) is 0 and the value
// 0.5.
double step(double e)
{
    if (e <= 8340)
        return 0.0;
    if (e >= 8360)
        return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * (e - 8340) / 20);
}

// The squared sine is zero, with zero slope, at both ends. At 8390 the argument is pi / 2, which
// gives the full 0.3.
double whiteLine(double e)
{
    if (e <= 8383 || e >= 8397)
        return 0.0;
    const double s = std::sin(kPi * (e - 8383) / 14);
    return 0.3 * s * s;
}

}  // namespace

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // Opened without the Text flag, so line breaks are written as given. A failed open or a short
    // write gives false.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

DetectorFrame absorbanceFrame(int k, double shiftX, double shiftY)
{
    DetectorFrame f;
    f.width = kFrameSide;
    f.height = kFrameSide;
    f.kind = SampleKind::Float;
    f.bits = 64;
    for (int y = 0; y < kFrameSide; ++y)
        for (int x = 0; x < kFrameSide; ++x) {
            // The bump centred at (14, 17) in frame 0 lies at x = 16 in frame 2 for shiftX = 1.
            // Samples are stored row by row, with x running fastest.
            const double u = x - k * shiftX;
            const double v = y - k * shiftY;
            f.samples.push_back(k + 1 + 0.2 * std::exp(-((u - 14) * (u - 14) + (v - 17) * (v - 17)) / 18.0)
                                + 0.05 * std::sin(u / 3.0) * std::cos(v / 4.0));
        }
    return f;
}

DetectorFrame countFrame(double level)
{
    DetectorFrame f;
    f.width = kFrameSide;
    f.height = kFrameSide;
    f.kind = SampleKind::Unsigned;
    f.bits = 16;
    // The remainder adds 0 to 6, so a level of 5000 gives counts 5000 to 5006; level + 6 has to
    // stay within 65535.
    for (int p = 0; p < kFrameSide * kFrameSide; ++p)
        f.samples.push_back(level + p % 7);
    return f;
}

double ref1At(double e)
{
    return step(e) + whiteLine(e);
}

double ref2At(double e)
{
    return step(e);
}

double targetAt(double e)
{
    return kTargetFraction * ref1At(e) + (1 - kTargetFraction) * ref2At(e);
}

bool writeSpectrum(const QString& path, double (*muAt)(double))
{
    QByteArray text("# energy mu\n");
    // Counting in integers hits both ends, 401 rows in all. With 17 significant digits a double
    // reads back exactly.
    for (int e = 8200; e <= 8600; ++e)
        text += QByteArray::number(e) + ' ' + QByteArray::number(muAt(e), 'g', 17) + '\n';
    return writeText(path, text);
}

bool writeRef1(const QString& path)
{
    return writeSpectrum(path, ref1At);
}

bool writeRef2(const QString& path)
{
    return writeSpectrum(path, ref2At);
}

bool writeTarget(const QString& path)
{
    return writeSpectrum(path, targetAt);
}

const double kPixelA[4] = {0.3, 0.5, 0.2, 0.8};
const double kPixelT[4] = {1.0, 2.0, 0.5, 1.5};

bool writeImage(const QString& path, double e)
{
    QByteArray text("# X-NUM 2\n# Y-NUM 2\n");
    for (int k = 0; k < 4; ++k) {
        // Pixel 3 at 8390 has mu = 1.5 * (0.8 * 1.3 + 0.2 * 1) = 1.86. At 8313 both references are
        // 0, so the four values are 1.
        const double mu = kPixelT[k] * (kPixelA[k] * ref1At(e) + (1 - kPixelA[k]) * ref2At(e));
        text += QByteArray::number(k % 2) + ' ' + QByteArray::number(k / 2) + ' '
                + QByteArray::number(std::exp(-mu), 'g', 17) + '\n';
    }
    return writeText(path, text);
}

bool writeFlatImage(const QString& path, double mu)
{
    QByteArray text("# X-NUM 2\n# Y-NUM 2\n");
    for (int k = 0; k < 4; ++k)
        text += QByteArray::number(k % 2) + ' ' + QByteArray::number(k / 2) + ' '
                + QByteArray::number(std::exp(-mu), 'g', 17) + '\n';
    return writeText(path, text);
}

void choose(AFileSelect* selector, const QString& path)
{
    // Emitting the dialog's own signal runs whatever is connected to it, with no dialog on screen.
    emit selector->fileDialog()->fileSelected(path);
}

void chooseMany(AFileSelect* selector, const QStringList& paths)
{
    emit selector->fileDialog()->filesSelected(paths);
}

QWidget* tableCell(const FourPs& panel, int r, int column)
{
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("CLayout"));
    if (!grid)
        return nullptr;
    QLayoutItem* item = grid->itemAtPosition(r + 2, column);
    return item ? item->widget() : nullptr;
}

QLineEdit* energyField(const FourPs& panel, int r)
{
    // The cast passes null through and turns a widget of another class into null, so callers have
    // to expect it.
    return qobject_cast<QLineEdit*>(tableCell(panel, r, 4));
}

QLineEdit* muField(const FourPs& panel, int r, int k)
{
    return qobject_cast<QLineEdit*>(tableCell(panel, r, 5 + k));
}

QStringList logLines(const FourPs& panel)
{
    auto* log = panel.findChild<QTextEdit*>(QStringLiteral("Message"));
    if (!log)
        return {};
    // An empty log splits into one empty string, which is dropped below, so the result has no
    // entries. A message of several lines counts as several.
    QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    // Every message ends with a line break, so the text ends with an empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeSample(const QString& dir)
{
    const QDir d(dir);
    if (!writeRef1(d.filePath("ref1.dat")) || !writeRef2(d.filePath("ref2.dat"))
        || !writeTarget(d.filePath("target.dat")))
        return false;
    const double energies[] = {8313, 8381, 8390, 8404.5};
    for (int r = 0; r < 4; ++r)
        if (!writeImage(d.filePath(QStringLiteral("img%1.dat").arg(r + 1)), energies[r]))
            return false;
    return true;
}

void loadSample(FourPs& panel, const QString& dir)
{
    const QDir d(dir);
    // The traces expected below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    panel.referenceRows()[0]->findChild<QLineEdit*>("Valence")->setText("2");
    panel.referenceRows()[1]->findChild<QLineEdit*>("Valence")->setText("3");
    choose(panel.spectrumSelectors()[0], d.filePath("ref1.dat"));
    choose(panel.spectrumSelectors()[1], d.filePath("ref2.dat"));
    choose(panel.spectrumSelectors()[4], d.filePath("target.dat"));
    // Each call expects one message, so four images need four, registered before the reading
    // starts; one that never comes fails the test.
    for (int r = 0; r < 4; ++r)
        QTest::ignoreMessage(QtDebugMsg, "size 2 2");
    chooseMany(panel.mapFilesSelector(), {d.filePath("img1.dat"), d.filePath("img2.dat"),
                                          d.filePath("img3.dat"), d.filePath("img4.dat")});
}

}  // namespace PanelFixtures
