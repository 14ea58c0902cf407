#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>

#include "FrameAlign.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A sample of blobs of several sizes on a slope, evaluated where it stands
// after drifting by (driftX, driftY): its content moves by the drift, so
// the frame is not a wrapped copy and its edges bring in new content, as a
// real drift does.
AbsorbanceMap scene(int w, int h, double driftX, double driftY, double noise = 0.0, unsigned seed = 7)
{
    // The blobs have a fixed seed of their own, so two scenes of one size hold the same blobs
    // whatever their drift or noise. A different size spreads them differently, and such scenes
    // cannot be compared.
    std::mt19937 blobs(1234);
    std::uniform_real_distribution<double> where(-10.0, 1.0);
    struct Blob
    {
        double x, y, s, a;
    };
    std::vector<Blob> list;
    for (int k = 0; k < 60; ++k) {
        const double u = std::uniform_real_distribution<double>(0, 1)(blobs);
        const double v = std::uniform_real_distribution<double>(0, 1)(blobs);
        // Centres reach 10 pixels beyond each edge, so a drift can bring blobs into view. The
        // width runs from 6.5 for a draw of -10 down to just above 1 for a draw near 1; a draw of
        // -4 gives 3.5. It never reaches zero, which the division by its square relies on.
        list.push_back({u * (w + 20) - 10, v * (h + 20) - 10, 1.5 + 5 * where(blobs) / -10.0,
                        std::uniform_real_distribution<double>(0.2, 1.0)(blobs)});
    }
    std::mt19937 noiseSource(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    AbsorbanceMap m;
    m.width = w;
    m.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A blob centred at 50 appears at x = 53 for a drift of 3, since 53 - 3 = 50: positive
            // drift moves the content towards larger x.
            const double px = x - driftX;
            const double py = y - driftY;
            double v = 0.3 + 0.002 * px - 0.001 * py;
            for (const Blob& b : list)
                v += b.a * std::exp(-((px - b.x) * (px - b.x) + (py - b.y) * (py - b.y)) / (2 * b.s * b.s));
            m.values.push_back(v + noise * gauss(noiseSource));
        }
    return m;
}

