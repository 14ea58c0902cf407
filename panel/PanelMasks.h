#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include "Mask.h"
#include "RegionStats.h"

class FourPs;
class MaskControls;
class MouseC;
struct MapSnapshot;

// The panel's mask and regions: the controls under "Write", the mask loaded,
// drawn or saved, the threshold's, the region being drawn on the result map,
// the statistics and the fit of a region. The panel calls it in its order of
// calculations (apply after each map) and forwards its public calls here; it
// reads the panel's map result and widgets, which stay the store of settings.
class PanelMasks : public QObject
{
    Q_OBJECT
public:
    explicit PanelMasks(FourPs& panel);

    MaskControls* controls() const { return controlsFrame; }
    // The mask the last map was counted with; empty when there is none.
    const Mask& applied() const { return shownOne; }
    // The mask loaded or drawn, before any threshold, and its image file.
    const Mask& chosen() const { return base; }
    const QString& file() const { return imagePath; }
    double pixelSizeMicrometres() const;
    // The valences of the references the last map fitted, in order.
    QVector<double> fittedValences() const;
    QVector<QuantityStats> statistics() const;
    QString statisticsText() const;
    const QVector<QPointF>& regionPoints() const { return regionMuts; }
    // The pixels a region spectrum is taken over: the pixel clicked on the
    // result map with no region tool chosen, or else the mask as the region
    // fit takes it (the whole map without one).
    Mask spectrumMask() const;
    // The region's mean absorbance at the used rows, as last shown; empty
    // until "Show spectrum".
    const QVector<RegionSpectrumPoint>& shownSpectrum() const { return spectrum; }
    qint64 shownSpectrumPixels() const { return spectrumPixels; }
    // The pixel marked by a click, -1 for none.
    qint64 markedPixel() const;
    // The regions drawn since the mask was last loaded, cleared or saved, in
    // drawing order: what a session keeps of a drawn mask.
    const QVector<MaskRegion>& drawnRegions() const { return drawn; }
    // The regions a session names, drawn at the next map calculation, when
    // the map's size is known.
    void setRegions(const QVector<MaskRegion>& regions);

    // After a map that ran: the applied mask, and the map's pixels counted
    // without the masked ones.
    void apply();
    // Before a map: no mask applies to a map not yet made.
    void forgetApplied() { shownOne = Mask(); }
    // The region being drawn, as the result map outlines it.
    void outline(MapSnapshot& s) const;

public slots:
    // Each logs what went wrong and then changes nothing.
    bool load(const QString& file);
    // The mask image a session names: read at the next map calculation.
    void setFile(const QString& file);
    bool save(const QString& file);
    void clear();
    // Adds (or subtracts, as "Subtract" says) a region and recalculates.
    void addRegion(const MaskRegion& region);
    void showStatistics();
    bool fitRegion();
    // Takes the region's spectrum now and shows it in "Muts".
    bool showSpectrum();
    // Writes the region's spectrum as CSV; false, with the reason in the log.
    bool exportSpectrum(const QString& file);
    void pressed(MouseC* m);
    void dragged(MouseC* m);
    void released(MouseC* m);

private:
    FourPs& panel;
    MaskControls* controlsFrame = nullptr;
    Mask base;
    QString imagePath;
    bool pending = false;  // imagePath is still to be read
    Mask shownOne;
    // The region being drawn, in map pixels.
    QVector<QPointF> corners;
    // Energy and mean absorbance of the used rows at the last region fit.
    QVector<QPointF> regionMuts;
    QVector<MaskRegion> drawn;
    QVector<MaskRegion> replay;
    // The pixel clicked, and the map size it was clicked on.
    qint64 marked = -1;
    int markedWidth = 0, markedHeight = 0;
    QVector<RegionSpectrumPoint> spectrum;
    qint64 spectrumPixels = 0;
};
