/*
 * Checks how text is sized to a box and painted there, first as plain arithmetic and then by the
 * marks left on a white image. The arithmetic tests give fitPointSize() and normalised() numbers
 * and compare the results. The painting tests call drawIn() and look at the image through ink(),
 * the rectangle of pixels that are not white; a painter has to be finished before its image is
 * read. The last two tests also ask fit() for the font it would choose, because its size and flags
 * do not show in a picture.
 */
#include <QtTest>
#include <QImage>
#include <QPainter>

#include "DrawText.h"

namespace {

// The bounding box of everything that is not white, or an empty rectangle.
QRect ink(const QImage& img)
{
    // Starts as a null rectangle, and uniting with a null rectangle gives the other one, so the
    // first inked pixel sets the box. Faint pixels from smoothed letter edges count as ink too.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

QImage whiteImage()
{
    // RGB32 has no transparency, so untouched pixels compare equal to qRgb(255, 255, 255), which
    // is what ink() relies on.
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

}  // namespace

class TestDrawText : public QObject
{
    Q_OBJECT
private slots:
    void fitPointSize_data();
    void fitPointSize();
    void normalised_data();
    void normalised();
    void drawsInsideTheNormalisedBox();
    void capLimitsTheSize();
    void unfittedKeepsTheFont();
    void emptyTextAndEmptyBox_data();
    void emptyTextAndEmptyBox();
    void fitsAtTheSizeDrawn_data();
    void fitsAtTheSizeDrawn();
    void tooSmallBoxKeepsLegibleTextWhole();
};

// The text was measured at 10 points, and the smaller of the two ratios of box to text scales
// that. For 60 x 100 and 50 x 10 the ratios are 1.2 and 10, so the width decides and the size is
// 12. A positive maximum then caps the result.
void TestDrawText::fitPointSize_data()
{
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QSizeF>("measured");
    QTest::addColumn<double>("maxSize");
    QTest::addColumn<double>("expected");
    QTest::newRow("20 points") << QSizeF(100, 20) << QSizeF(50, 10) << 0.0 << 20.0;
    QTest::newRow("capped at 12") << QSizeF(100, 20) << QSizeF(50, 10) << 12.0 << 12.0;
    QTest::newRow("negative cap is no cap") << QSizeF(100, 20) << QSizeF(50, 10) << -1.0 << 20.0;
    QTest::newRow("width limits") << QSizeF(60, 100) << QSizeF(50, 10) << 0.0 << 12.0;
    QTest::newRow("shrinks") << QSizeF(25, 20) << QSizeF(50, 10) << 12.0 << 5.0;
    QTest::newRow("empty text") << QSizeF(100, 20) << QSizeF(0, 0) << 12.0 << 10.0;
    // The height alone would allow 20 points, but an extent of zero in one direction is enough to
    // fall back to the 10 points of the measurement.
    QTest::newRow("zero width only") << QSizeF(100, 20) << QSizeF(0, 10) << 0.0 << 10.0;
}

void TestDrawText::fitPointSize()
{
    QFETCH(QSizeF, box);
    QFETCH(QSizeF, measured);
    QFETCH(double, maxSize);
    QFETCH(double, expected);
    QCOMPARE(DrawText::fitPointSize(box, measured, maxSize), expected);
}

void TestDrawText::normalised_data()
{
    QTest::addColumn<QRectF>("given");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("positive") << QRectF(10, 20, 30, 40) << QRectF(10, 20, 30, 40);
    // A height of -40 from y = 60 reaches up to y = 20, so the box starts there with a height of
    // 40.
    QTest::newRow("upwards") << QRectF(10, 60, 30, -40) << QRectF(10, 20, 30, 40);
    QTest::newRow("leftwards") << QRectF(40, 20, -30, 40) << QRectF(10, 20, 30, 40);
    QTest::newRow("both") << QRectF(40, 60, -30, -40) << QRectF(10, 20, 30, 40);
}

void TestDrawText::normalised()
{
    QFETCH(QRectF, given);
    QFETCH(QRectF, expected);
    QCOMPARE(DrawText::normalised(given), expected);
}

// A box given upwards from its y is drawn in the normalised box, and the
// text fills most of the box's height.
void TestDrawText::drawsInsideTheNormalisedBox()
{
    QImage img = whiteImage();
    QPainter p(&img);
    DrawText dt;
    QFont font;
    font.setPointSize(7);
    // The height of -60 from y = 100 means the box from y = 40 to 100, which the check on the ink
    // uses. The 1 asks for fitting and the final 0 sets no cap.
    const QRectF result = dt.drawIn(&p, QRectF(20, 100, 160, -60), font, Qt::AlignCenter, 1, "Hg", 0);
    // The painter is left with the font passed in, at 7 points, and not with the larger one chosen
    // for the box.
    QCOMPARE(p.font().pointSizeF(), 7.0);
    p.end();
    const QRect drawn = ink(img);
    QVERIFY(!drawn.isEmpty());
    QVERIFY2(QRect(20, 40, 160, 60).contains(drawn), qPrintable(QString("ink at %1,%2 %3x%4")
                                                                    .arg(drawn.x())
                                                                    .arg(drawn.y())
                                                                    .arg(drawn.width())
                                                                    .arg(drawn.height())));
    // Letters at 7 points would stay far below this height, so the text must have been enlarged.
    QVERIFY(drawn.height() > 25);
    QVERIFY(result.width() > 0 && result.height() > 0);
}

void TestDrawText::capLimitsTheSize()
{
    DrawText dt;
    const QFont font;
    QImage free = whiteImage(), capped = whiteImage();
    {
        // The inner blocks end each painter before the images are read further down.
        QPainter p(&free);
        dt.drawIn(&p, QRectF(0, 0, 200, 120), font, Qt::AlignCenter, 1, "H", 0);
    }
    {
        QPainter p(&capped);
        dt.drawIn(&p, QRectF(0, 0, 200, 120), font, Qt::AlignCenter, 1, "H", 12);
    }
    QVERIFY(ink(free).height() > 2 * ink(capped).height());
    // Without this check a capped text that was not drawn at all would satisfy the comparison
    // above, since its height would be 0.
    QVERIFY(ink(capped).height() > 0);
}

void TestDrawText::unfittedKeepsTheFont()
{
    DrawText dt;
    QFont font;
    font.setPointSize(9);
    QImage a = whiteImage(), b = whiteImage();
    QRectF result;
    {
        QPainter p(&a);
        // With 0 for fitting, the font is used as it is and the cap of 12 has no effect, so the
        // picture has to equal that of a plain drawText() pixel by pixel.
        result = dt.drawIn(&p, QRectF(0, 0, 200, 120), font, Qt::AlignLeft | Qt::AlignTop, 0, "Text", 12);
    }
    {
        QPainter p(&b);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 200, 120), Qt::AlignLeft | Qt::AlignTop, "Text");
    }
    QCOMPARE(a, b);
    // In this mode an empty rectangle comes back, so a caller cannot take the text's extent from
    // it.
    QCOMPARE(result, QRectF(0, 0, 0, 0));
}

