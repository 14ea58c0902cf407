/*
 * Runs the panel's calculations end to end on a synthetic 2 x 2 sample and checks what a user
 * would see: result fields, log lines and the files written. A test makes its own FourPs, loads
 * the sample, picks a method, sets the map path and clicks the panel's buttons by object name. The
 * sample is written once, before the first test, into a folder the tests share. The later tests
 * turn to refusal and failure: what is asked before a file is replaced, and what stays on disk
 * when a calculation or a write does not go through.
 */
#include <QtTest>
#include <QLoggingCategory>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AMutE.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"
#include "Histgram.h"
#include "PanelFixtures.h"

using namespace PanelFixtures;

namespace {

// A widget is found by object name and type together, so renaming one in the panel, or changing
// its class, gives a null pointer here.
template <typename T>
T* named(const FourPs& panel, const char* name)
{
    return panel.findChild<T*>(QString::fromLatin1(name));
}

// The panel is never shown here, so its buttons have no laid-out geometry
// for a mouse event to hit.
void click(QAbstractButton* b)
{
    // On a null button this returns from click alone: the test is marked failed, but the calling
    // test function goes on.
    QVERIFY(b);
    b->click();
}

// Splitting text that ends in a newline leaves one empty entry at the end, and just that one is
// dropped. A file that ends in a blank line therefore keeps it as an empty last entry, which the
// map tests count on. A file that cannot be opened gives one line saying so.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<cannot open>")};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Read without text mode, so line ends and zero bytes compare as they are on disk.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The numbers of a result map line, each right-aligned in ten characters,
// with the layout's separators; empty when the line has another shape.
QVector<double> mapNumbers(const QString& line, bool fourPoints, int count)
{
    // For count 5 in the four-points layout this grows to a space, x, a space, y, four spaces, a
    // third field, then fields one space apart; the other layout has one space throughout. The
    // closing $ refuses a line with further columns.
    QString pattern = QStringLiteral("^ (.{10}) (.{10})");
    for (int k = 2; k < count; ++k)
        pattern += (fourPoints && k == 2) ? QStringLiteral("    (.{10})") : QStringLiteral(" (.{10})");
    const QRegularExpressionMatch m = QRegularExpression(pattern + QStringLiteral("$")).match(line);
    QVector<double> numbers;
    if (!m.hasMatch())
        return numbers;
    for (int k = 1; k <= count; ++k) {
        bool ok = false;
        numbers.append(m.captured(k).trimmed().toDouble(&ok));
        if (!ok)
            return {};
    }
    return numbers;
}

// The numbers of a result text such as "4ps2: a = 0.3, Valence = 2.7, t/ts = 1".
QVector<double> resultNumbers(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    QVector<double> numbers;
    // No match gives an empty list, so callers check the size before they index.
    for (int k = 1; m.hasMatch() && k <= m.lastCapturedIndex(); ++k)
        numbers.append(m.captured(k).toDouble());
    return numbers;
}

// The tolerance is absolute, fit for the values of order one compared here. A NaN compares false,
// so it fails the check.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-4;
}

}  // namespace

// The test functions share just the folder the sample is written to. One that does not set
// overwriteWarning needs a map name not yet used there, since writing over a map opens a modal box
// that waits for an answer.
class TestPanelRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void qualityKindsOnFirstLook_data();
    void qualityKindsOnFirstLook();

    void targetByEachMethod_data();
    void targetByEachMethod();
    void mapFileByEachMethod_data();
    void mapFileByEachMethod();
    void nonEquivWithNothingRecorded();
    void histogramFilesBesideMap_data();
    void histogramFilesBesideMap();
    void automaticRangesBeforeMap();
    void refusedMapClearsResultAndWritesNothing();
    void lcfThroughPanel();

    void overwriteWarnsOnce();
    void overwriteBoxNamesFile_data();
    void overwriteBoxNamesFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void folderWithoutNewFilesOverwritesInPlace();
    void writeFailingPartWayKeepsOldFile();

private:
    // References at valence 2 and 3, the target and the images of rows 1 to 4
    // loaded through the panel's own selectors.
    void loadSample(FourPs& panel);
    // The result map file name as typed into the save selector.
    void setMapPath(FourPs& panel, const QString& p);
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// If this fails, QtTest runs none of the test functions, which all load the sample written here.
void TestPanelRun::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeSample(dir.path()));
}

