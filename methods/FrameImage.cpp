#include "FrameImage.h"

#include <QFileInfo>

#include "A2DData.h"
#include "EnergyList.h"
#include "Hdf5Stack.h"
#include "TiffStack.h"

namespace {

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

bool readTiffField(const QString& path, DetectorFrame& field, QString& error)
{
    TiffStack file;
    return file.open(path, error) && file.readFrame(0, field, error);
}

}  // namespace

bool FrameImage::contents(const FrameSource& source, StackContents& out, QString& error)
{
    out = StackContents();
    if (source.hdf5) {
        Hdf5Stack stack;
        if (!stack.open(source.file, orDefault(source.dataset, Hdf5Stack::defaultData()), error))
            return false;
        out.frames = stack.frameCount();
        const QString energies = orDefault(source.energyDataset, Hdf5Stack::defaultEnergy());
        if (stack.hasDataset(energies)) {
            if (!stack.readEnergies(energies, out.energies, error))
                return false;
            out.energySource = energies;
        }
        return true;
    }
    TiffStack stack;
    if (!stack.open(source.file, error))
        return false;
    out.frames = stack.frameCount();
    // A list the session names must be there; one beside the stack is
    // taken only when it is.
    QString list = source.energies;
    if (list.isEmpty() && QFileInfo(EnergyList::besideStack(source.file)).isFile())
        list = EnergyList::besideStack(source.file);
    if (!list.isEmpty()) {
        if (!EnergyList::read(list, out.frames, out.energies, error))
            return false;
        out.energySource = list;
    }
    return true;
}

bool FrameImage::read(const FrameSource& source, int binning, AbsorbanceMap& out, QString& error)
{
    DetectorFrame data;
    DetectorFrame flat;
    DetectorFrame dark;
    bool hasFlat = false;
    bool hasDark = false;
    if (source.hdf5) {
        Hdf5Stack stack;
        if (!stack.open(source.file, orDefault(source.dataset, Hdf5Stack::defaultData()), error)
            || !stack.readFrame(source.frame, data, error))
            return false;
        hasFlat = stack.hasDataset(Hdf5Stack::defaultWhite());
        hasDark = stack.hasDataset(Hdf5Stack::defaultDark());
        if ((hasFlat && !stack.readAverage(Hdf5Stack::defaultWhite(), flat, error))
            || (hasDark && !stack.readAverage(Hdf5Stack::defaultDark(), dark, error)))
            return false;
    } else {
        TiffStack stack;
        if (!stack.open(source.file, error) || !stack.readFrame(source.frame, data, error))
            return false;
        hasFlat = !source.flat.isEmpty();
        hasDark = !source.dark.isEmpty();
        if ((hasFlat && !readTiffField(source.flat, flat, error))
            || (hasDark && !readTiffField(source.dark, dark, error)))
            return false;
    }
    const QString name = tr("frame %1 of %2").arg(source.frame).arg(source.file);
    return FrameAbsorbance::absorbance(data, hasFlat ? &flat : nullptr, hasDark ? &dark : nullptr, binning, name,
                                       out, error);
}

void FrameImage::fill(const AbsorbanceMap& map, A2DData& image)
{
    image.headerLines.clear();
    image.pixels.clear();
    image.clearAbsorbance();
    image.width = map.width;
    image.height = map.height;
    const qint64 n = qint64(map.width) * map.height;
    if (n <= 0 || n > A2DData::MaxPixels) {
        image.width = image.height = 0;
        return;
    }
    image.pixels.resize(int(n));
    Pixel2D* p = image.pixels.data();
    for (int r = 0; r < map.height; ++r)
        for (int c = 0; c < map.width; ++c, ++p) {
            p->x = c;
            p->y = r;
            p->i = map.values[size_t(c + qint64(map.width) * r)];
            p->i0 = 0.0;
        }
    image.fillAbsorbance();
}