void TestDrawText::emptyTextAndEmptyBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("empty text") << QString() << QRectF(10, 10, 100, 20);
    QTest::newRow("empty box") << QString("1.25") << QRectF(10, 10, 0, 0);
    QTest::newRow("NaN box") << QString("1.25") << QRectF(qQNaN(), 10, 50, 20);
}

// Nothing visible, nothing fails, and the painter keeps its font.
void TestDrawText::emptyTextAndEmptyBox()
{
    QFETCH(QString, text);
    QFETCH(QRectF, box);
    QImage img = whiteImage();
    QPainter p(&img);
    DrawText dt;
    QFont font;
    font.setPointSize(8);
    dt.drawIn(&p, box, font, Qt::AlignCenter, 1, text, 12);
    // Even when there is nothing to draw, the painter ends up with the font passed in, just as
    // after a normal call.
    QCOMPARE(p.font().pointSizeF(), 8.0);
    p.end();
    QVERIFY(ink(img).isEmpty());
}

void TestDrawText::fitsAtTheSizeDrawn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<double>("maxSize");
    // The boxes of a graph at the display window's default size: one text
    // line is 17 px, a label 14 px high.
    QTest::newRow("legend name with underscores") << "ref_v2.dat" << QSizeF(119, 14) << 0.0;
    QTest::newRow("edge jump") << "Edge Jump : 0.999999" << QSizeF(140, 14) << 12.0;
    QTest::newRow("count label") << "-25000" << QSizeF(45, 14) << 12.0;
    QTest::newRow("Japanese title") << QString::fromUtf8("\u4fa1\u6570\u5206\u5e03") << QSizeF(100, 14)
                                    << 12.0;
    QTest::newRow("Japanese edge jump")
        << QString::fromUtf8("\u30a8\u30c3\u30b8\u30b8\u30e3\u30f3\u30d7 : 1") << QSizeF(120, 14) << 12.0;
    QTest::newRow("capped in a large box") << "Eng.[eV]" << QSizeF(300, 40) << 12.0;
    QTest::newRow("wide box, height decides") << "0.5" << QSizeF(300, 13) << 0.0;
}

