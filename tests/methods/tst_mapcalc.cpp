/*
 * Checks the map calculation Methods::calcMap, mostly against a slow oracle that recomputes each
 * pixel on its own with the single-pixel formulas and compares the results bit by bit. mapInput
 * builds eight synthetic images and the table values that go with them, setForm picks the formula,
 * and the comparison helpers return the first difference as text. Further tests cover refused
 * input, thread counts, image sizes and results that are reused from run to run. The images are
 * members of the test object and the input only points at them, so a test changes an image after
 * calling mapInput, which fills them all anew.
 */
#include "Fixtures.h"
#include "FourPoints.h"
#include "FourPointsTable.h"
#include "MapCalc.h"
#include "MapHistogramRanges.h"
#include "Neq.h"
#include "RefChoice.h"
#include "TargetCalc.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// The values travel through the test tables as int. ThreePoints has no option of its own: setForm
// gives it the same flags as LeastSquare, and the tests tell the two apart by using three rows or
// at least four.
enum Form { ThreePoints, Exact, LeastSquare, NeqLinear, NeqVic };

// Sets all four flags each time, so an input that was set to one form can be switched to another
// without leftovers.
void setForm(CalcInput& in, int form)
{
    in.options.nonEquiv = form == NeqLinear || form == NeqVic;
    in.options.exactForm = form == Exact;
    in.options.leastSquareForm = form != Exact;
    in.options.bgLinear = form != NeqVic;
}

