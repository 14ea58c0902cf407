/*
 * Checks what the batch program writes to disk and what it refuses to write, by running it on a
 * demo session in a temporary folder and looking at the files, exit codes and messages it leaves.
 * Most tests start the built executable through batch(); the test of failed writes runs the same
 * work inside this process through batchHere(), because a fault set with AtomicFile::setFault does
 * not reach a child process. init() makes a new folder before each data row, so no row sees what
 * another left. Data functions run before init(), which is why their rows write DIR or FILE where
 * the test later puts a real path.
 */
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "AtomicFile.h"
#include "BatchOptions.h"
#include "BatchRun.h"
#include "CsvTable.h"
#include "DemoFixture.h"
#include "SeriesSummary.h"
#include "SessionFile.h"

namespace {

// What one run gave. code keeps -1 when the run timed out, crashed or was stopped at its
// arguments; the tests expect 0 or 1, so such a run fails their comparison.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Starts the executable as a child process and waits up to 60 seconds for it. After a failed
// start, a timeout or a crash it returns the default Run with empty texts, so the test fails on
// the exit code instead of hanging.
Run batch(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tests may themselves run under a chosen display platform. The child does not inherit
    // that choice, so a run that depended on it would show here.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRA_BATCH_EXE), arguments);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A run in this process, for the faults injected into the writer; what it
// prints to stderr is caught.
Run batchHere(const QStringList& arguments)
{
    Run r;
    BatchOptions options;
    QString error;
    // Arguments that do not lead to a run end here with the parser's message in err and code still
    // -1.
    if (BatchOptions::parse(arguments, options, error) != BatchOptions::Run) {
        r.err = error;
        return r;
    }
    QTemporaryFile caught;
    if (!caught.open())
        return r;
    // Text still in the stdio buffer goes to the real stderr before descriptor 2 is pointed at the
    // file; otherwise it would be caught as if the run had printed it.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(caught.handle(), 2);
    r.code = BatchRun::run(options);
    // Flushed again while descriptor 2 is still the file, or the run's last lines would come out
    // on the real stderr and be missing from err.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Duplicated descriptors share one file offset, which the run's output moved forward, so
    // reading has to go back to the start.
    caught.seek(0);
    r.err = QString::fromLocal8Bit(caught.readAll());
    return r;
}

// Rows of a CSV file with the header as row 0. The reader's message is dropped; a file that could
// not be read shows in the size or column the caller compares.
QVector<QStringList> table(const QString& path)
{
    QVector<QStringList> t;
    QString error;
    CsvTable::read(path, t, error);
    return t;
}

// One column without its header, which is why k starts at 1. A row too short for column c gives an
// empty string, so the list has one entry per data row and positions still match.
QStringList column(const QVector<QStringList>& t, int c)
{
    QStringList out;
    for (int k = 1; k < t.size(); ++k)
        out << t[k].value(c);
    return out;
}

// Removes the injected fault when the scope ends. A failed QVERIFY or QCOMPARE returns from the
// test at once, and a fault left behind would act on the rows that follow.
struct FaultGuard
{
    ~FaultGuard() { AtomicFile::setFault({}); }
};

}  // namespace

class TestBatchWrites : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void outputNamedAsAnInput_data();
    void outputNamedAsAnInput();
    void noWriteWritesOnlyWhatIsNamed();
    void noWriteSeriesMakesNoMemberFiles();
    void failedWriteOfEachOutput_data();
    void failedWriteOfEachOutput();
    void memberOutputsNeverInputs_data();
    void memberOutputsNeverInputs();
    void summaryKeepsEveryLine();
    void concurrentRunsLoseNoLine();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    // Assigning a new folder destroys the previous one, and QTemporaryDir deletes its files with
    // it.
    std::unique_ptr<QTemporaryDir> dir;
    QString demo;
};

// Runs before each test and each data row. A failed check here makes Qt Test skip the row, so the
// tests can rely on demo naming a session that was written.
void TestBatchWrites::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(writeDemo(dir->path(), 32));
    demo = path(QStringLiteral("demo.ostra"));
}

