/*
 * Runs the demo program to make sessions and scans in one temporary folder, then drives the main
 * window, the stack window and the follow dialog against them. The window tests share a pattern:
 * open a session, start following, let data arrive, and wait in QTRY macros, which keep the event
 * loop running so that the follower can work. The set-up run supplies the scan frames and the
 * session that several tests use, while two tests run the demo again for text images and for a
 * growing HDF5 file. The folder named live is shared too, so a test that lands files there clears
 * it first.
 */
#include <QtTest>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "AEPoint.h"
#include "Body.h"
#include "PanelSession.h"
#include "FollowDialog.h"
#include "FourPs.h"
#include "PanelFollow.h"
#include "StackWindow.h"

// File > Follow Acquisition... in the main window, with frames landing as
// an acquisition program lands them: written under a temporary name, then
// renamed into the folder.
class TestBodyFollow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the tests, and skips them all if it fails. The data functions
    // below are paired with their tests by the ending _data.
    void initTestCase();
    void followsTheScanIntoRowsAndMaps_data();
    void followsTheScanIntoRowsAndMaps();
    void textImagesByTheirEnergyOrFromTheTop();
    void sessionForAScanToCome();
    void stackWindowFollowsAnHdf5Scan();
    void dialogRefusesWhatCannotBeFollowed_data();
    void dialogRefusesWhatCannotBeFollowed();

private:
    QString path(const QString& name) const { return QDir(work.path()).filePath(name); }
    // As a writer lands a frame: all of it at once under its own name.
    bool land(const QString& name)
    {
        // The rename stays within one folder, so the frame appears under its final name already
        // whole. Neither QFile::copy nor QFile::rename overwrites a file, so landing the same
        // frame twice returns false unless live was emptied in between.
        const QString part = path("live/." + name + ".part");
        return QFile::copy(path("scan/" + name), part) && QFile::rename(part, path("live/" + name));
    }
    // Removed with all its contents when the test object goes.
    QTemporaryDir work;
    QStringList frames;  // in the order of the scan
};

void TestBodyFollow::initTestCase()
{
    QVERIFY(work.isValid());
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, {"--size", "32", "--acquire", path("scan"), "--interval", "0", path("out")});
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 0);
    frames = QDir(path("scan")).entryList({"*.tif"}, QDir::Files);
    // Takes the number out of the file name: frame_8404.5eV.tif gives 8404.5eV.tif after the first
    // underscore, then 8404.5. Sorting by that value rather than by the text of the name gives the
    // rising energy the tests land frames in.
    const auto energy = [](QString name) { return name.section('_', 1).remove("eV.tif").toDouble(); };
    std::sort(frames.begin(), frames.end(),
              [&](const QString& a, const QString& b) { return energy(a) < energy(b); });
    // Later code indexes frames up to 7 and expects status texts that count 8 rows.
    QCOMPARE(frames.size(), 8);
}

void TestBodyFollow::followsTheScanIntoRowsAndMaps_data()
{
    QTest::addColumn<bool>("notices");
    QTest::newRow("system notices") << true;
    QTest::newRow("steady poll alone") << false;
}