bool sameBits(double a, double b)
{
#ifdef OSTRA_PLAIN_LANES
    // Which operand's NaN an operation passes on is the compiler's choice
    // once it reorders a commutative one, and it reorders the plain-array
    // lanes differently from the per-pixel code; every other bit must agree.
    if (std::isnan(a) && std::isnan(b))
        return true;
#endif
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares the stored records themselves, including how many values each one carries; the sizes
// are checked first because the loop indexes both.
bool samePixel(const ResultPixel& p, const ResultPixel& q)
{
    if (!sameBits(p.x, q.x) || !sameBits(p.y, q.y) || !sameBits(p.a, q.a) || !sameBits(p.t, q.t))
        return false;
    if (p.values.size() != q.values.size())
        return false;
    for (int k = 0; k < p.values.size(); ++k)
        if (!sameBits(p.values[k], q.values[k]))
            return false;
    return true;
}

// The numbers of pixel i as every reader sees them, whichever store holds
// them; kinds past the thirteen read 0 in both.
bool sameNumbers(const MapResult& a, const MapResult& b, qint64 i)
{
    if (a.valueCount() != b.valueCount())
        return false;
    if (!sameBits(a.x(i), b.x(i)) || !sameBits(a.y(i), b.y(i)) || !sameBits(a.a(i), b.a(i))
        || !sameBits(a.t(i), b.t(i)))
        return false;
    // The kinds run from 0 to 12; -1, 13 and 14 probe both sides of that range.
    for (int k = -1; k <= 14; ++k)
        if (!sameBits(a.value(i, k), b.value(i, k)))
            return false;
    return true;
}

// The range is compared by bits as well as the counts, so two empty histograms over different
// ranges do not pass as equal.
bool sameBins(const HistBins& a, const HistBins& b)
{
    return a.counts == b.counts && a.under == b.under && a.over == b.over && a.maxCount == b.maxCount
           && a.boxes == b.boxes && sameBits(a.from, b.from) && sameBits(a.width, b.width);
}

// Compares two maps pixel by pixel; returns the first difference. Two maps
// in the records store must also hold the same records.
QString pixelDifference(const MapResult& a, const MapResult& b)
{
    // The counts must agree before the loop, which indexes both maps by the first one's count.
    if (a.width != b.width || a.height != b.height || a.count() != b.count())
        return "size";
    if (a.header != b.header || a.nonEquiv != b.nonEquiv)
        return "header or kind";
    // A map kept in planes has no records to compare, so against the oracle only the numbers read
    // through the accessors count.
    const bool records = a.store == MapResult::Store::Records && b.store == MapResult::Store::Records;
    if (records && a.pixels.size() != b.pixels.size())
        return "records";
    for (qint64 i = 0; i < a.count(); ++i) {
        if (!sameNumbers(a, b, i))
            return QString("pixel %1").arg(i);
        if (records && !samePixel(a.pixels[int(i)], b.pixels[int(i)]))
            return QString("record %1").arg(i);
    }
    return QString();
}

// pixelDifference, then the histograms.
QString difference(const MapResult& a, const MapResult& b)
{
    // The pixels come first: a wrong pixel usually moves a histogram too, and its index says more
    // than the histogram's name.
    const QString pixels = pixelDifference(a, b);
    if (!pixels.isEmpty())
        return pixels;
    if (!sameBins(a.valence, b.valence) || !sameBins(a.thickness, b.thickness))
        return "valence or thickness histogram";
    if (a.ratio.size() != b.ratio.size() || a.dMut.size() != b.dMut.size())
        return "number of reference histograms";
    for (int k = 0; k < a.ratio.size(); ++k)
        if (!sameBins(a.ratio[k], b.ratio[k]) || !sameBins(a.dMut[k], b.dMut[k]))
            return QString("reference histogram %1").arg(k);
    return QString();
}

HistBins reset(const HistRange& r)
{
    HistBins h;
    h.resetTo(r.from, r.to, r.boxes);
    return h;
}

// A negative row means that no row was chosen; it gives null instead of indexing the table.
const A2DData* imageOf(const CalcInput& in, int row)
{
    return row >= 0 ? in.rows[row].image : nullptr;
}

// A row without image reads -1.0, the value pixelMut itself gives outside the records.
double mutAt(const CalcInput& in, int row, int x, int y)
{
    const A2DData* image = imageOf(in, row);
    return image ? Methods::pixelMut(*image, x, y) : -1.0;
}

// The map as the method reads per pixel: every value through pixelMut,
// every fit through the full MatrixOps sequence, one thread.
MapResult oracleMap(const CalcInput& in, const MapHistogramRanges& ranges, int form)
{
    // The two references that the four-points formulas mix are found here; their valences are
    // looked up by these indices further down.
    const RefChoice refs = RefChoice::of(in.refs);
    MapResult r;
    r.valence = reset(ranges.valence);
    r.thickness = reset(ranges.thickness);
    const bool neq = form == NeqLinear || form == NeqVic;
    const NeqData d = Methods::collectNeqData(in);
    // The last argument follows what the formulas below index: two isosbestic rows for three
    // points, three for the exact form. The other forms pass -1, and least square loops over as
    // many rows as were collected.
    const FourPointsTable p = Methods::collectFourPointsTable(in, refs,
                                                              form == ThreePoints ? 2
                                                              : form == Exact     ? 3
                                                                                  : -1);
    // The non-isosbestic forms take size, header and coordinates from the first used row, the
    // others from the V row. The image is read at once, so the input must have one there.
    const A2DData* geometry = imageOf(in, neq ? d.firstUsedRow : p.vPoint);
    r.header = geometry->headerLines;
    r.width = geometry->width;
    r.height = geometry->height;
    r.nonEquiv = neq;
    if (neq) {
        // There are four histograms of each kind however many references are fitted; those without
        // a fitted reference keep their range and stay empty.
        r.ratio = QVector<HistBins>(4, reset(HistRange::fractions(ranges.valence)));
        r.dMut = QVector<HistBins>(4, reset(ranges.thickness));
    }
    const double V1 = in.refs[refs.first].valence;
    const double V2 = in.refs[refs.second].valence;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            ResultPixel px;
            const int index = y * r.width + x;
            // An image may hold fewer records than width x height. Pixels past the last record are
            // still computed but keep the position a new ResultPixel has.
            if (index < geometry->pixelCount()) {
                px.x = geometry->pixelX(index);
                px.y = geometry->pixelY(index);
            }
            if (neq) {
                // One reading for each used row, in the order of usedRows.
                QVector<double> Y;
                for (int row : d.usedRows)
                    Y.append(mutAt(in, row, x, y));
                double A = 0.0;
                // fitNeq also sets A, which completeNeq needs, and completeNeq then finishes v in
                // place. The values must not be read before both have run.
                QVector<double> v = Methods::fitNeq(form == NeqVic, Y, d.R, d.E, d.w, 4, A);
                Methods::completeNeq(v.data(), A, d.sumJ, d.valences, 4);
                px.a = v[0];
                px.t = v[12];
                px.values = v;
                r.valence.add(v[11]);
                r.thickness.add(v[12]);
                // Only the fitted references are tallied. Their Ratios lie from index 0 and their
                // dMut from index 4, so the second fitted reference has v[1] and v[5].
                for (int k = 0; k < d.R.size(); ++k) {
                    r.ratio[k].add(v[k]);
                    r.dMut[k].add(v[4 + k]);
                }
            } else {
                const double mV = mutAt(in, p.vPoint, x, y);
                if (form == ThreePoints) {
                    const double m1 = mutAt(in, p.isosbestic[0], x, y);
                    const double m2 = mutAt(in, p.isosbestic[1], x, y);
                    px.a =
                        Methods::threePointsA(m1, m2, mV, p.R1[0], p.R1[1], p.R1V, p.R2[0], p.R2[1], p.R2V);
                    px.t = Methods::threePointsT(m1, m2, p.R1[0], p.R1[1], p.R2[0]);
                } else if (form == Exact) {
                    // The solver returns the fraction and writes the thickness to px.t through its
                    // last argument, as the least-square solver below does.
                    px.a = Methods::solveFourPointsExact(
                        mutAt(in, p.isosbestic[0], x, y), mutAt(in, p.isosbestic[1], x, y),
                        mutAt(in, p.isosbestic[2], x, y), mV, p.R1[0], p.R1[1], p.R1[2], p.R1V, p.R2[0],
                        p.R2[1], p.R2[2], p.R2V, p.E[0], p.E[1], p.E[2], p.EV, p.rho, px.t);
                } else {
                    QVector<double> T;
                    for (int row : p.isosbestic)
                        T.append(mutAt(in, row, x, y));
                    px.a = Methods::solveFourPointsLeastSquare(mV, p.R1V, p.R2V, p.EV, T, p.R1, p.R2, p.E,
                                                               p.rho, px.t);
                }
                // The valence is the mean of the two references' valences weighted by the
                // fraction: with valences 2 and 3, a = 0.3 gives 0.3 * 2 + 0.7 * 3 = 2.7.
                r.valence.add(px.a * V1 + (1 - px.a) * V2);
                r.thickness.add(px.t);
            }
            // Appended row by row, so that pixel (x, y) ends up at y * width + x, the index by
            // which the maps are compared.
            r.pixels.append(px);
        }
    }
    return r;
}

}  // namespace

