/*
 * Checks that an output path is refused when it leads to a file the session reads, however the
 * path is spelled, and that a session lists its inputs under readable labels. initTestCase fills
 * one temporary folder which the table test relies on, including two links to input files. That
 * test hands a target and a fixed input list to WriteGuard and compares the refusal text, or its
 * absence. The last test needs no files: it fills a SessionFile in memory and compares its
 * labelled list with its plain one.
 */
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include "SessionFile.h"
#include "WriteGuard.h"

namespace {

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestWriteGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void targetAgainstInputs_data();
    void targetAgainstInputs();
    void everyInputHasItsPlace();

private:
    QTemporaryDir dir;
};

void TestWriteGuard::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    for (const char* f : {"ref1.dat", "img1.dat", "other.dat", "session.ostra"})
        QVERIFY(put(dir.filePath(f), f));
    QVERIFY(QFile::link(dir.filePath("img1.dat"), dir.filePath("soft.dat")));
    // A hard link is a second name for the same file and resolves to its own path. Comparing
    // resolved paths would miss it, so the guard has to tell by the identity of the file that
    // hard.dat and ref1.dat are one.
    QVERIFY(::link(QFile::encodeName(dir.filePath("ref1.dat")).constData(),
                   QFile::encodeName(dir.filePath("hard.dat")).constData())
            == 0);
}

void TestWriteGuard::targetAgainstInputs_data()
{
    QTest::addColumn<QString>("target");  // relative to the folder
    QTest::addColumn<QString>("role");    // empty: may be written

    QTest::newRow("the image itself") << "img1.dat"
                                      << "Row 1";
    QTest::newRow("the reference") << "ref1.dat"
                                   << "Ref 1";
    QTest::newRow("the session file") << "session.ostra"
                                      << "Session";
    QTest::newRow("through a folder and back") << "sub/../img1.dat"
                                               << "Row 1";
    QTest::newRow("a link to the image") << "soft.dat"
                                         << "Row 1";
    QTest::newRow("a hard link to the reference") << "hard.dat"
                                                  << "Ref 1";
    QTest::newRow("another file") << "other.dat"
                                  << "";
    QTest::newRow("a new file") << "new.dat"
                                << "";
    // The bare name equals that of an input, but the folder differs and does not exist. A match on
    // the file name alone would refuse this target.
    QTest::newRow("a new file in a folder that is not there") << "none/img1.dat"
                                                              << "";
}

void TestWriteGuard::targetAgainstInputs()
{
    QFETCH(QString, target);
    QFETCH(QString, role);

    // The list mixes files on disk with a missing one and an empty path. Neither of those two may
    // match a target that does not exist yet, such as new.dat.
    const QVector<SessionInput> inputs{{dir.filePath("ref1.dat"), "Ref 1"},
                                       {dir.filePath("img1.dat"), "Row 1"},
                                       {dir.filePath("gone.dat"), "Row 2"},  // not there: nothing to lose
                                       {QString(), "Row 3"},
                                       {dir.filePath("session.ostra"), "Session"}};
    const QString path = dir.filePath(target);
    const QString why = WriteGuard::refusal(path, inputs);
    if (role.isEmpty()) {
        QCOMPARE(why, QString());
        QCOMPARE(WriteGuard::inputAt(path, inputs), -1);
    } else {
        QCOMPARE(why, QStringLiteral("Nothing is written: %1 is an input of this session (%2)")
                          .arg(QDir::toNativeSeparators(path), role));
    }
}

void TestWriteGuard::everyInputHasItsPlace()
{
    SessionFile s;
    s.references.resize(2);
    // Index 0 stays without a file, so the label "Ref 2" shows two rules at once: labels count
    // from 1 by position in the list, and an entry without a path is left out without renumbering
    // the rest. Row 3 below works the same way.
    s.references[1].file = "/d/r2.dat";
    s.target.file = "/d/t.dat";
    s.displayOnly = QStringList{"/d/x.dat"};
    s.energyPoints.resize(3);
    s.energyPoints[2].image = "/d/stack.tif";
    s.energyPoints[2].energies = "/d/e.txt";
    s.energyPoints[2].flat = "/d/f3.tif";
    s.energyPoints[2].dark = "/d/d3.tif";
    s.flat = "/d/flat.tif";
    s.dark = "/d/dark.tif";
    s.mask = "/d/mask.png";
    QStringList got;
    for (const SessionInput& in : s.namedInputs())
        got << in.role + QLatin1Char('=') + in.path;
    QCOMPARE(got, (QStringList{"Ref 2=/d/r2.dat", "Target=/d/t.dat", "Display-only 1=/d/x.dat",
                               "Row 3=/d/stack.tif", "Row 3 energy list=/d/e.txt",
                               "Row 3 flat field=/d/f3.tif", "Row 3 dark field=/d/d3.tif",
                               "Flat field=/d/flat.tif", "Dark field=/d/dark.tif", "Mask=/d/mask.png"}));
    // The two lists name the same files.
    QStringList paths;
    for (const SessionInput& in : s.namedInputs())
        paths << in.path;
    QCOMPARE(paths, s.inputFiles());
}

QTEST_GUILESS_MAIN(TestWriteGuard)
#include "tst_writeguard.moc"
