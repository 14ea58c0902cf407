/*
 * Hands the calls for masks, regions and their statistics on to masks. Only maskControls and
 * pixelSizeMicrometres can be called while masks is null; the others use it untested and need it
 * set first. Where a reference is returned nothing is copied here, so a caller that needs the
 * value beyond the next change of mask or regions must take its own copy.
 */
#include "FourPs.h"

#include "PanelMasks.h"

// The panel's public face of its masks and regions, which PanelMasks holds.

MaskControls* FourPs::maskControls() const
{
    return masks ? masks->controls() : nullptr;
}
double FourPs::pixelSizeMicrometres() const
{
    // Without masks the size is 0, so a caller must not divide by it unchecked.
    return masks ? masks->pixelSizeMicrometres() : 0.0;
}
const Mask& FourPs::appliedMask() const
{
    return masks->applied();
}
const Mask& FourPs::chosenMask() const
{
    return masks->chosen();
}
const QString& FourPs::maskFile() const
{
    return masks->file();
}
bool FourPs::loadMask(const QString& path)
{
    return masks->load(path);
}
void FourPs::setMaskFile(const QString& path)
{
    masks->setFile(path);
}
bool FourPs::saveMask(const QString& path)
{
    return masks->save(path);
}
void FourPs::clearMask()
{
    masks->clear();
}
void FourPs::addRegion(const MaskRegion& region)
{
    masks->addRegion(region);
}
QVector<QuantityStats> FourPs::regionStatistics() const
{
    return masks->statistics();
}
QVector<double> FourPs::fittedValences() const
{
    return masks->fittedValences();
}
QString FourPs::statisticsText() const
{
    return masks->statisticsText();
}
void FourPs::showStatistics()
{
    masks->showStatistics();
}
bool FourPs::fitRegion()
{
    return masks->fitRegion();
}
const QVector<QPointF>& FourPs::regionPoints() const
{
    return masks->regionPoints();
}
const QVector<MaskRegion>& FourPs::drawnRegions() const
{
    return masks->drawnRegions();
}
void FourPs::setRegions(const QVector<MaskRegion>& regions)
{
    masks->setRegions(regions);
}