class MapCalcTest : public QObject
{
    Q_OBJECT

private:
    AMutE ref1 = Fixtures::spectrum(0.1, 1.0, 0.6, 8385.0);
    AMutE ref2 = Fixtures::spectrum(0.3, 2.0, 0.4, 8400.0);
    AMutE ref3 = Fixtures::spectrum(0.05, 1.0, 0.8, 8415.0);
    AMutE ref4 = Fixtures::spectrum(0.2, 1.5, 0.3, 8395.0);
    // Stands for a reference file that holds no valid spectrum.
    AMutE noSpectrum;
    // The rows of an input point into this array. A further call of mapInput rewrites it, also for
    // inputs made earlier.
    A2DData images[8];
    // Lower end, upper end and number of boxes, first for the valence and then for the thickness.
    // The different box numbers, 31 and 41, show which range a histogram was made from.
    MapHistogramRanges ranges{{0.0, 3.0, 31}, {-0.5, 3.5, 41}};

    // Every row carries an image of width x height whose pixels mix the
    // references in proportions that vary over the image, on a background
    // that varies too, with a few pixels stored as intensities. The table
    // values are the references' background-subtracted values.
    CalcInput mapInput(int width, int height, const char* use, const char* vPoint, int form)
    {
        CalcInput in = Fixtures::emptyInput();
        in.refs[0] = {true, &ref1, 2.0};
        in.refs[1] = {true, &ref2, 3.0};
        Fixtures::setRows(in, use, vPoint);
        setForm(in, form);
        for (int r = 0; r < 8; ++r) {
            EnergyRow& row = in.rows[r];
            // The table values and the pixels are made from the same two numbers, so the pixels
            // are true mixtures of what the table states, apart from the added background.
            const double R1 = ref1.valueAt(SubPre, row.energy);
            const double R2 = ref2.valueAt(SubPre, row.energy);
            row.mut[0] = R1;
            row.mut[1] = R2;
            row.mut[2] = ref3.valueAt(SubPre, row.energy);
            images[r] = Fixtures::absorbanceImage(width, height, [&](int x, int y) {
                // 0.6 * x is evaluated first, in double, so the division by the int width does not
                // truncate: x = 3 of 5 gives 0.2 + 0.36 = 0.56.
                const double c1 = 0.2 + 0.6 * x / width;
                const double c2 = 0.3 + 0.5 * y / height;
                return c1 * R1 + c2 * R2 + 0.05 * (x % 3) + 1e-5 * row.energy;
            });
            // The header carries the row's index from 0, so that a test can tell from the map
            // which image it took its geometry from.
            images[r].headerLines = QStringList{QString("# row %1").arg(r)};
            // Pixels 0 and 1 are edited below, which takes at least two records.
            if (width > 1) {
                Fixtures::editPixels(images[r], [r](QVector<Pixel2D>& px) {
                    // In row 0 this reads ln(1000 / 100) = 2.303; the other rows have a larger i
                    // and read a little less.
                    px[0].i = 100.0 + r;  // ln(i0 / i)
                    px[0].i0 = 1000.0;
                    px[1].i = 0.0;  // reads 1.0
                    px[1].i0 = 5.0;
                });
            }
            row.image = &images[r];
            row.loaded = true;
        }
        return in;
    }

private slots:
    void refusals_data();
    void refusals();
    void neqNeedsNoVPoint();
    void fastPathEqualsPerPixelOracle_data();
    void fastPathEqualsPerPixelOracle();
    void threadCountDoesNotChangeTheMap_data();
    void threadCountDoesNotChangeTheMap();
    void pixelEqualsTargetFormula_data();
    void pixelEqualsTargetFormula();
    void pixelMut_data();
    void pixelMut();
    void threePointThickness();
    void imagesOfDifferentSizes_data();
    void imagesOfDifferentSizes();
    void neqHistogramsFollowFittedReferences_data();
    void neqHistogramsFollowFittedReferences();
    void recycledResult_data();
    void recycledResult();
    void planesKeepTheCoordinatesOfTheirRun();
    void imageLyingAboutItsSize_data();
    void imageLyingAboutItsSize();
};