void TestPanelRun::loadSample(FourPs& panel)
{
    // Qualified, since the member's name hides the helper of the same name.
    PanelFixtures::loadSample(panel, dir.path());
    for (int r = 0; r < 4; ++r)
        QVERIFY(panel.energyPointRows()[r]->loaded);
}

void TestPanelRun::setMapPath(FourPs& panel, const QString& p)
{
    named<AFileSelect>(panel, "SaveFSelect")->findChild<QLineEdit*>("FileName")->setText(p);
}

namespace {

enum Method { ThreePoints, Exact, LeastSquare, NonEquiv };

// Expects a freshly made panel, where the non-isosbestic fit is in force. The other three start
// from radioButton, which leaves the least-square form chosen; then the exact form is checked, or
// the fourth row's box is clicked off so that three points remain.
void chooseMethod(FourPs& panel, Method method)
{
    if (method == NonEquiv)
        return;  // the default
    click(named<QRadioButton>(panel, "radioButton"));
    if (method == Exact)
        named<QRadioButton>(panel, "TypeTMKisExact")->setChecked(true);
    if (method == ThreePoints)
        click(qobject_cast<QCheckBox*>(tableCell(panel, 3, 1)));
}

}  // namespace

void TestPanelRun::targetByEachMethod_data()
{
    // pattern has one capture per entry of numbers, in the same order. The expected valence is 0.3
    // x 2 + 0.7 x 3 = 2.7. logged tells whether the result text also goes to the log; for the
    // exact form it does not.
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVector<double>>("numbers");
    QTest::addColumn<bool>("logged");

    // The target is 0.3 of the first reference (valence 2) and 0.7 of the
    // second (valence 3), of the same edge jump as both.
    QTest::newRow("3ps") << int(ThreePoints) << "^3ps: a = (\\S+), Valence = (\\S+)$"
                         << QVector<double>{0.3, 2.7} << true;
    QTest::newRow("exact") << int(Exact) << "^a = (\\S+), Valence = (\\S+), t/ts = (\\S+)$"
                           << QVector<double>{0.3, 2.7, 1.0} << false;
    QTest::newRow("least square") << int(LeastSquare) << "^4ps2: a = (\\S+), Valence = (\\S+), t/ts = (\\S+)$"
                                  << QVector<double>{0.3, 2.7, 1.0} << true;
    QTest::newRow("NEQ") << int(NonEquiv)
                         << "^Result of NEQ ::  (\\S+) :  (\\S+), Valence =  (\\S+), t =  (\\S+)$"
                         << QVector<double>{0.3, 0.7, 2.7, 1.0} << true;
}

void TestPanelRun::targetByEachMethod()
{
    QFETCH(int, method);
    QFETCH(QString, pattern);
    QFETCH(QVector<double>, numbers);
    QFETCH(bool, logged);

    FourPs panel;
    loadSample(panel);
    chooseMethod(panel, Method(method));
    // Loading and choosing a method may log too, so only lines after this point belong to the
    // calculation.
    const QStringList before = logLines(panel);
    click(named<QPushButton>(panel, "CalcTargetB"));

    const QString result = named<QLineEdit>(panel, "CalcRes")->text();
    const QVector<double> got = resultNumbers(result, pattern);
    QVERIFY2(got.size() == numbers.size(), qPrintable(result));
    for (int k = 0; k < numbers.size(); ++k)
        QVERIFY2(near(got[k], numbers[k]), qPrintable(result));
    const QStringList after = logLines(panel);
    // The fitting forms follow their result with a line on the fit's
    // quality; the sample's four rows leave the non-isosbestic fit no spare
    // point, so no uncertainty follows.
    const bool quality = method == LeastSquare || method == NonEquiv;
    // One more line for 3ps, none for the exact form, two for the least-square and NEQ forms: the
    // result, then its quality.
    QCOMPARE(after.size(), before.size() + (logged ? 1 : 0) + (quality ? 1 : 0));
    // The log holds each message with its white space simplified.
    if (logged)
        QCOMPARE(after.value(before.size()), result.simplified());
    if (quality)
        QVERIFY2(after.last().startsWith("Fit quality: "), qPrintable(after.last()));

    if (method == NonEquiv) {
        // Three decimals each, so the whole text is known.
        QCOMPARE(result, QStringLiteral("Result of NEQ ::  0.300 :  0.700, Valence =  2.700, t =  1.000"));
        QVERIFY(near(named<QLineEdit>(panel, "TargetDMut")->text().toDouble(), 1.0));
        const ARefFile* first = panel.referenceRows()[0];
        QVERIFY(near(first->findChild<QLineEdit*>("RatioDisp")->text().toDouble(), 0.3));
        QVERIFY(near(first->findChild<QLineEdit*>("AmountDisp")->text().toDouble(), 0.3));
        QVERIFY(near(panel.referenceRows()[1]->findChild<QLineEdit*>("RatioDisp")->text().toDouble(), 0.7));
        // No third reference is loaded, so its field stays blank.
        QVERIFY(panel.referenceRows()[2]->findChild<QLineEdit*>("RatioDisp")->text().isEmpty());
    }
}

