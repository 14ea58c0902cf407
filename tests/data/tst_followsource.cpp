/*
 * Checks a source that is polled for the new frames of a running scan, from a folder of image
 * files or from a growing HDF5 file, and the watch that signals when a poll is due. The folder
 * tests give the source a clock they advance by hand, so settling times pass without waiting. The
 * HDF5 tests send text commands to a writer process and poll once it has answered. One source
 * object serves the whole class, so init and cleanup give each test a new folder and close the
 * source after it.
 */
#include <QtTest>

#include <cmath>

#include "FollowSource.h"
#include "FollowWatch.h"
#include "FrameFixtures.h"
#include "TiffWriter.h"

// A writer of a growing HDF5 file in a process of its own, as the library
// keeps one process from opening a file twice in two modes.
class H5Writer
{
public:
    // Returns without waiting for the program to be up; the first run() waits for an answer and so
    // covers the start. FOLLOW_H5WRITER has to expand to a string literal.
    H5Writer() { process.start(QStringLiteral(FOLLOW_H5WRITER), QStringList()); }
    ~H5Writer()
    {
        // Closing the channel gives the writer the end of its input, its cue to finish. One that
        // is still running after ten seconds is killed, so a hanging writer cannot hang the test.
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // Sends one command as a line and blocks until a whole line has come back, so a poll that
    // follows finds the command carried out. The answer may arrive in pieces, hence the loop; ten
    // seconds without new output count as failure, as does an answer other than "ok".
    bool run(const QString& command)
    {
        process.write(command.toUtf8() + '\n');
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return false;
        }
        return process.readLine().trimmed() == "ok";
    }
    QProcess process;
};

class TestFollowSource : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void takesAFrameOnceSettled();
    void aChangeStartsTheSettlingAgain();
    void ignoredFiles_data();
    void ignoredFiles();
    void refusedOnceAndTheScanGoesOn_data();
    void refusedOnceAndTheScanGoesOn();
    void energyFromTheHeaderBeforeTheName();
    void energiesFromAGrowingList();
    void aNamedListIsWaitedFor();
    void framesWithoutEnergy();
    void folderGone();
    void hdf5SharedMode();
    void hdf5WithoutSharedMode();
    void hdf5Gone();
    void watchNotices();
    void watchPollsWithoutNotices();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    bool tiff(const QString& name, int w = 8, int h = 6)
    {
        QString error;
        return writeTiffStack(path(name), {pattern(w, h, SampleKind::Unsigned, 16, 0)}, TiffLayout(), error);
    }
    // Opening with WriteOnly truncates, so a second call under the same name replaces the content.
    // The file is closed on return, which puts the bytes on disk before the caller polls.
    bool text(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A 2 x 2 text image with its size in the header.
    static QByteArray image(const QByteArray& energyLine = QByteArray(), int pixels = 4)
    {
        // energyLine goes in as it is and has to bring its own line end, or the first pixel would
        // run into the header.
        QByteArray t = "# X-NUM 2\n# Y-NUM 2\n" + energyLine;
        // A pixel line is column, row, value: k = 3 gives "1 1 0.5". With fewer than 4 pixels the
        // image falls short of the size in its header.
        for (int k = 0; k < pixels; ++k)
            t += QByteArray::number(k % 2) + ' ' + QByteArray::number(k / 2) + " 0.5\n";
        return t;
    }
    bool open(const FollowSource::Options& extra = FollowSource::Options())
    {
        FollowSource::Options o = extra;
        // The lambda reads the member anew at each call, so later() moves the time the source
        // sees. The HDF5 tests call source.open themselves and run without this clock.
        o.clock = [this] { return clock; };
        QString error;
        return source.open(dir->path(), o, error);
    }
    // Moves the clock first and polls second, so later(0) is a look at the folder with no time
    // gone by, used to let the source see a new file.
    FollowSource::Poll later(qint64 ms)
    {
        clock += ms;
        return source.poll();
    }
    std::unique_ptr<QTemporaryDir> dir;
    FollowSource source;
    qint64 clock = 0;
};

void TestFollowSource::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    // Starts at the real time, the scale on which the file system stamps the files written here.
    clock = QDateTime::currentMSecsSinceEpoch();
}

void TestFollowSource::cleanup()
{
    // The source lets go of the folder before the folder is deleted.
    source.close();
    dir.reset();
}

