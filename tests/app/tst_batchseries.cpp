/*
 * Runs ostra-batch over lists of sessions and over a template with its members, and checks exit
 * codes, folders and summary tables. Folder names, the reading of member lists and the plan of a
 * command line are also tested by direct calls. initTestCase() writes three sessions into one
 * temporary folder that the whole class shares, so the tests edit copies and write under names of
 * their own. batch() runs the program, table() reads a CSV file and cell() picks a value by column
 * name. Expected numbers come from a second source: the result file, --stats or another run.
 */
#include <QtTest>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "BatchOptions.h"
#include "BatchSeries.h"
#include "CsvTable.h"
#include "DemoFixture.h"
#include "RunPlan.h"
#include "SessionFile.h"

namespace {

struct Run
{
    // Stays -1 when the process crashes or does not end in time, so a comparison with a real exit
    // code fails.
    int code = -1;
    QStringList out;
    QString err;
};

Run batch(const QStringList& arguments, const QString& folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral(OSTRA_BATCH_EXE), arguments);
    Run r;
    // The exit status is checked too, because the exit code of a crashed process means nothing.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Record 0 is the header, so record 1 is the first session or member. A read error is only logged
// here; the checks on the size or the cells of the table then fail.
QVector<QStringList> table(const QString& path)
{
    QVector<QStringList> records;
    QString error;
    if (!CsvTable::read(path, records, error))
        qWarning() << error;
    return records;
}

QString cell(const QVector<QStringList>& t, int line, const QString& column)
{
    const int c = t.isEmpty() ? -1 : int(t.first().indexOf(column));
    return line < t.size() && c >= 0 ? t[line][c] : QStringLiteral("<none>");
}

}  // namespace

class TestBatchSeries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void folderName_data();
    void folderName();
    void membersRefused_data();
    void membersRefused();
    void planOfCommandLine_data();
    void planOfCommandLine();
    void severalSessions();
    void summaryAgreesWithTheResultFile_data();
    void summaryAgreesWithTheResultFile();
    void summaryAgreesWithStats_data();
    void summaryAgreesWithStats();
    void fitQualityColumns_data();
    void fitQualityColumns();
    void templateMembers();
    void memberStackFillsTheRows_data();
    void memberStackFillsTheRows();
    void memberStackFarFromTheRows();
    void memberAloneGivesItsLine();
    void mergeSummaries();

private:
    QTemporaryDir data;
    // Paths of the three sessions made in initTestCase(). The tests read them and save any edited
    // session under another name, so the order of the tests does not matter.
    QString demo;
    QString refused;
    QString fourPoints;
};

// When a check in here fails, QtTest skips the test functions, so none of them runs without its
// sessions.
void TestBatchSeries::initTestCase()
{
    QVERIFY(data.isValid());
    QVERIFY(writeDemo(data.path()));
    demo = data.filePath(QStringLiteral("demo.ostra"));
    // The four-points method with no V point: every file is there, the map refuses.
    QJsonObject s = jsonOf(demo);
    QJsonArray rows = s.value("energyPoints").toArray();
    for (int k = 0; k < rows.size(); ++k) {
        QJsonObject r = rows[k].toObject();
        r.insert("vpoint", false);
        rows[k] = r;
    }
    s.insert("energyPoints", rows);
    // Replaces the whole "checks" object, so no other check of the demo session stays on. This one
    // selects the method that the summary calls four-points.
    s.insert("checks", QJsonObject{{"radioButton", true}});
    refused = data.filePath(QStringLiteral("refused.ostra"));
    QVERIFY(writeJson(refused, s));
    // The same with its V point: a four-points map.
    QJsonObject four = jsonOf(demo);
    four.insert("checks", QJsonObject{{"radioButton", true}});
    fourPoints = data.filePath(QStringLiteral("fourpoints.ostra"));
    QVERIFY(writeJson(fourPoints, four));
}