void TestPanelRun::mapFileByEachMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("3ps") << int(ThreePoints);
    QTest::newRow("exact") << int(Exact);
    QTest::newRow("least square") << int(LeastSquare);
    QTest::newRow("NEQ") << int(NonEquiv);
}

void TestPanelRun::mapFileByEachMethod()
{
    QFETCH(int, method);

    FourPs panel;
    loadSample(panel);
    chooseMethod(panel, Method(method));
    const QString map = path(QStringLiteral("map%1.dat").arg(method));
    setMapPath(panel, map);
    click(named<QPushButton>(panel, "WriteB"));
    QVERIFY(panel.lastMapResult().count() == 4);
    QCOMPARE(panel.resultIsNonEquiv(), method == NonEquiv);

    const QStringList lines = readLines(map);
    const bool fourPoints = method != NonEquiv;
    const int body = fourPoints ? 4 : 5;
    // The body starts after four header lines, or five with the NEQ column line. The pixels of one
    // image row stand together and a blank line closes each image row, so a 2 x 2 map has 2 x (2 +
    // 1) = 6 lines after the header.
    QCOMPARE(lines.size(), body + 6);
    QCOMPARE(lines[0], QStringLiteral("# ostrel result map V1.0"));
    QCOMPARE(lines[1], QStringLiteral("# X-NUM 2"));
    QCOMPARE(lines[2], QStringLiteral("# Y-NUM 2"));
    QCOMPARE(lines[3], QString());
    if (!fourPoints)
        QCOMPARE(lines[4], QStringLiteral("# x y Valence Total-dMut"));
    QCOMPARE(lines[body + 2], QString());
    QCOMPARE(lines[body + 5], QString());

    const int lineOf[4] = {body, body + 1, body + 3, body + 4};
    for (int k = 0; k < 4; ++k) {
        // x runs fastest, so pixel 2 is x = 0, y = 1. A pixel's valence follows from a, the share
        // of the reference at valence 2: a = 0.3 gives 0.6 + 2.1 = 2.7. The NEQ file leaves a out.
        const double a = kPixelA[k];
        const double t = kPixelT[k];
        const QVector<double> expected =
            fourPoints ? QVector<double>{double(k % 2), double(k / 2), a, 2 * a + 3 * (1 - a), t}
                       : QVector<double>{double(k % 2), double(k / 2), 2 * a + 3 * (1 - a), t};
        const QVector<double> got = mapNumbers(lines[lineOf[k]], fourPoints, expected.size());
        QVERIFY2(got.size() == expected.size(), qPrintable(lines[lineOf[k]]));
        for (int c = 0; c < expected.size(); ++c)
            QVERIFY2(near(got[c], expected[c]), qPrintable(lines[lineOf[k]]));
    }
}

void TestPanelRun::qualityKindsOnFirstLook_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("button");
    QTest::newRow("least square, residual") << int(LeastSquare) << "MapResidual";
    QTest::newRow("NEQ, R-factor") << int(NonEquiv) << "MapRFactor";
}

