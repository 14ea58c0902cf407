/*
 * Runs the demo program and ostra-batch as separate processes and judges ostra-batch by its exit
 * code, its log and the files it leaves. The following tests first call demo(), which starts the
 * simulator and returns once the session file exists, then start ostra-batch on the frames. Where
 * a result is compared, a second run without --follow on the same session supplies the expected
 * bytes. init() gives each test and each data row a new temporary folder, so the fixed file names
 * in it never meet. Exit codes and output are read only after the process has ended.
 */
#include <QtTest>

#include "TiffWriter.h"

// ostra-batch --follow against the demo's scan simulator, both running at
// once as at the beamline.
class TestBatchFollow : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each of its data rows.
    // Resetting the pointer deletes the former folder with its files. The QProcess objects are
    // locals of the tests, so none of them is still running in the old folder by then.
    void init()
    {
        work.reset(new QTemporaryDir);
        QVERIFY(work->isValid());
    }
    void followedScanGivesTheResultOfTheFinishedFiles_data();
    void followedScanGivesTheResultOfTheFinishedFiles();
    void rowFieldsAreKept();
    void namedEnergyList();
    void badFramesAreRefusedAndTheScanGoesOn();
    void endsWhenIdleOrWhenTheSourceGoes();
    void badCommandLines_data();
    void badCommandLines();

private:
    QString path(const QString& name) const { return QDir(work->path()).filePath(name); }
    // A file that cannot be opened reads as empty, just like a file without content, so two absent
    // files would compare equal. That is why whole.dat is first checked for content in
    // followedScanGivesTheResultOfTheFinishedFiles() and rowFieldsAreKept().
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The session and its flat and dark fields, with the scan still to come.
    bool demo(const QStringList& extra, QProcess& scan)
    {
        // start() returns at once and the simulator goes on while the test does. The process
        // belongs to the caller, who must keep it alive and wait for it with ended(). The size of
        // 48 is the one badFramesAreRefusedAndTheScanGoesOn() expects in the log.
        scan.start(OSTRA_DEMO_EXE, QStringList{"--size", "48"} + extra + QStringList{path("out")});
        // The session is written before the first frame.
        QElapsedTimer clock;
        clock.start();
        // Waiting on the process serves as the pause between two looks at the disk, about 20 ms
        // while it runs. The clock bounds the loop at about 20 s.
        while (!QFile::exists(path("out/demo.ostra")) && clock.elapsed() < 20000)
            scan.waitForFinished(20);
        // Looked up again because the loop also ends on time-out; the callers' QVERIFY then stops
        // the test.
        return QFile::exists(path("out/demo.ostra"));
    }
    // waitForFinished() is false for a process that had ended already.
    static bool ended(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(60000); }
    // Null until the first init(), and path() dereferences it. QtTest calls a _data function
    // before init(), so the data functions here must not use path().
    std::unique_ptr<QTemporaryDir> work;
};

// "SCAN" stands for the path of the source, which is not known yet when the rows are made. The
// simulator writes to that path and ostra-batch follows the same one: a folder for the TIFF rows,
// a single file for HDF5. The interval is above zero so that frames still arrive while they are
// being followed.
void TestBatchFollow::followedScanGivesTheResultOfTheFinishedFiles_data()
{
    QTest::addColumn<QStringList>("scan");
    QTest::addColumn<QString>("source");
    QTest::newRow("TIFF frames renamed into a folder")
        << QStringList{"--acquire", "SCAN", "--interval", "0.2"} << "scan";
    QTest::newRow("TIFF frames written in place")
        << QStringList{"--acquire", "SCAN", "--interval", "0.2", "--partial"} << "scan";
    QTest::newRow("HDF5 appended in the shared mode")
        << QStringList{"--layout", "hdf5", "--acquire", "SCAN", "--interval", "0.2"} << "scan.h5";
}

