/*
 * Drives a whole FourPs panel on sample files in a temporary folder and checks what writing a
 * result, saving a session or mask, and exporting a map do to the files there. Two rules are
 * tested: an output must not replace an input of the session, not even through a link, and a
 * failed write must leave the former result set as it was. Several tests compare snapshots of the
 * folder from before and after, and AtomicFile::setFault makes chosen steps fail. init() makes the
 * folder that path() and loadSample() depend on.
 */
#include <QtTest>

#include <QDir>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cerrno>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AtomicFile.h"
#include "FourPs.h"
#include "Displays.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "DispABase.h"
#include "Histgram.h"
#include "Mask.h"
#include "MaskFile.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "SessionFile.h"
#include "WidgetExport.h"

using namespace PanelFixtures;

namespace {

// A file that can't be opened gives a marker instead of an empty array, so a missing file and an
// empty one compare as different.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void setMapPath(FourPs& panel, const QString& p)
{
    panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))
        ->findChild<QLineEdit*>("FileName")
        ->setText(p);
}

// QVERIFY returns from this helper only: without the button the test counts as failed, but the
// caller goes on after the call.
void click(QAbstractButton* b)
{
    QVERIFY(b);
    b->click();
}

bool writeNow(FourPs& panel)
{
    return panel.write();
}

// The four files of a result set.
QStringList setOf(const QString& result)
{
    // The order matters, because the rows of failedWriteOfAnyFileKeepsTheSet index into it. For
    // set.dat, 0 is set.dat, 1 is set_HGAlpha.dat, 2 is set_HGThick.dat and 3 is set.dat.ostra.
    return {result, Histgram::fileNameFor(result, QStringLiteral("HGAlpha")),
            Histgram::fileNameFor(result, QStringLiteral("HGThick")), result + QStringLiteral(".ostra")};
}

// Hidden files are included, so a temporary file left behind shows as a difference just as a
// changed byte does. Links are followed: a write to ref2.dat through h_HGThick.dat changes both
// entries.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(f, contents(QDir(dir).filePath(f)));
    files.remove(QStringLiteral(".ostra-lock"));
    return files;
}

// Clears the fault at the end of the scope, also when a failed QVERIFY returns early. The fault
// belongs to the class and not to one object, so it would otherwise reach into the tests that
// follow.
struct FaultGuard
{
    ~FaultGuard() { AtomicFile::setFault({}); }
};

}  // namespace

class TestWrites : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writeNeverReplacesAnInput_data();
    void writeNeverReplacesAnInput();
    void provenanceOfTheOpenedSessionIsReplaced();
    void savedSessionNeverReplacesAnInput();
    void exportNeverReplacesAnInput();
    void failedWriteOfAnyFileKeepsTheSet_data();
    void failedWriteOfAnyFileKeepsTheSet();
    void folderWithoutNewFilesWritesTheWholeSetInPlace_data();
    void folderWithoutNewFilesWritesTheWholeSetInPlace();
    void sessionTellsAChangedResultApart();

private:
    void loadSample(FourPs& panel);
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

// QtTest calls this before each test function and each data row. Replacing the pointer removes the
// former folder, so what one test changes does not reach the next.
void TestWrites::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(writeSample(dir->path()));
    QVERIFY(QFile::link(path("target.dat"), path("tlink.dat")));
    QVERIFY(QFile::link(path("ref2.dat"), path("h_HGThick.dat")));
}

void TestWrites::loadSample(FourPs& panel)
{
    // The qualified name is needed: inside the class, loadSample alone means this member, which
    // takes no folder.
    PanelFixtures::loadSample(panel, dir->path());
    panel.overwriteWarning = [](const QString&) { return true; };
    QVERIFY(panel.energyPointRows()[3]->loaded);
}