// A map is made without its fit quality; choosing a quality kind makes it
// again with it. The four-points result file keeps its columns whatever is
// recorded.
void TestPanelRun::qualityKindsOnFirstLook()
{
    QFETCH(int, method);
    QFETCH(QString, button);

    FourPs panel;
    loadSample(panel);
    chooseMethod(panel, Method(method));
    const QString plainFile = path(QStringLiteral("plain%1.dat").arg(method));
    setMapPath(panel, plainFile);
    click(named<QPushButton>(panel, "WriteB"));
    QVERIFY(!panel.lastMapResult().quality);

    // Choosing the kind is enough to have the map calculated again; nothing else is clicked before
    // the checks.
    click(named<QRadioButton>(panel, qPrintable(button)));
    QVERIFY(panel.lastMapResult().quality);
    QCOMPARE(panel.lastMapResult().count(), 4);
    // Four rows leave no degree of freedom to the least-square form's three
    // coefficients, nor to the linear non-isosbestic fit's four.
    QVERIFY(std::isnan(panel.lastMapResult().value(0, int(MapKind::Residual))));
    QVERIFY(std::isnan(panel.lastMapResult().value(0, int(MapKind::RFactor))));

    click(named<QCheckBox>(panel, "RecResidual"));
    const QString recorded = path(QStringLiteral("recorded%1.dat").arg(method));
    setMapPath(panel, recorded);
    click(named<QPushButton>(panel, "WriteB"));
    const QStringList lines = readLines(recorded);
    // plainFile was written before the map had its quality, so equal lines show that neither the
    // quality nor RecResidual touches the four-points format. The NEQ file gains a column instead.
    if (method == LeastSquare)
        QCOMPARE(lines, readLines(plainFile));
    else
        QCOMPARE(lines.value(4), QStringLiteral("# x y Valence Total-dMut Residual"));
}

void TestPanelRun::nonEquivWithNothingRecorded()
{
    FourPs panel;
    loadSample(panel);
    click(named<QCheckBox>(panel, "RecValence"));
    click(named<QCheckBox>(panel, "RecAmount"));
    setMapPath(panel, path("bare.dat"));
    click(named<QPushButton>(panel, "WriteB"));
    const QStringList lines = readLines(path("bare.dat"));
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[4], QStringLiteral("# x y"));
    QCOMPARE(lines[5], QStringLiteral("          0          0"));
    QCOMPARE(lines[9], QStringLiteral("          1          1"));
}

void TestPanelRun::histogramFilesBesideMap_data()
{
    // The histogram name is the map's base name, _HGAlpha or _HGThick, a dot and the map's suffix.
    // With no suffix the dot stays at the end.
    QTest::addColumn<QString>("mapName");
    QTest::addColumn<QString>("alphaName");
    QTest::addColumn<QString>("thickName");
    QTest::newRow("run1.dat") << "run1.dat"
                              << "run1_HGAlpha.dat"
                              << "run1_HGThick.dat";
    QTest::newRow("no suffix") << "result"
                               << "result_HGAlpha."
                               << "result_HGThick.";
}

void TestPanelRun::histogramFilesBesideMap()
{
    QFETCH(QString, mapName);
    QFETCH(QString, alphaName);
    QFETCH(QString, thickName);

    FourPs panel;
    loadSample(panel);
    setMapPath(panel, path(mapName));
    click(named<QPushButton>(panel, "WriteB"));
    QVERIFY(QFileInfo::exists(path(mapName)));

    // Valence from 1.5 to 3.5 in 51 bins of 0.04; the four pixels have
    // valences 2.7, 2.5, 2.8 and 2.2.
    const QStringList alpha = readLines(path(alphaName));
    // There are 51 bins and a line each for what falls under and over the range. The first and
    // last centres lie on the range limits, so the step is 2 / 50 = 0.04 and the bins reach from
    // 1.48 to 3.52. A line reads lower edge, centre, upper edge, count.
    QCOMPARE(alpha.size(), 53);
    QCOMPARE(alpha.first(), QStringLiteral("1.44 1.46 1.48  0"));
    QCOMPARE(alpha[1].left(15), QStringLiteral("1.48 1.5 1.52  "));
    // Line i holds the bin centred on 1.5 + 0.04 (i - 1): 31 gives 2.7 and 26 gives 2.5.
    QCOMPARE(alpha[31], QStringLiteral("2.68 2.7 2.72  1"));
    QCOMPARE(alpha[26], QStringLiteral("2.48 2.5 2.52  1"));
    QCOMPARE(alpha.last(), QStringLiteral("3.52 3.54 3.56  0"));
    int total = 0;
    for (const QString& line : alpha)
        total += line.section(QLatin1Char(' '), -1).toInt();
    QCOMPARE(total, 4);

    // Thickness from -0.5 to the sum of the edge jumps plus 0.5 (2.5).
    const QStringList thick = readLines(path(thickName));
    QCOMPARE(thick.size(), 53);
    // The step is 3 / 50 = 0.06, so the first bin begins at -0.53 and the line before it covers
    // -0.59 to -0.53.
    QCOMPARE(thick.first(), QStringLiteral("-0.59 -0.56 -0.53  0"));
    total = 0;
    for (const QString& line : thick)
        total += line.section(QLatin1Char(' '), -1).toInt();
    QCOMPARE(total, 4);
    QCOMPARE(thick.last().section(QLatin1Char(' '), -1), QStringLiteral("0"));
}