// Byte for byte: nothing partial was taken, every frame went to its row and
// the result file was replaced as a whole each time.
void TestBatchFollow::followedScanGivesTheResultOfTheFinishedFiles()
{
    QFETCH(QStringList, scan);
    QFETCH(QString, source);
    // Puts the same path into the simulator's arguments that --follow gets below: with the source
    // "scan.h5", "SCAN" becomes scan.h5 in the temporary folder. The match is case-sensitive and
    // works inside strings, so no other argument may contain "SCAN".
    scan.replaceInStrings("SCAN", path(source));
    QProcess writer;
    QVERIFY(demo(scan, writer));
    QProcess follow;
    // Started while the simulator may still be writing, possibly before the source exists. The
    // scan has eight frames, so --until 8 ends the run with the last one.
    follow.start(OSTRA_BATCH_EXE,
                 {"--follow", path(source), "--until", "8", "--export-tiff", path("maps"), "--kinds",
                  "Valence", "--write", path("followed.dat"), path("out/demo.ostra")});
    QVERIFY(ended(follow));
    // The simulator must have ended before the second run below, which reads the same frames as
    // finished files.
    QVERIFY(ended(writer));
    QCOMPARE(writer.exitCode(), 0);
    const QByteArray log = follow.readAllStandardOutput();
    QVERIFY2(follow.exitCode() == 0, follow.readAllStandardError().constData());
    // With the newline in the pattern only lines that begin with "Frame " count, not the word
    // elsewhere in the log.
    QCOMPARE(log.count("\nFrame "), 8);
    // 8404.5 eV is the sixth energy of the scan in rising order but belongs to row 4, so handing
    // out rows by order of energy would fail here.
    QVERIFY2(log.contains("at 8404.5 eV, to row 4."), log.constData());

    // The reference run: the same session without --follow. It writes under other names, and its
    // maps go to another folder because their file names come from the session and the kind,
    // demo_Valence.tif in both runs.
    QProcess whole;
    whole.start(OSTRA_BATCH_EXE, {"--write", path("whole.dat"), "--export-tiff", path("wholemaps"), "--kinds",
                                  "Valence", path("out/demo.ostra")});
    QVERIFY(whole.waitForFinished(60000));
    QCOMPARE(whole.exitCode(), 0);
    QVERIFY(!contents(path("whole.dat")).isEmpty());
    QCOMPARE(contents(path("followed.dat")), contents(path("whole.dat")));
    // The second result file takes its name from the one given to --write: followed.dat gives
    // followed_HGAlpha.dat.
    QCOMPARE(contents(path("followed_HGAlpha.dat")), contents(path("whole_HGAlpha.dat")));
    QCOMPARE(contents(path("maps/demo_Valence.tif")), contents(path("wholemaps/demo_Valence.tif")));
}

// The session names its flat and dark fields on the rows rather than once:
// the rows let go of their images when following starts, and the fields must
// not go with them.
void TestBatchFollow::rowFieldsAreKept()
{
    QProcess writer;
    QVERIFY(demo({"--acquire", path("scan"), "--interval", "0"}, writer));
    // The simulator has to be finished before its session file is rewritten below.
    QVERIFY(ended(writer));
    QFile file(path("out/demo.ostra"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject session = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // take() removes the entry as well as returning it, so afterwards the fields are named on the
    // rows alone. A missing entry would come back undefined, which the isString() check catches.
    const QJsonValue flat = session.take("flat");
    const QJsonValue dark = session.take("dark");
    QVERIFY(flat.isString() && dark.isString());
    QJsonArray rows = session.value("energyPoints").toArray();
    QVERIFY(rows.size() >= 8);
    // toObject() gives a copy, so the changed row has to be put back into the array, and the array
    // back into the session.
    for (int k = 0; k < rows.size(); ++k) {
        QJsonObject row = rows[k].toObject();
        row.insert("flat", flat);
        row.insert("dark", dark);
        rows[k] = row;
    }
    session.insert("energyPoints", rows);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QJsonDocument(session).toJson()) > 0);
    // Closing flushes the text to disk; ostra-batch opens the file next and must find all of it.
    file.close();

    QProcess follow;
    follow.start(OSTRA_BATCH_EXE, {"--follow", path("scan"), "--until", "8", "--settle", "0", "--write",
                                   path("followed.dat"), path("out/demo.ostra")});
    QVERIFY(ended(follow));
    QVERIFY2(follow.exitCode() == 0, follow.readAllStandardError().constData());
    QProcess whole;
    // Reads the edited session too, so both runs take their fields from the rows.
    whole.start(OSTRA_BATCH_EXE, {"--write", path("whole.dat"), path("out/demo.ostra")});
    QVERIFY(whole.waitForFinished(60000));
    QCOMPARE(whole.exitCode(), 0);
    QVERIFY(!contents(path("whole.dat")).isEmpty());
    QCOMPARE(contents(path("followed.dat")), contents(path("whole.dat")));
}