void TestWrites::writeNeverReplacesAnInput_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("named");  // the file the refusal names
    QTest::addColumn<QString>("role");

    QTest::newRow("an image") << "img3.dat"
                              << "img3.dat"
                              << "Row 3";
    QTest::newRow("a reference") << "ref1.dat"
                                 << "ref1.dat"
                                 << "Ref 1";
    QTest::newRow("a link to the target") << "tlink.dat"
                                          << "tlink.dat"
                                          << "Target";
    // h.dat itself is free, but its thickness histogram would go to h_HGThick.dat, which init()
    // linked to ref2.dat. The refusal therefore names the histogram and not the result.
    QTest::newRow("a histogram onto a reference") << "h.dat"
                                                  << "h_HGThick.dat"
                                                  << "Ref 2";
    QTest::newRow("the saved session") << "saved.ostra"
                                       << "saved.ostra"
                                       << "Session";
}

void TestWrites::writeNeverReplacesAnInput()
{
    QFETCH(QString, result);
    QFETCH(QString, named);
    QFETCH(QString, role);

    FourPs panel;
    loadSample(panel);
    // Saving makes saved.ostra an input of this session, which the last row needs. It comes before
    // the snapshot so that the file is part of it.
    QVERIFY(PanelSession::save(panel, path("saved.ostra")));
    const QMap<QString, QByteArray> before = snapshot(dir->path());
    int asked = 0;
    // The comma expression counts the question and then agrees, so a refusal can't come from the
    // answer given here.
    panel.overwriteWarning = [&asked](const QString&) { return ++asked, true; };
    setMapPath(panel, path(result));
    QVERIFY(!writeNow(panel));
    const QString target = named == result ? path(result) : Histgram::fileNameFor(path(result), "HGThick");
    QCOMPARE(logLines(panel).last(),
             QStringLiteral("Nothing is written: %1 is an input of this session (%2)").arg(target, role));
    QCOMPARE(asked, 0);  // refused before anyone is asked to overwrite
    QCOMPARE(snapshot(dir->path()), before);
}

// A run from a session written beside its result writes that session again.
void TestWrites::provenanceOfTheOpenedSessionIsReplaced()
{
    {
        // The block ends this panel before another opens its session, so the second one knows of
        // the run only from the file.
        FourPs panel;
        loadSample(panel);
        setMapPath(panel, path("run.dat"));
        QVERIFY(writeNow(panel));
    }
    const QByteArray first = contents(path("run.dat.ostra"));
    FourPs again;
    again.overwriteWarning = [](const QString&) { return true; };
    QVERIFY(PanelSession::open(again, path("run.dat.ostra")));
    QVERIFY(writeNow(again));
    // The "program" entry is what tells a session written by a run from one the user saved; the
    // last check of this test relies on it.
    QVERIFY(contents(path("run.dat.ostra")).contains("\"program\""));
    QVERIFY(first.contains("\"outputSums\""));
    // A session of the user's under that name is an input like any other.
    FourPs user;
    loadSample(user);
    QVERIFY(PanelSession::save(user, path("mine.dat.ostra")));
    setMapPath(user, path("mine.dat"));
    // The write counts as a success although the session is held back: the result goes to
    // mine.dat, and the log tells that mine.dat.ostra was left alone.
    QVERIFY(writeNow(user));
    QVERIFY(logLines(user).last().startsWith("The session of this result is not written: "));
    QVERIFY(!contents(path("mine.dat.ostra")).contains("\"program\""));
}

void TestWrites::savedSessionNeverReplacesAnInput()
{
    FourPs panel;
    loadSample(panel);
    const QByteArray image = contents(path("img4.dat"));
    QVERIFY(!PanelSession::save(panel, path("img4.dat")));
    QCOMPARE(
        logLines(panel).last(),
        QStringLiteral("Nothing is written: %1 is an input of this session (Row 4)").arg(path("img4.dat")));
    QCOMPARE(contents(path("img4.dat")), image);
    // Saving the session again over itself is what saving is for.
    QVERIFY(PanelSession::save(panel, path("s.ostra")));
    QVERIFY(PanelSession::save(panel, path("s.ostra")));

    // And the mask: over its own file, not over an image.
    QString error;
    QVERIFY2(MaskFile::write(path("m.png"), Mask::keepingAll(2, 2), RowOrder::BottomUp, error),
             qPrintable(error));
    panel.setMaskFile(path("m.png"));
    panel.calcMap();
    QVERIFY(panel.saveMask(path("m.png")));
    QVERIFY(!panel.saveMask(path("img4.dat")));
    QCOMPARE(
        logLines(panel).last(),
        QStringLiteral("Nothing is written: %1 is an input of this session (Row 4)").arg(path("img4.dat")));
    QCOMPARE(contents(path("img4.dat")), image);
}

