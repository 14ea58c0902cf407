/*
 * Tests the batch program by running it as a process of its own and comparing its exit code,
 * output lines and files with what a FourPs panel gives for the same session. initTestCase writes
 * the demo dataset into a shared temporary folder, sessionWith derives changed sessions from it,
 * and batch runs the program and splits its output into lines. The folder outlives each test, so
 * files left by one test are there for the next. Detector and larger datasets get folders of their
 * own.
 */
#include <QtTest>
#include <QCheckBox>
#include <QImage>
#include "TypeInto.h"
#include "HistBins.h"
#include "Histgram.h"
#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cmath>
#include <cstring>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "ColorScale.h"
#include "DemoFixture.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "MapImage.h"
#include "MapImageLayout.h"
#include "MapKind.h"
#include "MarkLines.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "TiffStack.h"

#include <tiffio.h>

namespace {

// The code stays -1 when the program did not end normally, so a comparison with an expected exit
// code fails and does not pass by accident.
struct Run
{
    int code = -1;
    QStringList out;
    QStringList err;
};

// Waits up to 60 seconds. A run that crashes or takes longer returns the initial Run with no
// lines, and the QProcess kills a program still running when it goes out of scope. Empty lines are
// dropped, so callers compare lines that hold text.
Run batch(const QStringList& arguments)
{
    QProcess p;
    // Run on the platform the program picks for itself, not the test's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRA_BATCH_EXE), arguments);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// Gives the log in the form batch() gives the program's output, lines without the empty ones, so
// that the two lists can be compared directly. The panel must have its Message widget, which is
// used without a test.
QStringList logLines(const FourPs& panel)
{
    return panel.findChild<QTextEdit*>(QStringLiteral("Message"))
        ->toPlainText()
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Typing a new text into a field and pressing Return, as the user does.

QStringList fieldLinesOf(const FourPs& panel)
{
    // Name, tab and value, in the order of fieldValues: the form in which the program prints them
    // for --fields.
    QStringList lines;
    for (const auto& f : PanelSession::fieldValues(panel))
        lines << f.first + QLatin1Char('\t') + f.second;
    return lines;
}

bool anyStartsWith(const QStringList& lines, const QString& start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&start](const QString& l) { return l.startsWith(start); });
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, after initTestCase. A slot
// whose name ends in _data fills the table of rows for the slot without that ending, so the two
// must be renamed together.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exitStatus_data();
    void exitStatus();
    void printsTheLogAsTheProgramHasIt();
    void fieldLines();
    void filesEqualWhatWriteGives();
    void writesTheSessionsOwnOutput();
    void overwriteSaidOnStderr();
    void timingOfEachStep();
    void threadsChangeNoByte();
    void panelEqualsBatchAfterChange_data();
    void panelEqualsBatchAfterChange();
    void unreadableImageRefusesTheMap();
    void rowsWithoutEnergyShowNoMu();
    void warningsGoToStderr();
    void provenanceReproducesTheResult_data();
    void provenanceReproducesTheResult();
    void provenanceKeepsTheUsersSession();
    void detectorSessionsComputeWhatTheyName();
    void sequenceSessionRunsAsItsFrames();
    void exportsHoldTheMapValues();
    void exportsTheRecordedKindsByDefault();
    void exportsAKindTheSessionDoesNotRecord();
    void exportsAnSdKind();
    void detectorExportsLieOnTheirFrames();
    void pngExportDrawsTheSessionsScaleBar();
    void statsOverTheSessionsMask_data();
    void statsOverTheSessionsMask();
    void thresholdThatDoesNotParse_data();
    void thresholdThatDoesNotParse();
    void maskedPixelsLeaveHistogramsAndMayBeWrittenAsNan();
    void exportsLeaveMaskedPixelsOut();

private:
    QString sessionWith(const QString& name, const std::function<void(QJsonObject&)>& edit);

    // Deleted with its files when the test object goes, so paths into it hold for the whole run.
    QTemporaryDir data;
    QString demo;
};

// When a check fails here, Qt Test runs none of the test functions, so they can take the demo
// files as given.
void TestBatch::initTestCase()
{
    QVERIFY(data.isValid());
    QVERIFY(writeDemo(data.path()));
    demo = data.filePath(QStringLiteral("demo.ostra"));
}

// Reads the demo session afresh for each call, so edits do not add up from test to test. The new
// session is written beside the demo's files, which lets it name them by relative paths. An empty
// string comes back when it could not be written.
QString TestBatch::sessionWith(const QString& name, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject s = jsonOf(demo);
    edit(s);
    const QString path = data.filePath(name);
    return writeJson(path, s) ? path : QString();
}

// The rows fix what the exit codes mean: 0 for a run that wrote its map, 1 for a map that was
// refused or could not be written, 2 for arguments or a session that cannot be used. The changed
// sessions and images are written here, before the first row runs.
void TestBatch::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stderrSays");
    QTest::addColumn<QString>("written");  // file that must exist afterwards, or not when code != 0
    QTest::addColumn<QString>("stdoutSays");

    const QString out = data.filePath(QStringLiteral("exit.dat"));
    // The four-points method with no V point: every file is there, the map refuses.
    const QString refused = sessionWith(QStringLiteral("refused.ostra"), [](QJsonObject& s) {
        // JSON values are read as copies: a changed row has to be put back into the array and the
        // array back into the session, or the edit is lost.
        QJsonArray rows = s.value("energyPoints").toArray();
        for (int k = 0; k < rows.size(); ++k) {
            QJsonObject r = rows[k].toObject();
            r.insert("vpoint", false);
            rows[k] = r;
        }
        s.insert("energyPoints", rows);
        s.insert("checks", QJsonObject{{"radioButton", true}});
    });
    const QString missing = sessionWith(QStringLiteral("missing.ostra"), [](QJsonObject& s) {
        s.insert("target", QJsonObject{{"file", "gone.dat"}});
    });
    // Row 2's image is 2 x 2 pixels, the others 32 x 32.
    writeBytes(data.filePath(QStringLiteral("small.dat")),
               "# X-NUM 2\n# Y-NUM 2\n0 0 0.5\n1 0 0.5\n0 1 0.5\n1 1 0.5\n");
    // The row counts from 0 here but from 1 in the program's messages, so the edit of row 1 below
    // is reported as row 2. The inner function captures by value because sessionWith calls it from
    // its own scope.
    const auto editRow = [this](const QString& name, int row, const char* key, const QString& value) {
        return sessionWith(name, [=](QJsonObject& s) {
            QJsonArray rows = s.value("energyPoints").toArray();
            QJsonObject r = rows[row].toObject();
            r.insert(QLatin1String(key), value);
            rows[row] = r;
            s.insert("energyPoints", rows);
        });
    };
    const QString sizes = editRow(QStringLiteral("sizes.ostra"), 1, "image", data.filePath("small.dat"));
    // The second character is the letter l, which looks like a digit but makes the text no number.
    const QString energy = editRow(QStringLiteral("energy.ostra"), 0, "energy", QStringLiteral("7l17"));
    // Row 1's first pixel with a negative i0: its absorbance, and so its
    // result, is NaN. The map runs and its log says so, which is no refusal.
    QByteArray image = fileBytes(data.filePath(QStringLiteral("img_8313.dat")));
    // The search matches the line break before the line of pixel (0, 0), and adding 1 moves to the
    // line's first character. The line is then cut into x, y and its two values, and rebuilt with
    // a minus sign before the last one; the rest of the image keeps its bytes.
    const int first = image.indexOf("\n0 0 ") + 1;
    const int end = image.indexOf('\n', first);
    const QList<QByteArray> fields = image.mid(first, end - first).split(' ');
    image.replace(first, end - first, "0 0 " + fields.value(2) + " -" + fields.value(3));
    writeBytes(data.filePath(QStringLiteral("nanpixel.dat")), image);
    const QString nanPixel =
        editRow(QStringLiteral("nanpixel.ostra"), 0, "image", data.filePath("nanpixel.dat"));
    // The target's dE is read by the target calculation and the fit, not by the map.
    const QString targetDE = sessionWith(QStringLiteral("targetde.ostra"), [](QJsonObject& s) {
        // The target object is read, changed and put back, so that its file and other keys stay;
        // the session that names gone.dat replaces the object whole.
        QJsonObject t = s.value("target").toObject();
        t.insert("dE", "inf");
        s.insert("target", t);
    });
    const QString notJson = data.filePath(QStringLiteral("notjson.ostra"));
    // The text ends inside an open object, so a JSON parser must reject it.
    writeBytes(notJson, "{\"ostraSession\": 1, \"fields\": {");

