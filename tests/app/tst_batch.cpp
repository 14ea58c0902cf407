#include <QtTest>
#include <QCheckBox>
#include <QImage>
#include "HistBins.h"
#include "Histgram.h"
#include <QJsonArray>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "DemoFixture.h"
#include "DispABase.h"
#include "DispArea.h"
#include "Displays.h"
#include "FourPs.h"
#include "MapImageLayout.h"
#include "MapKind.h"
#include "MarkLines.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "TiffStack.h"

namespace {

struct Run
{
    int code = -1;
    QStringList out;
    QStringList err;
};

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

QStringList logLines(const FourPs& panel)
{
    return panel.findChild<QTextEdit*>(QStringLiteral("Message"))
        ->toPlainText()
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Typing a new text into a field and pressing Return, as the user does.
void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QStringList fieldLinesOf(const FourPs& panel)
{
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

} // namespace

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
    void exportsHoldTheMapValues();
    void exportsTheRecordedKindsByDefault();
    void pngExportDrawsTheSessionsScaleBar();
    void statsOverTheSessionsMask_data();
    void statsOverTheSessionsMask();
    void maskedPixelsLeaveHistogramsAndMayBeWrittenAsNan();

private:
    QString sessionWith(const QString& name, const std::function<void(QJsonObject&)>& edit);

    QTemporaryDir data;
    QString demo;
};

void TestBatch::initTestCase()
{
    QVERIFY(data.isValid());
    QVERIFY(writeDemo(data.path()));
    demo = data.filePath(QStringLiteral("demo.ostra"));
}

QString TestBatch::sessionWith(const QString& name, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject s = jsonOf(demo);
    edit(s);
    const QString path = data.filePath(name);
    return writeJson(path, s) ? path : QString();
}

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
    const QString energy = editRow(QStringLiteral("energy.ostra"), 0, "energy", QStringLiteral("7l17"));
    // Row 1's first pixel with a negative i0: its absorbance, and so its
    // result, is NaN. The map runs and its log says so, which is no refusal.
    QByteArray image = fileBytes(data.filePath(QStringLiteral("img_8313.dat")));
    const int first = image.indexOf("\n0 0 ") + 1;
    const int end = image.indexOf('\n', first);
    const QList<QByteArray> fields = image.mid(first, end - first).split(' ');
    image.replace(first, end - first, "0 0 " + fields.value(2) + " -" + fields.value(3));
    writeBytes(data.filePath(QStringLiteral("nanpixel.dat")), image);
    const QString nanPixel = editRow(QStringLiteral("nanpixel.ostra"), 0, "image", data.filePath("nanpixel.dat"));
    // The target's dE is read by the target calculation and the fit, not by the map.
    const QString targetDE = sessionWith(QStringLiteral("targetde.ostra"), [](QJsonObject& s) {
        QJsonObject t = s.value("target").toObject();
        t.insert("dE", "inf");
        s.insert("target", t);
    });
    const QString notJson = data.filePath(QStringLiteral("notjson.ostra"));
    writeBytes(notJson, "{\"ostraSession\": 1, \"fields\": {");