// Letters, digits, '-', '_' and '.' stay in the rows below, and other characters become one
// underscore each. Dots are harmless inside a longer name: "../x" becomes ".._x", a plain folder
// name. On their own they would mean a folder or its parent, so "." becomes "_" and ".." becomes
// "__".
void TestBatchSeries::folderName_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("folder");

    QTest::newRow("kept as it is") << "Cu-500K_run.2"
                                   << "Cu-500K_run.2";
    QTest::newRow("parent step") << "../x"
                                 << ".._x";
    QTest::newRow("absolute") << "/abs"
                              << "_abs";
    QTest::newRow("sub-folder") << "a/b"
                                << "a_b";
    QTest::newRow("backslash and drive") << "C:\\t"
                                         << "C__t";
    QTest::newRow("blank") << "a b"
                           << "a_b";
    QTest::newRow("empty") << ""
                           << "_";
    QTest::newRow("the folder itself") << "."
                                       << "_";
    QTest::newRow("its parent") << ".."
                                << "__";
    QTest::newRow("accented letter") << QString::fromUtf8("t\xc3\xa9") << "t_";
    // The character takes two QChars in a QString yet gives a single underscore. The literal is
    // split before "1" because that digit would otherwise be read as part of the hex escape.
    QTest::newRow("outside the BMP: one character") << QString::fromUtf8("\xf0\x9f\x94\xac"
                                                                         "1")
                                                    << "_1";
    QTest::newRow("line break") << "a\nb"
                                << "a_b";
}

void TestBatchSeries::folderName()
{
    QFETCH(QString, member);
    QFETCH(QString, folder);
    QCOMPARE(BatchSeries::folderName(member), folder);
    // Whatever the name, the folder lies directly in the output folder.
    const QDir out(data.filePath("out"));
    // cleanPath() works on the text alone, so the folder need not exist. It resolves "." and "..",
    // and a name that still held such a step or a slash would end up with another parent.
    QCOMPARE(QFileInfo(QDir::cleanPath(out.filePath(BatchSeries::folderName(member)))).absolutePath(),
             out.absolutePath());
}

void TestBatchSeries::membersRefused_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("says");

    QTest::newRow("no name column") << QByteArray("row1\na.dat\n") << "no column \"name\"";
    QTest::newRow("unknown column") << QByteArray("name,row9\na,b\n") << "unknown column \"row9\"";
    QTest::newRow("column twice") << QByteArray("name,row1,row1\na,b,c\n") << "\"row1\" appears twice";
    QTest::newRow("short line") << QByteArray("name,row1\na\n") << "line 2 has 1 fields";
    QTest::newRow("empty file") << QByteArray() << "no header line";
    // Once ran the members before the NUL and said nothing of the rest.
    QTest::newRow("NUL byte in the third line")
        << QByteArray("name,row1\na,a.dat\nb,b\0.dat\nc,c.dat\n", 35) << "bad.csv: line 3 holds a NUL byte";
    // The byte E9 opens a three-byte sequence in UTF-8, and the comma after it cannot continue
    // one.
    QTest::newRow("Latin-1 name") << QByteArray("name,row1\ncaf\xe9,a.dat\n")
                                  << "bad.csv: line 2 holds bytes that are not UTF-8";
}

void TestBatchSeries::membersRefused()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, says);
    const QString path = data.filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeBytes(path, list));
    QVector<BatchSeries::Member> members;
    QString error;
    // First the reader on its own, then the program with the same list: the message has to reach
    // the error output.
    QVERIFY(!BatchSeries::readMembers(path, members, error));
    QVERIFY2(error.contains(says), qPrintable(error));
    // The whole run stops before any member, as a bad command line does.
    const Run r = batch({"--template", demo, "--members", path, "--out", data.filePath("badout")});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY(!QFile::exists(data.filePath("badout")));
}

void TestBatchSeries::planOfCommandLine_data()
{
    // %D stands for the data folder. states: each run's state when it is
    // refused while planning, "" when it goes ahead.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("states");
    // refused.ostra goes ahead here although its map will be refused: that shows only when it is
    // run, as severalSessions() checks.
    QTest::newRow("sessions, one name twice")
        << QStringList{"--out", "%D/plan-out", "%D/demo.ostra", "%D/twin/demo.ostra", "%D/refused.ostra"}
        << QStringList{"demo", "demo", "refused"} << QStringList{"", "failed", ""};
    // One plan with three outcomes: "gone" fails because its stack is not there, the second "a" is
    // refused because the name is taken, and the other two go ahead.
    QTest::newRow("template over its members")
        << QStringList{"--template", "%D/demo.ostra", "--members", "%D/plan.csv", "--out", "%D/plan-out"}
        << QStringList{"a", "b c", "gone", "a"} << QStringList{"", "", "failed", "refused"};
    // Members are counted from 1 without the header, so 2 is "b c", and the plan holds that run
    // alone.
    QTest::newRow("one member") << QStringList{"--template",  "%D/demo.ostra", "--members",
                                               "%D/plan.csv", "--member",      "2",
                                               "--out",       "%D/plan-out"}
                                << QStringList{"b c"} << QStringList{""};
}