void TestBatchWrites::outputNamedAsAnInput_data()
{
    QTest::addColumn<QStringList>("arguments");  // DIR/ stands for the demo's folder
    QTest::addColumn<QString>("named");          // the file the refusal names
    QTest::addColumn<QString>("input");          // the input it would have replaced
    QTest::addColumn<QString>("role");

    QTest::newRow("--write onto a reference")
        << QStringList{"--write", "DIR/ref_v2.dat", "DIR/demo.ostra"} << "ref_v2.dat"
        << "ref_v2.dat"
        << "Ref 1";
    // The path given differs from the image's own, so comparing names would miss it: the refusal
    // has to follow the link, yet it names link.dat as the user wrote it.
    QTest::newRow("--write through a link to an image")
        << QStringList{"--write", "DIR/link.dat", "DIR/demo.ostra"} << "link.dat"
        << "img_8313.dat"
        << "Row 1";
    // Nothing on the command line names the input here. The histogram's name is derived from the
    // result's, t.dat giving t_HGAlpha.dat, and that file is a link to the target.
    QTest::newRow("--write whose histogram is the target")
        << QStringList{"--write", "DIR/t.dat", "DIR/demo.ostra"} << "t_HGAlpha.dat"
        << "target.dat"
        << "Target";
    QTest::newRow("--write onto the session")
        << QStringList{"--write", "DIR/demo.ostra", "DIR/demo.ostra"} << "demo.ostra"
        << "demo.ostra"
        << "Session";
    QTest::newRow("--stats onto an image")
        << QStringList{"--stats", "DIR/img_8346.dat", "DIR/demo.ostra"} << "img_8346.dat"
        << "img_8346.dat"
        << "Row 7";
    QTest::newRow("--summary onto the session")
        << QStringList{"--summary", "DIR/demo.ostra", "DIR/demo.ostra"} << "demo.ostra"
        << "demo.ostra"
        << "Session";
    QTest::newRow("--export-tiff onto a link to an image")
        << QStringList{"--export-tiff", "DIR", "--kinds", "Valence", "DIR/demo.ostra"} << "demo_Valence.tif"
        << "img_8352.dat"
        << "Row 8";
    // a.csv is both the output and the second part, hence the role "summary 2".
    QTest::newRow("--merge-summaries onto a part")
        << QStringList{"--merge-summaries", "DIR/a.csv", "DIR/b.csv", "DIR/a.csv"} << "a.csv"
        << "a.csv"
        << "summary 2";
}

void TestBatchWrites::outputNamedAsAnInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QFETCH(QString, input);
    QFETCH(QString, role);

    // The links and summaries are made for every row, and a row meets only those its arguments
    // lead to. The demo_Valence.tif link, for example, matters only when exporting into the demo's
    // folder.
    QVERIFY(QFile::link(path("img_8313.dat"), path("link.dat")));
    QVERIFY(QFile::link(path("target.dat"), path("t_HGAlpha.dat")));
    QVERIFY(QFile::link(path("img_8352.dat"), path("demo_Valence.tif")));
    const QByteArray summary = "name,status\r\n";
    QVERIFY(writeBytes(path("a.csv"), summary) && writeBytes(path("b.csv"), summary));
    // Read through the input's own name, not the link's, so that the comparison at the end is
    // about the file that had to survive.
    const QByteArray before = fileBytes(path(input));
    for (QString& a : arguments)
        a.replace(QLatin1String("DIR"), dir->path());

    const Run r = batch(arguments);
    QCOMPARE(r.code, 1);
    const QString said =
        QStringLiteral("Nothing is written: %1 is an input of this session (%2)").arg(path(named), role);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(fileBytes(path(input)), before);
}