    QTest::newRow("map written") << QStringList{"--write", out, demo} << 0 << "" << out << "";
    QTest::newRow("map refused") << QStringList{"--write", out + "x", refused} << 1 << "refused"
                                 << out + "x" << "V Point is not selected";
    QTest::newRow("map refused: images of two sizes") << QStringList{"--write", out + "s", sizes} << 1
        << "refused" << out + "s" << "The image of row 2 is 2 x 2 pixels, the image of row 1 is 32 x 32.";
    QTest::newRow("map refused: an energy that is not a number") << QStringList{"--write", out + "e", energy}
        << 1 << "refused" << out + "e"
        << "Energy of row 1 is not a number (\"7l17\"): type a number there.";
    QTest::newRow("target refused: the map is written") << QStringList{"--write", out + "d", targetDE}
        << 0 << "" << out + "d" << "dE[eV] of the target is not a number (\"inf\"): type a number there.";
    QTest::newRow("map written with a pixel of no finite result") << QStringList{"--write", out + "n", nanPixel}
        << 0 << "" << out + "n"
        << "1 of 1024 pixels have no finite result: their own data give NaN or infinities there.";
    QTest::newRow("write fails") << QStringList{"--write", data.filePath("no/such/r.dat"), demo} << 1
                                 << "could not write" << data.filePath("no/such/r.dat") << "";
    QTest::newRow("--write with two sessions") << QStringList{"--write", out + "2", demo, demo} << 2
                                               << "--out DIR" << out + "2" << "";
    QTest::newRow("no arguments") << QStringList{} << 2 << "usage" << "" << "";
    QTest::newRow("unknown option") << QStringList{"--colour", demo} << 2 << "unknown option" << "" << "";
    QTest::newRow("no threads") << QStringList{"--threads", "0", "--write", out + "t", demo} << 2
                                << "--threads" << out + "t" << "";
    QTest::newRow("no such session") << QStringList{data.filePath("none.ostra")} << 2 << "none.ostra"
                                     << "" << "";
    QTest::newRow("export: a kind that is none") << QStringList{"--export-tiff", data.filePath("x"), "--kinds", "valence,alpha5", demo}
        << 2 << "alpha5 is not a map kind" << "" << "";
    QTest::newRow("export: an empty kind") << QStringList{"--export-png", data.filePath("x"), "--kinds", "valence,", demo}
        << 2 << "is not a map kind" << "" << "";
    QTest::newRow("export: kinds without a folder") << QStringList{"--kinds", "valence", demo} << 2
        << "--kinds needs --export-tiff or --export-png" << "" << "";
    QTest::newRow("export: no folder") << QStringList{demo, "--export-tiff"} << 2 << "--export-tiff needs a name"
        << "" << "";
    QTest::newRow("not JSON") << QStringList{notJson} << 2 << "not JSON" << "" << "";
    QTest::newRow("names a missing file") << QStringList{missing} << 2 << "gone.dat" << "" << "";
}

void TestBatch::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, stderrSays);
    QFETCH(QString, written);
    QFETCH(QString, stdoutSays);
    QFile::remove(written);

    const Run r = batch(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.join('\n').contains(stderrSays), qPrintable(r.err.join('\n')));
    if (!written.isEmpty())
        QCOMPARE(QFile::exists(written), code == 0);
    if (!stdoutSays.isEmpty())
        QVERIFY2(r.out.contains(stdoutSays), qPrintable(r.out.join('\n')));
}

// The lines of the session's run, as the program's log has them after the
// lines every blank panel starts with.
void TestBatch::printsTheLogAsTheProgramHasIt()
{
    const Run r = batch({demo});
    QCOMPARE(r.code, 0);
    const int startUp = logLines(FourPs()).size();
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    QCOMPARE(r.out, logLines(panel).mid(startUp));
    QVERIFY(r.out.contains(QStringLiteral("Opened the session [%1]").arg(demo)));
}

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
    QCOMPARE(r.out.mid(r.out.size() - expected.size()), expected);

    const QStringList names = [&] {
        QStringList n;
        for (const QString& line : expected)
            n << line.section(QLatin1Char('\t'), 0, 0);
        return n;
    }();
    QCOMPARE(names.mid(0, 8), (QStringList{"EdgeE", "PreEEndDE", "PostEStartDE", "CalcRes", "LCFRes",
                                            "TargetDMut", "Ref1.RatioDisp", "Ref2.RatioDisp"}));
    QCOMPARE(names.mid(14, 2), (QStringList{"Row1.Energy", "Row2.Energy"}));
    QCOMPARE(names.mid(22, 6), (QStringList{"Row1.Mut1", "Row1.Mut2", "Row1.Mut3", "Row1.Mut4",
                                             "Row1.MutT", "Row2.Mut1"}));
    QCOMPARE(names.mid(62), (QStringList{"HgAFrom", "HgATo", "HgTFrom", "HgTTo"}));
    // The demo target is 0.3 of the first reference and 0.7 of the second.
    QVERIFY(expected.contains(QStringLiteral("Ref1.RatioDisp\t0.3")));
    QVERIFY(r.out.join('\n').contains(QStringLiteral("CalcRes\tResult of NEQ ::  0.300 :  0.700")));
}