void TestBodyFollow::followsTheScanIntoRowsAndMaps()
{
    QFETCH(bool, notices);
    // The previous data row left its frames here. They would make land fail, and the check for no
    // frame yet as well.
    QDir(path("live")).removeRecursively();
    QVERIFY(QDir().mkpath(path("live")));
    Body body;
    QVERIFY(body.openSession(path("out/demo.ostra")));
    FourPs* panel = body.panel();
    // Answers the question for settings in code, so triggering the action needs no user. Returning
    // true lets the following go ahead.
    body.askToFollow = [&](PanelFollow::Settings& s) {
        s.source = path("live");
        s.settleSeconds = 0.05;
        s.notices = notices;
        // With notices on, the poll comes once an hour, far beyond the 10 second waits below, so a
        // frame found in time was found by a notice. With notices off, the 50 ms poll has to find
        // it.
        s.pollMs = notices ? 3600 * 1000 : 50;
        return true;
    };
    auto* start = body.findChild<QAction*>("followAction");
    auto* stop = body.findChild<QAction*>("stopFollowingAction");
    QVERIFY(start && stop);
    QVERIFY(!stop->isEnabled());
    start->trigger();
    QVERIFY(body.following() && body.following()->isFollowing());
    QVERIFY(stop->isEnabled());
    auto* status = body.findChild<QStatusBar*>("statusbar");
    QVERIFY(status->currentMessage().contains("0 of 8 rows, no frame yet"));
    // The session's images are let go: they belong to another scan.
    for (const AEPoint* row : panel->energyPointRows())
        QVERIFY(row->imageFile().isEmpty());

    // The object to spy on is there only once following has started, and the spy must be in place
    // before the first frame lands.
    QSignalSpy changed(body.following(), &PanelFollow::rowsChanged);
    QVERIFY(land(frames[0]));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
    QVERIFY2(status->currentMessage().contains("1 of 8 rows, last frame 8313 eV"),
             qPrintable(status->currentMessage()));
    QCOMPARE(panel->energyPointRows()[0]->imageFile(), path("live/" + frames[0]));
    // Frames that land together are taken together: one recalculation.
    for (int k = 1; k < 8; ++k)
        QVERIFY(land(frames[k]));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2 && body.following()->framesTaken() == 8, 10000);
    // The first frame gave one signal. Seven more taken one by one would make 8, so any smaller
    // count shows that some were taken together.
    QVERIFY(changed.count() < 8);
    QVERIFY(status->currentMessage().contains("8 of 8 rows, last frame 8475 eV"));
    // Each row holds the frame of its energy, and the map is made of them.
    QCOMPARE(panel->energyPointRows()[3]->imageFile(), path("live/frame_8404.5eV.tif"));
    QVERIFY(panel->lastMapRefusal().isEmpty());
    // The side of the frames, from --size 32 in the set-up run.
    QCOMPARE(panel->resultWidth(), 32);

    // Stopping ends the following but keeps what it brought: the rows still hold their images and
    // the map still stands.
    stop->trigger();
    QVERIFY(!body.following()->isFollowing());
    QVERIFY(!stop->isEnabled());
    QVERIFY(status->currentMessage().isEmpty());
    // Rows do not stand in scan order: the last one holds 8352 eV, a lower energy than row 3.
    // Filling rows in order of arrival would fail here.
    QCOMPARE(panel->energyPointRows()[7]->imageFile(), path("live/frame_8352eV.tif"));
    QVERIFY(panel->lastMapRefusal().isEmpty());
}

// A session set up before the scan names frames that are not there yet:
// opened for following it is taken without them, opened as such refused.
void TestBodyFollow::sessionForAScanToCome()
{
    QFile from(path("out/demo.ostra"));
    QVERIFY(from.open(QIODevice::ReadOnly));
    QByteArray text = from.readAll();
    // Without this check a changed path layout would make the replacement do nothing, and the
    // session would still name frames that exist.
    QVERIFY(text.contains("/scan/frame_"));
    text.replace("/scan/frame_", "/later/frame_");
    QFile to(path("out/later.ostra"));
    QVERIFY(to.open(QIODevice::WriteOnly) && to.write(text) == text.size());
    // Closing writes out what is buffered, so that openSession reads the whole text.
    to.close();
    Body body;
    FourPs* first = body.panel();
    QString message;
    QVERIFY(!body.openSession(path("out/later.ostra"), &message));
    QVERIFY2(message.contains("later"), qPrintable(message));
    // A refused session leaves the panel that was there in place.
    QCOMPARE(body.panel(), first);
    QVERIFY(body.openSession(path("out/later.ostra"), &message, true));
    // A session that is taken brings a new panel, so the rows must be fetched again. The old
    // pointer is only compared, not followed.
    QVERIFY(body.panel() != first);
    const QVector<AEPoint*> rows = body.panel()->energyPointRows();
    QVERIFY(rows.size() >= 8);
    for (const AEPoint* row : rows)
        QVERIFY(row->imageFile().isEmpty());
    // The rows keep the energies the session set up for the scan.
    const SessionFile taken = PanelSession::capture(*body.panel());
    QVERIFY(taken.energyPoints.size() >= 8);
    // A row captured without an energy counts as an empty text here and fails the comparison.
    QCOMPARE(taken.energyPoints[3].energy.value_or(QString()), QStringLiteral("8404.5"));
}