void TestBatchWrites::noWriteWritesOnlyWhatIsNamed()
{
    // --no-write takes away the result files the session itself names, while --stats, --summary
    // and --export-tiff still write where they are told. The folder x does not exist beforehand,
    // so the export has to make it.
    const Run r = batch({"--no-write", "--fields", "--stats", path("s.csv"), "--summary", path("m.csv"),
                         "--export-tiff", path("x"), demo});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("CalcRes\t"));
    for (const char* f : {"result.dat", "result_HGAlpha.dat", "result_HGThick.dat", "result.dat.ostra"})
        QVERIFY2(!QFile::exists(path(f)), f);
    QVERIFY(QFile::exists(path("s.csv")));
    // The header and the line of the one session.
    QCOMPARE(table(path("m.csv")).size(), 2);
    QVERIFY(QFile::exists(path("x/demo_Valence.tif")));

    // Without it, the session's own result is written as before.
    QCOMPARE(batch({demo}).code, 0);
    for (const char* f : {"result.dat", "result_HGAlpha.dat", "result_HGThick.dat", "result.dat.ostra"})
        QVERIFY2(QFile::exists(path(f)), f);
}

void TestBatchWrites::noWriteSeriesMakesNoMemberFiles()
{
    // Member one takes another image for row 3; the empty cell of two leaves the template's. Their
    // results must therefore differ, which shows that the members were calculated although no file
    // of theirs was written.
    QVERIFY(writeBytes(path("members.csv"), "name,row3\r\none,img_8313.dat\r\ntwo,\r\n"));
    const Run r = batch({"--template", demo, "--members", path("members.csv"), "--no-write", "--summary",
                         path("series.csv")});
    QCOMPARE(r.code, 0);
    QVERIFY(!QFileInfo::exists(path("one")));  // not even the members' folders
    QVERIFY(!QFileInfo::exists(path("two")));
    const QVector<QStringList> t = table(path("series.csv"));
    QCOMPARE(column(t, 0), (QStringList{"one", "two"}));
    QCOMPARE(column(t, 1), (QStringList{"ok", "ok"}));
    QVERIFY(t[1].value(14) != t[2].value(14));  // the valence maps' means, one with another row 3
}

void TestBatchWrites::failedWriteOfEachOutput_data()
{
    QTest::addColumn<QStringList>("arguments");  // DIR/ stands for the demo's folder
    QTest::addColumn<QString>("failing");        // the file whose write fails

    // One command writes a result, histograms and a provenance session; the three rows below let a
    // different one of these fail.
    const QStringList one{"--write", "DIR/r.dat", "DIR/demo.ostra"};
    QTest::newRow("result") << one << "r.dat";
    QTest::newRow("histogram") << one << "r_HGThick.dat";
    QTest::newRow("provenance session") << one << "r.dat.ostra";
    QTest::newRow("statistics") << QStringList{"--stats", "DIR/st.csv", "DIR/demo.ostra"} << "st.csv";
    QTest::newRow("summary") << QStringList{"--summary", "DIR/su.csv", "DIR/demo.ostra"} << "su.csv";
    QTest::newRow("TIFF export") << QStringList{"--export-tiff", "DIR", "DIR/demo.ostra"}
                                 << "demo_Valence.tif";
    QTest::newRow("PNG export") << QStringList{"--export-png", "DIR", "DIR/demo.ostra"}
                                << "demo_Total-dMut.png";
    QTest::newRow("member session") << QStringList{"--template", "DIR/demo.ostra", "--members",
                                                   "DIR/members.csv"}
                                    << "m1/m1.ostra";
    QTest::newRow("merged summary") << QStringList{"--merge-summaries", "DIR/all.csv", "DIR/part.csv"}
                                    << "all.csv";
}