// The plan is settled from the command line and the files it names before
// anything runs: a plan that wrote (a member's folder or session, the output
// folder) would leave files behind for a run that is then refused.
void TestBatchSeries::planOfCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    QFETCH(QStringList, states);
    // An empty stack cell leaves the member with the template's own images.
    QVERIFY(writeBytes(data.filePath("plan.csv"), "name,stack\na,\nb c,\ngone,absent.tif\na,\n"));
    arguments.replaceInStrings(QStringLiteral("%D"), data.path());
    BatchOptions options;
    QString error;
    QCOMPARE(int(BatchOptions::parse(arguments, options, error)), int(BatchOptions::Run));
    RunPlan plan;
    // 0 means that the plan stands. Runs refused in it do not change that; they are listed with
    // their state and do not stop the others.
    QCOMPARE(RunPlan::build(options, plan, error), 0);
    QVERIFY(!QFileInfo::exists(data.filePath("plan-out")));

    QCOMPARE(plan.runs.size(), names.size());
    for (int k = 0; k < names.size(); ++k) {
        const RunPlan::Run& run = plan.runs[k];
        QCOMPARE(run.name, names[k]);
        QCOMPARE(run.refusedState, states[k]);
        // State and reason go together: a run has both or neither.
        QCOMPARE(run.refusal.isEmpty(), states[k].isEmpty());
        if (!states[k].isEmpty())
            continue;
        // A session from the command line writes its result straight into the output folder, under
        // its own name, and has no member attached.
        if (options.templateSession.isEmpty()) {
            QCOMPARE(run.output, data.filePath("plan-out/" + names[k] + ".dat"));
            QVERIFY(!run.member);
            continue;
        }
        // A member runs from its own session, in its own folder, and writes
        // its result there.
        const QString folder = data.filePath("plan-out/" + BatchSeries::folderName(names[k]));
        // For the member "b c" the folder is plan-out/b_c, with b_c.ostra and b_c.dat inside. The
        // display name keeps its blank; only the paths change.
        QCOMPARE(run.folder, folder);
        QCOMPARE(run.session, folder + "/" + BatchSeries::folderName(names[k]) + ".ostra");
        QVERIFY(run.member);
        // The output is optional. One that was never set turns into an empty string and fails the
        // comparison.
        QCOMPARE(run.member->output.value_or(QString()),
                 folder + "/" + BatchSeries::folderName(names[k]) + ".dat");
    }
    if (names.contains("gone"))
        QVERIFY(plan.runs[names.indexOf("gone")].refusal.contains("absent.tif"));
}

void TestBatchSeries::severalSessions()
{
    const QString out = data.filePath(QStringLiteral("several"));
    const QString summary = data.filePath(QStringLiteral("several.csv"));
    const QString missing = data.filePath(QStringLiteral("none.ostra"));
    // The session that works comes last, so its result shows that the run went on after a refusal
    // and a failure.
    const Run r = batch({"--out", out, "--fields", "--summary", summary, refused, missing, demo});
    // One refused (1), one not loaded (2): the highest.
    QCOMPARE(r.code, 2);
    QVERIFY(QFile::exists(out + "/demo.dat"));
    QVERIFY(QFile::exists(out + "/demo_HGAlpha.dat"));
    // A refused map leaves no result file behind.
    QVERIFY(!QFile::exists(out + "/refused.dat"));

    // The two that loaded print their fields, each after its own line.
    const int first = int(r.out.indexOf("# SESSION " + refused));
    const int second = int(r.out.indexOf("# SESSION " + demo));
    QVERIFY2(first >= 0 && second > first, qPrintable(r.out.join('\n')));
    QVERIFY(!r.out.contains("# SESSION " + missing));
    // Searched from the demo's own heading onwards, so the field cannot come from the refused
    // session before it.
    QVERIFY(r.out.mid(second).contains(QStringLiteral("EdgeE\t8350")));

    const QVector<QStringList> t = table(summary);
    // The header and one line for each session in the order of the command line, including the one
    // that could not be loaded.
    QCOMPARE(t.size(), 4);
    QCOMPARE(cell(t, 1, "name"), QStringLiteral("refused"));
    QCOMPARE(cell(t, 1, "status"), QStringLiteral("refused"));
    QVERIFY(cell(t, 1, "message").contains("V Point is not selected"));
    QCOMPARE(cell(t, 1, "method"), QStringLiteral("four-points"));
    QCOMPARE(cell(t, 1, "pixels"), QString());
    QCOMPARE(cell(t, 2, "name"), QStringLiteral("none"));
    QCOMPARE(cell(t, 2, "status"), QStringLiteral("failed"));
    QVERIFY(cell(t, 2, "message").contains("none.ostra"));
    QCOMPARE(cell(t, 3, "status"), QStringLiteral("ok"));
    QCOMPARE(cell(t, 3, "method"), QStringLiteral("non-isosbestic"));
    // The demo map has 32 x 32 pixels.
    QCOMPARE(cell(t, 3, "pixels"), QStringLiteral("1024"));
    // Two references: the third and fourth fractions do not apply.
    QVERIFY(!cell(t, 3, "fraction2_mean").isEmpty());
    QCOMPARE(cell(t, 3, "fraction3_mean"), QString());
    QCOMPARE(cell(t, 3, "lcf_fraction3"), QString());
}

