#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "TextRecorder.h"

class DispArea;
class FourPs;
class QWidget;

// A small data set on disk and the steps that load it into a panel the way
// a user does: two references with edges 6 eV apart, a target mixing them
// 3 : 7, and images at the first four default energies in which the first
// reference's share runs from left to right and the thickness grows upwards.
class GraphFixture
{
public:
    explicit GraphFixture(int mapWidth = 6, int mapHeight = 4);

    const int width;
    const int height;
    bool ok() const { return dir.isValid(); }

    QString refPath(int k) const;  // k = 0, 1
    QString targetPath() const;

    void loadReferences(FourPs& panel) const;
    void loadTarget(FourPs& panel) const;
    // Needs the references loaded: the images are made from the panel's own
    // background-subtracted references, so that the fit is exact. Mirrored,
    // the share runs from right to left instead.
    void loadImages(FourPs& panel, bool mirrored = false) const;
    // All three, then the full recalculation.
    void loadAll(FourPs& panel) const;

    // The first reference's share and the thickness built into pixel (x, y).
    double share(int x) const { return (x + 1.0) / (width + 1.0); }
    double thickness(int y) const { return 0.5 + 1.0 * y / height; }

    // Shows the panel's graph window and both maps, and waits until they are on screen.
    static bool showWindows(FourPs& panel);
    // A cell of the energy-point table: data row r (0..7), column as in the table.
    static QWidget* tableCell(FourPs& panel, int row, int column);
    // The area of one graph of the display window, painted afresh.
    static QImage paint(DispArea* area);

    using DrawnText = ::DrawnText;
    // The texts a widget draws when it paints itself, in order.
    static QVector<DrawnText> drawnTexts(QWidget* widget);

private:
    QTemporaryDir dir;
};