void TestBatch::filesEqualWhatWriteGives()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = batch({"--write", out.filePath("batch.dat"), demo});
    QCOMPARE(r.code, 0);

    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->newFile(out.filePath("panel.dat"));
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("WriteB")), Qt::LeftButton);

    for (const char* suffix : {".dat", "_HGAlpha.dat", "_HGThick.dat"}) {
        const QByteArray fromBatch = fileBytes(out.filePath(QStringLiteral("batch") + suffix));
        QVERIFY2(fromBatch.size() > 100, suffix);
        QCOMPARE(fromBatch, fileBytes(out.filePath(QStringLiteral("panel") + suffix)));
    }
    // 32 rows of 32 pixels, each row followed by an empty line.
    QVERIFY(fileBytes(out.filePath("batch.dat")).count('\n') > 32 * 33);
}

void TestBatch::writesTheSessionsOwnOutput()
{
    const QString output = data.filePath(QStringLiteral("result.dat"));
    QFile::remove(output);
    const Run r = batch({demo});
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(output));
    QVERIFY(QFile::exists(data.filePath(QStringLiteral("result_HGAlpha.dat"))));
}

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
    for (const QString& threads : {QString(), QStringLiteral("1"), QStringLiteral("5")}) {
        const QString out = big.filePath(QStringLiteral("t%1.dat").arg(threads));
        QStringList arguments{"--write", out, session};
        if (!threads.isEmpty())
            arguments = QStringList{"--threads", threads} + arguments;
        const Run r = batch(arguments);
        QCOMPARE(r.code, 0);
        logs << r.out.join('\n').remove(out);
        maps << fileBytes(out);
        histograms << fileBytes(big.filePath(QStringLiteral("t%1_HGAlpha.dat").arg(threads)));
    }
    QVERIFY(maps[0].size() > 256 * 256 * 10);
    for (int k = 1; k < 3; ++k) {
        QCOMPARE(logs[k], logs[0]);
        QVERIFY(maps[k] == maps[0]);
        QVERIFY(histograms[k] == histograms[0]);
    }
}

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
        type(energyField(panel, 1), QStringLiteral("8385"));
    } else if (change == "no energy") {
        type(energyField(panel, 7), QString());
        QVERIFY(muField(panel, 7, 0)->text().isEmpty());
        QVERIFY(muField(panel, 7, 4)->text().isEmpty());
    } else if (change == "image") {
        choose(qobject_cast<AFileSelect*>(tableCell(panel, 1, 10)), image("img_8352.dat"));
        QCOMPARE(energyField(panel, 1)->text(), QStringLiteral("8352"));
    } else if (change == "eight images") {
        chooseMany(panel.mapFilesSelector(),
                   {image("img_8475.dat"), image("img_8460.dat"), image("img_8404.5.dat"),
                    image("img_8390.dat"), image("img_8381.dat"), image("img_8352.dat"),
                    image("img_8346.dat"), image("img_8313.dat")});
        QCOMPARE(energyField(panel, 0)->text(), QStringLiteral("8475"));
    } else if (change == "drag") {
        // Row 5's line, taken and let go as the drawing area does.
        MarkLines* lines = panel.displayWindow()->disp(Displays::Muts)->area()->markLines;
        QVERIFY(lines);
        lines->isMoving = true;
        lines->grabbed = 3 + 4;
        energyField(panel, 4)->setText(QStringLiteral("8440"));
        emit lines->moving();
        lines->letGo();
    } else if (change == "reference dE") {
        type(panel.spectrumSelectors()[0]->findChild<QLineEdit*>(QStringLiteral("dE")),
             QStringLiteral("1.5"));
    } else if (change == "target dE") {
        type(panel.spectrumSelectors()[4]->findChild<QLineEdit*>(QStringLiteral("dE")),
             QStringLiteral("-2"));
    }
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
    QVERIFY(PanelSession::open(before, demo));
    QVERIFY(fieldLinesOf(before) != expected);
}

