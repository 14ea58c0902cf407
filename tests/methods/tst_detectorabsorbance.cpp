/*
 * Writes the same synthetic counts as a text image, TIFF files and an HDF5 file, reads them back
 * and requires the three absorbance maps to agree to the bit. The frames come from a fixed integer
 * formula, so a failing pixel can be reproduced. The files are written first, then the stacks are
 * opened and the flat and dark fields read, and then a loop takes one frame at a time through the
 * readers and the absorbance calculation. Pixels are numbered along rows, y * W + x.
 */
#include <QtTest>
#include <QLoggingCategory>

#include <cstring>

#include "A2DData.h"
#include "FrameAbsorbance.h"
#include "Hdf5Stack.h"
#include "Hdf5Writer.h"
#include "TextImage.h"
#include "TiffStack.h"
#include "TiffWriter.h"

namespace {

// Width and height differ so that a mix-up of the two shows. The debug message expected below
// spells out both numbers, so change them together.
constexpr int W = 13;
constexpr int H = 9;

// Gives whole counts from 300 to 60299 that vary with pixel and salt: pixel 0 is 300 for salt 0
// and, with 104729 % 60000 = 44729, 45029 for salt 1.
DetectorFrame counts(int salt)
{
    DetectorFrame f;
    f.width = W;
    f.height = H;
    f.kind = SampleKind::Unsigned;
    f.bits = 32;
    for (int p = 0; p < W * H; ++p)
        f.samples.push_back(double(300 + (p * 7919 + salt * 104729) % 60000));
    return f;
}

// Compares representations, not values, so 0.0 and -0.0 differ and a rounding difference in the
// last digit is caught.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// One set of counts reaches the maps through three doors: a text image of
// intensities (i = data - dark, i0 = flat - dark), a TIFF stack with flat
// and dark TIFF files, and an HDF5 file whose flat and dark fields are
// averaged from two frames each. Where the numbers are the same, so must
// the absorbance be, to the bit.
class TestDetectorAbsorbance : public QObject
{
    Q_OBJECT
private slots:
    void sameFromTextTiffAndHdf5();
};

void TestDetectorAbsorbance::sameFromTextTiffAndHdf5()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QTemporaryDir dir;
    std::vector<DetectorFrame> data;
    for (int k = 0; k < 3; ++k)
        data.push_back(counts(k));
    // Pairs whose means are whole counts, so that the averaged fields are
    // the numbers the text carries.
    DetectorFrame flatA = counts(10);
    DetectorFrame flatB = flatA;
    DetectorFrame darkA = counts(20);
    DetectorFrame darkB = darkA;
    for (int p = 0; p < W * H; ++p) {
        // The offsets cancel in the mean: at p % 5 = 4 they are 70008 and 69992, mean 70000. The
        // averaged flat is then at least 70300, above the largest data count of 60299, so the
        // absorbance stays positive.
        flatA.samples[size_t(p)] += 70000 + 2 * (p % 5);
        flatB.samples[size_t(p)] += 70000 - 2 * (p % 5);
        // At p % 3 = 2 the pair is 22 and 38, whose mean is the 30 that the text image subtracts.
        darkA.samples[size_t(p)] = 20 + p % 3;
        darkB.samples[size_t(p)] = 40 - p % 3;
    }
    DetectorFrame flat = flatA;
    DetectorFrame dark = darkA;
    for (int p = 0; p < W * H; ++p) {
        flat.samples[size_t(p)] = (flatA.samples[size_t(p)] + flatB.samples[size_t(p)]) / 2;
        dark.samples[size_t(p)] = 30;
    }

    QString error;
    const QString tiff = dir.filePath("stack.tif");
    const QString tiffFlat = dir.filePath("flat.tif");
    const QString tiffDark = dir.filePath("dark.tif");
    QVERIFY(writeTiffStack(tiff, data, TiffLayout(), error));
    QVERIFY(writeTiffStack(tiffFlat, {flat}, TiffLayout(), error));
    QVERIFY(writeTiffStack(tiffDark, {dark}, TiffLayout(), error));
    ExchangeContent content;
    content.data = data;
    content.white = {flatA, flatB};
    content.dark = {darkA, darkB};
    content.chunked = true;
    content.deflate = true;
    const QString hdf5 = dir.filePath("stack.h5");
    QVERIFY(writeExchangeFile(hdf5, content, error));

    TiffStack tiffStack;
    TiffStack flatFile;
    TiffStack darkFile;
    QVERIFY2(tiffStack.open(tiff, error) && flatFile.open(tiffFlat, error) && darkFile.open(tiffDark, error),
             qPrintable(error));
    DetectorFrame tiffFlatFrame;
    DetectorFrame tiffDarkFrame;
    QVERIFY(flatFile.readFrame(0, tiffFlatFrame, error) && darkFile.readFrame(0, tiffDarkFrame, error));
    Hdf5Stack hdf5Stack;
    QVERIFY2(hdf5Stack.open(hdf5, Hdf5Stack::defaultData(), error), qPrintable(error));
    DetectorFrame hdf5Flat;
    DetectorFrame hdf5Dark;
    QVERIFY(hdf5Stack.readAverage(Hdf5Stack::defaultWhite(), hdf5Flat, error));
    QVERIFY(hdf5Stack.readAverage(Hdf5Stack::defaultDark(), hdf5Dark, error));

    for (int k = 0; k < 3; ++k) {
        QByteArray text = "# X-NUM " + QByteArray::number(W) + "\n# Y-NUM " + QByteArray::number(H) + "\n";
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t p = size_t(y * W + x);
                // The counts are whole, so zero decimals lose nothing; a sample of 300 is written
                // as 270.
                text += QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
                        + QByteArray::number(data[size_t(k)].samples[p] - 30, 'f', 0) + ' '
                        + QByteArray::number(flat.samples[p] - 30, 'f', 0) + '\n';
            }
        A2DData image;
        // QTest fails the function if this message does not arrive, so the line also checks that
        // the header's sizes were read.
        QTest::ignoreMessage(QtDebugMsg, "size 13 9");
        QVERIFY(loadTextImageData(text, image).loaded);

        DetectorFrame fromTiff;
        DetectorFrame fromHdf5;
        QVERIFY(tiffStack.readFrame(k, fromTiff, error));
        QVERIFY(hdf5Stack.readFrame(k, fromHdf5, error));
        AbsorbanceMap tiffMap;
        AbsorbanceMap hdf5Map;
        QVERIFY(
            FrameAbsorbance::absorbance(fromTiff, &tiffFlatFrame, &tiffDarkFrame, 1, tiff, tiffMap, error));
        QVERIFY(FrameAbsorbance::absorbance(fromHdf5, &hdf5Flat, &hdf5Dark, 1, hdf5, hdf5Map, error));
        QCOMPARE(image.pixelCount(), W * H);
        for (int p = 0; p < W * H; ++p) {
            const double fromText = image.absorbanceAt(p);
            QVERIFY2(sameBits(tiffMap.values[size_t(p)], fromText), qPrintable(QString::number(p)));
            QVERIFY2(sameBits(hdf5Map.values[size_t(p)], fromText), qPrintable(QString::number(p)));
        }
    }
}

QTEST_GUILESS_MAIN(TestDetectorAbsorbance)
#include "tst_detectorabsorbance.moc"