// Frames named without energies take theirs from the list named on the
// command line, not from the folder's energies.txt (here a wrong one).
void TestBatchFollow::namedEnergyList()
{
    QProcess writer;
    QVERIFY(demo({"--acquire", path("scan"), "--interval", "0"}, writer));
    QVERIFY(ended(writer));
    QStringList frames = QDir(path("scan")).entryList({"*.tif"}, QDir::Files);
    QCOMPARE(frames.size(), 8);
    // "frame_8313eV.tif" gives "8313eV.tif" after the first underscore, then 8313. The name is
    // passed by value because remove() changes the string in place.
    const auto energy = [](QString name) { return name.section('_', 1).remove("eV.tif").toDouble(); };
    // Sorted by number, so that line k of the list and shot_k belong together.
    std::sort(frames.begin(), frames.end(),
              [&](const QString& a, const QString& b) { return energy(a) < energy(b); });
    QVERIFY(QDir().mkpath(path("shots")));
    QByteArray list;
    for (int k = 0; k < frames.size(); ++k) {
        // Shots are numbered from 1 and their new names hold no energy, so it has to come from a
        // list.
        QVERIFY(QFile::copy(path("scan/" + frames[k]), path(QString("shots/shot_%1.tif").arg(k + 1))));
        list += QByteArray::number(energy(frames[k]), 'g', 8) + '\n';
    }
    QFile named(path("list.txt"));
    QVERIFY(named.open(QIODevice::WriteOnly) && named.write(list) == list.size());
    named.close();
    // It has as many energies as there are shots, so a wrong count would not give it away. Reading
    // it would put shot_6 at 7005 eV instead of 8404.5, and the log check below would fail.
    QFile decoy(path("shots/energies.txt"));
    QVERIFY(decoy.open(QIODevice::WriteOnly)
            && decoy.write("7000\n7001\n7002\n7003\n7004\n7005\n7006\n7007\n") > 0);
    decoy.close();

    QProcess follow;
    follow.start(OSTRA_BATCH_EXE,
                 {"--follow", path("shots"), "--follow-energies", path("list.txt"), "--until", "8",
                  "--settle", "0", "--write", path("followed.dat"), path("out/demo.ostra")});
    QVERIFY(ended(follow));
    const QByteArray log = follow.readAllStandardOutput();
    QVERIFY2(follow.exitCode() == 0, follow.readAllStandardError().constData());
    QVERIFY2(log.contains("shot_6.tif] at 8404.5 eV, to row 4."), log.constData());
    QProcess whole;
    whole.start(OSTRA_BATCH_EXE, {"--write", path("whole.dat"), path("out/demo.ostra")});
    QVERIFY(whole.waitForFinished(60000));
    QCOMPARE(whole.exitCode(), 0);
    QCOMPARE(contents(path("followed.dat")), contents(path("whole.dat")));

    // An HDF5 file holds its own energies.
    QFile h5(path("scan.h5"));
    // The eight bytes are the signature of the HDF5 format, with no data behind it. That is enough
    // here: the command is refused with exit code 2 for naming an energy list.
    QVERIFY(h5.open(QIODevice::WriteOnly) && h5.write("\x89HDF\r\n\x1a\n", 8) == 8);
    h5.close();
    follow.start(OSTRA_BATCH_EXE, {"--follow", path("scan.h5"), "--follow-energies", path("list.txt"),
                                   "--until", "1", path("out/demo.ostra")});
    QVERIFY(ended(follow));
    QCOMPARE(follow.exitCode(), 2);
    QVERIFY(follow.readAllStandardError().contains("holds its own energies"));
}