// Each row breaks one condition, or several where the order of the checks matters, and gives the
// exact message expected. The strings hold one character for each table row or reference, with 1
// for yes.
void MapCalcTest::refusals_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("vPoint");
    QTest::addColumn<QString>("refUse");
    QTest::addColumn<QString>("refValid");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("message");

    QTest::newRow("no V point, four points") << "11110000"
                                             << "11111111"
                                             << "00000000"
                                             << "1100"
                                             << "1100" << int(LeastSquare) << "V Point is not selected";
    QTest::newRow("V point on a row without image")
        << "11110000"
        << "11011111"
        << "00100000"
        << "1100"
        << "1100" << int(LeastSquare)
        << "Row 3 is used but holds no image: choose an image for it or untick its Use.";
    QTest::newRow("one valid reference")
        << "11110000"
        << "11111111"
        << "00100000"
        << "1100"
        << "1000" << int(LeastSquare) << "Number of valied Ref Files is 1, which is less than 2.";
    // The message counts references from 0, so the third one is called 2, while table rows are
    // counted from 1.
    QTest::newRow("third used reference without spectrum")
        << "11110000"
        << "11111111"
        << "00100000"
        << "1110"
        << "1100" << int(NeqLinear) << "Ref File 2 is not valid.";
    // The exact form takes three isosbestic rows and the V row, four in all.
    QTest::newRow("five rows, exact form")
        << "11111000"
        << "11111111"
        << "00100000"
        << "1100"
        << "1100" << int(Exact) << "Number of selected data sets 5 is not 4.";
    // Rows 1 and 4 are both used without an image; the message names the first.
    QTest::newRow("used row without image, four points")
        << "11110000"
        << "01100000"
        << "00100000"
        << "1100"
        << "1100" << int(LeastSquare)
        << "Row 1 is used but holds no image: choose an image for it or untick its Use.";
    QTest::newRow("used row without image, non-isosbestic")
        << "11110000"
        << "11101111"
        << "00000000"
        << "1100"
        << "1100" << int(NeqLinear)
        << "Row 4 is used but holds no image: choose an image for it or untick its Use.";
    // Rows 6 to 8 have no image but are not used. The run gets as far as the count of rows, which
    // shows that the image check passed them over.
    QTest::newRow("unused rows without image are no matter")
        << "11111000"
        << "11111000"
        << "00100000"
        << "1100"
        << "1100" << int(Exact) << "Number of selected data sets 5 is not 4.";
    // Four rows are enough for the linear background with two references, as neqNeedsNoVPoint
    // shows; the Victoreen background asks for one more.
    QTest::newRow("Vic. with two references and four rows")
        << "11110000"
        << "11111111"
        << "00000000"
        << "1100"
        << "1100" << int(NeqVic) << "Number of selected data sets 4 is less than 5.";
    // A third reference also raises the need from four rows to five.
    QTest::newRow("linear with three references and four rows")
        << "11110000"
        << "11111111"
        << "00000000"
        << "1110"
        << "1110" << int(NeqLinear) << "Number of selected data sets 4 is less than 5.";
    // Both V rows drop out of the three used ones, which leaves a single isosbestic row.
    QTest::newRow("two V points, three rows")
        << "11100000"
        << "11111111"
        << "10100000"
        << "1100"
        << "1100" << int(LeastSquare) << "Number of isosbestic points 1 is less than 2.";
}

// A refused run must give its one message and leave the caller's result exactly as it was.
void MapCalcTest::refusals()
{
    QFETCH(QString, use);
    QFETCH(QString, loaded);
    QFETCH(QString, vPoint);
    QFETCH(QString, refUse);
    QFETCH(QString, refValid);
    QFETCH(int, form);
    QFETCH(QString, message);

    CalcInput in = mapInput(3, 2, use.toLatin1().constData(), vPoint.toLatin1().constData(), form);
    const AMutE* spectra[4] = {&ref1, &ref2, &ref3, &ref3};
    for (int k = 0; k < 4; ++k) {
        in.refs[k].use = refUse[k] == '1';
        in.refs[k].spectrum = refValid[k] == '1' ? spectra[k] : &noSpectrum;
    }
    // Only the flag is cleared and the row keeps its image pointer, so the refusal has to come
    // from the flag.
    for (int r = 0; r < 8; ++r)
        in.rows[r].loaded = loaded[r] == '1';

    // Values that a run would overwrite: a width no image here has, a marked pixel and a histogram
    // with one count. 0.5 falls into the middle one of three boxes over 0 to 1, hence the counts
    // 0, 1, 0 below.
    MapResult result;
    result.width = 7;
    result.pixels.resize(1);
    result.pixels[0].a = 42.0;
    result.valence.resetTo(0.0, 1.0, 3);
    result.valence.add(0.5);
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(!run.ok);
    QCOMPARE(run.log, QStringList{message});
    QCOMPARE(result.width, 7);
    QCOMPARE(result.pixels.size(), 1);
    QCOMPARE(result.pixels[0].a, 42.0);
    QCOMPARE(result.valence.counts, (QVector<int>{0, 1, 0}));
}

void MapCalcTest::neqNeedsNoVPoint()
{
    // No row is marked as V point, which the four-points forms refuse.
    CalcInput in = mapInput(3, 2, "11110000", "00000000", NeqLinear);
    MapResult result;
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(run.ok);
    // Pixel 1 reads 1.0 at every energy, which no mixture of the references
    // gives; the log counts it and refuses nothing.
    QCOMPARE(run.log,
             QStringList{QStringLiteral(
                 "1 of 6 pixels have no finite result: their own data give NaN or infinities there.")});
    QVERIFY(result.nonEquiv);
    QCOMPARE(result.pixels.size(), 6);
}