void TestBatchSeries::summaryAgreesWithTheResultFile_data()
{
    // The session paths can be used here because initTestCase() runs before the data functions.
    // Field positions count from 0: a four-points line has five numbers, with the fraction at 2
    // and the valence at 3.
    QTest::addColumn<QString>("session");
    QTest::addColumn<int>("fields");  // numbers on a pixel line
    QTest::addColumn<int>("valenceField");
    QTest::addColumn<int>("aField");  // the first fraction; -1: not in the file

    QTest::newRow("non-isosbestic") << demo << 4 << 2 << -1;
    QTest::newRow("four-points") << fourPoints << 5 << 3 << 2;
}

// The statistics are those of the result file's columns, computed here on
// their own (the file has six digits): the valence of a four-points map is
// the writer's V1 a + V2 (1 - a), its second fraction 1 - a.
void TestBatchSeries::summaryAgreesWithTheResultFile()
{
    QFETCH(QString, session);
    QFETCH(int, fields);
    QFETCH(int, valenceField);
    QFETCH(int, aField);
    const QString name = QFileInfo(session).completeBaseName();
    const QString out = data.filePath(QStringLiteral("agree"));
    const QString summary = data.filePath(QStringLiteral("agree-%1.csv").arg(name));
    QCOMPARE(batch({"--out", out, "--summary", summary, session}).code, 0);
    QVector<double> valence, a;
    // simplified() turns runs of blanks into one and trims the ends, so each number gives one
    // part. Lines that start with '#' or have another count of numbers are passed over.
    for (const QByteArray& l : fileBytes(out + "/" + name + ".dat").split('\n')) {
        const QList<QByteArray> f = l.simplified().split(' ');
        if (f.size() == fields && !l.startsWith('#')) {
            valence << f[valenceField].toDouble();
            if (aField >= 0)
                a << f[aField].toDouble();
        }
    }
    // All 32 x 32 pixels have to be found, or the statistics below would be those of a part of the
    // map.
    QCOMPARE(valence.size(), 1024);
    const auto mean = [](const QVector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / v.size();
    };
    // Takes a copy because it sorts. The count is even, so the median is the mean of the two
    // middle values: with 1024 pixels, those at 511 and 512.
    const auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const QVector<QStringList> t = table(summary);
    const auto near = [&t](const char* column, double expected) {
        const double got = cell(t, 1, QLatin1String(column)).toDouble();
        // The limit leaves room for the rounding in the result file: a value between 1 and 10
        // written with six digits is off by up to 5e-6.
        if (std::abs(got - expected) < 2e-5)
            return true;
        qWarning() << column << got << "expected" << expected;
        return false;
    };
    QCOMPARE(cell(t, 1, "pixels"), QStringLiteral("1024"));
    QVERIFY(near("valence_mean", mean(valence)));
    QVERIFY(near("valence_median", median(valence)));
    if (aField >= 0) {
        QVERIFY(near("fraction1_mean", mean(a)));
        // The mean of 1 - a is 1 minus the mean of a, so the second fraction needs no column of
        // its own.
        QVERIFY(near("fraction2_mean", 1 - mean(a)));
        QVERIFY(near("fraction1_median", median(a)));
    }
    // Ten significant digits, not the result file's six.
    QVERIFY2(cell(t, 1, "valence_mean").remove('.').size() >= 9, qPrintable(cell(t, 1, "valence_mean")));
}

void TestBatchSeries::summaryAgreesWithStats_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("withMask");
    QTest::newRow("non-isosbestic, whole map") << demo << false;
    QTest::newRow("non-isosbestic, masked") << demo << true;
    QTest::newRow("four-points, masked") << fourPoints << true;
}