// Frames of one sample at energies of different contrast: a broad dome of
// thickness (times `dome`) and the blobs of scene() (times `detail`,
// negative where the contrast has turned over), drifted, over a pattern
// every frame shares as a flat field's noise and row offsets, and with
// noise and row offsets of its own.
AbsorbanceMap mixture(int w, int h, double driftX, double driftY, double dome, double detail, unsigned seed)
{
    const AbsorbanceMap blobs = scene(w, h, driftX, driftY);
    std::mt19937 shared(99);
    std::mt19937 own(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    AbsorbanceMap m;
    m.width = w;
    m.height = h;
    for (int y = 0; y < h; ++y) {
        const double rows = 0.003 * gauss(shared) + 0.003 * gauss(own);
        for (int x = 0; x < w; ++x) {
            const double u = (x - driftX) / w - 0.45;
            const double v = (y - driftY) / h - 0.5;
            const double thickness = std::exp(-(u * u + v * v) / (2 * 0.3 * 0.3));
            m.values.push_back(dome * thickness + detail * (blobs.values[size_t(y * w + x)] - 0.3) + rows
                               + 0.004 * gauss(shared) + 0.004 * gauss(own));
        }
    }
    return m;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

class TestFrameAlign : public QObject
{
    Q_OBJECT
private slots:
    void recoversDrift_data();
    void recoversDrift();
    void missingPixelsTakeNoPart();
    void faintFrameFollowsTheMix();
    void sameShiftsOnAnyThreadCount();
    void shiftedFrame_data();
    void shiftedFrame();
    void missingPixelDoesNotSpread();
    void refusals();
    void message_data();
    void message();
};

void TestFrameAlign::recoversDrift_data()
{
    QTest::addColumn<double>("driftX");
    QTest::addColumn<double>("driftY");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 160 << 120;
    QTest::newRow("whole pixels") << 3.0 << -5.0 << 0.0 << 160 << 120;
    QTest::newRow("half pixels") << 0.5 << -0.5 << 0.0 << 160 << 120;
    QTest::newRow("quarters") << 2.25 << 0.75 << 0.0 << 160 << 120;
    QTest::newRow("tenths, both negative") << -7.3 << -4.6 << 0.0 << 160 << 120;
    QTest::newRow("a few pixels with fractions") << 4.6 << 2.2 << 0.0 << 160 << 120;
    QTest::newRow("larger drift") << 12.4 << -9.8 << 0.0 << 160 << 120;
    QTest::newRow("fractions under counting noise") << -1.35 << 2.85 << 0.02 << 160 << 120;
    // Large enough to be compared at half size first.
    QTest::newRow("large frame, large drift") << -21.7 << 17.45 << 0.01 << 560 << 520;
}

// The shift found must undo the drift: it is the drift with its sign
// turned, within 0.05 pixels.
void TestFrameAlign::recoversDrift()
{
    QFETCH(double, driftX);
    QFETCH(double, driftY);
    QFETCH(double, noise);
    QFETCH(int, width);
    QFETCH(int, height);
    // The two noise seeds differ on purpose: identical noise in both frames would be a pattern
    // that does not drift and would favour a shift of zero.
    const AbsorbanceMap reference = scene(width, height, 0.0, 0.0, noise, 1);
    const AbsorbanceMap frame = scene(width, height, driftX, driftY, noise, 2);
    FrameShift shift;
    QString error;
    QVERIFY2(FrameAlign::measureShift(reference, frame, shift, error), qPrintable(error));
    const QString found = QStringLiteral("found %1, %2").arg(shift.dx).arg(shift.dy);
    QVERIFY2(std::abs(shift.dx + driftX) < 0.05, qPrintable(found));
    QVERIFY2(std::abs(shift.dy + driftY) < 0.05, qPrintable(found));
}

void TestFrameAlign::missingPixelsTakeNoPart()
{
    const AbsorbanceMap reference = scene(128, 96, 0.0, 0.0);
    // Missing pixels are put into the drifted frame alone. The dead columns stay at fixed detector
    // positions while the content moves, so matching on them would pull dx towards zero.
    AbsorbanceMap frame = scene(128, 96, 2.4, -3.7);
    // A band of dead detector columns and scattered missing pixels.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            if ((x >= 40 && x < 43) || (x * 31 + y * 17) % 53 == 0)
                frame.values[size_t(y * 128 + x)] = NaN;
    FrameShift shift;
    QString error;
    QVERIFY2(FrameAlign::measureShift(reference, frame, shift, error), qPrintable(error));
    QVERIFY2(std::abs(shift.dx + 2.4) < 0.05 && std::abs(shift.dy - 3.7) < 0.05,
             qPrintable(QStringLiteral("%1, %2").arg(shift.dx).arg(shift.dy)));
}

// A frame that shows the dome alone carries too little detail for its
// correlation with the reference, and the pattern all frames share pulls
// it towards no shift; it must be placed by the dome, in whatever mix the
// other frames show it.
void TestFrameAlign::faintFrameFollowsTheMix()
{
    const AbsorbanceMap reference = mixture(192, 160, 0.0, 0.0, 0.5, 0.6, 1);
    const AbsorbanceMap turned = mixture(192, 160, 4.0, -3.0, 0.5, -0.5, 2);
    const AbsorbanceMap faint = mixture(192, 160, -5.0, 2.5, 0.2, 0.0, 3);
    std::vector<FrameShift> shifts;
    QString error;
    QVERIFY2(FrameAlign::measureShifts(reference, {&reference, &turned, &faint}, 0, shifts, error),
             qPrintable(error));
    for (const auto& [k, x, y] : {std::make_tuple(1, -4.0, 3.0), std::make_tuple(2, 5.0, -2.5)})
        QVERIFY2(std::hypot(shifts[size_t(k)].dx - x, shifts[size_t(k)].dy - y) < 0.5,
                 qPrintable(QStringLiteral("frame %1: %2, %3")
                                .arg(k)
                                .arg(shifts[size_t(k)].dx)
                                .arg(shifts[size_t(k)].dy)));
}

void TestFrameAlign::sameShiftsOnAnyThreadCount()
{
    const AbsorbanceMap reference = scene(96, 80, 0.0, 0.0);
    std::vector<AbsorbanceMap> frames;
    for (int k = 0; k < 7; ++k)
        frames.push_back(scene(96, 80, 0.7 * k - 2, 1.3 - 0.45 * k, 0.01, unsigned(k)));
    // Faint frames, which are fitted to the others once those are placed.
    for (int k = 0; k < 2; ++k)
        frames.push_back(mixture(96, 80, 1.5 - k, -2.0, 0.2, 0.0, unsigned(40 + k)));
    std::vector<const AbsorbanceMap*> pointers;
    for (const AbsorbanceMap& f : frames)
        pointers.push_back(&f);
    std::vector<FrameShift> one;
    QString error;
    QVERIFY(FrameAlign::measureShifts(reference, pointers, 1, one, error));
    for (int threads : {2, 3, 7, 0}) {
        std::vector<FrameShift> many;
        QVERIFY(FrameAlign::measureShifts(reference, pointers, threads, many, error));
        QCOMPARE(many.size(), one.size());
        for (size_t k = 0; k < one.size(); ++k)
            QVERIFY(sameBits(many[k].dx, one[k].dx) && sameBits(many[k].dy, one[k].dy));
    }
}

void TestFrameAlign::shiftedFrame_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("none") << 0.0 << 0.0;
    QTest::newRow("whole pixels") << 2.0 << -1.0;
    QTest::newRow("fractions") << 0.25 << -1.5;
    QTest::newRow("negative fractions") << -1.75 << 0.5;
    QTest::newRow("a quarter: the missing pixel weighs more than half") << 0.25 << 0.25;
}

// Against bilinear interpolation written out per pixel: out(x, y) =
// frame(x - dx, y - dy), sources off the frame or missing left out and the
// others' weights renormalised; a pixel is missing only where those left
// out weigh more than half.
void TestFrameAlign::shiftedFrame()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    AbsorbanceMap frame;
    frame.width = 6;
    frame.height = 5;
    for (int k = 0; k < 30; ++k)
        frame.values.push_back(k * 1.25 - 0.5 * (k % 4));
    frame.values[size_t(2 * 6 + 3)] = NaN;
    const AbsorbanceMap out = FrameAlign::shifted(frame, {dx, dy});
    QCOMPARE(out.width, 6);
    QCOMPARE(out.height, 5);
    qint64 missing = 0;
    const auto value = [&](int x, int y) {
        return x < 0 || y < 0 || x >= 6 || y >= 5 ? NaN : frame.values[size_t(y * 6 + x)];
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const double sx = x - dx;
            const double sy = y - dy;
            const int x0 = int(std::floor(sx));
            const int y0 = int(std::floor(sy));
            const double tx = sx - x0;
            const double ty = sy - y0;
            double sum = 0;
            double weightSum = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const double wgt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
                    const double v = value(x0 + i, y0 + j);
                    if (wgt == 0 || std::isnan(v))
                        continue;
                    sum += wgt * v;
                    weightSum += wgt;
                }
            const double got = out.values[size_t(y * 6 + x)];
            if (weightSum < 0.5) {
                QVERIFY2(std::isnan(got), qPrintable(QStringLiteral("at %1, %2: %3").arg(x).arg(y).arg(got)));
                ++missing;
            } else {
                QVERIFY2(
                    std::abs(got - sum / weightSum) < 1e-12,
                    qPrintable(
                        QStringLiteral("at %1, %2: %3 for %4").arg(x).arg(y).arg(got).arg(sum / weightSum)));
                if (dx == std::floor(dx) && dy == std::floor(dy))
                    QVERIFY(sameBits(got, value(x0, y0)));
            }
        }
    QCOMPARE(out.missing, missing);
}