// The automatic valence limits come out half a unit beyond the references' 2 and 3. The second
// half turns Auto off for the valence alone, so typed limits must survive a recalculation there
// while the thickness limits stay automatic.
void TestPanelRun::automaticRangesBeforeMap()
{
    FourPs panel;
    loadSample(panel);
    // The images chosen together end in one full recalculation.
    QCOMPARE(panel.valenceHistogram()->boxes, 51);
    click(named<QPushButton>(panel, "CalcMapB"));
    // Setting a line edit's text leaves the cursor at the end; at 0 the start of a long number is
    // what shows.
    for (const char* name : {"HgAFrom", "HgATo", "HgTFrom", "HgTTo"})
        QCOMPARE(named<QLineEdit>(panel, name)->cursorPosition(), 0);
    QCOMPARE(named<QLineEdit>(panel, "HgAFrom")->text(), QStringLiteral("1.5"));
    QCOMPARE(named<QLineEdit>(panel, "HgATo")->text(), QStringLiteral("3.5"));
    QCOMPARE(named<QLineEdit>(panel, "HgTFrom")->text(), QStringLiteral("-0.5"));
    QCOMPARE(named<QLineEdit>(panel, "HgTTo")->text(), QStringLiteral("2.5"));
    QCOMPARE(panel.valenceHistogram()->boxes, 51);
    QVERIFY(near(panel.valenceHistogram()->from, 1.48));

    // A range the user types stays while its Auto is off.
    click(named<QRadioButton>(panel, "HgAAuto"));
    named<QLineEdit>(panel, "HgAFrom")->setText("2");
    named<QLineEdit>(panel, "HgATo")->setText("3");
    named<QLineEdit>(panel, "HgABoxes")->setText("11");
    click(named<QPushButton>(panel, "CalcMapB"));
    panel.calcBoth();
    QCOMPARE(named<QLineEdit>(panel, "HgAFrom")->text(), QStringLiteral("2"));
    QCOMPARE(named<QLineEdit>(panel, "HgTTo")->text(), QStringLiteral("2.5"));
    const Histgram* v = panel.valenceHistogram();
    QCOMPARE(v->boxes, 11);
    // Valences 2.7, 2.5, 2.8, 2.2 in bins centred on 2.0, 2.1, ... 3.0.
    QCOMPARE(v->counts[7] + v->counts[5] + v->counts[8] + v->counts[2], 4);
    QCOMPARE(v->under + v->over, 0);
}