    // The output names differ by a letter or digit at the end, so no row meets the file of
    // another.
    QTest::newRow("map written") << QStringList{"--write", out, demo} << 0 << "" << out << "";
    QTest::newRow("map refused") << QStringList{"--write", out + "x", refused} << 1 << "refused" << out + "x"
                                 << "V Point is not selected";
    QTest::newRow("map refused: images of two sizes")
        << QStringList{"--write", out + "s", sizes} << 1 << "refused" << out + "s"
        << "The image of row 2 is 2 x 2 pixels, the image of row 1 is 32 x 32.";
    QTest::newRow("map refused: an energy that is not a number")
        << QStringList{"--write", out + "e", energy} << 1 << "refused" << out + "e"
        << "Energy of row 1 is not a number (\"7l17\"): type a number there.";
    // A target calculation that cannot run does not fail the batch run: the code is 0, the map is
    // there, and the reason is a line of the log on stdout.
    QTest::newRow("target refused: the map is written")
        << QStringList{"--write", out + "d", targetDE} << 0 << "" << out + "d"
        << "dE[eV] of the target is not a number (\"inf\"): type a number there.";
    QTest::newRow("map written with a pixel of no finite result")
        << QStringList{"--write", out + "n", nanPixel} << 0 << "" << out + "n"
        << "1 of 1024 pixels have no finite result: their own data give NaN or infinities there.";
    // The folder of this path does not exist. The expected text is the system's own message for
    // that, and the code is the one a refused map gives.
    QTest::newRow("write fails") << QStringList{"--write", data.filePath("no/such/r.dat"), demo} << 1
                                 << "No such file or directory" << data.filePath("no/such/r.dat") << "";
    // One output file cannot take the results of two sessions, so the message points to the option
    // that names a folder.
    QTest::newRow("--write with two sessions")
        << QStringList{"--write", out + "2", demo, demo} << 2 << "--out DIR" << out + "2"
        << "";
    QTest::newRow("no arguments") << QStringList{} << 2 << "usage"
                                  << ""
                                  << "";
    QTest::newRow("unknown option") << QStringList{"--colour", demo} << 2 << "unknown option"
                                    << ""
                                    << "";
    QTest::newRow("no threads") << QStringList{"--threads", "0", "--write", out + "t", demo} << 2
                                << "--threads" << out + "t"
                                << "";
    QTest::newRow("no such session") << QStringList{data.filePath("none.ostra")} << 2 << "none.ostra"
                                     << ""
                                     << "";
    QTest::newRow("export: a kind that is none")
        << QStringList{"--export-tiff", data.filePath("x"), "--kinds", "valence,alpha5", demo} << 2
        << "alpha5 is not a map kind"
        << ""
        << "";
    // The comma at the end leaves an empty name behind it, which has to be refused and not passed
    // over.
    QTest::newRow("export: an empty kind")
        << QStringList{"--export-png", data.filePath("x"), "--kinds", "valence,", demo} << 2
        << "is not a map kind"
        << ""
        << "";
    QTest::newRow("export: kinds without a folder")
        << QStringList{"--kinds", "valence", demo} << 2
        << "--kinds needs --export-tiff, --export-png or --export-csv"
        << ""
        << "";
    // The option stands last, so no argument is left to be its folder.
    QTest::newRow("export: no folder")
        << QStringList{demo, "--export-tiff"} << 2 << "--export-tiff needs a name"
        << ""
        << "";
    QTest::newRow("export: no CSV folder")
        << QStringList{demo, "--export-csv"} << 2 << "--export-csv needs a name"
        << ""
        << "";
    QTest::newRow("not JSON") << QStringList{notJson} << 2 << "not JSON"
                              << ""
                              << "";
    QTest::newRow("names a missing file") << QStringList{missing} << 2 << "gone.dat"
                                          << ""
                                          << "";
}

void TestBatch::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, stderrSays);
    QFETCH(QString, written);
    QFETCH(QString, stdoutSays);
    // A file left by an earlier row or test would make the existence check below meaningless.
    QFile::remove(written);

    const Run r = batch(arguments);
    QCOMPARE(r.code, code);
    // Any text contains the empty string, so a row with an empty stderrSays checks nothing of
    // stderr.
    QVERIFY2(r.err.join('\n').contains(stderrSays), qPrintable(r.err.join('\n')));
    // The file must be there after code 0 and must be absent after any other code, so a refused
    // run may not leave a partial result.
    if (!written.isEmpty())
        QCOMPARE(QFile::exists(written), code == 0);
    // This looks for a whole line, not for a part of one: QStringList::contains compares complete
    // entries.
    if (!stdoutSays.isEmpty())
        QVERIFY2(r.out.contains(stdoutSays), qPrintable(r.out.join('\n')));
}

// The lines of the session's run, as the program's log has them after the
// lines every blank panel starts with.
void TestBatch::printsTheLogAsTheProgramHasIt()
{
    const Run r = batch({demo});
    QCOMPARE(r.code, 0);
    // Counting the lines of a blank panel tells how many to skip: with 3 lines at start-up, the
    // opened panel's log is compared from index 3 on. The count is taken at run time, so a new
    // start-up line does not break the test.
    const int startUp = logLines(FourPs()).size();
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    QCOMPARE(r.out, logLines(panel).mid(startUp));
    QVERIFY(r.out.contains(QStringLiteral("Opened the session [%1]").arg(demo)));
}

// Compares the --fields output with the panel's own values, then pins the names and their order,
// which a script reading the output by position would depend on.
void TestBatch::fieldLines()
{
    const Run r = batch({"--fields", demo});
    QCOMPARE(r.code, 0);
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    QStringList expected;
    for (const auto& f : PanelSession::fieldValues(panel))
        expected << f.first + QLatin1Char('\t') + f.second;
    // 6 result and edge fields, 8 reference fields, 8 energies, 40 mu cells, 4 ranges.
    QCOMPARE(expected.size(), 66);
    // The fields come after the log lines, so the last 66 lines of the output are the ones to
    // compare.
    QCOMPARE(r.out.mid(r.out.size() - expected.size()), expected);

    const QStringList names = [&] {
        QStringList n;
        for (const QString& line : expected)
            n << line.section(QLatin1Char('\t'), 0, 0);
        return n;
    }();
    // The positions follow from the counts above: 6 result fields and 8 reference fields put the
    // first energy at index 14, the 8 energies put the first mu cell at 22, and 8 rows of 5 cells
    // put the ranges at 62. Row 2's cells start at 22 + 5 = 27, the last name of the second check.
    QCOMPARE(names.mid(0, 8), (QStringList{"EdgeE", "PreEEndDE", "PostEStartDE", "CalcRes", "LCFRes",
                                           "TargetDMut", "Ref1.RatioDisp", "Ref2.RatioDisp"}));
    QCOMPARE(names.mid(14, 2), (QStringList{"Row1.Energy", "Row2.Energy"}));
    QCOMPARE(names.mid(22, 6),
             (QStringList{"Row1.Mut1", "Row1.Mut2", "Row1.Mut3", "Row1.Mut4", "Row1.MutT", "Row2.Mut1"}));
    QCOMPARE(names.mid(62), (QStringList{"HgAFrom", "HgATo", "HgTFrom", "HgTTo"}));
    // The demo target is 0.3 of the first reference and 0.7 of the second.
    QVERIFY(expected.contains(QStringLiteral("Ref1.RatioDisp\t0.3")));
    QVERIFY(r.out.join('\n').contains(QStringLiteral("CalcRes\tResult of NEQ ::  0.300 :  0.700")));
}

// Writes the same session twice, by the program's --write and by a click on the panel's write
// button, and compares the map and both histogram files byte for byte.
void TestBatch::filesEqualWhatWriteGives()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = batch({"--write", out.filePath("batch.dat"), demo});
    QCOMPARE(r.code, 0);

    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    // The file is chosen before the click, as the button writes to the name the selector holds.
    panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->newFile(out.filePath("panel.dat"));
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("WriteB")), Qt::LeftButton);

    for (const char* suffix : {".dat", "_HGAlpha.dat", "_HGThick.dat"}) {
        const QByteArray fromBatch = fileBytes(out.filePath(QStringLiteral("batch") + suffix));
        // fileBytes returns an empty array for a file that cannot be opened, so without this check
        // two missing files would count as equal.
        QVERIFY2(fromBatch.size() > 100, suffix);
        QCOMPARE(fromBatch, fileBytes(out.filePath(QStringLiteral("panel") + suffix)));
    }
    // 32 rows of 32 pixels, each row followed by an empty line.
    QVERIFY(fileBytes(out.filePath("batch.dat")).count('\n') > 32 * 33);
}

