/*
 * Makes synthetic absorption spectra and images in a temporary folder, feeds them to a FourPs
 * panel and captures what is painted. The constructor writes the spectra; the images come later,
 * since loadImages computes them from the reference values the panel itself reports. References
 * therefore load first, and loadAll keeps that order before it recalculates.
 */
#include "GraphFixture.h"

#include <QFile>
#include <QGridLayout>
#include <QTest>
#include <QTextStream>

#include <cmath>

#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"

namespace {

// The default energies of the first four rows, where the images are taken.
const double imageEnergies[4] = {8313, 8381, 8390, 8404.5};

// An arctangent edge on a falling line, plus a Gaussian peak 8 eV above the edge. At e = e0 the
// arctangent is 0, so the edge has reached half its jump.
double reference(int k, double e)
{
    const double e0 = k == 0 ? 8340.0 : 8346.0;
    const double jump = k == 0 ? 1.0 : 1.2;
    return 0.3 - 2e-4 * (e - 8200.0) + jump * (0.5 + std::atan((e - e0) / 3.0) / M_PI)
           + 0.4 * jump * std::exp(-std::pow((e - e0 - 8.0) / 6.0, 2));
}

// The share weighs curve 0 against curve 1: 1.0 writes the first alone, 0.0 the second, 0.3 the
// target. Steps of 2.0 are exact in a double, so the last row is 8600.
bool writeSpectrum(const QString& path, double share)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out << "# energy mu\n";
    for (double e = 8200.0; e <= 8600.0; e += 2.0)
        out << QString::number(e, 'f', 1) << ' '
            << QString::number(share * reference(0, e) + (1 - share) * reference(1, e), 'g', 12) << '\n';
    return true;
}

}  // namespace

GraphFixture::GraphFixture(int mapWidth, int mapHeight)
    : width(mapWidth)
    , height(mapHeight)
{
    writeSpectrum(refPath(0), 1.0);
    writeSpectrum(refPath(1), 0.0);
    writeSpectrum(targetPath(), 0.3);
}

QString GraphFixture::refPath(int k) const
{
    return dir.filePath(QStringLiteral("ref%1.dat").arg(k + 1));
}

QString GraphFixture::targetPath() const
{
    return dir.filePath(QStringLiteral("target.dat"));
}

void GraphFixture::loadReferences(FourPs& panel) const
{
    for (int k = 0; k < 2; ++k)
        static_cast<AFileSelect*>(panel.spectrumSelectors()[k])->newFile(refPath(k));
}

void GraphFixture::loadTarget(FourPs& panel) const
{
    static_cast<AFileSelect*>(panel.spectrumSelectors()[4])->newFile(targetPath());
}

void GraphFixture::loadImages(FourPs& panel, bool mirrored) const
{
    QStringList paths;
    for (int j = 0; j < 4; ++j) {
        const double e = imageEnergies[j];
        const double r1 = panel.spectrumSelectors()[0]->valueAt(SubPre, e);
        const double r2 = panel.spectrumSelectors()[1]->valueAt(SubPre, e);
        const QString path = dir.filePath(QStringLiteral("image%1.txt").arg(j + 1));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            continue;
        // Declared after the file, the stream is destroyed first and flushes into it while it is
        // still open. Both end with each turn of the loop, so the images are complete before
        // newFiles gets their paths.
        QTextStream out(&f);
        out << "# X-NUM " << width << "\n# Y-NUM " << height << '\n';
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // For width 6, column 0 has share 1/7, or 6/7 when mirrored; no column reaches 0
                // or 1.
                const double f1 = share(mirrored ? width - 1 - x : x);
                const double mu = thickness(y) * (f1 * r1 + (1 - f1) * r2) + 0.3;
                // The logarithm of 1000 over the third column gives mu back.
                out << x << ' ' << y << ' ' << QString::number(1000.0 * std::exp(-mu), 'g', 15) << " 1000\n";
            }
        paths << path;
    }
    panel.mapFilesSelector()->newFiles(paths);
}

void GraphFixture::loadAll(FourPs& panel) const
{
    loadReferences(panel);
    loadTarget(panel);
    loadImages(panel);
    // A new image starts no recalculation of its own; the user's next change does.
    panel.calcBoth();
}

bool GraphFixture::showWindows(FourPs& panel)
{
    panel.displayWindow()->show();
    panel.resultMapWindow()->show();
    panel.dataMapWindow()->show();
    // Windows open shrunk to the screen, and the offscreen one is small: the
    // graphs are drawn at the size a large screen gives them, whatever the
    // platform's screen.
    panel.displayWindow()->resize(panel.displayWindow()->sizeHint());
    return QTest::qWaitForWindowExposed(panel.displayWindow())
           && QTest::qWaitForWindowExposed(panel.resultMapWindow())
           && QTest::qWaitForWindowExposed(panel.dataMapWindow());
}

QWidget* GraphFixture::tableCell(FourPs& panel, int row, int column)
{
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("CLayout"));
    // Two grid rows lie above data row 0. A missing grid, an empty cell or an item without a
    // widget gives null.
    QLayoutItem* item = grid ? grid->itemAtPosition(row + 2, column) : nullptr;
    return item ? item->widget() : nullptr;
}

QImage GraphFixture::paint(DispArea* area)
{
    // One fixed pixel format without alpha lets colours be compared whatever format the grab has.
    return area->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QVector<GraphFixture::DrawnText> GraphFixture::drawnTexts(QWidget* widget)
{
    return TextRecorder::of(widget);
}
