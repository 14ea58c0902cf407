/*
 * Reads and writes a map's mask as an image and converts between image rows and map rows. read()
 * looks at the first bytes and either passes the file to readTiff() or decodes it as PNG; both
 * check size and format and build a local mask. The caller's mask is assigned only at the very
 * end, so a failed read leaves it as it was. imageRow() serves both directions, so a mask written
 * and read with the same row order comes back unturned.
 */
#include "MaskFile.h"

#include "AtomicFile.h"
#include "Mask.h"
#include "RegularFile.h"
#include "TiffStack.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

bool sizeFits(const QString& path, int w, int h, int width, int height, QString& error)
{
    if (w == width && h == height)
        return true;
    error = MaskFile::tr("The mask %1 is %2 x %3 pixels, the map is %4 x %5.")
                .arg(path)
                .arg(w)
                .arg(h)
                .arg(width)
                .arg(height);
    return false;
}

// The image row that holds map row r.
int imageRow(int r, int height, RowOrder rows)
{
    // With height 4 and rows counted upwards, map row 0 lies in image row 3 and map row 3 in image
    // row 0. The flip is its own inverse, so reading and writing share it.
    return rows == RowOrder::TopDown ? r : height - 1 - r;
}

bool readTiff(const QString& path, int width, int height, RowOrder rows, Mask& mask, QString& error)
{
    TiffStack tiff;
    QString why;
    DetectorFrame frame;
    // Only the first frame is used. The || stops at the first failure, so why belongs to the call
    // that failed.
    if (!tiff.open(path, why) || !tiff.readFrame(0, frame, why)) {
        error = MaskFile::tr("The mask %1 cannot be read: %2").arg(path, why);
        return false;
    }
    // The samples arrive as doubles whatever the file held, so the sample type has to be checked
    // here.
    if (frame.kind != SampleKind::Unsigned || frame.bits != 8) {
        error = MaskFile::tr("The mask %1 is not an 8-bit grey image.").arg(path);
        return false;
    }
    if (!sizeFits(path, frame.width, frame.height, width, height, error))
        return false;
    Mask m = Mask::keepingAll(width, height);
    char* keep = m.keep.data();
    for (int r = 0; r < height; ++r) {
        // The offsets are computed in 64 bits, as rows times width could overflow an int on a
        // large map.
        const double* row = frame.samples.data() + qint64(imageRow(r, height, rows)) * width;
        for (int c = 0; c < width; ++c)
            keep[qint64(r) * width + c] = row[c] != 0.0;
    }
    mask = m;
    return true;
}

}  // namespace

bool MaskFile::read(const QString& path, int width, int height, RowOrder rows, Mask& mask, QString& error)
{
    // The check comes before the open, since opening something like a pipe could block. A missing
    // file is let through, so that the open below reports it.
    if (const RegularFile::Kind kind = RegularFile::kindOf(path);
        kind != RegularFile::Kind::Regular && kind != RegularFile::Kind::Missing) {
        error = tr("The mask %1 cannot be read: %2.").arg(path, RegularFile::reason(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("The mask %1 cannot be opened.").arg(path);
        return false;
    }
    const QByteArray magic = file.peek(4);
    file.close();
    // The length 4 is given because both signatures contain a zero byte, at which a plain C string
    // would end. A file shorter than four bytes matches neither and goes on to the PNG reader.
    if (magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4))
        return readTiff(path, width, height, rows, mask, error);

    QImageReader reader(path, "png");
    // The size is checked before the pixels are decoded, so a file that
    // claims a huge image allocates nothing.
    const QSize size = reader.size();
    if (!size.isValid()) {
        error = tr("The mask %1 is neither a PNG nor a TIFF image.").arg(path);
        return false;
    }
    if (!sizeFits(path, size.width(), size.height(), width, height, error))
        return false;
    const QImage image = reader.read();
    if (image.isNull()) {
        error = tr("The mask %1 cannot be read: %2").arg(path, reader.errorString());
        return false;
    }
    if (image.format() != QImage::Format_Grayscale8 && image.format() != QImage::Format_Indexed8) {
        error = tr("The mask %1 is not an 8-bit grey image.").arg(path);
        return false;
    }
    const bool indexed = image.format() == QImage::Format_Indexed8;
    Mask m = Mask::keepingAll(width, height);
    char* keep = m.keep.data();
    for (int r = 0; r < height; ++r) {
        const uchar* line = image.constScanLine(imageRow(r, height, rows));
        // An indexed pixel is a palette position, not a grey value: index 0 may stand for white
        // and must then be kept. Its colour is looked up before the test against 0.
        for (int c = 0; c < width; ++c)
            keep[qint64(r) * width + c] = indexed ? qGray(image.color(line[c])) != 0 : line[c] != 0;
    }
    mask = m;
    return true;
}

bool MaskFile::write(const QString& path, const Mask& mask, RowOrder rows, QString& error)
{
    // The loop below reads one entry per pixel, so keep must hold exactly width x height of them.
    if (mask.isEmpty() || mask.keep.size() != qint64(mask.width) * mask.height) {
        error = tr("There is no mask to save.");
        return false;
    }
    QImage image(mask.width, mask.height, QImage::Format_Grayscale8);
    for (int r = 0; r < mask.height; ++r) {
        uchar* line = image.scanLine(imageRow(r, mask.height, rows));
        for (int c = 0; c < mask.width; ++c)
            line[c] = mask.kept(qint64(r) * mask.width + c) ? 255 : 0;
    }
    AtomicFile file(path);
    // The order matters: commit() is reached only once the whole image has been encoded without
    // error.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "png") || !file.commit()) {
        error = file.reason().isEmpty() ? tr("Can't open the file [%1]").arg(path)
                                        : tr("Can't write the file [%1]: %2").arg(path, file.reason());
        return false;
    }
    return true;
}