void TestBatchFollow::badFramesAreRefusedAndTheScanGoesOn()
{
    QProcess writer;
    QVERIFY(demo({"--acquire", path("scan"), "--interval", "0"}, writer));
    QVERIFY(ended(writer));
    QString error;
    // The name carries an energy, so the size is what has the frame refused: 8 x 8 pixels, hence
    // 64 samples, against 48 x 48.
    QVERIFY(writeTiffStack(path("scan/small_8390eV.tif"),
                           {DetectorFrame{8, 8, SampleKind::Unsigned, 16, Samples(64, 5.0)}}, TiffLayout(),
                           error));
    // An energy in the name again, but bytes that are no image.
    QFile junk(path("scan/notes_8400eV.dat"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("\x01\x02 not an image \xff") > 0);
    junk.close();
    // A repeat of the first energy: the later frame counts.
    QVERIFY(QFile::copy(path("scan/frame_8313eV.tif"), path("scan/z_again_8313eV.tif")));
    QProcess follow;
    // --idle lets the run go on through all the files in the folder and end by itself when nothing
    // new comes.
    follow.start(OSTRA_BATCH_EXE, {"--follow", path("scan"), "--idle", "2", "--settle", "0.1", "--write",
                                   path("followed.dat"), path("out/demo.ostra")});
    QVERIFY(ended(follow));
    const QByteArray log = follow.readAllStandardOutput();
    QVERIFY2(follow.exitCode() == 0, log.constData());
    QVERIFY2(log.contains("small_8390eV.tif] is not taken: it is 8 x 8 pixels, the scan's frames 48 x 48"),
             log.constData());
    QVERIFY2(log.contains("notes_8400eV.dat] is not taken: it is not an image"), log.constData());
    QVERIFY2(log.contains("z_again_8313eV.tif] at 8313 eV repeats the energy of"), log.constData());
    // Three files were added to the eight frames: two are refused and the repeat goes to a row
    // that is already counted, so the total stays at eight.
    QVERIFY(log.contains("8 of 8 rows filled"));
    QVERIFY(QFile::exists(path("followed.dat")));
}

void TestBatchFollow::endsWhenIdleOrWhenTheSourceGoes()
{
    QProcess writer;
    QVERIFY(demo({"--acquire", path("scan"), "--interval", "0", "--energies", "4"}, writer));
    QVERIFY(ended(writer));
    QProcess follow;
    follow.start(OSTRA_BATCH_EXE,
                 {"--follow", path("scan"), "--idle", "1", "--settle", "0", "--no-write", "--export-csv",
                  path("maps"), "--kinds", "Valence", path("out/demo.ostra")});
    QVERIFY(ended(follow));
    QCOMPARE(follow.exitCode(), 0);
    QVERIFY(QFile::exists(path("maps/demo_Valence.csv")));
    QVERIFY(!QFile::exists(path("out/demo.dat")));  // --no-write: only what is named

    // The folder goes away: logged, the run ends, what was written stays.
    follow.start(OSTRA_BATCH_EXE, {"--follow", path("scan"), "--settle", "0", "--export-csv", path("maps2"),
                                   "--kinds", "Valence", "--no-write", path("out/demo.ostra")});
    // This run has neither --until nor --idle, so it goes on until its source disappears. The
    // exported map is the sign that following is under way; the folder is removed only after that,
    // within a limit of 30 s.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path("maps2/demo_Valence.csv")) && clock.elapsed() < 30000)
        follow.waitForFinished(50);
    QVERIFY(QDir(path("scan")).removeRecursively());
    QVERIFY(follow.waitForFinished(30000));
    QCOMPARE(follow.exitCode(), 0);
    QVERIFY(follow.readAllStandardOutput().contains("is gone: following stops."));
    QVERIFY(QFile::exists(path("maps2/demo_Valence.csv")));
}

// Each row breaks one rule of the command line. The test makes none of the files named here, so
// the refusal has to come from the arguments themselves.
void TestBatchFollow::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("until and idle") << QStringList{"--follow", "d", "--until", "3", "--idle", "2", "s.ostra"};
    QTest::newRow("until without follow") << QStringList{"--until", "3", "s.ostra"};
    QTest::newRow("energy list without follow") << QStringList{"--follow-energies", "e.txt", "s.ostra"};
    QTest::newRow("two sessions") << QStringList{"--follow", "d", "a.ostra", "b.ostra"};
    QTest::newRow("no frames") << QStringList{"--follow", "d", "--until", "0", "s.ostra"};
    QTest::newRow("settle too long") << QStringList{"--follow", "d", "--settle", "100", "s.ostra"};
    QTest::newRow("follow a template")
        << QStringList{"--follow", "d", "--template", "t.ostra", "--members", "m.csv"};
}

void TestBatchFollow::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QProcess batch;
    batch.start(OSTRA_BATCH_EXE, arguments);
    QVERIFY(batch.waitForFinished(30000));
    // Code 2 also ends other refusals, such as an energy list for an HDF5 file. The usage text
    // shows that it was the command line that was turned down.
    QCOMPARE(batch.exitCode(), 2);
    QVERIFY(batch.readAllStandardError().contains("usage: ostra-batch"));
}

// Needs no display, since only a core application is created. The class is defined in a .cpp file,
// so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestBatchFollow)
#include "tst_batchfollow.moc"