// The summary's statistics are those --stats writes for the same session,
// to the digit: over the session's mask, with the sample deviation.
void TestBatchSeries::summaryAgreesWithStats()
{
    QFETCH(QString, session);
    QFETCH(bool, withMask);
    // A mask over the left half: columns 0 to 15 of 32 rows are set, which makes 512 pixels, and
    // the rest stays at 0.
    QImage half(32, 32, QImage::Format_Grayscale8);
    half.fill(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            half.setPixel(x, y, 200);
    QVERIFY(half.save(data.filePath("half.png")));
    QJsonObject s = jsonOf(session);
    // Named relative to the session, which is saved in the same folder as the image.
    if (withMask)
        s.insert("mask", "half.png");
    const QString edited = data.filePath(QStringLiteral("stats-session.ostra"));
    QVERIFY(writeJson(edited, s));
    const QString stats = data.filePath(QStringLiteral("stats.csv"));
    const QString summary = data.filePath(QStringLiteral("stats-summary.csv"));
    QCOMPARE(batch({"--out", data.filePath("stats"), "--stats", stats, "--summary", summary, edited}).code,
             0);
    const QVector<QStringList> st = table(stats);
    const QVector<QStringList> t = table(summary);
    // At least the header, the valence and one fraction. The columns used below are 1 for the
    // pixels, 2 for the mean, 3 for the deviation and 4 for the median.
    QVERIFY(st.size() >= 3);
    QCOMPARE(st[1][0], QStringLiteral("Valence"));
    QCOMPARE(cell(t, 1, "pixels"), withMask ? QStringLiteral("512") : QStringLiteral("1024"));
    QCOMPARE(cell(t, 1, "pixels"), st[1][1]);
    // The cells are compared as text, so a difference in the last digit or in the format fails as
    // well.
    for (int row : {1, 2}) {
        const QString prefix = row == 1 ? QStringLiteral("valence_") : QStringLiteral("fraction1_");
        QCOMPARE(cell(t, 1, prefix + "mean"), st[row][2]);
        QCOMPARE(cell(t, 1, prefix + "sd"), st[row][3]);
        QCOMPARE(cell(t, 1, prefix + "median"), st[row][4]);
    }
}

void TestBatchSeries::fitQualityColumns_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("recorded");  // the map computes its fit quality
    QTest::addColumn<bool>("inMap");     // and the method has one per pixel
    QTest::newRow("non-isosbestic") << demo << false << false;
    QTest::newRow("non-isosbestic, quality recorded") << demo << true << true;
    QTest::newRow("four-points, quality recorded") << fourPoints << true << true;
}

// The target's quality is always there; the map's only where it was
// computed.
void TestBatchSeries::fitQualityColumns()
{
    QFETCH(QString, session);
    QFETCH(bool, recorded);
    QFETCH(bool, inMap);
    QJsonObject s = jsonOf(session);
    // Added to the checks already there, not put in their place: the four-points session keeps its
    // method in the same object and would lose it.
    if (recorded) {
        QJsonObject checks = s.value("checks").toObject();
        checks.insert("RecResidual", true);
        checks.insert("RecRFactor", true);
        s.insert("checks", checks);
    }
    const QString edited = data.filePath(QStringLiteral("quality.ostra"));
    QVERIFY(writeJson(edited, s));
    const QString summary = data.filePath(QStringLiteral("quality.csv"));
    QCOMPARE(batch({"--out", data.filePath("quality"), "--summary", summary, edited}).code, 0);
    const QVector<QStringList> t = table(summary);
    QCOMPARE(cell(t, 1, "status"), QStringLiteral("ok"));
    bool ok = false;
    QVERIFY(cell(t, 1, "target_residual_rms").toDouble(&ok) >= 0 && ok);
    QVERIFY(cell(t, 1, "target_r_factor").toDouble(&ok) >= 0 && ok);
    for (const char* column : {"residual_mean", "residual_median", "r_factor_mean", "r_factor_median"}) {
        const QString c = cell(t, 1, QLatin1String(column));
        QVERIFY2(inMap ? c.toDouble(&ok) >= 0 && ok : c.isEmpty(), qPrintable(column + (": " + c)));
    }
}