// A refusal has to wipe the earlier good result, so that no stale map is left to write. WriteB
// then stops before the overwrite question and leaves the file on disk as it was.
void TestPanelRun::refusedMapClearsResultAndWritesNothing()
{
    FourPs panel;
    loadSample(panel);
    click(named<QPushButton>(panel, "CalcMapB"));
    QCOMPARE(panel.resultPixels().size(), 4);
    setMapPath(panel, path("refused.dat"));
    QVERIFY(writeBytes(path("refused.dat"), "old"));
    QStringList warned;
    // Takes the place of the message box. True lets an overwrite go ahead, so an untouched file
    // shows that the write was stopped earlier.
    panel.overwriteWarning = [&warned](const QString& name) {
        warned << name;
        return true;
    };

    // "Vic." needs a fifth energy point.
    named<QRadioButton>(panel, "NonEquivBGVic")->setChecked(true);
    const QString why = QStringLiteral("Number of selected data sets 4 is less than 5.");
    // No button is clicked in between: checking the radio button sets off the recalculation that
    // refuses.
    QVERIFY(logLines(panel).contains(why));
    QVERIFY(panel.resultPixels().isEmpty());
    QCOMPARE(panel.resultWidth(), 0);
    QCOMPARE(panel.resultHeight(), 0);
    for (int c : panel.valenceHistogram()->counts)
        QCOMPARE(c, 0);

    click(named<QPushButton>(panel, "WriteB"));
    QCOMPARE(logLines(panel).last(),
             QStringLiteral("Nothing is written: the map calculation refused: ") + why);
    QVERIFY(warned.isEmpty());
    QCOMPARE(contents(path("refused.dat")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("refused_HGAlpha.dat")));
}

void TestPanelRun::lcfThroughPanel()
{
    FourPs panel;
    loadSample(panel);
    // The fit range is 8313 to 8404.5 eV, from rows 1 and 4.
    click(qobject_cast<QCheckBox*>(tableCell(panel, 0, 3)));
    click(qobject_cast<QCheckBox*>(tableCell(panel, 3, 3)));
    // Counted before the fit, which must add exactly one point pairing its result with that of the
    // target calculation.
    const int points = panel.lcfVs4psPointList().size();
    click(named<QPushButton>(panel, "LCFB"));

    const QString result = named<QLineEdit>(panel, "LCFRes")->text();
    const QStringList lines = logLines(panel);
    // The fit ends the log with three lines in a fixed order: the result, its quality and the
    // valence line.
    QCOMPARE(lines.value(lines.size() - 3), result.simplified());
    QVERIFY(lines.value(lines.size() - 2).startsWith("LCF fit quality: "));
    QVERIFY(lines.last().startsWith("LCF: Valence = "));
    const QVector<double> got =
        resultNumbers(result, "^Result of LCF ::  (\\S+) :  (\\S+), Valence =  (\\S+), Base = +(\\S+)$");
    QVERIFY2(got.size() == 4, qPrintable(result));
    QVERIFY2(result.startsWith("Result of LCF ::  0.300 :  0.700, Valence =  2.700, Base = "),
             qPrintable(result));
    QVERIFY(std::fabs(got[3]) < 1e-3);

    QCOMPARE(panel.lcfVs4psPointList().size(), points + 1);
    const LcfVs4psPoint p = panel.lcfVs4psPointList().last();
    QVERIFY(near(p.fourPsA, 0.3));  // the NEQ target result, run just before
    QVERIFY(near(p.fourPsValence, 2.7));
    QVERIFY(near(p.lcfA, 0.3));
    QVERIFY(near(p.lcfValence, 2.7));
    QVERIFY(panel.lcfFit());
    // One point per whole eV from 8313 to 8404, 92 in all; the half eV of the upper limit adds
    // none.
    QCOMPARE(panel.lcfFit()->points.size(), 8404 - 8313 + 1);
    QCOMPARE(panel.lcfFit()->points.first().energy, 8313.0);
}

// The first write finds nothing and asks nothing. The second finds the map and its histogram
// files, yet asks once, naming the map without its folder.
void TestPanelRun::overwriteWarnsOnce()
{
    FourPs panel;
    loadSample(panel);
    QStringList warned;
    panel.overwriteWarning = [&warned](const QString& name) {
        warned << name;
        return true;
    };
    setMapPath(panel, path("again.dat"));
    click(named<QPushButton>(panel, "WriteB"));
    QVERIFY(warned.isEmpty());
    const QByteArray first = contents(path("again.dat"));
    QVERIFY(first.contains("Total-dMut"));

    click(named<QCheckBox>(panel, "RecAmount"));
    click(named<QPushButton>(panel, "WriteB"));
    QCOMPARE(warned, QStringList{"again.dat"});
    const QByteArray second = contents(path("again.dat"));
    QVERIFY(second.startsWith("# ostrel result map V1.0\n"));
    QVERIFY(!second.contains("Total-dMut"));
    QVERIFY(QFileInfo::exists(path("again_HGAlpha.dat")));
}