// Covers each form with both stores. The reference masks 1101 and 1011 leave a gap, so that the
// fitted references are not simply the first ones of the table.
void MapCalcTest::fastPathEqualsPerPixelOracle_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("vPoint");
    QTest::addColumn<QString>("refUse");
    QTest::addColumn<int>("store");

    const struct
    {
        const char* name;
        int form;
        const char* use;
        const char* vPoint;
        const char* refUse;
    } rows[] = {
        {"three points", ThreePoints, "01110000", "00100000", "1100"},
        {"exact", Exact, "11110000", "00010000", "1100"},
        {"least square, four rows", LeastSquare, "11110000", "00100000", "1100"},
        {"least square, eight rows", LeastSquare, "11111111", "00001000", "1100"},
        {"non-isosbestic, linear", NeqLinear, "11111111", "00100000", "1100"},
        {"non-isosbestic, Vic.", NeqVic, "11111111", "00000000", "1100"},
        {"non-isosbestic, linear, four references", NeqLinear, "11111111", "00000000", "1111"},
        {"non-isosbestic, Vic., three references", NeqVic, "11111111", "00000000", "1101"},
        {"non-isosbestic, linear, three references", NeqLinear, "11111111", "00000000", "1011"},
        {"non-isosbestic, Vic., four references", NeqVic, "11111111", "00000000", "1111"},
    };
    for (const auto& r : rows) {
        for (const MapResult::Store store : {MapResult::Store::Records, MapResult::Store::Planes}) {
            const char* where = store == MapResult::Store::Records ? ", records" : ", planes";
            QTest::newRow(QByteArray(r.name).append(where))
                << r.form << r.use << r.vPoint << r.refUse << int(store);
        }
    }
}

// The central check: the map made with four threads must have the oracle's bits in each number and
// the same histograms.
void MapCalcTest::fastPathEqualsPerPixelOracle()
{
    QFETCH(int, form);
    QFETCH(QString, use);
    QFETCH(QString, vPoint);
    QFETCH(QString, refUse);
    QFETCH(int, store);

    // 63 pixels in rows of 9, so that lanes in groups of 2, 4 or 8 do not fill a row evenly.
    CalcInput in = mapInput(9, 7, use.toLatin1().constData(), vPoint.toLatin1().constData(), form);
    const AMutE* spectra[4] = {&ref1, &ref2, &ref3, &ref4};
    // Replaces the references of mapInput; the valences become 2, 3, 4 and 5, so that mixing up
    // two references changes the valence.
    for (int k = 0; k < 4; ++k)
        in.refs[k] = {refUse[k] == '1', spectra[k], 2.0 + k};
    const MapResult oracle = oracleMap(in, ranges, form);
    MapResult fast;
    fast.store = MapResult::Store(store);
    const MapRun run = Methods::calcMap(in, ranges, fast, 4);
    QVERIFY(run.ok);
    // An empty string means no difference; on failure the comparison prints where the first one
    // lies.
    QCOMPARE(difference(fast, oracle), QString());
    QCOMPARE(fast.count(), qint64(63));
}

void MapCalcTest::threadCountDoesNotChangeTheMap_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("store");
    // 0: the test's ranges. Otherwise narrow ranges of that many bins, so that
    // the merge shares the bins among threads and counts fall below and above.
    QTest::addColumn<double>("boxes");
    const struct
    {
        int form;
        const char* name;
    } forms[] = {{ThreePoints, "three points"},
                 {Exact, "exact"},
                 {LeastSquare, "least square"},
                 {NeqLinear, "non-isosbestic, linear"},
                 {NeqVic, "non-isosbestic, Vic."}};
    for (const auto& f : forms) {
        for (const MapResult::Store store : {MapResult::Store::Records, MapResult::Store::Planes}) {
            const QByteArray name =
                QByteArray(f.name).append(store == MapResult::Store::Records ? ", records" : ", planes");
            QTest::newRow(name + ", 3 threads") << f.form << 3 << int(store) << 0.0;
            QTest::newRow(name + ", one per core") << f.form << 0 << int(store) << 0.0;
            // 64 threads for an image of 23 rows leave some without a row of their own.
            QTest::newRow(name + ", more threads than rows") << f.form << 64 << int(store) << 0.0;
            QTest::newRow(name + ", 5 threads, most bins")
                << f.form << 5 << int(store) << double(HistBins::MaxBoxes);
        }
    }
}

// Runs the same input with one thread and with many and compares the two maps, histograms
// included.
void MapCalcTest::threadCountDoesNotChangeTheMap()
{
    QFETCH(int, form);
    QFETCH(int, threads);
    QFETCH(int, store);
    QFETCH(double, boxes);

    // The number of used rows selects the form: three for three points, four for exact, and all
    // eight for the fits.
    const char* use = form == ThreePoints ? "11100000" : form == Exact ? "11110000" : "11111111";
    CalcInput in = mapInput(37, 23, use, "00100000", form);
    const MapHistogramRanges r =
        boxes > 0 ? MapHistogramRanges{{0.8, 1.6, boxes}, {0.3, 0.9, boxes}} : ranges;
    MapResult one;
    one.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, r, one, 1).ok);
    // Makes sure that the narrow ranges do what they are for: without counts below and above, the
    // merging of those counts would go untested.
    if (boxes > 0)
        QVERIFY(one.valence.under + one.thickness.under > 0 && one.valence.over + one.thickness.over > 0);
    MapResult many;
    many.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, r, many, threads).ok);
    QCOMPARE(difference(one, many), QString());
}

void MapCalcTest::pixelEqualsTargetFormula_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("use");
    QTest::newRow("three points") << int(ThreePoints) << "11100000";
    QTest::newRow("exact") << int(Exact) << "11110000";
    QTest::newRow("least square") << int(LeastSquare) << "11111100";
}