// Without --write the result goes to the output the session itself names, with its histogram files
// beside it. The map is removed first, because other runs of the demo session write it too.
void TestBatch::writesTheSessionsOwnOutput()
{
    const QString output = data.filePath(QStringLiteral("result.dat"));
    QFile::remove(output);
    const Run r = batch({demo});
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(output));
    QVERIFY(QFile::exists(data.filePath(QStringLiteral("result_HGAlpha.dat"))));
}

// Replacing a file is a warning and not a failure: stderr names the file, the code stays 0, and
// the start of the new contents shows that the old text is gone.
void TestBatch::overwriteSaidOnStderr()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = out.filePath(QStringLiteral("again.dat"));
    QVERIFY(writeBytes(path, "old"));
    const Run r = batch({"--write", path, demo});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.contains(QStringLiteral("Over Write: The file again.dat is already there.")));
    QVERIFY(fileBytes(path).startsWith("# ostrel result map V1.0"));
}

// Each step is looked for by the start of its line, because the time after it differs from run to
// run. A renamed step fails under its own name.
void TestBatch::timingOfEachStep()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = batch({"--timing", "--write", out.filePath("t.dat"), demo});
    QCOMPARE(r.code, 0);
    for (const char* step : {"load", "setHistogramRanges", "calcMap", "calcTarget", "lcf", "write"})
        QVERIFY2(anyStartsWith(r.err, QStringLiteral("timing: %1 ").arg(QLatin1String(step))), step);
}

// Every parallel loop of the run takes the thread count asked for; the
// log and the files are the same whatever it is. 256 x 256 pixels, so that
// the map loop and the writer share their work.
void TestBatch::threadsChangeNoByte()
{
    QTemporaryDir big;
    QVERIFY(big.isValid());
    QVERIFY(writeDemo(big.path(), 256));
    const QString session = big.filePath(QStringLiteral("demo.ostra"));
    QStringList logs;
    QList<QByteArray> maps, histograms;
    // The empty string stands for a run without --threads. That run comes first and is the one the
    // runs with 1 and 5 threads are compared with.
    for (const QString& threads : {QString(), QStringLiteral("1"), QStringLiteral("5")}) {
        const QString out = big.filePath(QStringLiteral("t%1.dat").arg(threads));
        QStringList arguments{"--write", out, session};
        if (!threads.isEmpty())
            arguments = QStringList{"--threads", threads} + arguments;
        const Run r = batch(arguments);
        QCOMPARE(r.code, 0);
        // The output path holds the thread count and appears in the log, so it is taken out before
        // the logs are compared.
        logs << r.out.join('\n').remove(out);
        maps << fileBytes(out);
        histograms << fileBytes(big.filePath(QStringLiteral("t%1_HGAlpha.dat").arg(threads)));
    }
    // More than 10 bytes for each of the 65536 pixels, so that empty or cut-off files cannot pass
    // as equal.
    QVERIFY(maps[0].size() > 256 * 256 * 10);
    for (int k = 1; k < 3; ++k) {
        QCOMPARE(logs[k], logs[0]);
        QVERIFY(maps[k] == maps[0]);
        QVERIFY(histograms[k] == histograms[0]);
    }
}

// Each text picks a branch of the test below. A text without a branch would change nothing, and
// the check there for a second point of the list would fail.
void TestBatch::panelEqualsBatchAfterChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("energy typed") << "energy";
    QTest::newRow("energy emptied") << "no energy";
    QTest::newRow("image with an ENERGY line") << "image";
    QTest::newRow("eight images at once") << "eight images";
    QTest::newRow("energy line dragged in Muts") << "drag";
    QTest::newRow("dE of a reference") << "reference dE";
    QTest::newRow("dE of the target") << "target dE";
}

// A change that leaves results of the inputs before it on show makes the
// window disagree with a batch run of the session saved right after it.
void TestBatch::panelEqualsBatchAfterChange()
{
    QFETCH(QString, change);
    using namespace PanelFixtures;
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    // Every full recalculation adds a point to "LCF vs MPS".
    QCOMPARE(panel.lcfVs4psPointList().size(), 1);

    const auto image = [this](const char* name) { return data.filePath(QLatin1String(name)); };
    if (change == "energy") {
        // The fixtures count rows from 0, so this is the energy of the second row.
        typeInto(energyField(panel, 1), QStringLiteral("8385"));
    } else if (change == "no energy") {
        typeInto(energyField(panel, 7), QString());
        // The first and the fifth mu cell stand for the row: once its energy is gone, no number
        // computed from it may stay on show.
        QVERIFY(muField(panel, 7, 0)->text().isEmpty());
        QVERIFY(muField(panel, 7, 4)->text().isEmpty());
    } else if (change == "image") {
        choose(qobject_cast<AFileSelect*>(tableCell(panel, 1, 10)), image("img_8352.dat"));
        // Choosing the image has to bring the energy of its ENERGY line into the field, without
        // anything being typed.
        QCOMPARE(energyField(panel, 1)->text(), QStringLiteral("8352"));
    } else if (change == "eight images") {
        // The files are given from the highest energy down, and the first row must then show 8475,
        // so the rows take them in the order given and not sorted upwards.
        chooseMany(panel.mapFilesSelector(),
                   {image("img_8475.dat"), image("img_8460.dat"), image("img_8404.5.dat"),
                    image("img_8390.dat"), image("img_8381.dat"), image("img_8352.dat"),
                    image("img_8346.dat"), image("img_8313.dat")});
        QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8475"));
    } else if (change == "drag") {
        // Row 5's line, taken and let go as the drawing area does.
        MarkLines* lines = panel.displayWindow()->disp(Displays::Muts)->area()->markLines;
        QVERIFY(lines);
        // Goes through a drag by hand: the line is marked as grabbed, the field takes the new
        // energy, moving() reports it, and letGo() ends the drag. The index 3 + 4 is row 5's line,
        // number 4 among the rows, behind three other lines.
        lines->isMoving = true;
        lines->grabbed = 3 + 4;
        energyField(panel, 4)->setText(QStringLiteral("8440"));
        emit lines->moving();
        lines->letGo();
    } else if (change == "reference dE") {
        typeInto(panel.spectrumSelectors()[0]->findChild<QLineEdit*>(QStringLiteral("dE")),
                 QStringLiteral("1.5"));
    } else if (change == "target dE") {
        // Selector 4 is the target's, while selector 0 above belongs to the first reference.
        typeInto(panel.spectrumSelectors()[4]->findChild<QLineEdit*>(QStringLiteral("dE")),
                 QStringLiteral("-2"));
    }
    // Exactly one more point than after opening: the change was followed by a full recalculation,
    // and by no more than one, even when eight images arrive together.
    QCOMPARE(panel.lcfVs4psPointList().size(), 2);

    const QString saved = out.filePath(QStringLiteral("now.ostra"));
    QVERIFY(PanelSession::save(panel, saved));
    const Run r = batch({"--fields", saved});
    // A used row left without an energy refuses the map, in both.
    QCOMPARE(r.code, panel.resultWidth() > 0 ? 0 : 1);
    const QStringList expected = fieldLinesOf(panel);
    QCOMPARE(r.out.mid(r.out.size() - expected.size()), expected);
    // None of these changes leaves the results as they were.
    FourPs before;
    // A second panel on the unchanged session gives the values from before. Without this
    // comparison a change that had no effect would pass, as panel and program would agree on the
    // old results.
    QVERIFY(PanelSession::open(before, demo));
    QVERIFY(fieldLinesOf(before) != expected);
}

// The session names an image that is there but holds none: its row opens
// empty with the reason in the log, and the map refuses.
void TestBatch::unreadableImageRefusesTheMap()
{
    const QString junk = data.filePath(QStringLiteral("junk.dat"));
    static const char bytes[] = "\x00\xff\x01 no image here\n";
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end. One is subtracted for the zero that closes the literal.
    QVERIFY(writeBytes(junk, QByteArray(bytes, sizeof bytes - 1)));
    const QString session = sessionWith(QStringLiteral("junkimage.ostra"), [&junk](QJsonObject& s) {
        QJsonArray rows = s.value("energyPoints").toArray();
        // Index 2 is the row that the message below calls row 3.
        QJsonObject r = rows[2].toObject();
        r.insert("image", junk);
        rows[2] = r;
        s.insert("energyPoints", rows);
    });
    const QString output = data.filePath(QStringLiteral("junk_result.dat"));
    const Run r = batch({"--write", output, session});
    QCOMPARE(r.code, 1);
    // The refused map must not leave an output file behind, not even an empty one.
    QVERIFY(!QFile::exists(output));
    QVERIFY2(r.out.contains(QStringLiteral("Row 3: the image [%1] was not read: it holds no image "
                                           "(no width and height, or no pixel lines)")
                                .arg(junk)),
             qPrintable(r.out.join('\n')));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    // Both the row's own image name and the selector in the table must be empty, so that the
    // window does not show a file whose data it does not hold.
    QVERIFY(panel.energyPointRows()[2]->imageFile().isEmpty());
    QVERIFY(qobject_cast<AFileSelect*>(PanelFixtures::tableCell(panel, 2, 10))->fileNameText().isEmpty());
}