void TestWrites::exportNeverReplacesAnInput()
{
    FourPs panel;
    loadSample(panel);
    // The link has a free-looking name but leads to an input. The refusal finds the role, Row 2,
    // through the link and still reports the path that was asked for.
    QVERIFY(QFile::link(path("img2.dat"), path("map.csv")));
    const QByteArray image = contents(path("img2.dat"));
    QString error;
    QVERIFY(!panel.exportResultMap(path("map.csv"), MapKind::Valence, false, error));
    QCOMPARE(
        error,
        QStringLiteral("Nothing is written: %1 is an input of this session (Row 2)").arg(path("map.csv")));
    QVERIFY(!panel.exportDataMap(path("map.csv"), error));
    QCOMPARE(contents(path("img2.dat")), image);
    // The frames' own "Export..." in the panel's windows, which know
    // nothing of the session, refuse the same.
    for (QWidget* frame : {static_cast<QWidget*>(panel.resultMapWindow()->area()),
                           static_cast<QWidget*>(panel.displayWindow()->disp(Displays::Ref1))}) {
        // A frame without a check of its own would give an empty function here. The check returns
        // the reason for a refusal, or an empty string when the path may be written, as for
        // new.png.
        const WidgetExport::Refusal refusal = WidgetExport::refusalFor(frame);
        QVERIFY(refusal);
        QCOMPARE(refusal(path("img2.dat")),
                 QStringLiteral("Nothing is written: %1 is an input of this session (Row 2)")
                     .arg(path("img2.dat")));
        QCOMPARE(refusal(path("new.png")), QString());
    }
}

void TestWrites::failedWriteOfAnyFileKeepsTheSet_data()
{
    QTest::addColumn<int>("failing");  // index in setOf()
    QTest::addColumn<int>("step");

    // The step goes through the table as an int and is compared with int(s) in the test.
    QTest::newRow("result, disk full") << 0 << int(AtomicFile::Step::Write);
    QTest::newRow("valence histogram, disk full") << 1 << int(AtomicFile::Step::Write);
    QTest::newRow("thickness histogram, no new file") << 2 << int(AtomicFile::Step::Create);
    QTest::newRow("session, disk full") << 3 << int(AtomicFile::Step::Write);
    QTest::newRow("session, sync") << 3 << int(AtomicFile::Step::Sync);
}

// Every file of the set fails alone: the message names it with the
// system's reason, and the old set stays whole, byte for byte.
void TestWrites::failedWriteOfAnyFileKeepsTheSet()
{
    QFETCH(int, failing);
    QFETCH(int, step);

    FourPs panel;
    loadSample(panel);
    const QString result = path("set.dat");
    setMapPath(panel, result);
    QVERIFY(writeNow(panel));
    // Taken before the click, so it holds the first set. The click makes the second write differ
    // from it, and a result replaced in spite of the failure would show.
    const QMap<QString, QByteArray> before = snapshot(dir->path());
    click(panel.findChild<QAbstractButton*>("RecAmount"));  // a different result file

    const QString victim = setOf(result)[failing];
    // Declared after victim and so destroyed before it: the fault function refers to victim and
    // step and has to be gone before they are.
    const FaultGuard restore;
    AtomicFile::setFault([&](AtomicFile::Step s, const QString& target) {
        // The value is an errno: 0 lets the step go on, ENOSPC makes it fail. Step and path must
        // both match, so the other files of the set meet no fault.
        return int(s) == step && target == victim ? ENOSPC : 0;
    });
    QVERIFY(!writeNow(panel));
    QCOMPARE(logLines(panel).last(),
             QStringLiteral("Can't write the file [%1]: No space left on device").arg(victim));
    QCOMPARE(snapshot(dir->path()), before);
}