// The session names an image that is there but holds none: its row opens
// empty with the reason in the log, and the map refuses.
void TestBatch::unreadableImageRefusesTheMap()
{
    const QString junk = data.filePath(QStringLiteral("junk.dat"));
    static const char bytes[] = "\x00\xff\x01 no image here\n";
    QVERIFY(writeBytes(junk, QByteArray(bytes, sizeof bytes - 1)));
    const QString session = sessionWith(QStringLiteral("junkimage.ostra"), [&junk](QJsonObject& s) {
        QJsonArray rows = s.value("energyPoints").toArray();
        QJsonObject r = rows[2].toObject();
        r.insert("image", junk);
        rows[2] = r;
        s.insert("energyPoints", rows);
    });
    const QString output = data.filePath(QStringLiteral("junk_result.dat"));
    const Run r = batch({"--write", output, session});
    QCOMPARE(r.code, 1);
    QVERIFY(!QFile::exists(output));
    QVERIFY2(r.out.contains(QStringLiteral("Row 3: the image [%1] was not read: it holds no image "
                                           "(no width and height, or no pixel lines)").arg(junk)),
             qPrintable(r.out.join('\n')));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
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
    const QString warning = QStringLiteral("Row 1: the energy 8321 eV differs from its image's ENERGY line, 8313 eV");
    QCOMPARE(r.err.count(QStringLiteral("ostra-batch: warning: ") + warning), 1);
    QVERIFY(!r.out.contains(warning));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    QVERIFY(logLines(panel).contains(warning));
}

void TestBatch::rowsWithoutEnergyShowNoMu()
{
    const QString session = sessionWith(QStringLiteral("noenergy.ostra"), [](QJsonObject& s) {
        QJsonArray rows = s.value("energyPoints").toArray();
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
        for (const char* cell : {"Mut1", "Mut2", "Mut3", "Mut4", "MutT"})
            QVERIFY2(fields.contains(QStringLiteral("Row%1.%2\t").arg(row).arg(QLatin1String(cell))), cell);
    }
    QVERIFY(fields.contains(QStringLiteral("Row6.MutT\t0.953039")));
}

void TestBatch::provenanceReproducesTheResult_data()
{
    QTest::addColumn<QStringList>("checked");  // buttons clicked on before writing
    QTest::newRow("as the demo is") << QStringList();
    QTest::newRow("Victoreen, held fractions, residual recorded")
        << QStringList{"NonEquivBGVic", "NonNegCB", "RecResidual", "RecRFactor"};
}

void TestBatch::provenanceReproducesTheResult()
{
    QFETCH(QStringList, checked);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString result = out.filePath(QStringLiteral("run1.dat"));
    {
        FourPs panel;
        QVERIFY(PanelSession::open(panel, demo));
        for (const QString& name : checked) {
            auto* b = panel.findChild<QAbstractButton*>(name);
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
        QVERIFY(QFile::remove(path));
    }
    if (checked.contains("RecResidual"))
        QVERIFY(written.first().contains("# x y Valence Total-dMut Residual R-factor\n"));

    const Run r = batch({session});
    QCOMPARE(r.code, 0);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        QVERIFY2(fileBytes(it.key()) == it.value(), qPrintable(it.key()));
}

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

bool writeDemoLayout(const QString& dir, const QString& layout, const QString& size = QStringLiteral("48"),
                     const QString& drift = QStringLiteral("0"))
{
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE),
               {QStringLiteral("--size"), size, QStringLiteral("--layout"), layout,
                QStringLiteral("--drift"), drift, dir});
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
    for (const QString& layout : {QStringLiteral("tiff"), QStringLiteral("tiffstack"), QStringLiteral("hdf5")}) {
        const QString dir = work.filePath(layout);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY2(writeDemoLayout(dir, layout), qPrintable(layout));
        const QString out = dir + QStringLiteral("/r.dat");
        const Run r = batch({"--write", out, dir + QStringLiteral("/demo.ostra")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.join('\n').contains(QStringLiteral("Result of NEQ :: 0.300 : 0.700")), qPrintable(r.out.join('\n')));
        maps << fileBytes(out);
        QVERIFY(maps.last().size() > 48 * 48 * 10);
    }
    QVERIFY(maps[0] == maps[1]);

    const QString drifted = work.filePath(QStringLiteral("drift"));
    QVERIFY(QDir().mkpath(drifted));
    QVERIFY(writeDemoLayout(drifted, QStringLiteral("tiffstack"), QStringLiteral("96"), QStringLiteral("2")));
    QJsonObject s = jsonOf(drifted + QStringLiteral("/demo.ostra"));
    s.insert("align", true);
    const QString session = drifted + QStringLiteral("/aligned.ostra");
    QVERIFY(writeJson(session, s));
    QList<QByteArray> aligned;
    for (const QString& threads : {QStringLiteral("1"), QStringLiteral("6")}) {
        const QString out = drifted + QStringLiteral("/a%1.dat").arg(threads);
        const Run r = batch({"--threads", threads, "--write", out, session});
        QCOMPARE(r.code, 0);
        const QStringList shifts = r.out.filter(QStringLiteral("Aligned row "));
        QCOMPARE(shifts.size(), 8);  // every row is used, row 3 is the V point
        QVERIFY(shifts.contains(QStringLiteral("Aligned row 3 by dx = 0.00, dy = 0.00 pixels.")));
        // Frame k drifted by (2 k, -k) pixels. Rows 2, 6 and 7 lie above the
        // edge like the reference, where the maps share their structures.
        const QRegularExpression line(QStringLiteral("^Aligned row (\\d) by dx = (-?[\\d.]+), dy = (-?[\\d.]+) pixels\\.$"));
        for (const QString& text : shifts) {
            const QRegularExpressionMatch m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            const int k = m.captured(1).toInt() - 1;
            if (k != 1 && k != 5 && k != 6)
                continue;
            QVERIFY2(std::fabs(m.captured(2).toDouble() - 2.0 * (2 - k)) < 0.25, qPrintable(text));
            QVERIFY2(std::fabs(m.captured(3).toDouble() + (2 - k)) < 0.25, qPrintable(text));
        }
        aligned << fileBytes(out);
    }
    QVERIFY(aligned[0] == aligned[1]);
}

void TestBatch::exportsHoldTheMapValues()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString tiffs = out.filePath("tiff");
    const QString pngs = out.filePath("png");
    const Run r = batch({"--export-tiff", tiffs, "--export-png=" + pngs, "--kinds", "VALENCE,alpha1,total-dmut", demo});
    QVERIFY2(r.code == 0, qPrintable(r.err.join('\n')));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    const MapResult& result = panel.lastMapResult();
    const int w = result.width, h = result.height;
    QCOMPARE(w, 32);
    for (const MapKind kind : {MapKind::Valence, MapKind::Ratio1, MapKind::Amount}) {
        const QString name = QString::fromLatin1(kMapKinds[size_t(kind)].fileName);
        TiffStack stack;
        DetectorFrame frame;
        QString error;
        QVERIFY2(stack.open(tiffs + "/demo_" + name + ".tif", error) && stack.readFrame(0, frame, error), qPrintable(error));
        QCOMPARE(stack.width(), w);
        QCOMPARE(stack.height(), h);
        QCOMPARE(stack.kind(), SampleKind::Float);
        QCOMPARE(stack.bits(), 32);
        int varying = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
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
    QCOMPARE(QDir(tiffs).entryList(QDir::Files).size(), 3);
    QCOMPARE(QDir(pngs).entryList(QDir::Files).size(), 3);
}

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
    QVERIFY(!expected.isEmpty());
    QStringList got = QDir(out.path()).entryList(QDir::Files);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestBatch)