// A full disk under every kind of output: the system's reason, a failed
// exit, and the file that was there before kept as it was.
void TestBatchWrites::failedWriteOfEachOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, failing);

    // Inputs for the member and merge rows, written for the others too, where they go unused. The
    // folder m1 has to be there already because the old member session is placed in it.
    QVERIFY(writeBytes(path("members.csv"), "name\r\nm1\r\n"));
    QVERIFY(writeBytes(path("part.csv"), "name,status\r\nx,ok\r\n"));
    QVERIFY(QDir(dir->path()).mkpath("m1"));
    const QString victim = path(failing);
    const QByteArray old("old,content\r\n");
    QVERIFY(writeBytes(victim, old));
    // What an earlier run left there, which a run may replace.
    QString error;
    // A bare "old,content" file would be turned down before the writer is reached: a session has
    // to be one this program wrote, and a summary has to have its columns. These victims are
    // therefore replaced by valid older ones, so the run gets as far as the injected fault.
    if (failing.endsWith(QLatin1String(".ostra"))) {
        SessionFile s;
        s.program = QStringLiteral("ostra-batch");
        s.output = failing == QLatin1String("m1/m1.ostra") ? path("m1/m1.dat") : path("r.dat");
        QVERIFY(s.write(victim, error));
    } else if (failing == QLatin1String("su.csv")) {
        QStringList line = SeriesSummary::header();
        for (QString& c : line)
            c = QStringLiteral("old");
        QVERIFY(CsvTable::write(victim, {SeriesSummary::header(), line}, error));
    }
    // Taken after the victim has its final old content, since that is what must still be there at
    // the end.
    const QByteArray before = fileBytes(victim);
    for (QString& a : arguments)
        a.replace(QLatin1String("DIR"), dir->path());

    // Declared after victim, so it is destroyed first; the fault refers to victim and must not
    // outlive it.
    const FaultGuard restore;
    // Only the write step on the victim fails, with ENOSPC; 0 lets the other steps and files go
    // through. The comparison is by exact text, so the path the run builds from its arguments has
    // to equal path(failing).
    AtomicFile::setFault([&victim](AtomicFile::Step s, const QString& target) {
        return s == AtomicFile::Step::Write && target == victim ? ENOSPC : 0;
    });
    const Run r = batchHere(arguments);
    AtomicFile::setFault({});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(victim) && r.err.contains("No space left on device"), qPrintable(r.err));
    QCOMPARE(fileBytes(victim), before);
}

void TestBatchWrites::memberOutputsNeverInputs_data()
{
    QTest::addColumn<QString>("own");     // the file in the member's folder before the run
    QTest::addColumn<QString>("status");  // of the member in the summary
    QTest::addColumn<QString>("why");     // its message; FILE: the file in the folder

    QTest::newRow("row image is the member's result")
        << "s1.dat"
        << "refused"
        << "Nothing is written: FILE is an input of this session (Row 1)";
    QTest::newRow("row image is the member's histogram")
        << "s1_HGAlpha.dat"
        << "refused"
        << "Nothing is written: FILE is an input of this session (Row 1)";
    // Here the file in the way is not an input but a session of the user's, which has the name the
    // member's own session would get.
    QTest::newRow("the user's own session")
        << "s1.ostra"
        << "refused"
        << "FILE is kept: it is not a member session this program wrote (move it away to run this member)";
    // A file whose name the member does not write is no obstacle, even though it is also the
    // member's row image.
    QTest::newRow("another file of the user's") << "notes.dat"
                                                << "ok"
                                                << "";
}