// An empty energy is not an energy to compute mu at ("nan" in the target's
// column, numbers far below the edge in the references').
// A typed energy 8 eV from the image's ENERGY line: the map still runs,
// and the warning is on stderr (the window's log has it as any line).
void TestBatch::warningsGoToStderr()
{
    const QString session = sessionWith(QStringLiteral("mistyped.ostra"), [](QJsonObject& s) {
        QJsonArray rows = s.value("energyPoints").toArray();
        QJsonObject r = rows[0].toObject();
        r.insert("energy", "8321");
        rows[0] = r;
        s.insert("energyPoints", rows);
        s.insert("output", "");
    });
    const Run r = batch({session});
    QCOMPARE(r.code, 0);
    const QString warning =
        QStringLiteral("Row 1: the energy 8321 eV differs from its image's ENERGY line, 8313 eV");
    // Whole lines are counted, prefix included: the warning must come exactly once on stderr. It
    // may not appear on stdout as well, and the window's log has it without the prefix.
    QCOMPARE(r.err.count(QStringLiteral("ostra-batch: warning: ") + warning), 1);
    QVERIFY(!r.out.contains(warning));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    QVERIFY(logLines(panel).contains(warning));
}

// Rows 7 and 8 lose their energy, and the program and the panel must both print their mu cells
// empty while the other rows keep their values.
void TestBatch::rowsWithoutEnergyShowNoMu()
{
    const QString session = sessionWith(QStringLiteral("noenergy.ostra"), [](QJsonObject& s) {
        QJsonArray rows = s.value("energyPoints").toArray();
        // The rows are also taken out of use, because a used row without an energy makes the map
        // refuse and the run would end with code 1.
        for (int k : {6, 7}) {
            QJsonObject r = rows[k].toObject();
            r.insert("energy", "");
            r.insert("use", false);
            r.insert("image", "");
            rows[k] = r;
        }
        s.insert("energyPoints", rows);
    });
    const Run r = batch({"--fields", session});
    QCOMPARE(r.code, 0);
    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    const QStringList fields = fieldLinesOf(panel);
    QCOMPARE(r.out.mid(r.out.size() - fields.size()), fields);
    for (int row : {7, 8}) {
        // The expected line ends right after the tab, and contains() compares whole lines, so this
        // holds for an empty cell and for no other.
        for (const char* cell : {"Mut1", "Mut2", "Mut3", "Mut4", "MutT"})
            QVERIFY2(fields.contains(QStringLiteral("Row%1.%2\t").arg(row).arg(QLatin1String(cell))), cell);
    }
    // The row just before the emptied ones still has its number, so the cells are not blank merely
    // because nothing was computed.
    QVERIFY(fields.contains(QStringLiteral("Row6.MutT\t0.953039")));
}

// The second row moves settings away from what the demo has. The session written with the result
// must carry them, or the run that repeats it would give other files.
void TestBatch::provenanceReproducesTheResult_data()
{
    QTest::addColumn<QStringList>("checked");  // buttons clicked on before writing
    QTest::newRow("as the demo is") << QStringList();
    QTest::newRow("Victoreen, held fractions, residual recorded")
        << QStringList{"NonEquivBGVic", "NonNegCB", "RecResidual", "RecRFactor"};
}

// Writes a result from the panel, keeps its files in memory and deletes them, then runs the
// program on the session that was saved beside the result. The same files must come back byte for
// byte.
void TestBatch::provenanceReproducesTheResult()
{
    QFETCH(QStringList, checked);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString result = out.filePath(QStringLiteral("run1.dat"));
    {
        // The panel lives in this block alone and is gone before the program runs, so nothing but
        // the files carries over.
        FourPs panel;
        QVERIFY(PanelSession::open(panel, demo));
        for (const QString& name : checked) {
            auto* b = panel.findChild<QAbstractButton*>(name);
            // A button that was renamed fails here with its name, before the pointer is used.
            QVERIFY2(b, qPrintable(name));
            b->click();
        }
        panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->newFile(result);
        QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("WriteB")), Qt::LeftButton);
    }
    const QString session = result + QStringLiteral(".ostra");
    QVERIFY(QFile::exists(session));
    QVERIFY(jsonOf(session).value("program").toString().startsWith("ostra "));
    QMap<QString, QByteArray> written;
    for (const char* suffix : {".dat", "_HGAlpha.dat", "_HGThick.dat"}) {
        const QString path = out.filePath(QStringLiteral("run1") + suffix);
        written.insert(path, fileBytes(path));
        QVERIFY2(written[path].size() > 100, suffix);
        // Deleted, so that what is read at the end can come from the batch run alone.
        QVERIFY(QFile::remove(path));
    }
    // QMap sorts by key and a dot comes before an underscore, so the first entry is run1.dat, the
    // map itself, and not one of the histograms.
    if (checked.contains("RecResidual"))
        QVERIFY(written.first().contains("# x y Valence Total-dMut Residual R-factor\n"));

    const Run r = batch({session});
    QCOMPARE(r.code, 0);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        QVERIFY2(fileBytes(it.key()) == it.value(), qPrintable(it.key()));
}

// The name for the session beside the result is already taken by a file of the user's. The result
// is still written with code 0, that file keeps its bytes, and the log says that the result's
// session was not written.
void TestBatch::provenanceKeepsTheUsersSession()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString result = out.filePath(QStringLiteral("mine.dat"));
    const QByteArray mine = fileBytes(demo);
    QVERIFY(writeBytes(result + QStringLiteral(".ostra"), mine));
    const Run r = batch({"--write", result, demo});
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(result));
    QCOMPARE(fileBytes(result + QStringLiteral(".ostra")), mine);
    QVERIFY(anyStartsWith(r.out, QStringLiteral("The session of this result is not written: ")));
}

namespace {

// The folder must exist; the callers make it first. Size and drift are texts because they go to
// the tool as arguments. False covers a tool that does not start, fails or takes over 60 seconds,
// and one that leaves no session file.
bool writeDemoLayout(const QString& dir, const QString& layout, const QString& size = QStringLiteral("48"),
                     const QString& drift = QStringLiteral("0"))
{
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), size, QStringLiteral("--layout"),
                                                layout, QStringLiteral("--drift"), drift, dir});
    return demo.waitForFinished(60000) && demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0
           && QFile::exists(dir + QStringLiteral("/demo.ostra"));
}

}  // namespace