void TestPanelRun::overwriteBoxNamesFile_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("Overwrite") << "overwriteButton" << true;
    QTest::newRow("Cancel") << "cancelButton" << false;
    // Escape and Enter must never be the answer that destroys the file.
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Enter") << "Enter" << false;
}

// Leaves overwriteWarning unset, so that the panel's own message box comes up. The box is modal
// and blocks inside click, so a timer started beforehand has to answer it from the box's event
// loop.
void TestPanelRun::overwriteBoxNamesFile()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);

    FourPs panel;
    loadSample(panel);
    // The length is given because the zero byte would otherwise end the text early; 12 counts the
    // literal's closing zero too. Such bytes show whether the kept file is the same to the byte.
    const QByteArray old("old\0bytes\r\n", 12);
    // The data rows share the folder, and the Overwrite row leaves this file behind, which would
    // break the check in the rows that decline.
    QFile::remove(path("boxed_HGAlpha.dat"));
    QVERIFY(writeBytes(path("boxed.dat"), old));
    setMapPath(panel, path("boxed.dat"));
    QString title, text;
    QStringList buttons;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up at the first tick. The timer repeats every 10 ms until it is, and
        // stops before answering so that it answers once.
        if (!box)
            return;
        closer.stop();
        title = box->windowTitle();
        text = box->text();
        for (const QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->findChild<QPushButton*>(answer)->click();
    });
    closer.start(10);
    click(named<QPushButton>(panel, "WriteB"));
    QCOMPARE(title, QStringLiteral("Over Write"));
    QCOMPARE(text, QStringLiteral("The file boxed.dat is already there."));
    // Sorted, so the check does not hang on the order in which the box lists its buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "Overwrite"}));
    if (replaced) {
        QVERIFY(contents(path("boxed.dat")).startsWith("# ostrel result map V1.0"));
        QVERIFY(QFileInfo::exists(path("boxed_HGAlpha.dat")));
    } else {
        QCOMPARE(contents(path("boxed.dat")), old);
        QVERIFY(!QFileInfo::exists(path("boxed_HGAlpha.dat")));
        QCOMPARE(
            logLines(panel).last(),
            QStringLiteral("Nothing is written: the file [%1] is kept as it is.").arg(path("boxed.dat")));
    }
}

void TestPanelRun::failedWriteKeepsOldFile_data()
{
    // oldFile is made beforehand and must survive; empty means there is none. Making adir/keep.dat
    // also makes adir, so that row aims the map at a directory.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("oldFile");

    QTest::newRow("no name") << ""
                             << "";
    QTest::newRow("missing directory") << "missing/run1.dat"
                                       << "";
    QTest::newRow("a directory") << "adir"
                                 << "adir/keep.dat";
    QTest::newRow("read-only directory") << "ro/run1.dat"
                                         << "ro/run1.dat";
}