void TestBatchSeries::templateMembers()
{
    // Members in a sub-folder, images named relative to it.
    QDir(data.path()).mkpath("series");
    // The demo's own image for row 3 under another name, so the member that uses it has to give
    // the template's numbers.
    QVERIFY(QFile::copy(data.filePath("img_8390.dat"), data.filePath("series/v.dat")));
    const QString list = data.filePath(QStringLiteral("series/members.csv"));
    // Five members with CRLF line ends: one without changes, one with a comma in its quoted name,
    // one whose name would leave the folder, one with a stack that does not exist and one that
    // repeats the first name.
    QVERIFY(writeBytes(list, "name,row3,target,stack\r\n"
                             "plain,,,\r\n"
                             "\"own V, point\",v.dat,,\r\n"
                             "../gone,missing.dat,,\r\n"
                             "stacked,,,s.tif\r\n"
                             "plain,,,\r\n"));
    const QString summary = data.filePath(QStringLiteral("series/summary.csv"));
    // No --out is given, so the members' folders are made beside the list, in "series".
    const Run r = batch({"--template", demo, "--members", list, "--summary", summary});
    QCOMPARE(r.code, 2);

    const QVector<QStringList> t = table(summary);
    QCOMPARE(t.size(), 6);
    const QStringList statuses{"ok", "ok", "failed", "failed", "refused"};
    for (int k = 0; k < statuses.size(); ++k)
        QCOMPARE(cell(t, k + 1, "status"), statuses[k]);
    QCOMPARE(cell(t, 2, "name"), QStringLiteral("own V, point"));
    QVERIFY(cell(t, 3, "message").contains("missing.dat"));
    QVERIFY(cell(t, 4, "message").contains("s.tif"));
    // The message names the member that had the name first.
    QVERIFY(cell(t, 5, "message").contains("member 1"));
    // The same images give the same numbers.
    QCOMPARE(cell(t, 2, "valence_mean"), cell(t, 1, "valence_mean"));

    // Each member's folder holds a session that opens on its own, naming the
    // row it was given; the bad member's folder stays under the list's folder.
    const QString own = data.filePath("series/own_V__point/own_V__point.ostra");
    // The blank and the comma of "own V, point" each become an underscore, which gives the two in
    // a row.
    QVERIFY(QFile::exists(data.filePath("series/plain/plain.dat")));
    QVERIFY(QFile::exists(data.filePath("series/own_V__point/own_V__point.dat")));
    // The session is there although the member failed, so it is written before its images are
    // loaded. The next check shows that "../" did not lead out of the folder.
    QVERIFY(QFile::exists(data.filePath("series/.._gone/.._gone.ostra")));
    QVERIFY(!QFile::exists(data.filePath("gone")));
    // Column row3 counts from 1 and so stands for element 2. The stored path may be relative and
    // is resolved against the folder of the member's session before the comparison.
    QCOMPARE(SessionFile::resolvedPath(
                 jsonOf(own).value("energyPoints").toArray()[2].toObject().value("image").toString(),
                 QFileInfo(own).absolutePath()),
             QFileInfo(data.filePath("series/v.dat")).absoluteFilePath());
    // Moving the members' folder along keeps them runnable: their own
    // files are stored relative to them.
    QCOMPARE(jsonOf(own).value("output").toString(), QStringLiteral("own_V__point.dat"));
}

void TestBatchSeries::memberStackFillsTheRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("stack");
    QTest::newRow("TIFF stack with its energy list") << "tiffstack"
                                                     << "stack.tif";
    QTest::newRow("HDF5") << "hdf5"
                          << "stack.h5";
}