// Text measured at 10 points and scaled was drawn at a size whose hinted
// extent no longer fitted, and the painter cut it (underscores, last digits).
void TestDrawText::fitsAtTheSizeDrawn()
{
    QFETCH(QString, text);
    QFETCH(QSizeF, box);
    QFETCH(double, maxSize);
    QImage img = whiteImage();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // The image is passed as the device, so the extent is measured at the resolution that the text
    // would be painted with.
    const DrawText::Fitted f = DrawText::fit(QFont(), QRectF(QPointF(0, 0), box), flags, text, maxSize, &img);
    QVERIFY(f.usable);
    // A point is 1/72 inch, so points times dots per inch over 72 gives pixels: 12 points at 96
    // dots per inch are 16 pixels.
    const double pixels = f.font.pointSizeF() * img.logicalDpiY() / 72.0;
    QVERIFY2(pixels >= DrawText::legiblePixels - 1e-6, qPrintable(QString::number(pixels)));
    QVERIFY2(
        f.fits,
        qPrintable(QString("%1 x %2 at %3 px").arg(f.extent.width()).arg(f.extent.height()).arg(pixels)));
    QVERIFY2(f.extent.width() <= box.width() && f.extent.height() <= box.height(),
             qPrintable(QString("%1 x %2").arg(f.extent.width()).arg(f.extent.height())));
    // A cap of 0 means that there is none, so there is nothing to compare. One of the conditions
    // after it is enough: the text nearly fills the width, or the height, or has reached the cap.
    if (maxSize > 0)
        QVERIFY(f.font.pointSizeF() <= maxSize);
    // And the box is used: not more than a little smaller than it must be.
    QVERIFY(f.extent.width() > 0.8 * box.width() || f.extent.height() > 0.7 * box.height()
            || f.font.pointSizeF() == maxSize);
}

// Below the legible size a label is not shrunk further nor cut: it runs
// over its box.
void TestDrawText::tooSmallBoxKeepsLegibleTextWhole()
{
    QImage img = whiteImage();
    const QRectF box(20, 40, 12, 6);
    const DrawText::Fitted f =
        DrawText::fit(QFont(), box, Qt::AlignLeft | Qt::AlignVCenter, "171923", 12, &img);
    // The two flags differ here: the font can be used for drawing, yet the text does not fit. A
    // caller that needs the text inside its box has to look at fits.
    QVERIFY(f.usable);
    QVERIFY(!f.fits);
    QCOMPARE(f.font.pointSizeF() * img.logicalDpiY() / 72.0, DrawText::legiblePixels);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawText().drawIn(&p, box, QFont(), Qt::AlignLeft | Qt::AlignVCenter, 1, "171923", 12);
    }
    const QRect drawn = ink(img);
    // The measured extent includes the blank space beside the outer digits, hence the 3 pixels
    // allowed. A text cut at the box would be at most 12 pixels wide.
    QVERIFY(drawn.width() >= f.extent.width() - 3);
}

QTEST_MAIN(TestDrawText)
#include "tst_drawtext.moc"
