#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class A2DData;
class Progress;

struct TextImageLoad
{
    bool opened = false;      // the file could be opened; the image is untouched otherwise
    bool loaded = false;      // a positive width and height and at least one pixel
    QStringList energyTexts;  // field 4 of each ENERGY header line, in file order
    bool cancelled = false;   // stopped by the progress; the image is left empty
};

// Reads an image at one energy from either text layout: the "# 2003901"
// intensity-pair layout or the plain one (x y i [i0] per line).
// With counts, an image of the intensity-pair layout also gets the variance
// of its absorbance from the counting statistics of its intensities, taken
// as photons (A2DData::absorbanceVariance); the file is then read twice.
// With a progress, the stretches of a large text are counted and a cancel
// stops the read between them.
TextImageLoad loadTextImage(const QString& path, A2DData& image, bool counts = false,
                            Progress* progress = nullptr);
TextImageLoad loadTextImageData(const QByteArray& data, A2DData& image, bool counts = false);
// The variances alone, into an image already read from the same file; false
// when the file is not of the intensity-pair layout or no longer gives the
// image's pixels.
bool loadTextImageCounts(const QString& path, A2DData& image);

// How a read shares its work among threads. Only tests change it, to reach
// the threaded paths with small inputs; every choice gives the same image.
namespace TextImageDetail {

struct Tuning
{
    enum class OnePass { Auto, Never, Always };

    // Smaller texts are read on the calling thread alone (bytes).
    qint64 parallelFrom = qint64(4) << 20;
    // Stretches are taken by the threads as they become free, so there are
    // several for each thread: a thread whose core is busy with something
    // else then holds up only the stretch it has (bytes).
    qint64 bytesPerStretch = qint64(1) << 20;
    int maxStretches = 512;
    int threads = 0;  // at most; 0 for one per core
    // Auto reads texts of several stretches in one pass when the room that
    // takes stays in proportion to the text; Always only needs it to fit.
    // Texts that are decoded whole always take two passes.
    OnePass onePass = OnePass::Auto;
    // Counts the stretches read, twice for the two passes; once it is
    // cancelled the stretches left are skipped.
    Progress* progress = nullptr;
    // The variance of each pixel's absorbance in place of the absorbance
    // (intensity pairs only; other layouts read as usual).
    bool counts = false;
};

TextImageLoad loadBytes(const char* data, qint64 size, A2DData& image, const Tuning& tuning);

}  // namespace TextImageDetail