// A map pixel must equal what calcTarget gives for the same readings, so that a map and a single
// target never disagree.
void MapCalcTest::pixelEqualsTargetFormula()
{
    QFETCH(int, form);
    QFETCH(QString, use);

    CalcInput in = mapInput(5, 4, use.toLatin1().constData(), "00100000", form);
    MapResult result;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);

    // The index is 2 * 5 + 3 = 13, clear of pixels 0 and 1, which hold the special intensities.
    const int x = 3, y = 2;
    // Hands the pixel's readings to the target calculation through the table, unrounded, as the
    // results are compared by bits.
    for (EnergyRow& row : in.rows)
        row.mutT = Methods::pixelMut(*row.image, x, y);
    in.target = &ref1;
    const TargetResult target = Methods::calcTarget(in);
    QVERIFY(target.ok);
    const ResultPixel& p = result.pixels[y * 5 + x];
    QVERIFY(sameBits(p.a, target.a));
    // The three-point thickness is left out here; threePointThickness checks it with numbers of
    // its own.
    if (form != ThreePoints)
        QVERIFY(sameBits(p.t, target.t));
    // The fixture's images put column x at 10 * x and row y at 10 * y + 1, so (3, 2) lies at 30
    // and 21.
    QCOMPARE(p.x, 30.0);
    QCOMPARE(p.y, 21.0);
}

void MapCalcTest::pixelMut_data()
{
    QTest::addColumn<double>("i");
    QTest::addColumn<double>("i0");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("expected");

    // The image is 3 x 2; the pixel under test is the one at (1, 1).
    QTest::newRow("intensities") << 100.0 << 1000.0 << 1 << 1 << std::log(10.0);
    // With i0 = 0 the stored value is already an absorbance and is returned as it stands.
    QTest::newRow("absorbance file, i0 = 0") << 0.7 << 0.0 << 1 << 1 << 0.7;
    // ln(5 / 0) would be infinite; the reading is 1.0 instead.
    QTest::newRow("i = 0") << 0.0 << 5.0 << 1 << 1 << 1.0;
    // i0 = 0 decides before i = 0 does, so the stored 0.0 comes back and not 1.0.
    QTest::newRow("i = 0 and i0 = 0") << 0.0 << 0.0 << 1 << 1 << 0.0;
    // The index is 0 * 3 + 4 = 4, the same record as (1, 1): x is not checked against the width.
    QTest::newRow("past the row end reads on in the next row") << 0.7 << 0.0 << 4 << 0 << 0.7;
    // The index is 2 * 3 + 0 = 6, one past the last of the six records.
    QTest::newRow("beyond the records") << 0.7 << 0.0 << 0 << 2 << -1.0;
    // The index is -1 * 3 + 0 = -3.
    QTest::newRow("negative index") << 0.7 << 0.0 << 0 << -1 << -1.0;
}

void MapCalcTest::pixelMut()
{
    QFETCH(double, i);
    QFETCH(double, i0);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(double, expected);

    // All other pixels hold 9.0, which no case expects, so reading a wrong record fails.
    A2DData image = Fixtures::absorbanceImage(3, 2, [](int, int) { return 9.0; });
    Fixtures::editPixels(image, [=](QVector<Pixel2D>& px) {
        px[4].i = i;
        px[4].i0 = i0;
    });
    QCOMPARE(Methods::pixelMut(image, x, y), expected);
}

void MapCalcTest::threePointThickness()
{
    // The denominator is 0.5 * ((R1_2 - R2_1) + (R1_2 - R1_1)) = 1.5 here; with
    // R2_2 in the place of the first R1_2 it would be 5.
    CalcInput in = mapInput(2, 1, "11100000", "00100000", ThreePoints);
    const double R1[3] = {1.0, 3.0, 2.0};
    const double R2[3] = {2.0, 10.0, 4.0};
    for (int r = 0; r < 3; ++r) {
        in.rows[r].mut[0] = R1[r];
        in.rows[r].mut[1] = R2[r];
    }
    // The images are replaced after mapInput, and the rows still point at them. The two readings
    // differ by 2.0 - 0.5 = 1.5, which over the denominator 1.5 gives the thickness 1.0; with 5 it
    // would be 0.3.
    images[0] = Fixtures::absorbanceImage(2, 1, [](int, int) { return 0.5; });
    images[1] = Fixtures::absorbanceImage(2, 1, [](int, int) { return 2.0; });
    MapResult result;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QCOMPARE(result.pixels[1].t, 1.0);
}

void MapCalcTest::imagesOfDifferentSizes_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("use");
    // Counted from 0, while the messages count from 1: row 1 here is row 2 in the text.
    QTest::addColumn<int>("row");  // the row given another size
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");  // empty: the map runs

    // Before, the smaller image read -1.0 beyond its end and the map was
    // made of it all the same.
    QTest::newRow("smaller isosbestic image")
        << int(ThreePoints) << "11100000" << 1 << 2 << 2
        << "The image of row 2 is 2 x 2 pixels, the image of row 1 is 3 x 3.";
    QTest::newRow("V image of another height")
        << int(Exact) << "11110000" << 3 << 3 << 4
        << "The image of row 4 is 3 x 4 pixels, the image of row 1 is 3 x 3.";
    QTest::newRow("later row, non-isosbestic")
        << int(NeqLinear) << "11111000" << 4 << 6 << 3
        << "The image of row 5 is 6 x 3 pixels, the image of row 1 is 3 x 3.";
    // Row 6 is not used, so its size does not matter.
    QTest::newRow("unused row of another size") << int(NeqLinear) << "11110000" << 5 << 60 << 40 << QString();
}