// The demo's detector sessions run in batch as they name their frames: the
// same counts as TIFF frames and as one TIFF stack give the same files to
// the byte; aligned frames give one shift per used row and the same maps on
// any number of threads.
void TestBatch::detectorSessionsComputeWhatTheyName()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QList<QByteArray> maps;
    for (const QString& layout :
         {QStringLiteral("tiff"), QStringLiteral("tiffstack"), QStringLiteral("hdf5")}) {
        // Each layout gets its own folder, as the session and the result have the same names in
        // all three.
        const QString dir = work.filePath(layout);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY2(writeDemoLayout(dir, layout), qPrintable(layout));
        const QString out = dir + QStringLiteral("/r.dat");
        const Run r = batch({"--write", out, dir + QStringLiteral("/demo.ostra")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.join('\n').contains(QStringLiteral("Result of NEQ :: 0.300 : 0.700")),
                 qPrintable(r.out.join('\n')));
        maps << fileBytes(out);
        QVERIFY(maps.last().size() > 48 * 48 * 10);
    }
    // Only the two TIFF forms are compared byte for byte. The HDF5 run is held to the fractions in
    // the log and to the size of its file.
    QVERIFY(maps[0] == maps[1]);

    const QString drifted = work.filePath(QStringLiteral("drift"));
    QVERIFY(QDir().mkpath(drifted));
    QVERIFY(writeDemoLayout(drifted, QStringLiteral("tiffstack"), QStringLiteral("96"), QStringLiteral("2")));
    QJsonObject s = jsonOf(drifted + QStringLiteral("/demo.ostra"));
    // The demo is written without this key's effect in mind, so the aligned session is a copy
    // under its own name in the same folder, where the frames it names are found.
    s.insert("align", true);
    const QString session = drifted + QStringLiteral("/aligned.ostra");
    QVERIFY(writeJson(session, s));
    QList<QByteArray> aligned;
    for (const QString& threads : {QStringLiteral("1"), QStringLiteral("6")}) {
        const QString out = drifted + QStringLiteral("/a%1.dat").arg(threads);
        const Run r = batch({"--threads", threads, "--write", out, session});
        QCOMPARE(r.code, 0);
        // The lines of shifted rows begin with this text, while the line of the row that stays in
        // place begins with its row number and is looked for separately.
        const QStringList shifts = r.out.filter(QStringLiteral("Aligned row "));
        QCOMPARE(shifts.size(), 7);  // every row is used, row 3 is the V point
        QVERIFY(r.out.contains(QStringLiteral(
            "Row 3 is not shifted: its shift of dx = 0.000, dy = 0.000 pixels is below 0.05 pixels (confidence 1.00).")));
        // Frame k drifted by (2 k, -k) pixels. Rows 2, 6 and 7 lie above the
        // edge like the reference, where the maps share their structures.
        const QRegularExpression line(QStringLiteral(
            "^Aligned row (\\d) by dx = (-?[\\d.]+), dy = (-?[\\d.]+) pixels \\(confidence [\\d.]+\\)\\.$"));
        for (const QString& text : shifts) {
            const QRegularExpressionMatch m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            // The message counts rows from 1 and the drift counts frames from 0, so row 6 is k =
            // 5.
            const int k = m.captured(1).toInt() - 1;
            if (k != 1 && k != 5 && k != 6)
                continue;
            // The shift undoes the drift relative to frame 2, which drifted by (4, -2). Frame 5
            // drifted by (10, -5), so it must move by dx = 2 * (2 - 5) = -6 and dy = 3. A quarter
            // of a pixel is allowed on each axis.
            QVERIFY2(std::fabs(m.captured(2).toDouble() - 2.0 * (2 - k)) < 0.25, qPrintable(text));
            QVERIFY2(std::fabs(m.captured(3).toDouble() + (2 - k)) < 0.25, qPrintable(text));
        }
        aligned << fileBytes(out);
    }
    // The shifts are found and applied on 1 and on 6 threads, and the maps must not differ in a
    // single byte.
    QVERIFY(aligned[0] == aligned[1]);
}

// Exports three kinds as TIFF and PNG and checks the TIFF pixel by pixel against the panel's map,
// and the PNG for its size and its drawn title.
void TestBatch::exportsHoldTheMapValues()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString tiffs = out.filePath("tiff");
    const QString pngs = out.filePath("png");
    // One run covers several ways to write the arguments: a folder after a space and after an
    // equals sign, and kind names in capitals and in small letters.
    const Run r =
        batch({"--export-tiff", tiffs, "--export-png=" + pngs, "--kinds", "VALENCE,alpha1,total-dmut", demo});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    const MapResult& result = panel.lastMapResult();
    const int w = result.width, h = result.height;
    QCOMPARE(w, 32);
    // The files are named after the session and the kind, so the session demo.ostra gives demo_
    // and the kind's file name.
    for (const MapKind kind : {MapKind::Valence, MapKind::Ratio1, MapKind::Amount}) {
        const QString name = QString::fromLatin1(kMapKinds[size_t(kind)].fileName);
        TiffStack stack;
        DetectorFrame frame;
        QString error;
        QVERIFY2(stack.open(tiffs + "/demo_" + name + ".tif", error) && stack.readFrame(0, frame, error),
                 qPrintable(error));
        QCOMPARE(stack.width(), w);
        QCOMPARE(stack.height(), h);
        QCOMPARE(stack.kind(), SampleKind::Float);
        QCOMPARE(stack.bits(), 32);
        int varying = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The map's row 0 is at the bottom and the file's first row is at the top, so map
                // row 0 is file row 31 of 32. The value goes through float before the comparison
                // because the file holds 32-bit samples.
                const double v = result.value(qint64(y) * w + x, int(kind));
                QCOMPARE(frame.samples[size_t(h - 1 - y) * w + x], double(float(v)));
                varying += v != result.value(0, int(kind));
            }
        QVERIFY(varying > 0);  // a map that is not one flat value
        const QImage picture(pngs + "/demo_" + name + ".png");
        QVERIFY(!picture.isNull());
        QVERIFY(std::max(picture.width(), picture.height()) >= 512);
        // The name above the map is drawn: a run without fonts leaves it white.
        int inked = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qGray(picture.pixel(x, y)) < 128;
        QVERIFY(inked > 20);
    }
    // Exactly three files in each folder: no kind beyond those asked for is exported.
    QCOMPARE(QDir(tiffs).entryList(QDir::Files).size(), 3);
    QCOMPARE(QDir(pngs).entryList(QDir::Files).size(), 3);
}

// Without --kinds the exported files are those of the kinds the session records. The list is taken
// from the panel, so the test follows the demo if its records change.
void TestBatch::exportsTheRecordedKindsByDefault()
{
    QTemporaryDir out;
    const Run r = batch({"--export-tiff", out.path(), demo});
    QCOMPARE(r.code, 0);
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    QStringList expected;
    for (int k = 0; k < kMapKindCount; ++k)
        if (panel.isRecorded(MapKind(k)))
            expected << "demo_" + FourPs::mapKindName(MapKind(k)) + ".tif";
    // Two empty lists would be equal, so the expected one must hold at least one name. Both are
    // sorted below because their orders have nothing to do with each other.
    QVERIFY(!expected.isEmpty());
    QStringList got = QDir(out.path()).entryList(QDir::Files);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

// An SD kind the session does not record is made for its export, from the
// residual (the demo has no `errors` key), with the window's numbers once it
// is shown there; the result file keeps its columns.
void TestBatch::exportsAnSdKind()
{
    QTemporaryDir out;
    const Run r = batch({"--export-csv", out.filePath("c"), "--kinds", "valence-sd,ALPHA2-SD", demo});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));
    // The run also writes the demo's own output. Its column line must still name the recorded
    // kinds alone, though the export asked for more.
    QVERIFY(fileBytes(data.filePath("result.dat")).contains("\n# x y Valence Total-dMut\n"));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    // Showing the kind makes the panel compute it, which the check of hasKind confirms. The result
    // is fetched after the switch, so that it is the one with the errors in it.
    panel.findChild<QRadioButton*>(QStringLiteral("MapValenceSD"))->setChecked(true);
    const MapResult& map = panel.lastMapResult();
    QVERIFY(map.hasKind(MapKind::ValenceSD));
    for (const auto& [file, kind] :
         {std::pair<const char*, MapKind>{"c/demo_Valence-SD.csv", MapKind::ValenceSD},
          std::pair<const char*, MapKind>{"c/demo_alpha2-SD.csv", MapKind::Ratio2SD}}) {
        const QList<QByteArray> lines = fileBytes(out.filePath(file)).split('\n');
        // A header, one line for each pixel and the empty piece that split() leaves after the last
        // line break: 1024 + 2 = 1026 for a map of 32 x 32.
        QCOMPARE(lines.size(), int(map.count()) + 2);
        int positive = 0;
        for (qint64 i = 0; i < map.count(); ++i) {
            const QList<QByteArray> cells = lines[1 + int(i)].split(',');
            const double v = map.value(i, map.entryOf(kind));
            // QCOMPARE allows doubles a relative difference of about one part in 10^12, so the CSV
            // text has to carry nearly all digits of the value.
            QCOMPARE(cells.value(2).toDouble(), v);
            positive += v > 0.0 ? 1 : 0;
        }
        QVERIFY(positive > map.count() / 2);  // noise gives errors
    }
}