// Text images name their energy in an ENERGY line; one without an energy
// goes to the first row that has none, whose energy stays empty.
void TestBodyFollow::textImagesByTheirEnergyOrFromTheTop()
{
    QProcess demo;
    demo.start(OSTRA_DEMO_EXE, {"--size", "32", path("plain")});
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 0);
    QFile sessionFile(path("plain/demo.ostra"));
    QVERIFY(sessionFile.open(QIODevice::ReadOnly));
    QJsonObject session = QJsonDocument::fromJson(sessionFile.readAll()).object();
    sessionFile.close();
    QJsonArray rows = session["energyPoints"].toArray();
    // Rows 0 to 3 keep their energies, which makes row 4 the first one without. Qt's JSON values
    // are copies, so each changed row is put back into the array, and the array into the session.
    for (int r = 4; r < rows.size(); ++r) {
        QJsonObject row = rows[r].toObject();
        row["energy"] = "";
        rows[r] = row;
    }
    session["energyPoints"] = rows;
    QVERIFY(sessionFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sessionFile.write(QJsonDocument(session).toJson());
    sessionFile.close();
    QByteArray withoutEnergy;
    {
        QFile image(path("plain/img_8390.dat"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        // Drops the header line that names the energy and keeps the rest. Splitting a text that
        // ends in a newline yields a last empty piece, so the copy gains one blank line at its
        // end.
        for (const QByteArray& line : image.readAll().split('\n'))
            if (!line.startsWith("# ENERGY"))
                withoutEnergy += line + '\n';
    }

    QDir(path("live")).removeRecursively();
    QVERIFY(QDir().mkpath(path("live")));
    Body body;
    QVERIFY(body.openSession(path("plain/demo.ostra")));
    QString message;
    PanelFollow::Settings s;
    s.source = path("live");
    s.settleSeconds = 0;
    QVERIFY2(body.startFollowing(s, &message), qPrintable(message));
    QSignalSpy taken(body.following(), &PanelFollow::taken);
    // The new name says nothing of 8381 eV, so the row has to be found from the text inside the
    // file.
    QVERIFY(QFile::copy(path("plain/img_8381.dat"), path("live/a.dat")));
    QTRY_COMPARE_WITH_TIMEOUT(taken.count(), 1, 10000);
    QFile odd(path("live/b.dat"));
    QVERIFY(odd.open(QIODevice::WriteOnly) && odd.write(withoutEnergy) == withoutEnergy.size());
    // The file is complete before the next wait lets the event loop run, which matters with a
    // settling time of 0.
    odd.close();
    QTRY_COMPARE_WITH_TIMEOUT(taken.count(), 2, 10000);
    const QVector<AEPoint*>& rowWidgets = body.panel()->energyPointRows();
    QCOMPARE(rowWidgets[1]->imageFile(), path("live/a.dat"));  // the row at 8381 eV
    QCOMPARE(rowWidgets[4]->imageFile(), path("live/b.dat"));  // the first without an energy
    // This row has an energy but no image yet, and the image without an energy must not end up in
    // it.
    QVERIFY(rowWidgets[0]->imageFile().isEmpty());
    QCOMPARE(body.following()->rowsFilled(), 2);
}

// The scan simulator appends to an HDF5 file while the window follows it;
// the stack window, open beside, analyses the stack again as it grows.
void TestBodyFollow::stackWindowFollowsAnHdf5Scan()
{
    QProcess writer;
    writer.start(OSTRA_DEMO_EXE, {"--size", "32", "--layout", "hdf5", "--frames", "40", "--acquire",
                                  path("h5scan.h5"), "--interval", "0.1", path("h5out")});
    // The writer is still running. Following can start as soon as the session and the scan file
    // exist.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("h5out/demo.ostra")) && QFile::exists(path("h5scan.h5")),
                             20000);
    Body body;
    QVERIFY(body.openSession(path("h5out/demo.ostra")));
    QStringList log;
    // Set before the stack window is made, so that messages from its first analysis are caught as
    // well.
    body.panel()->messageSink = [&log](const QString& line) { log << line; };
    StackWindow* stack = StackWindow::of(*body.panel());
    stack->show();
    QSignalSpy analysed(stack, &StackWindow::finished);
    PanelFollow::Settings settings;
    settings.source = path("h5scan.h5");
    settings.pollMs = 50;
    QString why;
    QVERIFY2(body.startFollowing(settings, &why), qPrintable(why));
    QSignalSpy looks(body.following(), &PanelFollow::taken);
    // The event loop runs meanwhile: the frames are taken as they come.
    QTRY_VERIFY_WITH_TIMEOUT(writer.state() == QProcess::NotRunning, 60000);
    QCOMPARE(writer.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(body.following()->framesTaken(), 40, 20000);
    auto* said = stack->findChild<QStatusBar*>("statusLine");
    // Having taken 40 frames does not mean they are analysed. The wait ends when the window is
    // idle, counts all 40 and holds a result.
    QTRY_VERIFY2_WITH_TIMEOUT(
        !stack->analysing() && stack->frameCount() == 40 && stack->result(),
        qPrintable(QString("%1 frames: %2").arg(stack->frameCount()).arg(said->currentMessage())), 30000);
    // One analysis at a time, and never more than the looks that brought frames.
    QVERIFY(!analysed.isEmpty());
    // One more is allowed because the analyses are counted from before the start of following, the
    // looks only from after it.
    QVERIFY(analysed.count() <= looks.count() + 1);
    QVERIFY(stack->result()->analysed > 0);
    // Early in the scan the edge's windows lack frames: nothing is shown, and
    // the window says why.
    QVERIFY2(!log.filter("fewer than the 10 a full-spectrum analysis needs").isEmpty(),
             qPrintable(log.join('\n')));
}

void TestBodyFollow::dialogRefusesWhatCannotBeFollowed_data()
{
    // Source and list are names within the temporary folder, and settle is text as typed into the
    // field.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("settle");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("why");  // empty: followed
    QTest::newRow("a folder") << "scan"
                              << "0.5"
                              << ""
                              << "";
    // The acquisition program may create its list only with the first frame.
    QTest::newRow("a folder and a list still to come") << "scan"
                                                       << "0.5"
                                                       << "scan-energies.txt"
                                                       << "";
    QTest::newRow("a list for an HDF5 file") << "fake.h5"
                                             << "0.5"
                                             << "scan-energies.txt"
                                             << "HDF5 file holds its own energies";
    QTest::newRow("a folder for a list") << "scan"
                                         << "0.5"
                                         << "out"
                                         << "is a folder, not an energy list";
    QTest::newRow("nothing named") << ""
                                   << "0.5"
                                   << ""
                                   << "Name the folder";
    QTest::newRow("not there") << "nowhere"
                               << "0.5"
                               << ""
                               << "does not exist";
    QTest::newRow("no HDF5 file") << "out/demo.ostra"
                                  << "0.5"
                                  << ""
                                  << "neither a folder nor an HDF5 file";
    QTest::newRow("settling time no number") << "scan"
                                             << "soon"
                                             << ""
                                             << "settling time";
    QTest::newRow("settling time negative") << "scan"
                                            << "-1"
                                            << ""
                                            << "settling time";
}

void TestBodyFollow::dialogRefusesWhatCannotBeFollowed()
{
    QFETCH(QString, source);
    QFETCH(QString, settle);
    QFETCH(QString, list);
    QFETCH(QString, why);
    QFile h5(path("fake.h5"));
    // The eight bytes that open every HDF5 file, and nothing after them. The length is given so
    // that exactly these are written.
    QVERIFY(h5.open(QIODevice::WriteOnly) && h5.write("\x89HDF\r\n\x1a\n", 8) == 8);
    h5.close();
    FollowDialog dialog;
    // An empty name must stay empty: path would turn it into the temporary folder itself, which
    // exists.
    dialog.findChild<QLineEdit*>("FollowSource")->setText(source.isEmpty() ? QString() : path(source));
    dialog.findChild<QLineEdit*>("SettleTime")->setText(settle);
    dialog.findChild<QLineEdit*>("EnergyListFile")->setText(list.isEmpty() ? QString() : path(list));
    // Called directly, without showing the dialog. A refusal leaves the result at its initial
    // value, which is not Accepted.
    dialog.accept();
    auto* problem = dialog.findChild<QLabel*>("FollowProblem");
    QCOMPARE(dialog.result() == QDialog::Accepted, why.isEmpty());
    // The dialog is never shown, so isVisible would be false in every case. isVisibleTo tells
    // whether the label would appear along with it.
    QCOMPARE(problem->isVisibleTo(&dialog), !why.isEmpty());
    // Every text contains the empty one, so this checks nothing for the rows that are followed.
    QVERIFY2(problem->text().contains(why), qPrintable(problem->text()));
    if (why.isEmpty()) {
        QCOMPARE(dialog.settings().source, path(source));
        // Both rows that are followed give 0.5 as the settling time.
        QCOMPARE(dialog.settings().settleSeconds, 0.5);
        QCOMPARE(dialog.settings().energyList, list.isEmpty() ? QString() : path(list));
    }
}

// Supplies main with an application object. The moc include after it is needed because the class
// with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestBodyFollow)
#include "tst_bodyfollow.moc"