// The settling time of 500 ms runs from the poll that first sees the file, not from its writing:
// seen at 0, held back at 499, delivered at 500.
void TestFollowSource::takesAFrameOnceSettled()
{
    QVERIFY(open());
    QVERIFY(tiff("frame_7121.5eV.tif"));
    FollowSource::Poll p = later(0);
    QVERIFY(p.frames.empty());
    // While a file is settling the source says how soon to poll again, at most one settling time
    // ahead.
    QVERIFY(p.recheckIn > 0 && p.recheckIn <= 500);
    p = later(499);
    QVERIFY(p.frames.empty());
    p = later(1);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].file, path("frame_7121.5eV.tif"));
    QCOMPARE(p.frames[0].eV, 7121.5);
    QCOMPARE(p.frames[0].kind, FollowedFrame::Kind::Tiff);
    QCOMPARE(p.frames[0].width, 8);
    QCOMPARE(p.frames[0].height, 6);
    QVERIFY(p.log.isEmpty());
    // Never twice.
    QVERIFY(later(5000).frames.empty());
}

// A writer that pauses between pieces for less than the settling time
// never has a piece taken.
void TestFollowSource::aChangeStartsTheSettlingAgain()
{
    QVERIFY(open());
    const QByteArray whole = image();
    QVERIFY(text("img_8333eV.dat", whole.left(whole.size() / 2)));
    QVERIFY(later(0).frames.empty());
    QVERIFY(later(400).frames.empty());
    QVERIFY(text("img_8333eV.dat", whole));
    // This poll, at 800 ms, is the first to see the longer file, so the settling starts again
    // here: the frame is still held at 1299 and comes at 1300.
    QVERIFY(later(400).frames.empty());
    QVERIFY(later(499).frames.empty());
    const FollowSource::Poll p = later(1);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].kind, FollowedFrame::Kind::TextImage);
    QVERIFY(p.log.isEmpty());
}

void TestFollowSource::ignoredFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // empty: a TIFF frame

    QTest::newRow("hidden") << ".frame_8333eV.tif" << QByteArray();
    QTest::newRow("temporary") << "frame_8333eV.tmp" << QByteArray();
    QTest::newRow("partial") << "frame_8333eV.tif.part" << QByteArray();
    QTest::newRow("upper-case partial") << "frame_8333eV.PART" << QByteArray();
    QTest::newRow("session") << "scan.ostra" << QByteArray("{}");
    // The content is an image that would be accepted under another name, so the name alone keeps
    // it out.
    QTest::newRow("histogram") << "result_HGAlpha.dat" << image();
    QTest::newRow("result map") << "result.dat" << QByteArray("# ostrel result map V1.0\n0 0 0.5\n");
    // An ordinary frame by suffix and content; the ownOutput callback below is what excludes it.
    QTest::newRow("named own output") << "export_Valence.tif" << QByteArray();
}

void TestFollowSource::ignoredFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    FollowSource::Options o;
    o.ownOutput = [this](const QString& file) { return file == path("export_Valence.tif"); };
    QVERIFY(open(o));
    QVERIFY(bytes.isEmpty() ? tiff(name) : text(name, bytes));
    later(0);
    // Ten seconds are far beyond the settling time, so an empty result means passed over, not
    // still waiting.
    const FollowSource::Poll p = later(10000);
    QVERIFY(p.frames.empty());
    // Passing over is silent, unlike the refusals of the next test, which leave a line in the log.
    QVERIFY2(p.log.isEmpty(), qPrintable(p.log.join('\n')));
}

void TestFollowSource::refusedOnceAndTheScanGoesOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // empty: a TIFF frame of 4 x 4
    QTest::addColumn<QString>("why");

    QTest::newRow("frame of another size")
        << "b_8340eV.tif" << QByteArray() << "4 x 4 pixels, the scan's frames 8 x 6";
    QTest::newRow("not an image") << "b_8340eV.dat" << QByteArray("\x01\x02\x03 binary\xff\xfe", 12)
                                  << "not an image";
    // Three of the four pixels the header promises; the message has to give the count found.
    QTest::newRow("text image cut short") << "b_8340eV.dat" << image(QByteArray(), 3) << "3 pixels";
}

void TestFollowSource::refusedOnceAndTheScanGoesOn()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QVERIFY(open());
    // The first frame taken sets the size of the scan, 8 x 6, against which the 4 x 4 frame is
    // then refused.
    QVERIFY(tiff("a_8333eV.tif"));
    later(0);
    QCOMPARE(int(later(600).frames.size()), 1);
    QVERIFY(bytes.isEmpty() ? tiff(name, 4, 4) : text(name, bytes));
    later(0);
    FollowSource::Poll p = later(600);
    QVERIFY(p.frames.empty());
    QCOMPARE(p.log.size(), 1);
    QVERIFY2(p.log[0].contains(path(name)) && p.log[0].contains(why), qPrintable(p.log[0]));
    QVERIFY(later(600).log.isEmpty());  // once
    // A good frame after the refused one must still come through: a refusal neither ends the scan
    // nor holds up later files.
    QVERIFY(tiff("c_8350eV.tif"));
    later(0);
    p = later(600);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].eV, 8350.0);
}