// The demo records no fit quality, so its map is made without it: the
// export computes the residual for itself, in all three forms, instead of
// writing the zeros the map holds for it.
void TestBatch::exportsAKindTheSessionDoesNotRecord()
{
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    // The test stands on these two: if the demo recorded the residual, the export would have
    // nothing to compute for itself.
    QVERIFY(!panel.isRecorded(MapKind::Residual));
    QVERIFY(!panel.lastMapResult().hasKind(MapKind::Residual));

    QTemporaryDir out;
    // Each form gets a folder of its own, and one run writes all three from the same computed
    // residual.
    const Run r = batch({"--export-tiff", out.filePath("t"), "--export-png", out.filePath("p"),
                         "--export-csv", out.filePath("c"), "--kinds", "residual", demo});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));
    // The result file keeps the columns the session records.
    QVERIFY(fileBytes(data.filePath("result.dat")).contains("\n# x y Valence Total-dMut\n"));

    // The residual as the window has it once it is shown.
    panel.findChild<QRadioButton*>(QStringLiteral("MapResidual"))->setChecked(true);
    const MapResult& map = panel.lastMapResult();
    QVERIFY(map.hasKind(MapKind::Residual));
    const int w = map.width, h = map.height;

    TiffStack stack;
    DetectorFrame frame;
    QString error;
    QVERIFY2(stack.open(out.filePath("t/demo_Residual.tif"), error) && stack.readFrame(0, frame, error),
             qPrintable(error));
    const QList<QByteArray> lines = fileBytes(out.filePath("c/demo_Residual.csv")).split('\n');
    QCOMPARE(lines.size(), w * h + 2);
    double lo = 1e300, hi = -1e300;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = map.value(qint64(y) * w + x, map.entryOf(MapKind::Residual));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            QCOMPARE(frame.samples[size_t(h - 1 - y) * w + x], double(float(v)));
            const QList<QByteArray> cells = lines[1 + y * w + x].split(',');
            QCOMPARE(cells.size(), 3);
            QCOMPARE(cells[0].toInt(), x);
            QCOMPARE(cells[1].toInt(), y);
            QCOMPARE(cells[2].toDouble(), v);
        }
    // A map of zeros would agree with itself in every comparison above; the residual must be
    // positive everywhere and must vary.
    QVERIFY(lo > 0 && hi > lo);

    // Spread over the data's range: the picture has many colours, not one.
    const QImage picture(out.filePath("p/demo_Residual.png"));
    QVERIFY(!picture.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
}

namespace {

// A one-page grey TIFF as any program reads it, through libtiff alone:
// row 0 is the file's first row.
bool readTiff(const QString& path, int& w, int& h, std::vector<double>& samples)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    // With no file open the output arguments are left as they were, so callers may use them after
    // true alone.
    if (!tif)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, format = SAMPLEFORMAT_UINT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    // The sample format tag is optional in a TIFF, and this call gives libtiff's default when it
    // is absent.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    // Samples of 32 bits are read, as unsigned integers or as floats. Other files give false, with
    // the width and height still set and the samples all zero.
    bool ok = bits == 32 && (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_IEEEFP);
    // The buffer takes one line of 4-byte samples. The loop tests ok before it reads, so a file
    // with another sample size is not read into it.
    std::vector<uint32_t> line(width);
    samples.assign(size_t(width) * height, 0.0);
    for (uint32_t r = 0; ok && r < height; ++r) {
        ok = TIFFReadScanline(tif, line.data(), r) == 1;
        for (uint32_t c = 0; ok && c < width; ++c) {
            float f;
            // Copies the four bytes as they are, so that the float's bit pattern is kept;
            // converting the integer would change the value, and a pointer cast would break the
            // aliasing rules.
            std::memcpy(&f, &line[c], sizeof f);
            samples[size_t(r) * width + c] = format == SAMPLEFORMAT_IEEEFP ? double(f) : double(line[c]);
        }
    }
    // Reached after a failed line too, so the file is closed on every path that opened it.
    TIFFClose(tif);
    w = int(width);
    h = int(height);
    return ok;
}

}  // namespace

// A detector frame's row 0 was drawn at the bottom of the map and became the
// last row of an exported TIFF: frame and map lay flipped against each other
// in an image viewer. Now the exports of a detector map lie on its frames,
// and the result file keeps y = the frame's row.
void TestBatch::detectorExportsLieOnTheirFrames()
{
    QTemporaryDir work;
    QVERIFY2(writeDemoLayout(work.path(), QStringLiteral("tiff")), "ostra-demo");
    const QString session = work.filePath("demo.ostra");
    const Run r = batch({"--write", work.filePath("r.dat"), "--export-tiff", work.filePath("t"), "--kinds",
                         "valence", session});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    QCOMPARE(panel.lastMapResult().rows, RowOrder::TopDown);
    // exportDataMap writes the map of the row on show, so the comparison needs that row's frame
    // and no other.
    const AEPoint* row = panel.energyPointRows()[panel.shownEnergyPoint()];
    QString error;
    QVERIFY2(panel.exportDataMap(work.filePath("data.tif"), error), qPrintable(error));

    // The shown row's absorbance from its frame, flat and dark fields as
    // they lie in their files.
    int w = 0, h = 0, fw = 0, fh = 0;
    std::vector<double> frame, flat, dark, exported;
    // The frame sets the size, and the flat and dark fields must have the same one, since all
    // three are read with one index below.
    QVERIFY(readTiff(row->frameSource().file, w, h, frame));
    QVERIFY(readTiff(work.filePath("flat.tif"), fw, fh, flat) && fw == w && fh == h);
    QVERIFY(readTiff(work.filePath("dark.tif"), fw, fh, dark) && fw == w && fh == h);
    QVERIFY(readTiff(work.filePath("data.tif"), fw, fh, exported));
    QCOMPARE(QSize(fw, fh), QSize(w, h));
    int flipShows = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x, mirror = size_t(h - 1 - y) * w + x;
            // The logarithm of flat over frame, each less the dark field: a flat of 1100, a frame
            // of 600 and a dark of 100 give ln(1000 / 500) = 0.693.
            const double mu = std::log((flat[k] - dark[k]) / (frame[k] - dark[k]));
            QCOMPARE(exported[k], double(float(mu)));
            // Counts the pixels at which a file turned upside down would give another value. If
            // most were equal, the comparison above could not tell the two apart.
            flipShows += exported[mirror] != double(float(mu));
        }
    QVERIFY(flipShows > w * h / 2);  // the frame is no mirror image of itself

    // The valence map's TIFF row y is the result file's y.
    QVERIFY(readTiff(work.filePath("t/demo_Valence.tif"), fw, fh, exported));
    QCOMPARE(QSize(fw, fh), QSize(w, h));
    int checked = 0;
    flipShows = 0;
    // Six digits in the result file.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::fabs(b); };
    for (const QByteArray& line : fileBytes(work.filePath("r.dat")).split('\n')) {
        // Runs of blanks become single ones before the split. The header lines and the empty lines
        // between the rows are passed over.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (line.startsWith('#') || f.size() < 3)
            continue;
        const int x = f[0].toInt(), y = f[1].toInt();
        const double valence = f[2].toDouble();
        // No flip here, unlike the export of a text-image map: row y of the result file is row y
        // of the TIFF.
        QVERIFY(near(exported[size_t(y) * w + x], valence));
        flipShows += !near(exported[size_t(h - 1 - y) * w + x], valence);
        ++checked;
    }
    // Each pixel must have had its line; a result file that was cut short would otherwise pass.
    QCOMPARE(checked, w * h);
    QVERIFY(flipShows > w * h / 2);

    // The windows draw a detector map as the file has it, row 0 at the top
    // (screen y grows downwards); a text-image map keeps row 0 at the bottom.
    panel.resultMapWindow()->resize(300, 300);
    panel.dataMapWindow()->resize(300, 300);
    for (DispMBase* map : {panel.resultMapWindow(), panel.dataMapWindow()}) {
        // Grabbing paints the area at once, which settles its coordinates; the picture itself is
        // not used.
        map->area()->grab();
        // The middle of the first row must lie higher on the screen than the middle of the last
        // one. Half values are used because a row spans from y to y + 1.
        QVERIFY(map->area()->coord.toScreenY(0.5) < map->area()->coord.toScreenY(h - 0.5));
    }
    FourPs text;
    QVERIFY(PanelSession::open(text, demo));
    QCOMPARE(text.lastMapResult().rows, RowOrder::BottomUp);
    for (DispMBase* map : {text.resultMapWindow(), text.dataMapWindow()}) {
        map->resize(300, 300);
        map->area()->grab();
        QVERIFY(map->area()->coord.toScreenY(0.5) > map->area()->coord.toScreenY(1.5));
    }
}