// The template's rows point at nothing; the member's stack gives each used
// row the frame of its energy, so the member's numbers are those of the
// demo's own session, whose row k takes frame k. The stack's energy list is
// out of order, so taking frame k for row k by position would not do.
void TestBatchSeries::memberStackFillsTheRows()
{
    QFETCH(QString, layout);
    QFETCH(QString, stack);
    // A folder for each layout, so the data rows do not overwrite one another.
    const QString dir = data.filePath(layout);
    QProcess demoTool;
    demoTool.start(QStringLiteral(OSTRA_DEMO_EXE), {"--size", "32", "--layout", layout, dir});
    QVERIFY(demoTool.waitForFinished(60000) && demoTool.exitCode() == 0);
    const QString own = dir + "/demo.ostra";
    // The expected numbers: the demo's session run as it is, with its own images.
    QCOMPARE(batch({"--out", dir + "/own", "--summary", dir + "/own.csv", own}).code, 0);

    QJsonObject s = jsonOf(own);
    QJsonArray rows = s.value("energyPoints").toArray();
    for (int k = 0; k < rows.size(); ++k) {
        // Neither the file nor the frame number left in the template can give the right image, so
        // correct numbers must come from the stack.
        QJsonObject r = rows[k].toObject();
        r.insert("image", "absent.tif");
        r.insert("frame", 0);
        rows[k] = r;
    }
    s.insert("energyPoints", rows);
    QVERIFY(writeJson(dir + "/template.ostra", s));
    QVERIFY(
        writeBytes(dir + "/members.csv", "name,stack\nfilled," + stack.toLatin1() + "\nbad,absent.tif\n"));
    const Run r = batch({"--template", dir + "/template.ostra", "--members", dir + "/members.csv", "--out",
                         dir + "/series", "--summary", dir + "/series.csv"});
    // The stack that cannot be found counts as 1, although the member's status is "failed". The
    // member before it still runs.
    QCOMPARE(r.code, 1);

    const QVector<QStringList> t = table(dir + "/series.csv");
    const QVector<QStringList> alone = table(dir + "/own.csv");
    QCOMPARE(t.size(), 3);
    QCOMPARE(cell(t, 1, "status"), QStringLiteral("ok"));
    // Compared from the second column on because the names differ, "filled" against "demo". The
    // rest has to agree as text.
    QCOMPARE(t[1].mid(1), alone[1].mid(1));
    QCOMPARE(cell(t, 2, "status"), QStringLiteral("failed"));
    QVERIFY2(cell(t, 2, "message").contains("absent.tif"), qPrintable(cell(t, 2, "message")));
    const QJsonArray filled = jsonOf(dir + "/series/filled/filled.ostra").value("energyPoints").toArray();
    QCOMPARE(filled.size(), rows.size());
    // Frames count from 0. The demo puts frame k on row k, so matching by energy has to give back
    // the same numbers. Only the end of the image path is compared, since it may be stored with
    // folders in front.
    for (int k = 0; k < filled.size(); ++k) {
        QCOMPARE(filled[k].toObject().value("frame").toInt(), k);
        QVERIFY(filled[k].toObject().value("image").toString().endsWith(stack));
    }
}

// A stack whose energies lie far from every row fills none: each row says
// how far its nearest frame is, keeps its energy and names no image, so the
// member is refused rather than computed with frames of other energies.
void TestBatchSeries::memberStackFarFromTheRows()
{
    const QString dir = data.filePath("far");
    QProcess demoTool;
    demoTool.start(QStringLiteral(OSTRA_DEMO_EXE), {"--size", "32", "--layout", "tiffstack", dir});
    QVERIFY(demoTool.waitForFinished(60000) && demoTool.exitCode() == 0);
    // The energy list of a stack is the text file with the same base name, so far.tif needs the
    // far.txt written below.
    QVERIFY(QFile::copy(dir + "/stack.tif", dir + "/far.tif"));
    QFile list(dir + "/stack.txt");
    QVERIFY(list.open(QIODevice::ReadOnly));
    QByteArray shifted;
    for (const QByteArray& line : list.readAll().split('\n')) {
        // The last line end leaves an empty part after split(), which would otherwise become an
        // energy of 300. Eight digits keep decimals: 8404.5 becomes 8704.5.
        if (!line.trimmed().isEmpty())
            shifted += QByteArray::number(line.toDouble() + 300, 'g', 8) + '\n';
    }
    QVERIFY(writeBytes(dir + "/far.txt", shifted));

    QJsonObject s = jsonOf(dir + "/demo.ostra");
    QJsonArray rows = s.value("energyPoints").toArray();
    for (int k = 0; k < rows.size(); ++k) {
        QJsonObject r = rows[k].toObject();
        r.insert("image", "absent.tif");
        rows[k] = r;
    }
    s.insert("energyPoints", rows);
    QVERIFY(writeJson(dir + "/template.ostra", s));
    QVERIFY(writeBytes(dir + "/members.csv", "name,stack\nfar,far.tif\n"));
    const Run r = batch({"--template", dir + "/template.ostra", "--members", dir + "/members.csv", "--out",
                         dir + "/series", "--summary", dir + "/series.csv"});
    QCOMPARE(r.code, 1);
    // Row 1 lies at 8313 eV. The shift moves the lowest frame from there to 8613 eV, which makes
    // it the nearest one, 300 eV away.
    QVERIFY2(r.err.contains(
                 QStringLiteral("Row 1: the nearest frame of [%1/far.tif] is at 8613 eV, 300 eV from the "
                                "row's energy")
                     .arg(dir)),
             qPrintable(r.err));
    QCOMPARE(cell(table(dir + "/series.csv"), 1, "status"), QStringLiteral("refused"));
    const QJsonArray written = jsonOf(dir + "/series/far/far.ostra").value("energyPoints").toArray();
    for (int k = 0; k < written.size(); ++k) {
        const QJsonObject row = written[k].toObject();
        // Rows not in use get no frame from the stack, so nothing is expected of them.
        if (!row.value("use").toBool())
            continue;
        // The key may be absent or hold an empty string; both name no image.
        QVERIFY(!row.contains("image") || row.value("image").toString().isEmpty());
        // The energy is that of the template, not the one of the nearest frame.
        QCOMPARE(row.value("energy").toString(), rows[k].toObject().value("energy").toString());
    }
}