void TestFollowSource::energyFromTheHeaderBeforeTheName()
{
    QVERIFY(open());
    // Header and name disagree on purpose: 8340.5 in the result can come from the header alone.
    QVERIFY(text("img_8333eV.dat", image("# ENERGY = 8340.5\n")));
    later(0);
    const FollowSource::Poll p = later(600);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].eV, 8340.5);
}

// The list is written as the scan goes: a frame whose line is not there
// yet waits for it, and a half-written line does not count.
void TestFollowSource::energiesFromAGrowingList()
{
    QVERIFY(open());
    // The second line has no line end yet, so the 84 must not be read as an energy. The first
    // line, in keV, gives 8333.5 eV.
    QVERIFY(text("energies.txt", "8.3335\n84"));
    QVERIFY(tiff("scan_001.tif"));
    QVERIFY(tiff("scan_002.tif"));
    later(0);
    FollowSource::Poll p = later(600);
    // Both frames have settled, but the list has one whole line: the first frame by name takes it
    // and the second is held.
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].file, path("scan_001.tif"));
    QCOMPARE(p.frames[0].eV, 8333.5);
    QVERIFY(later(600).frames.empty());
    // The rewritten list now ends its second line, and the held frame gets 8.4 keV, that is 8400
    // eV.
    QVERIFY(text("energies.txt", "8.3335\n8.4\n"));
    p = later(600);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].file, path("scan_002.tif"));
    QCOMPARE(p.frames[0].eV, 8400.0);
}

// A list named for the scan may be created only after its first frame has
// landed: the frame waits rather than fill a row from the top. The folder's
// energies.txt is then no list.
void TestFollowSource::aNamedListIsWaitedFor()
{
    FollowSource::Options o;
    // Neither this file nor its folder exists yet, and open() has to succeed all the same.
    o.energyList = path("lists/scan.txt");
    QVERIFY(open(o));
    QVERIFY(text("energies.txt", "7000\n"));
    QVERIFY(tiff("scan_001.tif"));
    later(0);
    FollowSource::Poll p = later(600);
    // The frame has settled, and is held for the list alone.
    QVERIFY(p.frames.empty());
    QVERIFY(QDir().mkpath(path("lists")));
    QVERIFY(text("lists/scan.txt", "8390\n"));
    p = later(600);
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].file, path("scan_001.tif"));
    QCOMPARE(p.frames[0].eV, 8390.0);
}

void TestFollowSource::framesWithoutEnergy()
{
    QVERIFY(open());
    // Written in the reverse of name order, so the order of the result cannot be that of creation.
    QVERIFY(tiff("scan_002.tif"));
    QVERIFY(tiff("scan_001.tif"));
    later(0);
    const FollowSource::Poll p = later(600);
    QCOMPARE(int(p.frames.size()), 2);
    QCOMPARE(p.frames[0].file, path("scan_001.tif"));  // name order
    // With no list in the folder and no energy in the name, the frame is delivered at once with
    // NaN rather than held. NaN is unequal to itself, so QCOMPARE with a number would not do.
    QVERIFY(std::isnan(p.frames[0].eV));
}

void TestFollowSource::folderGone()
{
    QVERIFY(open());
    QVERIFY(dir->remove());
    FollowSource::Poll p = later(0);
    QVERIFY(p.gone);
    QCOMPARE(p.log.size(), 1);
    QVERIFY(p.log[0].contains("gone"));
    // The state is repeated at each poll, but the message comes with the first one alone.
    p = later(1000);
    QVERIFY(p.gone);
    QVERIFY(p.log.isEmpty());
}