// The PNG export drew masked pixels with their values, the TIFF and CSV
// exports wrote them: now they are no data in all three.
void TestBatch::exportsLeaveMaskedPixelsOut()
{
    // Masks two pixels of the panel's map, exports it as PNG, TIFF and CSV, and checks in each
    // form that these two are without data.
    QTemporaryDir out;
    // The mask has the size of the map. White keeps a pixel and black leaves it out.
    QImage corner(32, 32, QImage::Format_Grayscale8);
    corner.fill(255);
    corner.setPixel(0, 31, 0);  // the map's pixel (0, 0), row 0 at the bottom
    corner.setPixel(5, 31, 0);  // (5, 0)
    QVERIFY(corner.save(out.filePath("corner.png")));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    QVERIFY(panel.loadMask(out.filePath("corner.png")));
    const MapResult& map = panel.lastMapResult();
    const int w = map.width, h = map.height;
    const MapKind kind = MapKind::Valence;
    QString error;
    for (const char* name : {"v.png", "v.tif", "v.csv"})
        QVERIFY2(panel.exportResultMap(out.filePath(name), kind, false, error), qPrintable(error));
    // The two black pixels in the map's coordinates: the picture's row 31 is the map's row 0.
    const auto masked = [](int x, int y) { return y == 0 && (x == 0 || x == 5); };

    TiffStack stack;
    DetectorFrame frame;
    QVERIFY(stack.open(out.filePath("v.tif"), error) && stack.readFrame(0, frame, error));
    const QList<QByteArray> lines = fileBytes(out.filePath("v.csv")).split('\n');
    std::vector<double> values(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = frame.samples[size_t(h - 1 - y) * w + x];
            // Tests both directions at once: a masked pixel must be NaN, and a pixel that is kept
            // must not be.
            QCOMPARE(std::isnan(v), masked(x, y));
            // A masked pixel keeps its line in the CSV with x and y, but the value after the last
            // comma is empty.
            QCOMPARE(lines[1 + y * w + x].endsWith(','), masked(x, y));
            // Rebuilds the plane the export had to draw, NaN where the mask lies and the panel's
            // value elsewhere, so that the layout below is made from the same data.
            values[size_t(y) * w + x] = masked(x, y) ? v : map.value(qint64(y) * w + x, map.entryOf(kind));
        }

    // Laid out as the export lays out this map, the valence's range 1.5 .. 3.5.
    MapImageSource source = MapImageSource::fromBar(*panel.resultMapWindow()->colorBar(), 1.5, 3.5);
    source.map = MapPlane{values.data(), w, h};
    const MapImageLayout l = MapImage::layoutOf(source);
    const QImage picture(out.filePath("v.png"));
    QCOMPARE(picture.size(), l.size);
    // The two masked cells, and beside them two that are kept: one from the same row and one from
    // the row next to it.
    for (const QPoint cell : {QPoint(0, 0), QPoint(5, 0), QPoint(1, 0), QPoint(5, 1)}) {
        const QPoint at =
            l.map.topLeft() + QPoint(cell.x(), h - 1 - cell.y()) * l.scale + QPoint(l.scale / 2, l.scale / 2);
        // Each point is the middle of a cell drawn l.scale pixels wide. Cell (5, 0) belongs to the
        // bottom row, so it lies 31 cells below the top of the map.
        QCOMPARE(picture.pixel(at) == ColorScale::noData, masked(cell.x(), cell.y()));
    }
    QCOMPARE(picture.pixel(l.noDataSwatch.center()), ColorScale::noData);
}

// The demo's frames renamed by energy and chosen as a folder fill the rows
// the demo's session fills; the session saved then names each row's file,
// and the batch run of it writes the demo's own result to the byte.
void TestBatch::sequenceSessionRunsAsItsFrames()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString dir = work.filePath(QStringLiteral("tiff"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/seq")));
    QVERIFY(writeDemoLayout(dir, QStringLiteral("tiff")));
    // The captured group is the energy in the frame's name. It goes into the new name before eV,
    // the form in which the folder's files are put in order by energy.
    const QRegularExpression frameName(QStringLiteral("^frame_([0-9.]+)\\.tif$"));
    int copied = 0;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("frame_*.tif")}, QDir::Files)) {
        const QRegularExpressionMatch m = frameName.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        QVERIFY(QFile::copy(dir + QLatin1Char('/') + name,
                            dir + QStringLiteral("/seq/s_%1eV.tif").arg(m.captured(1))));
        ++copied;
    }
    // All eight frames must have been copied, or the folder would fill fewer rows than the demo
    // session does.
    QCOMPARE(copied, 8);

    FourPs panel;
    QVERIFY(PanelSession::open(panel, dir + QStringLiteral("/demo.ostra")));
    // The selector is given the folder in place of a list of files, and finding the frames in it
    // is the panel's part.
    PanelFixtures::chooseMany(panel.mapFilesSelector(), {dir + QStringLiteral("/seq")});
    int fromSequence = 0;
    const SessionFile shown = PanelSession::capture(panel);
    for (const SessionFile::EnergyPoint& p : shown.energyPoints) {
        if (p.use.value_or(false)) {
            const QString image = p.image.value_or(QString());
            QVERIFY2(image.startsWith(dir + QStringLiteral("/seq/s_")), qPrintable(image));
            // Each file holds a single frame, so its index is 0. The fallback of -1 makes a row
            // without an index fail.
            QCOMPARE(p.frame.value_or(-1), 0);
            ++fromSequence;
        }
    }
    // Without used rows the loop would have checked nothing, so at least four of them must have
    // passed through it.
    QVERIFY(fromSequence >= 4);
    const QString session = dir + QStringLiteral("/seq.ostra");
    QVERIFY(PanelSession::save(panel, session));

    // Both runs write into the same folder under different names, one from the demo's session and
    // one from the session saved after the folder was chosen.
    const Run own = batch({"--write", dir + QStringLiteral("/own.dat"), dir + QStringLiteral("/demo.ostra")});
    const Run seq = batch({"--write", dir + QStringLiteral("/seq.dat"), session});
    QCOMPARE(own.code, 0);
    QCOMPARE(seq.code, 0);
    const QByteArray ownMap = fileBytes(dir + QStringLiteral("/own.dat"));
    QVERIFY(ownMap.size() > 48 * 48 * 10);
    QVERIFY(ownMap == fileBytes(dir + QStringLiteral("/seq.dat")));
}

// Defines main() with a QApplication, which the panels need as widgets. The tests defined below it
// are slots of the same class and run like those above.
QTEST_MAIN(TestBatch)
void TestBatch::pngExportDrawsTheSessionsScaleBar()
{
    // The same demo with a pixel size, which is what gives the exported picture its scale bar. The
    // file is named after the session, hence sized_Valence.png.
    const QString sized = sessionWith("sized.ostra", [](QJsonObject& s) { s.insert("pixelSize", "1.5"); });
    QTemporaryDir out;
    const QString plain = out.filePath("plain");
    const QString withBar = out.filePath("bar");
    QCOMPARE(batch({"--export-png", plain, "--kinds", "valence", demo}).code, 0);
    const Run r = batch({"--export-png", withBar, "--kinds", "valence", sized});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));
    const QImage a(plain + "/demo_Valence.png");
    const QImage b(withBar + "/sized_Valence.png");
    QVERIFY(!a.isNull() && !b.isNull());
    // The bar adds a strip to the height and leaves the width alone.
    QCOMPARE(b.width(), a.width());
    QVERIFY(b.height() > a.height());

    FourPs panel;
    QVERIFY(PanelSession::open(panel, sized));
    const int w = panel.lastMapResult().width, h = panel.lastMapResult().height;
    // Division rounded up: the smallest whole scale that brings the longer side to leastLongSide
    // or beyond. For a side of 512 and a map of 32 it is (512 + 31) / 32 = 16.
    const int scale = (MapImageLayout::leastLongSide + std::max(w, h) - 1) / std::max(w, h);
    // The bar aims at a quarter of the map's width, but at least one pixel: 32 pixels give 8 * 1.5
    // = 12 in units of length before rounding. Dividing by 1.5 and multiplying by the scale gives
    // its length in picture pixels.
    const double length = MapImageLayout::roundLength(std::max(w / 4.0, 1.0) * 1.5);
    const int expected = int(std::lround(length / 1.5 * scale));

    // Title and map are drawn alike; the bar is the longest black run below them.
    int y = 0;
    // Compares the pictures one pixel row at a time and stops at the first that differs, which
    // must lie below all h * scale rows of the map.
    while (y < a.height() && a.copy(0, y, a.width(), 1) == b.copy(0, y, b.width(), 1))
        ++y;
    QVERIFY(y > scale * h);
    int longest = 0;
    for (; y < b.height(); ++y)
        for (int x = 0, run = 0; x < b.width(); ++x) {
            // Any pixel that is not pure black ends the run, so text in black gives short runs and
            // the bar the longest one.
            run = b.pixel(x, y) == qRgb(0, 0, 0) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    QCOMPARE(longest, expected);
}

#include "tst_batch.moc"