// Whatever stops the map, the log must end with the failure, an old file must keep its bytes, and
// no histogram file may appear beside a map that was not written.
void TestPanelRun::failedWriteKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(QString, oldFile);

    QTemporaryDir here;
    // filePath of an empty name would give the folder itself, so the case of no name needs its own
    // empty string.
    const QString full = target.isEmpty() ? QString() : here.filePath(target);
    if (!oldFile.isEmpty()) {
        QVERIFY(QDir(here.path()).mkpath(QFileInfo(here.filePath(oldFile)).path()));
        QVERIFY(writeBytes(here.filePath(oldFile), "old"));
    }
    const bool readOnly = QTest::currentDataTag() == QByteArray("read-only directory");
    if (readOnly) {
        // The old file read-only too: a writable one is written in place.
        const QString ro = here.filePath("ro");
        QVERIFY(QFile::setPermissions(here.filePath(oldFile), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not bind every user, root for one; where the probe can be made, the case
        // cannot be set up.
        QFile probe(QDir(ro).filePath("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            // Write permission comes back before returning, or the temporary folder could not
            // remove what is in it.
            QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only directories");
        }
    }

    FourPs panel;
    loadSample(panel);
    panel.overwriteWarning = [](const QString&) { return true; };
    setMapPath(panel, full);
    click(named<QPushButton>(panel, "WriteB"));
    // Given back before the checks, which return at the first failure.
    if (readOnly)
        QFile::setPermissions(here.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // With a name, the system's reason; with none, there is nothing to ask it.
    if (full.isEmpty())
        QCOMPARE(logLines(panel).last(), QStringLiteral("Can't open the file []"));
    else
        QVERIFY2(logLines(panel).last().startsWith(QStringLiteral("Can't write the file [%1]: ").arg(full)),
                 qPrintable(logLines(panel).last()));
    if (!oldFile.isEmpty())
        QCOMPARE(contents(here.filePath(oldFile)), QByteArray("old"));
    if (!full.isEmpty()) {
        QVERIFY(!QFileInfo::exists(Histgram::fileNameFor(full, QStringLiteral("HGAlpha"))));
        QVERIFY(!QFileInfo::exists(Histgram::fileNameFor(full, QStringLiteral("HGThick"))));
    }
}

// A folder where no new file can be made (no write permission on it) but
// whose result files are writable: they are written in place, and the log
// says that this write was not atomic.
void TestPanelRun::folderWithoutNewFilesOverwritesInPlace()
{
    QTemporaryDir here;
    const QString ro = here.filePath("ro");
    QVERIFY(QDir(here.path()).mkpath("ro"));
    const QString map = QDir(ro).filePath("map.dat");
    const QStringList files = {map, Histgram::fileNameFor(map, QStringLiteral("HGAlpha")),
                               Histgram::fileNameFor(map, QStringLiteral("HGThick"))};
    // Made before the folder is closed to new files: writing in place needs them to be there.
    for (const QString& f : files)
        QVERIFY(writeBytes(f, "old"));
    // A file in the session's place, which could not be made there: not a
    // session of this program's, so it is kept.
    QVERIFY(writeBytes(map + QStringLiteral(".ostra"), "old"));
    QVERIFY(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
    // Runs on every return from here on, after a failed check or a skip too. Being declared after
    // here, it is destroyed first, so the folder is writable again when here removes it.
    const auto restore = qScopeGuard(
        [&ro] { QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    QFile probe(QDir(ro).filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("this user writes into read-only directories");
    }

    FourPs panel;
    loadSample(panel);
    panel.overwriteWarning = [](const QString&) { return true; };
    setMapPath(panel, map);
    const int before = logLines(panel).size();
    click(named<QPushButton>(panel, "WriteB"));
    QStringList said;
    for (const QString& f : files)
        said << QStringLiteral("No new file can be made beside [%1]: it was overwritten in place, so a "
                               "failed write would have left it incomplete.")
                    .arg(f);
    said << QStringLiteral("The session of this result is not written: [%1.ostra] is not one this program "
                           "wrote for it.")
                .arg(map);
    // The whole of what the write logged, in order: the map, the two histograms, then the session,
    // whose place is taken.
    QCOMPARE(logLines(panel).mid(before), said);
    QVERIFY(contents(map).startsWith("# ostrel result map V1.0"));
    for (const QString& f : files.mid(1))
        QVERIFY(contents(f).size() > 100);
}

// A disk that fills up while the map is written: the old map stays whole.
void TestPanelRun::writeFailingPartWayKeepsOldFile()
{
#ifdef Q_OS_LINUX
    QTemporaryDir here;
    const QString map = here.filePath("full.dat");
    QVERIFY(writeBytes(map, "old"));
    FourPs panel;
    loadSample(panel);
    panel.overwriteWarning = [](const QString&) { return true; };
    setMapPath(panel, map);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The limit plays the part of a full disk: a file cannot grow past 100 bytes. Only the soft
    // limit is lowered, so an ordinary user may raise it again.
    small.rlim_cur = 100;  // the 2 x 2 map needs some 300 bytes
    // By default SIGXFSZ ends the process; when it is ignored, the write returns an error instead,
    // which the log reports as File too large.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    click(named<QPushButton>(panel, "WriteB"));
    // The limit and the handler hold for the whole process, so both are put back before the
    // checks, which may write output or return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(contents(map), QByteArray("old"));
    QCOMPARE(logLines(panel).last(), QStringLiteral("Can't write the file [%1]: File too large").arg(map));
    // Just the old map: no temporary file and no histogram is left behind.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{"full.dat"});
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_MAIN(TestPanelRun)
#include "tst_panelrun.moc"