void TestBatch::pngExportDrawsTheSessionsScaleBar()
{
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
    QCOMPARE(b.width(), a.width());
    QVERIFY(b.height() > a.height());

    FourPs panel;
    QVERIFY(PanelSession::open(panel, sized));
    const int w = panel.lastMapResult().width, h = panel.lastMapResult().height;
    const int scale = (MapImageLayout::leastLongSide + std::max(w, h) - 1) / std::max(w, h);
    const double length = MapImageLayout::roundLength(std::max(w / 4.0, 1.0) * 1.5);
    const int expected = int(std::lround(length / 1.5 * scale));

    // Title and map are drawn alike; the bar is the longest black run below them.
    int y = 0;
    while (y < a.height() && a.copy(0, y, a.width(), 1) == b.copy(0, y, b.width(), 1))
        ++y;
    QVERIFY(y > scale * h);
    int longest = 0;
    for (; y < b.height(); ++y)
        for (int x = 0, run = 0; x < b.width(); ++x) {
            run = b.pixel(x, y) == qRgb(0, 0, 0) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    QCOMPARE(longest, expected);
}

#include "tst_batch.moc"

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

void TestBatch::statsOverTheSessionsMask()
{
    QFETCH(bool, withMask);
    QFETCH(bool, withThreshold);
    QFETCH(int, pixels);
    QImage half(32, 32, QImage::Format_Grayscale8);
    half.fill(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            half.setPixel(x, y, 200);
    QVERIFY(half.save(data.filePath("half.png")));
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
    QCOMPARE(lines[0], QByteArray("quantity,pixels,mean,sd,median,p5,p95\r"));
    QStringList names;
    for (int k = 1; k < 5; ++k) {
        QVERIFY(lines[k].endsWith('\r'));
        const QList<QByteArray> f = lines[k].trimmed().split(',');
        QCOMPARE(f.size(), 7);
        names << QString::fromLatin1(f[0]);
        QCOMPARE(f[1].toInt(), pixels);
        if (pixels == 0)
            QCOMPARE(f[2], QByteArray("nan"));
    }
    QCOMPARE(names, (QStringList{"Valence", "alpha1", "alpha2", "Total-dMut"}));
}

void TestBatch::maskedPixelsLeaveHistogramsAndMayBeWrittenAsNan()
{
    QImage corner(32, 32, QImage::Format_Grayscale8);
    corner.fill(255);
    corner.setPixel(0, 31, 0);  // the map's pixel (0, 0)
    corner.setPixel(5, 31, 0);  // (5, 0)
    QVERIFY(corner.save(data.filePath("corner.png")));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    const auto total = [](const HistBins& h) {
        int n = h.under + h.over;
        for (int c : h.counts)
            n += c;
        return n;
    };
    QCOMPARE(total(*panel.valenceHistogram()), 1024);
    QVERIFY(panel.loadMask(data.filePath("corner.png")));
    QCOMPARE(panel.appliedMask().keptCount(), qint64(1022));
    QCOMPARE(total(*panel.valenceHistogram()), 1022);
    QCOMPARE(total(*panel.thicknessHistogram()), 1022);
    QCOMPARE(panel.regionStatistics().first().count, qint64(1022));

    // The region's mean absorbance, fitted as the target: the demo's sample
    // holds both references all over, so the fractions lie within 0 .. 1.
    QVERIFY(panel.fitRegion());
    const QStringList log = logLines(panel);
    const int at = log.lastIndexOf(QStringLiteral("Region of 1022 pixels, fitted as the target:"));
    QVERIFY(at >= 0 && at + 1 < log.size());
    QVERIFY2(log[at + 1].startsWith(QStringLiteral("Result of NEQ :: ")), qPrintable(log[at + 1]));
    QCOMPARE(panel.regionPoints().size(), 8);

    QTemporaryDir out;
    auto* save = panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"));
    save->newFile(out.filePath("plain.dat"));
    QVERIFY(panel.write());
    panel.findChild<QCheckBox*>(QStringLiteral("WriteMaskedNanCB"))->setChecked(true);
    save->newFile(out.filePath("nan.dat"));
    QVERIFY(panel.write());
    const QList<QByteArray> plain = fileBytes(out.filePath("plain.dat")).split('\n');
    const QList<QByteArray> nan = fileBytes(out.filePath("nan.dat")).split('\n');
    QCOMPARE(nan.size(), plain.size());
    int differ = 0;
    for (int k = 0; k < plain.size(); ++k) {
        if (plain[k] == nan[k])
            continue;
        ++differ;
        const QList<QByteArray> f = nan[k].simplified().split(' ');
        QCOMPARE(f.size(), 4);  // x, y, Valence, Total-dMut
        QVERIFY(f[0] == "0" || f[0] == "5");
        QCOMPARE(f[1], QByteArray("0"));
        QCOMPARE(f[2], QByteArray("nan"));
        QCOMPARE(f[3], QByteArray("nan"));
    }
    QCOMPARE(differ, 2);
    // Unchecked, the file is what it was without a mask.
    panel.clearMask();
    save->newFile(out.filePath("none.dat"));
    panel.findChild<QCheckBox*>(QStringLiteral("WriteMaskedNanCB"))->setChecked(false);
    QVERIFY(panel.write());
    QCOMPARE(fileBytes(out.filePath("none.dat")), fileBytes(out.filePath("plain.dat")));
}