void MapCalcTest::imagesOfDifferentSizes()
{
    QFETCH(int, form);
    QFETCH(QString, use);
    QFETCH(int, row);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);

    // The V point has to be one of the used rows: the third of three, or the fourth of four. The
    // non-isosbestic form needs none.
    const char* vPoint = form == NeqLinear ? "00000000" : form == ThreePoints ? "00100000" : "00010000";
    CalcInput in = mapInput(3, 3, use.toLatin1().constData(), vPoint, form);
    // Done after mapInput, which would otherwise overwrite it. The row's pointer stays valid and
    // now leads to the image of the other size.
    images[row] = Fixtures::absorbanceImage(width, height, [](int x, int y) { return 0.1 * x + 0.5 * y; });
    MapResult result;
    const MapRun run = Methods::calcMap(in, ranges, result);
    if (message.isEmpty()) {
        QVERIFY(run.ok);
        QCOMPARE(result.width, 3);
        return;
    }
    QVERIFY(!run.ok);
    QCOMPARE(run.log, QStringList{message});
    // The result was new, so the refusal must have come before anything was stored.
    QVERIFY(result.pixels.isEmpty());
}

void MapCalcTest::neqHistogramsFollowFittedReferences_data()
{
    QTest::addColumn<int>("store");
    QTest::newRow("records") << int(MapResult::Store::Records);
    QTest::newRow("planes") << int(MapResult::Store::Planes);
}

// The per-reference histograms and values fill up in the order of the fitted references, not by
// their place in the table: the fourth reference uses the third slot.
void MapCalcTest::neqHistogramsFollowFittedReferences()
{
    QFETCH(int, store);

    // Reference rows 1, 2 and 4 are fitted; row 3 is not used.
    CalcInput in = mapInput(6, 5, "11111111", "00000000", NeqLinear);
    in.refs[3] = {true, &ref3, 4.0};
    in.rows[0].use = false;  // the geometry image is then row 2's
    MapResult result;
    result.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    // The header counts from 0, so this is the image of the table's second row.
    QCOMPARE(result.header, QStringList{"# row 1"});
    QCOMPARE(result.ratio.size(), 4);
    QCOMPARE(result.dMut.size(), 4);
    // Counts below and above the range are included, so the total is the number of values offered
    // that were counted at all.
    auto total = [](const HistBins& h) {
        int n = h.under + h.over;
        for (int c : h.counts)
            n += c;
        return n;
    };
    // Pixel 1 reads 1.0 at every energy: all weights 0, the Ratios 0 / 0,
    // which no histogram counts.
    QVERIFY(qIsNaN(result.value(1, 0)));
    for (int k = 0; k < 3; ++k) {
        // 6 x 5 = 30 pixels less pixel 1.
        QCOMPARE(total(result.ratio[k]), 29);
        QCOMPARE(total(result.dMut[k]), 29);
    }
    // No reference was fitted for the fourth slot; its histograms are empty but still set to the
    // ranges of this run.
    QCOMPARE(total(result.ratio[3]), 0);
    QCOMPARE(result.ratio[3].boxes, 31);
    QCOMPARE(result.dMut[3].boxes, 41);
    for (qint64 i = 0; i < result.count(); ++i) {
        if (result.store == MapResult::Store::Records)
            QCOMPARE(result.pixels[int(i)].values.size(), 13);
        // The unfitted Ratio is divided by the amount like the others.
        if (i == 1)
            QVERIFY(qIsNaN(result.value(i, 3)));
        else
            QCOMPARE(result.value(i, 3), 0.0);
        // Index 7 is the dMut of the unfitted fourth slot, and 13 lies past the last kind; both
        // read 0, at pixel 1 too.
        QCOMPARE(result.value(i, 7), 0.0);
        QCOMPARE(result.value(i, 13), 0.0);
        // The fraction and the thickness of a pixel repeat the values 0 and 12 and must not drift
        // apart from them.
        QVERIFY(sameBits(result.a(i), result.value(i, 0)));
        QVERIFY(sameBits(result.t(i), result.value(i, 12)));
    }
}

void MapCalcTest::recycledResult_data()
{
    QTest::addColumn<int>("store");
    QTest::newRow("records") << int(MapResult::Store::Records);
    QTest::newRow("planes") << int(MapResult::Store::Planes);
}