// The expected pixel counts are 32 * 32 = 1024 for the whole map, 16 * 32 = 512 for the half mask
// and 0 for a threshold that no pixel reaches.
void TestBatch::statsOverTheSessionsMask_data()
{
    QTest::addColumn<bool>("withMask");
    QTest::addColumn<bool>("withThreshold");
    QTest::addColumn<int>("pixels");
    QTest::newRow("whole map") << false << false << 32 * 32;
    QTest::newRow("mask keeping the left half") << true << false << 16 * 32;
    // Far above every edge step: nothing is left.
    QTest::newRow("threshold above everything") << false << true << 0;
}

// Runs the program with --stats on a session with a mask, a threshold or neither, and checks the
// layout of the CSV and the number of pixels behind each line.
void TestBatch::statsOverTheSessionsMask()
{
    QFETCH(bool, withMask);
    QFETCH(bool, withThreshold);
    QFETCH(int, pixels);
    QImage half(32, 32, QImage::Format_Grayscale8);
    half.fill(0);
    // Columns 0 to 15 get a value other than zero and are kept; the rest stays black and is left
    // out.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            half.setPixel(x, y, 200);
    QVERIFY(half.save(data.filePath("half.png")));
    // The mask is named by a relative path and is found because the session is written into the
    // same folder.
    const QString session = sessionWith("masked.ostra", [&](QJsonObject& s) {
        if (withMask)
            s.insert("mask", "half.png");
        if (withThreshold)
            s.insert("maskThreshold", QJsonObject{{"kind", "total-dmut"}, {"percent", "1000"}});
    });
    const QString csv = data.filePath("stats.csv");
    QFile::remove(csv);
    const Run r = batch({"--stats", csv, session});
    QCOMPARE(r.code, 0);
    const QList<QByteArray> lines = fileBytes(csv).split('\n');
    QCOMPARE(lines.size(), 6);  // four quantities and the empty piece after the last CRLF
    // The lines end in CRLF and are split at the line feed, so the carriage return stays at the
    // end of each one.
    QCOMPARE(lines[0], QByteArray("quantity,pixels,mean,sd,median,p5,p95\r"));
    QStringList names;
    for (int k = 1; k < 5; ++k) {
        QVERIFY(lines[k].endsWith('\r'));
        const QList<QByteArray> f = lines[k].trimmed().split(',');
        QCOMPARE(f.size(), 7);
        names << QString::fromLatin1(f[0]);
        QCOMPARE(f[1].toInt(), pixels);
        // With no pixel left the line is still written, with a count of 0 and nan as the mean.
        if (pixels == 0)
            QCOMPARE(f[2], QByteArray("nan"));
    }
    // The names and their order are part of the format, so a quantity that is added or moved fails
    // here.
    QCOMPARE(names, (QStringList{"Valence", "alpha1", "alpha2", "Total-dMut"}));
}

void TestBatch::thresholdThatDoesNotParse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("says");
    const QString percent = "has a maskThreshold percent of \"%1\": it must be a number of at least 0";
    QTest::newRow("text") << "Total-dMut"
                          << "abc" << percent.arg("abc");
    QTest::newRow("nan") << "Total-dMut"
                         << "nan" << percent.arg("nan");
    QTest::newRow("empty") << "Total-dMut"
                           << "" << percent.arg("");
    QTest::newRow("negative") << "Total-dMut"
                              << "-5" << percent.arg("-5");
    QTest::newRow("infinite") << "Total-dMut"
                              << "inf" << percent.arg("inf");
    QTest::newRow("unknown kind") << "thickness"
                                  << "5"
                                  << "has a maskThreshold kind of \"thickness\", which is no map kind";
}

// Once dropped without a word: the statistics then covered every pixel.
void TestBatch::thresholdThatDoesNotParse()
{
    QFETCH(QString, kind);
    QFETCH(QString, percent);
    QFETCH(QString, says);
    const QString session = sessionWith("threshold.ostra", [&](QJsonObject& s) {
        s.insert("maskThreshold", QJsonObject{{"kind", kind}, {"percent", percent}});
    });
    const QString csv = data.filePath("threshold-stats.csv");
    // The file from an earlier row would otherwise look like one this run had written.
    QFile::remove(csv);
    const Run r = batch({"--stats", csv, session});
    // The session is refused as unusable, code 2, and not run without its threshold. The message
    // names the session and the value, and no statistics are written.
    QCOMPARE(r.code, 2);
    const QString err = r.err.join('\n');
    QVERIFY2(err.contains(session) && err.contains(says), qPrintable(err));
    QVERIFY(!QFile::exists(csv));
}

// Follows one mask of two black pixels through the panel: the histograms, the statistics, the fit
// of the region and the result file, with masked pixels written as values and as nan.
void TestBatch::maskedPixelsLeaveHistogramsAndMayBeWrittenAsNan()
{
    QImage corner(32, 32, QImage::Format_Grayscale8);
    corner.fill(255);
    corner.setPixel(0, 31, 0);  // the map's pixel (0, 0)
    corner.setPixel(5, 31, 0);  // (5, 0)
    QVERIFY(corner.save(data.filePath("corner.png")));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    // Adds the values below and above the histogram's range to the bins, so the sum is the number
    // of pixels counted wherever they fell.
    const auto total = [](const HistBins& h) {
        int n = h.under + h.over;
        for (int c : h.counts)
            n += c;
        return n;
    };
    QCOMPARE(total(*panel.valenceHistogram()), 1024);
    QVERIFY(panel.loadMask(data.filePath("corner.png")));
    // The map has 32 * 32 = 1024 pixels, and two of them are masked. The same 1022 must show up in
    // both histograms and in the statistics.
    QCOMPARE(panel.appliedMask().keptCount(), qint64(1022));
    QCOMPARE(total(*panel.valenceHistogram()), 1022);
    QCOMPARE(total(*panel.thicknessHistogram()), 1022);
    QCOMPARE(panel.regionStatistics().first().count, qint64(1022));

    // The region's mean absorbance, fitted as the target: the demo's sample
    // holds both references all over, so the fractions lie within 0 .. 1.
    QVERIFY(panel.fitRegion());
    const QStringList log = logLines(panel);
    // The last such line belongs to the fit just made, and the line right after it must be the
    // fit's result.
    const int at = log.lastIndexOf(QStringLiteral("Region of 1022 pixels, fitted as the target:"));
    QVERIFY(at >= 0 && at + 1 < log.size());
    QVERIFY2(log[at + 1].startsWith(QStringLiteral("Result of NEQ :: ")), qPrintable(log[at + 1]));
    // One point for each of the demo's eight energies.
    QCOMPARE(panel.regionPoints().size(), 8);

    QTemporaryDir out;
    auto* save = panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"));
    // The same masked map is written twice, first with the values of the masked pixels and then
    // with nan in their place. The file name is set before each write.
    save->newFile(out.filePath("plain.dat"));
    QVERIFY(panel.write());
    panel.findChild<QCheckBox*>(QStringLiteral("WriteMaskedNanCB"))->setChecked(true);
    save->newFile(out.filePath("nan.dat"));
    QVERIFY(panel.write());
    const QList<QByteArray> plain = fileBytes(out.filePath("plain.dat")).split('\n');
    const QList<QByteArray> nan = fileBytes(out.filePath("nan.dat")).split('\n');
    // The line counts must be equal before the lines are compared by index: a masked pixel keeps
    // its line in the file.
    QCOMPARE(nan.size(), plain.size());
    int differ = 0;
    for (int k = 0; k < plain.size(); ++k) {
        if (plain[k] == nan[k])
            continue;
        ++differ;
        const QList<QByteArray> f = nan[k].simplified().split(' ');
        QCOMPARE(f.size(), 4);  // x, y, Valence, Total-dMut
        // Only the pixels (0, 0) and (5, 0) may differ, and they lose both values but keep their
        // coordinates.
        QVERIFY(f[0] == "0" || f[0] == "5");
        QCOMPARE(f[1], QByteArray("0"));
        QCOMPARE(f[2], QByteArray("nan"));
        QCOMPARE(f[3], QByteArray("nan"));
    }
    // Exactly two lines differ, so both masked pixels were written as nan and no other line was
    // touched.
    QCOMPARE(differ, 2);
    // Unchecked, the file is what it was without a mask.
    panel.clearMask();
    save->newFile(out.filePath("none.dat"));
    panel.findChild<QCheckBox*>(QStringLiteral("WriteMaskedNanCB"))->setChecked(false);
    QVERIFY(panel.write());
    QCOMPARE(fileBytes(out.filePath("none.dat")), fileBytes(out.filePath("plain.dat")));
}