void TestWrites::folderWithoutNewFilesWritesTheWholeSetInPlace_data()
{
    QTest::addColumn<bool>("sessionThere");
    QTest::newRow("every file there") << true;
    QTest::newRow("no session to write in place") << false;
}

// No new file can be made in the folder (as for a user without write
// permission on it): the files there are written in place, the session
// too; where the session cannot be, nothing is.
void TestWrites::folderWithoutNewFilesWritesTheWholeSetInPlace()
{
    QFETCH(bool, sessionThere);

    FourPs panel;
    loadSample(panel);
    const QString result = path("fixed.dat");
    setMapPath(panel, result);
    QVERIFY(writeNow(panel));
    // Leaves three of the four files. The session would then have to be made new, which the fault
    // forbids, and the write must stop before it changes the other three.
    if (!sessionThere)
        QVERIFY(QFile::remove(result + ".ostra"));
    const QMap<QString, QByteArray> before = snapshot(dir->path());
    click(panel.findChild<QAbstractButton*>("RecAmount"));

    const FaultGuard restore;
    AtomicFile::setFault(
        [](AtomicFile::Step s, const QString&) { return s == AtomicFile::Step::Create ? EACCES : 0; });
    // Loading and the first write may have logged lines already, so only those added from here on
    // are compared.
    const int logged = logLines(panel).size();
    QCOMPARE(writeNow(panel), sessionThere);
    // Lifted here rather than left to the guard, because the checks below work on the files
    // without a fault.
    AtomicFile::setFault({});
    if (!sessionThere) {
        QCOMPARE(
            logLines(panel).mid(logged),
            QStringList{QStringLiteral("Can't write the file [%1.ostra]: Permission denied").arg(result)});
        QCOMPARE(snapshot(dir->path()), before);
        return;
    }
    // One message is due for each file, in the order of setOf().
    QStringList said;
    for (const QString& f : setOf(result))
        said << QStringLiteral("No new file can be made beside [%1]: it was overwritten in place, so a "
                               "failed write would have left it incomplete.")
                    .arg(f);
    QCOMPARE(logLines(panel).mid(logged), said);
    // The click must have taken the Total-dMut column out, so its absence shows that the result
    // holds the second write.
    QVERIFY(!contents(result).contains("Total-dMut"));
    // The session rewritten in place names the files as they are now.
    FourPs reader;
    // A logged line with the beginning tested below would mean that the sums in the session still
    // describe the first write.
    QVERIFY(PanelSession::open(reader, result + ".ostra"));
    for (const QString& line : logLines(reader))
        QVERIFY2(!line.startsWith("The result files beside"), qPrintable(line));
}

void TestWrites::sessionTellsAChangedResultApart()
{
    FourPs panel;
    loadSample(panel);
    const QString result = path("told.dat");
    setMapPath(panel, result);
    QVERIFY(writeNow(panel));
    SessionFile s;
    QString error;
    QVERIFY(SessionFile::read(result + ".ostra", s, error));
    // The sums are kept under bare file names, and the session itself is not among them. The outer
    // parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(s.outputSums.keys(), (QStringList{"told.dat", "told_HGAlpha.dat", "told_HGThick.dat"}));
    QCOMPARE(s.versionNeeded(), 3);

    const QString alpha = Histgram::fileNameFor(result, "HGAlpha");
    // Adds one line to this histogram alone. The result and the other histogram still match their
    // sums, so the message has to name just this file.
    QVERIFY(writeBytes(alpha, contents(alpha) + "1 2 3  4\n"));
    FourPs reader;
    // A changed result file does not keep the session from opening; it is reported in the log
    // instead.
    QVERIFY(PanelSession::open(reader, result + ".ostra"));
    const QString said =
        QStringLiteral("The result files beside the session [%1.ostra] are not those it was written "
                       "with: [%2] is not the file written with it.")
            .arg(result, alpha);
    QVERIFY(logLines(reader).contains(said));
}

// The panel is made of widgets, so the tests need the application object that QTEST_MAIN creates.
QTEST_MAIN(TestWrites)
#include "tst_writes.moc"