// One result is passed to run after run with other data, forms and sizes, and each time must equal
// a map made from scratch.
void MapCalcTest::recycledResult()
{
    QFETCH(int, store);

    CalcInput in = mapInput(5, 4, "11111111", "00100000", NeqLinear);
    MapResult result;
    result.store = MapResult::Store(store);
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    // Qt containers share their data between copies until one of them is written to, so the next
    // run has to detach before it reuses the storage.
    const MapResult heldElsewhere = result;
    // Taken now, while the images still hold the first run's data.
    const MapResult before = oracleMap(in, ranges, NeqLinear);

    // A second run on another image writes into the kept storage; a copy
    // held by someone else must keep its values.
    for (A2DData& image : images)
        Fixtures::editPixels(image, [](QVector<Pixel2D>& px) {
            // Pixel 1 keeps its intensity 0 and would not change; pixel 7, compared below, does.
            for (Pixel2D& p : px)
                p.i *= 1.5;
        });
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QVERIFY(sameNumbers(heldElsewhere, before, 7));
    QVERIFY(!sameNumbers(result, before, 7));
    QCOMPARE(difference(result, oracleMap(in, ranges, NeqLinear)), QString());

    // A four-points map after it leaves no non-isosbestic values behind, and
    // leaves the per-reference histograms of the last non-isosbestic map.
    const QVector<HistBins> ratio = result.ratio;
    setForm(in, LeastSquare);
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QVERIFY(!result.nonEquiv);
    // Only the pixels are compared: the result keeps the reference histograms of the earlier map,
    // which the oracle's four-points map does not have.
    QCOMPARE(pixelDifference(result, oracleMap(in, ranges, LeastSquare)), QString());
    QVERIFY(sameBins(result.ratio[0], ratio[0]));

    // And back, with a Victoreen background and a third reference: the
    // values come back complete.
    setForm(in, NeqVic);
    // Makes three fitted references out of two, so slots that were empty in the first map must now
    // be filled.
    in.refs[3] = {true, &ref3, 4.0};
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QCOMPARE(difference(result, oracleMap(in, ranges, NeqVic)), QString());

    // A smaller image shrinks the map.
    in = mapInput(2, 3, "11111111", "00100000", LeastSquare);
    // The result still holds the 20 pixels of the earlier maps; none of the surplus may remain.
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QCOMPARE(result.count(), qint64(6));
    QCOMPARE(result.width, 2);
    QCOMPARE(pixelDifference(result, oracleMap(in, ranges, LeastSquare)), QString());
}

void MapCalcTest::planesKeepTheCoordinatesOfTheirRun()
{
    // The planes read x and y from the geometry image's records, which they
    // share: an image read again afterwards must not move them.
    CalcInput in = mapInput(4, 3, "11111111", "00000000", NeqLinear);
    // The first used row is row 1, so images[0] is the geometry image that is changed below.
    MapResult result;
    result.store = MapResult::Store::Planes;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    Fixtures::editPixels(images[0], [](QVector<Pixel2D>& px) {
        for (Pixel2D& p : px)
            p.x = -7.0;
        // Also drops a record: if the map looked into the changed image, its last pixel would have
        // no position any more.
        px.removeLast();
    });
    for (qint64 i = 0; i < result.count(); ++i) {
        // i % 4 is the column and i / 4, an integer division, the row: pixel 11 lies at 30 and 21.
        QCOMPARE(result.x(i), double(i % 4 * 10));
        QCOMPARE(result.y(i), double(i / 4 * 10 + 1));
    }
}

void MapCalcTest::imageLyingAboutItsSize_data()
{
    QTest::addColumn<int>("store");
    QTest::newRow("records") << int(MapResult::Store::Records);
    QTest::newRow("planes") << int(MapResult::Store::Planes);
}

// The stated size and the number of records may disagree. Depending on the stated size the run is
// refused, computes the missing pixels, or gives an empty map.
void MapCalcTest::imageLyingAboutItsSize()
{
    QFETCH(int, store);

    CalcInput in = mapInput(3, 2, "11110000", "00100000", LeastSquare);
    // 100000 x 100000 is 10^10 pixels, more than a 32-bit int can hold, against six records. The
    // image also differs in size from row 1, but the message expected is the one about its own
    // records.
    images[2].width = 100000;
    images[2].height = 100000;
    MapResult result;
    result.store = MapResult::Store(store);
    const MapRun run = Methods::calcMap(in, ranges, result);
    QVERIFY(!run.ok);
    QCOMPARE(run.log, QStringList{"Image size 100000 x 100000 does not match its 6 pixels."});
    QCOMPARE(result.count(), qint64(0));

    // Short of their records but within the size the program is built for
    // (and all of one size): computed, the missing records at position 0, 0.
    for (int r = 0; r < 4; ++r) {
        // All four used rows change alike, since images of different sizes are refused.
        images[r].width = 4;
        images[r].height = 100000;
    }
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QCOMPARE(result.count(), qint64(400000));
    // The last pixel lies far beyond the six records and so has no position of its own.
    QCOMPARE(result.x(399999), 0.0);
    QCOMPARE(result.y(399999), 0.0);
    // The position comes from the record, not from the index in the new width: record 5 was made
    // as pixel (2, 1) of the 3 x 2 image, hence 20, while the map has it in column 1.
    QCOMPARE(result.x(5), 20.0);

    // A negative width is not refused: the run succeeds with no pixels, the 400000 of the run
    // before must be gone, and the width is reported as the image states it.
    for (int r = 0; r < 4; ++r)
        images[r].width = -3;
    QVERIFY(Methods::calcMap(in, ranges, result).ok);
    QCOMPARE(result.count(), qint64(0));
    QCOMPARE(result.width, -3);
}

QTEST_GUILESS_MAIN(MapCalcTest)
#include "tst_mapcalc.moc"
