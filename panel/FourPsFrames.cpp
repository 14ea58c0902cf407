/*
 * Forwards the reading of frame rows, the binning, the session's flat and dark files and the
 * taking of a stack to frameRows. None of these calls tests that pointer, so frameRows must be set
 * before the first of them.
 */
#include "FourPs.h"

#include "PanelFrames.h"

// The panel's public face of its detector-frame rows, which PanelFrames holds.

QVector<int> FourPs::readFrameRows(const QMap<int, FrameSource>& fresh, const QMap<int, double>& energies,
                                   bool freshOnly)
{
    return frameRows->readRows(fresh, energies, freshOnly);
}
int FourPs::frameBinning() const
{
    return frameRows->binning();
}
void FourPs::setFrameBinning(int n)
{
    frameRows->setBinning(n);
}
const QString& FourPs::sessionFlat() const
{
    return frameRows->flat();
}
const QString& FourPs::sessionDark() const
{
    return frameRows->dark();
}
void FourPs::setFieldFiles(const QString& flat, const QString& dark)
{
    frameRows->setFieldFiles(flat, dark);
}
bool FourPs::takeStackFrames(const FrameSource& stack)
{
    return frameRows->takeStack(stack);
}
