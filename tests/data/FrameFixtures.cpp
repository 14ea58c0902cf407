/*
 * Makes detector frames with computable samples, reads files back as bytes, and writes one large
 * deflated TIFF.
 */
#include "FrameFixtures.h"

#include <QFile>

#include "TiffWriter.h"

DetectorFrame pattern(int w, int h, SampleKind kind, int bits, int page)
{
    DetectorFrame f;
    f.width = w;
    f.height = h;
    f.kind = kind;
    f.bits = bits;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = x * 7 + y * 131 + page * 1009;
            double v = 0;
            if (kind == SampleKind::Float)
                v = bits == 32 ? double(float(k * 0.37 - 50.0)) : k * 0.37e-3 - 1e-7 * y;
            else if (kind == SampleKind::Unsigned)
                v = bits == 8 ? k % 256 : bits == 16 ? 40000 + k % 25000 : 4000000000.0 + k;
            else
                v = bits == 8 ? k % 256 - 128 : bits == 16 ? k % 60000 - 30000 : -2000000000.0 + k * 3.0;
            f.samples.push_back(v);
        }
    return f;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeLargeDeflatedFrame(const QString& path, QString& error)
{
    DetectorFrame f;
    f.width = 4096;
    f.height = 4096;
    f.kind = SampleKind::Float;
    f.bits = 32;
    f.samples.assign(size_t(f.width) * size_t(f.height), 0.5);
    TiffLayout deflated;
    deflated.deflate = true;
    deflated.rowsPerStrip = 64;
    return writeTiffStack(path, {f}, deflated, error);
}