void TestBatchSeries::memberAloneGivesItsLine()
{
    QDir(data.path()).mkpath("alone");
    const QString list = data.filePath(QStringLiteral("alone/members.csv"));
    // The image path is relative to the folder of the list, so "../" leads back to the demo's
    // images.
    QVERIFY(writeBytes(list, "name,row3\nfirst,\nsecond,../img_8390.dat\n"));
    const QString all = data.filePath(QStringLiteral("alone/all.csv"));
    const QString out = data.filePath(QStringLiteral("alone/out"));
    QCOMPARE(batch({"--template", demo, "--members", list, "--out", out, "--summary", all}).code, 0);
    const QString one = data.filePath(QStringLiteral("alone/one.csv"));
    // The same list and output folder, but only the second member and a single thread. The line
    // must not depend on either.
    QCOMPARE(batch({"--template", demo, "--members", list, "--out", out, "--member", "2", "--summary", one,
                    "--threads", "1"})
                 .code,
             0);
    QCOMPARE(table(one).value(1), table(all).value(2));
    // The member's written session run alone gives the same numbers.
    const QString session = data.filePath(QStringLiteral("alone/session.csv"));
    QCOMPARE(batch({"--summary", session, out + "/second/second.ostra"}).code, 0);
    QCOMPARE(table(session).value(1).mid(1), table(all).value(2).mid(1));

    // The list has two members, so 3 lies just past the end.
    const Run beyond = batch({"--template", demo, "--members", list, "--member", "3"});
    QCOMPARE(beyond.code, 2);
    QVERIFY2(beyond.err.contains("there is no member 3"), qPrintable(beyond.err));
}

void TestBatchSeries::mergeSummaries()
{
    const QString a = data.filePath(QStringLiteral("a.csv"));
    const QString b = data.filePath(QStringLiteral("b.csv"));
    QCOMPARE(batch({"--summary", a, demo}).code, 0);
    // Exit code 1 comes from the refused session. Both lines are in the summary all the same, and
    // such a summary can be merged.
    QCOMPARE(batch({"--summary", b, refused, demo}).code, 1);
    const QString merged = data.filePath(QStringLiteral("merged.csv"));
    QCOMPARE(batch({"--merge-summaries", merged, b, a}).code, 0);
    // Lines follow the order of the command line and only the first header is kept: header, two
    // lines of b, one line of a.
    QVector<QStringList> expected = table(b);
    expected += table(a).mid(1);
    QCOMPARE(table(merged), expected);

    const QString other = data.filePath(QStringLiteral("other.csv"));
    QVERIFY(writeBytes(other, "name,status\nx,ok\n"));
    const Run r = batch({"--merge-summaries", merged, a, other});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("other columns"), qPrintable(r.err));
    // The previous merge is still there.
    QCOMPARE(table(merged), expected);
    // A summary that does not exist ends the merge with 2, like one with other columns.
    QCOMPARE(batch({"--merge-summaries", merged, a, data.filePath("none.csv")}).code, 2);
    // A NUL once ended the summary there: its lines after it were lost.
    const QString binary = data.filePath(QStringLiteral("binary.csv"));
    QByteArray cut = fileBytes(a);
    cut.insert(cut.indexOf('\n') + 3, '\0');
    QVERIFY(writeBytes(binary, cut));
    const Run nul = batch({"--merge-summaries", merged, b, binary});
    QCOMPARE(nul.code, 2);
    QVERIFY2(nul.err.contains(binary + ": line 2 holds a NUL byte"), qPrintable(nul.err));
    // The readable summary comes first on the command line, yet the earlier merge is unchanged:
    // nothing is replaced unless all the inputs can be read.
    QCOMPARE(table(merged), expected);
}

QTEST_MAIN(TestBatchSeries)
#include "tst_batchseries.moc"