void TestBatchWrites::memberOutputsNeverInputs()
{
    QFETCH(QString, own);
    QFETCH(QString, status);
    QFETCH(QString, why);

    QVERIFY(QDir(dir->path()).mkpath("s1"));
    const QString file = path("s1/" + own);
    // The row for s1.ostra needs a real session there, so it gets a copy of the demo; the others
    // get an image.
    QVERIFY(QFile::copy(own.endsWith(".ostra") ? demo : path("img_8313.dat"), file));
    const QByteArray before = fileBytes(file);
    // In the image rows the member reads the very file in its folder: with own as s1.dat the list
    // says s1/s1.dat, which is also where the member's result would go.
    const QString image = own.endsWith(".ostra") ? QStringLiteral("img_8313.dat") : "s1/" + own;
    QVERIFY(writeBytes(path("members.csv"), ("name,row1\r\ns1," + image + "\r\n").toUtf8()));

    const Run r = batch({"--template", demo, "--members", path("members.csv"), "--summary", path("m.csv")});
    // A refused member makes the whole run exit with 1, but the summary is still written and tells
    // why.
    QCOMPARE(r.code, status == QLatin1String("ok") ? 0 : 1);
    const QVector<QStringList> t = table(path("m.csv"));
    QCOMPARE(column(t, 1), QStringList{status});
    QCOMPARE(column(t, 2), QStringList{QString(why).replace("FILE", file)});
    QCOMPARE(fileBytes(file), before);
    // A second run of a member that ran replaces what the first wrote.
    if (status == QLatin1String("ok"))
        QCOMPARE(batch({"--template", demo, "--members", path("members.csv")}).code, 0);
}

// A summary gathers the lines of separate runs: a session run again
// replaces its own line, the others stay; a file with other columns is
// not a summary and is kept.
void TestBatchWrites::summaryKeepsEveryLine()
{
    QVERIFY(QFile::copy(demo, path("second.ostra")));
    const QString summary = path("all.csv");
    // Three runs with two sessions: the third repeats the first, so two lines are expected, with
    // demo still in first place. The name in the line comes from the session's file name, hence
    // the copy called second.ostra.
    QCOMPARE(batch({"--no-write", "--summary", summary, demo}).code, 0);
    QCOMPARE(batch({"--no-write", "--summary", summary, path("second.ostra")}).code, 0);
    QCOMPARE(batch({"--no-write", "--summary", summary, demo}).code, 0);
    QCOMPARE(column(table(summary), 0), (QStringList{"demo", "second"}));

    const QByteArray mine("a,b\r\n1,2\r\n");
    QVERIFY(writeBytes(path("mine.csv"), mine));
    const Run r = batch({"--no-write", "--summary", path("mine.csv"), demo});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("it is not a summary with this program's columns"), qPrintable(r.err));
    QCOMPARE(fileBytes(path("mine.csv")), mine);
}

// Runs sharing a folder and a summary at the same time: every run's line
// is in the summary, and every result set is the one its session names.
void TestBatchWrites::concurrentRunsLoseNoLine()
{
    // The processes are all started before the first is waited for, so that they can overlap on
    // the shared folder and summary.
    constexpr int kRuns = 4;
    QStringList names;
    std::vector<std::unique_ptr<QProcess>> runs;
    const QString out = path("out");
    for (int k = 0; k < kRuns; ++k) {
        const QString name = QStringLiteral("run%1").arg(k);
        names << name;
        QVERIFY(QFile::copy(demo, path(name + ".ostra")));
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(OSTRA_BATCH_EXE),
                 {"--out", out, "--summary", path("shared.csv"), path(name + ".ostra")});
        runs.push_back(std::move(p));
    }
    for (auto& p : runs) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    // The lines stand in the order the runs finished, which varies; sorting makes them comparable
    // with names, which is already in order.
    QStringList got = column(table(path("shared.csv")), 0);
    got.sort();
    QCOMPARE(got, names);
    for (const QString& name : names) {
        SessionFile s;
        QString error;
        QVERIFY(SessionFile::read(QDir(out).filePath(name + ".dat.ostra"), s, error));
        // The result and its two histograms. Each sum is then recomputed from the file on disk, so
        // a file replaced or cut short after its session was written would not match.
        QCOMPARE(s.outputSums.size(), 3);
        for (auto it = s.outputSums.begin(); it != s.outputSums.end(); ++it)
            QCOMPARE(
                QCryptographicHash::hash(fileBytes(QDir(out).filePath(it.key())), QCryptographicHash::Sha1)
                    .toHex(),
                it.value().toLatin1());
    }
}

QTEST_MAIN(TestBatchWrites)
#include "tst_batchwrites.moc"