// A missing pixel, shifted by a quarter pixel each way, is missing only in
// the one place where it carries more than half of the weights: a dead
// pixel stays one pixel, not a streak.
void TestFrameAlign::missingPixelDoesNotSpread()
{
    AbsorbanceMap frame = scene(32, 32, 0, 0);
    frame.values[size_t(10 * 32 + 12)] = NaN;
    const AbsorbanceMap out = FrameAlign::shifted(frame, {0.25, -0.25});
    int lost = 0;
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x)
            lost += std::isnan(out.values[size_t(y * 32 + x)]) ? 1 : 0;
    QCOMPARE(lost, 1);
    QVERIFY(std::isnan(out.values[size_t(10 * 32 + 12 - 32)])
            || std::isnan(out.values[size_t(10 * 32 + 12)]));
}

void TestFrameAlign::refusals()
{
    const AbsorbanceMap reference = scene(16, 12, 0, 0);
    FrameShift shift;
    QString error;
    QVERIFY(!FrameAlign::measureShift(reference, scene(16, 13, 0, 0), shift, error));
    QCOMPARE(error, QStringLiteral("A frame of 16 x 13 pixels cannot be aligned to a reference of 16 x 12."));
    // Keeps the size of the reference, so the size check passes and the refusal comes from the
    // lack of usable pixels.
    AbsorbanceMap empty = reference;
    std::fill(empty.values.begin(), empty.values.end(), NaN);
    QVERIFY(!FrameAlign::measureShift(reference, empty, shift, error));
    // A frame measured on its own is reported as number 0.
    QCOMPARE(error, QStringLiteral("Frame 0 has no pixels to align by."));
    QVERIFY(!FrameAlign::measureShift(empty, reference, shift, error));
    QCOMPARE(error, QStringLiteral("The reference frame has no pixels to align by."));
}