void TestFollowSource::hdf5SharedMode()
{
    const QString file = path("scan.h5");
    H5Writer writer;
    QVERIFY(writer.run(QStringLiteral("create %1 5 3 swmr").arg(file)));
    // The flush makes the pixels and the energy visible to another process before the poll.
    QVERIFY(writer.run("frame 10") && writer.run("energy 7100") && writer.run("flush"));
    QString error;
    QVERIFY2(source.open(file, FollowSource::Options(), error), qPrintable(error));
    QVERIFY(source.isHdf5());
    // No settling applies here: the frame comes with the first poll after the flush.
    FollowSource::Poll p = source.poll();
    QVERIFY2(p.log.isEmpty(), qPrintable(p.log.join('\n')));
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].kind, FollowedFrame::Kind::Hdf5);
    QCOMPARE(p.frames[0].eV, 7100.0);
    QCOMPARE(p.frames[0].frame, 0);
    QCOMPARE(p.frames[0].pixels.width, 5);
    QCOMPARE(p.frames[0].pixels.height, 3);
    // The last of 5 x 3 = 15 samples, so the frame was read to its end.
    QCOMPARE(p.frames[0].pixels.samples[14], 10.0);
    // A frame whose energy is not written yet waits.
    QVERIFY(writer.run("frame 20") && writer.run("flush"));
    QVERIFY(source.poll().frames.empty());
    QVERIFY(writer.run("energy 7.2") && writer.run("flush"));
    p = source.poll();
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].eV, 7200.0);  // keV below 100
    QCOMPARE(p.frames[0].frame, 1);
    QCOMPARE(p.frames[0].pixels.samples[0], 20.0);
    // A crashing writer leaves what was taken.
    QVERIFY(writer.run("frame 30") && writer.run("crash"));
    // The writer answers before it dies, so the test waits for the process itself to end. Frame 30
    // got neither an energy nor a flush, and there is nothing to deliver.
    writer.process.waitForFinished(10000);
    p = source.poll();
    QVERIFY(p.frames.empty());
    QVERIFY(!p.gone);
}

// The writer keeps the file open and locked; the follower reads it again
// whenever it changed.
void TestFollowSource::hdf5WithoutSharedMode()
{
    const QString file = path("scan.h5");
    H5Writer writer;
    QVERIFY(writer.run(QStringLiteral("create %1 4 4 plain").arg(file)));
    QVERIFY(writer.run("frame 5") && writer.run("energy 8333") && writer.run("flush"));
    QString error;
    QVERIFY2(source.open(file, FollowSource::Options(), error), qPrintable(error));
    FollowSource::Poll p = source.poll();
    QVERIFY2(p.log.isEmpty(), qPrintable(p.log.join('\n')));
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].pixels.samples[3], 5.0);
    // With no change to the file, the frame already taken is not delivered again.
    QVERIFY(source.poll().frames.empty());
    QVERIFY(writer.run("frame 6") && writer.run("energy 8340") && writer.run("flush"));
    // Reading the file again must yield the new frame alone, without the one taken before.
    p = source.poll();
    QCOMPARE(int(p.frames.size()), 1);
    QCOMPARE(p.frames[0].eV, 8340.0);
    // Cut short by a crash: the frames taken stay, and nothing breaks.
    QVERIFY(writer.run("frame 7") && writer.run("crash"));
    writer.process.waitForFinished(10000);
    QFile cut(file);
    // Half of the file is still there but no longer whole. That is not the same as a file that is
    // gone, so the flag stays false below.
    QVERIFY(cut.resize(cut.size() / 2));
    p = source.poll();
    QVERIFY(p.frames.empty());
    QVERIFY(!p.gone);
    QVERIFY(source.poll().log.isEmpty());  // told once
}

void TestFollowSource::hdf5Gone()
{
    const QString file = path("scan.h5");
    {
        // The inner scope ends the writer process, and with it its hold on the file, before the
        // source opens it. The file has no frames yet, which is no error.
        H5Writer writer;
        QVERIFY(writer.run(QStringLiteral("create %1 4 4 swmr").arg(file)) && writer.run("close"));
    }
    QString error;
    QVERIFY(source.open(file, FollowSource::Options(), error));
    QVERIFY(source.poll().frames.empty());
    QVERIFY(QFile::remove(file));
    // A removed file sets the flag and leaves one log line, as a removed folder does.
    const FollowSource::Poll p = source.poll();
    QVERIFY(p.gone);
    QCOMPARE(p.log.size(), 1);
}

void TestFollowSource::watchNotices()
{
    FollowWatch watch;
    QSignalSpy due(&watch, &FollowWatch::due);
    // A steady poll far off: only a notice can come in time.
    watch.start({dir->path()}, true, 3600 * 1000);
    QVERIFY(tiff("frame_8333eV.tif"));
    // wait() runs the event loop, without which neither a notice nor a timer would reach the
    // watch.
    QVERIFY(due.wait(5000));
}

void TestFollowSource::watchPollsWithoutNotices()
{
    FollowWatch watch;
    QSignalSpy due(&watch, &FollowWatch::due);
    // With notices switched off, the signal can come from the 20 ms poll alone.
    watch.start({dir->path()}, false, 20);
    QVERIFY(due.wait(5000));
    watch.stop();
    due.clear();
    // 100 ms span five intervals, so a timer still running after stop() would be noticed.
    QVERIFY(!due.wait(100));
}

// A QCoreApplication is enough: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestFollowSource)
#include "tst_followsource.moc"