void TestFrameAlign::message_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<double>("spread");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("text");
    QTest::newRow("applied") << 1.5031 << -0.7514 << 0.93 << 0.0 << true
                             << "Aligned row 2 by dx = 1.503, dy = -0.751 pixels (confidence 0.93).";
    QTest::newRow("within its noise")
        << 0.12 << -0.16 << 1.0 << 0.06 << false
        << "Row 2 is not shifted: its shift of dx = 0.120, dy = -0.160 pixels is within what its noise "
           "allows (0.240 pixels; confidence 1.00).";
    QTest::newRow("just beyond its noise")
        << 0.12 << -0.16 << 1.0 << 0.049 << true
        << "Aligned row 2 by dx = 0.120, dy = -0.160 pixels (confidence 1.00).";
    QTest::newRow("too small")
        << 0.03 << -0.035 << 0.9 << 0.0 << false
        << "Row 2 is not shifted: its shift of dx = 0.030, dy = -0.035 pixels is below 0.05 "
           "pixels (confidence 0.90).";
    QTest::newRow("unsure")
        << 4.0 << 1.0 << 0.29 << 0.0 << false
        << "Row 2 is not shifted: the shift found, dx = 4.000, dy = 1.000 pixels, has a confidence "
           "of 0.29, below 0.3.";
    QTest::newRow("confidence at the limit")
        << 4.0 << 1.0 << 0.3 << 0.0 << true
        << "Aligned row 2 by dx = 4.000, dy = 1.000 pixels (confidence 0.30).";
}

void TestFrameAlign::message()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, confidence);
    QFETCH(double, spread);
    QFETCH(bool, applied);
    QFETCH(QString, text);
    FrameShift shift{dx, dy, confidence, spread};
    QCOMPARE(FrameAlign::use(shift) == FrameAlign::Use::Applied, applied);
    QCOMPARE(FrameAlign::shiftMessage(2, shift), text);
}

QTEST_GUILESS_MAIN(TestFrameAlign)
#include "tst_framealign.moc"
