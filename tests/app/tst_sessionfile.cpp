/*
 * Tests SessionFile, which turns a session into versioned JSON and back. Most tests hand parse a
 * small JSON text and a folder, then check the fields it fills or the error text it gives; the
 * last two go through read and write with files in a temporary folder. Paths inside the session's
 * folder are stored relative to it and resolved against whatever folder parse is given. The table
 * tests take their rows from a matching _data slot. Tests share no state: each builds its own
 * SessionFile and error text.
 */
#include <QtTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "SessionFile.h"

namespace {

// Takes the inside of a JSON object without its braces: members of "showMap": 9 gives
// {"ostraSession": 1, "showMap": 9}. Empty members must drop the comma too, or the text would no
// longer be JSON.
QByteArray withVersion(const QByteArray& members)
{
    return "{\"ostraSession\": 1" + (members.isEmpty() ? QByteArray() : ", " + members) + "}";
}

// True only if the file opened and took the full count of bytes. The file is closed as f goes out
// of scope, so a caller can read it back straight away.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the slot of the same name without the ending, which then runs
// once for each row. Rename the two together, or the test loses its rows.
class TestSessionFile : public QObject
{
    Q_OBJECT
private slots:
    void unreadable_data();
    void unreadable();
    void readsEveryKey();
    void missingAndUnknownKeys();
    void numbersAsTexts();
    void storedPaths_data();
    void storedPaths();
    void roundTripThroughJson();
    void keysSetVersion_data();
    void keysSetVersion();
    void oversizedFileRefused();
    void failedWriteReported();
};

void TestSessionFile::unreadable_data()
{
    QTest::addColumn<QByteArray>("json");
    // Holds a part of the error text, not the whole of it, so a message may be reworded as long as
    // it still names the key or the reason.
    QTest::addColumn<QString>("says");

    QTest::newRow("empty") << QByteArray() << "not JSON";
    QTest::newRow("not JSON") << QByteArray("EdgeE = 8350\n") << "not JSON";
    // The length is given because the bytes start with a zero; taken as a C string, this would be
    // the same empty input as the first row.
    QTest::newRow("binary") << QByteArray("\x00\xff\x13\x37\x00\x01", 6) << "not JSON";
    // The first 40 bytes end inside the key "file", after its third letter, so both a string and
    // the brackets around it are left open.
    QTest::newRow("truncated") << withVersion("\"references\": [{\"file\": \"a.dat\"").left(40) << "not JSON";
    // This is valid JSON, so it gets past the first check and must be refused for having a list at
    // the top.
    QTest::newRow("a list") << QByteArray("[1, 2]") << "not a JSON object";
    QTest::newRow("no version") << QByteArray("{\"fields\": {}}") << "ostraSession";
    QTest::newRow("version as text") << QByteArray("{\"ostraSession\": \"1\"}") << "ostraSession";
    // The versions written in this test go up to 3, so 4 stands for a session from a newer
    // program. Move this number up when a new version is added.
    QTest::newRow("newer version") << QByteArray("{\"ostraSession\": 4}") << "version 4";
    // A number between two known versions must not be rounded or cut down to one of them.
    QTest::newRow("version between") << QByteArray("{\"ostraSession\": 2.5}") << "ostraSession";
    QTest::newRow("version 0") << QByteArray("{\"ostraSession\": 0}") << "ostraSession";
    // The empty first row is valid, so the message has to point at the second one, which also
    // fixes that rows are counted from 0.
    QTest::newRow("use not a bool") << withVersion("\"references\": [{}, {\"use\": \"yes\"}]")
                                    << "references[1].use";
    QTest::newRow("file not a name") << withVersion("\"target\": {\"file\": 3}") << "target.file";
    QTest::newRow("regions not a list") << withVersion("\"regions\": {}") << "regions is not a list";
    QTest::newRow("region of no shape")
        << withVersion("\"regions\": [{\"kind\": \"star\", \"corners\": [[0, 0], [1, 1]]}]") << "regions[0]";
    QTest::newRow("rectangle of one corner")
        << withVersion("\"regions\": [{\"kind\": \"rectangle\", \"corners\": [[0, 0]]}]") << "two corners";
    QTest::newRow("polygon of two corners")
        << withVersion("\"regions\": [{\"kind\": \"polygon\", \"corners\": [[0, 0], [1, 1]]}]")
        << "three or more corners";
    // There are two corners here, but one holds a text, so the list counts as not having two
    // usable corners.
    QTest::newRow("corner not numbers")
        << withVersion("\"regions\": [{\"kind\": \"ellipse\", \"corners\": [[0, \"a\"], [1, 1]]}]")
        << "two corners";
    // 1 is not taken for true; a flag has to be a JSON bool.
    QTest::newRow("subtract not a bool") << withVersion(
        "\"regions\": [{\"kind\": \"ellipse\", \"corners\": [[0, 0], [1, 1]], \"subtract\": 1}]")
                                         << "subtract";
    // A plain number would be accepted here, as numbersAsTexts shows, but an object has no text to
    // stand for it.
    QTest::newRow("energy an object")
        << withVersion("\"energyPoints\": [{\"energy\": {}}]") << "energyPoints[0].energy";
    // roundTripThroughJson reads back referenceRows references and energyPointRows energy points,
    // so five and nine must stay above those constants. Raising either one far enough means making
    // these lists longer.
    QTest::newRow("five references") << withVersion("\"references\": [{}, {}, {}, {}, {}]") << "references";
    QTest::newRow("nine energy points")
        << withVersion("\"energyPoints\": [{}, {}, {}, {}, {}, {}, {}, {}, {}]") << "energyPoints";
    QTest::newRow("row not an object") << withVersion("\"energyPoints\": [3]") << "energyPoints[0]";
    QTest::newRow("showMap 9") << withVersion("\"showMap\": 9") << "showMap";
    QTest::newRow("showMap 1.5") << withVersion("\"showMap\": 1.5") << "showMap";
    QTest::newRow("check not a bool") << withVersion("\"checks\": {\"MapWGrid\": 1}") << "checks.MapWGrid";
    QTest::newRow("display-only entry")
        << withVersion("\"displayOnly\": [\"a.dat\", null]") << "displayOnly[1]";
    QTest::newRow("output a number") << withVersion("\"output\": 7") << "output";
    // Frames count from 0, which is itself accepted in keysSetVersion, so -1 is the nearest whole
    // number out of range.
    QTest::newRow("frame below 0") << withVersion("\"energyPoints\": [{\"frame\": -1}]")
                                   << "energyPoints[0].frame";
    QTest::newRow("frame 1.5") << withVersion("\"energyPoints\": [{\"frame\": 1.5}]")
                               << "energyPoints[0].frame";
    QTest::newRow("frame as text") << withVersion("\"energyPoints\": [{\"frame\": \"2\"}]")
                                   << "energyPoints[0].frame";
    QTest::newRow("row flat a number")
        << withVersion("\"energyPoints\": [{\"flat\": 1}]") << "energyPoints[0].flat";
    // 2 and 4 are accepted in other tests, so 3 shows that lying between accepted values is not
    // enough.
    QTest::newRow("binning 3") << withVersion("\"binning\": 3") << "binning is 3";
    QTest::newRow("binning 0") << withVersion("\"binning\": 0") << "binning";
    QTest::newRow("align as text") << withVersion("\"align\": \"yes\"") << "align";
    QTest::newRow("stack a list") << withVersion("\"stack\": []") << "stack is not an object";
    // A stack range is a list of two numbers, low before high. This row and the next three break
    // that in turn by type, by order, by length and by content.
    QTest::newRow("stack range a text")
        << withVersion("\"stack\": {\"fitRange\": \"8330-8400\"}") << "stack.fitRange is not [low, high]";
    QTest::newRow("stack range reversed")
        << withVersion("\"stack\": {\"preRange\": [8300, 8200]}") << "stack.preRange is not [low, high]";
    QTest::newRow("stack range of one")
        << withVersion("\"stack\": {\"postRange\": [8400]}") << "stack.postRange";
    QTest::newRow("stack range with a text")
        << withVersion("\"stack\": {\"pcaRange\": [8300, \"x\"]}") << "stack.pcaRange";
    QTest::newRow("stack lines unknown")
        << withVersion("\"stack\": {\"lines\": \"cubic\"}") << "stack.lines is \"cubic\"";
    // 11 is the first whole number above the upper limit that the message states.
    QTest::newRow("stack components 11") << withVersion("\"stack\": {\"components\": 11}")
                                         << "stack.components is not a whole number from 0 to 10";
    // The lowest accepted count is not 0 for every stack key: one cluster is refused, while
    // components may be 0.
    QTest::newRow("stack clusters 1") << withVersion("\"stack\": {\"clusters\": 1}") << "stack.clusters is 1";
    QTest::newRow("stack clusters as text")
        << withVersion("\"stack\": {\"clusters\": \"4\"}") << "stack.clusters";
    QTest::newRow("stack scores 0") << withVersion("\"stack\": {\"scores\": 0}") << "stack.scores";
    QTest::newRow("stack binning 3") << withVersion("\"stack\": {\"binning\": 3}") << "stack.binning is 3";
    QTest::newRow("stack sum a number") << withVersion("\"stack\": {\"sumToOne\": 1}") << "stack.sumToOne";
    QTest::newRow("stack frame negative")
        << withVersion("\"stack\": {\"frame\": -1}") << "stack.frame is not a whole number";
    QTest::newRow("stack kind a number")
        << withVersion("\"stack\": {\"kind\": 3}") << "stack.kind is not a text";
    QTest::newRow("stack file a number")
        << withVersion("\"stack\": {\"file\": 5}") << "stack.file is not a file name";
}

void TestSessionFile::unreadable()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, says);
    SessionFile s;
    // Set beforehand so that a parse that fails halfway can be caught changing the caller's
    // session.
    s.output = QStringLiteral("kept");
    QString error;
    QVERIFY(!SessionFile::parse(json, QStringLiteral("/d"), s, error));
    // Shows the whole message on failure, since the row name alone does not tell what parse said
    // instead.
    QVERIFY2(error.contains(says), qPrintable(error));
    // A half-read session is never handed on.
    QCOMPARE(s.output.value_or(QString()), QStringLiteral("kept"));
    QVERIFY(s.references.isEmpty());
}

void TestSessionFile::readsEveryKey()
{
    // The raw string keeps the JSON readable without escapes; its line breaks are only white space
    // between members.
    const QByteArray json = withVersion(R"(
        "references": [{"file": "refs/a.dat", "use": true, "valence": "2", "dE": "1.5"}],
        "target": {"file": "/abs/t.dat", "dE": "-2"},
        "displayOnly": ["x.dat", ""],
        "energyPoints": [{"use": true, "vpoint": false, "lcf": true, "energy": "8313",
                          "image": "img/i1.dat"}],
        "showMap": 3,
        "fields": {"EdgeE": "8350"},
        "checks": {"TypeNonEquiv": false},
        "output": "out/r.dat",
        "windows": {"graphs": true}
    )");
    SessionFile s;
    QString error;
    QVERIFY2(SessionFile::parse(json, QStringLiteral("/d/s"), s, error), qPrintable(error));
    // A failed QCOMPARE leaves the test function, so the row read below is known to exist.
    QCOMPARE(s.references.size(), 1);
    // refs/a.dat is relative and is joined to the folder /d/s, while the absolute target path
    // below comes through unchanged.
    QCOMPARE(*s.references[0].file, QStringLiteral("/d/s/refs/a.dat"));
    QCOMPARE(*s.references[0].use, true);
    QCOMPARE(*s.references[0].valence, QStringLiteral("2"));
    QCOMPARE(*s.references[0].dE, QStringLiteral("1.5"));
    QCOMPARE(*s.target.file, QStringLiteral("/abs/t.dat"));
    QCOMPARE(*s.target.dE, QStringLiteral("-2"));
    // An empty display-only name is no file.
    QCOMPARE(*s.displayOnly, QStringList{"/d/s/x.dat"});
    QCOMPARE(s.energyPoints.size(), 1);
    QCOMPARE(*s.energyPoints[0].lcf, true);
    QCOMPARE(*s.energyPoints[0].energy, QStringLiteral("8313"));
    QCOMPARE(*s.energyPoints[0].image, QStringLiteral("/d/s/img/i1.dat"));
    QCOMPARE(*s.showMap, 3);
    QCOMPARE(s.fields.value("EdgeE"), QStringLiteral("8350"));
    // The fallback is the opposite of the expected value, so a key that was lost would fail here
    // instead of passing by default.
    QCOMPARE(s.checks.value("TypeNonEquiv", true), false);
    QCOMPARE(*s.output, QStringLiteral("/d/s/out/r.dat"));
    QCOMPARE(s.windows.value("graphs"), true);
    // The order is part of the check: references, target, display-only files, then energy point
    // images. The output is left out, as it is a file to be written and need not exist yet.
    QCOMPARE(s.inputFiles(), (QStringList{"/d/s/refs/a.dat", "/abs/t.dat", "/d/s/x.dat", "/d/s/img/i1.dat"}));
}

void TestSessionFile::missingAndUnknownKeys()
{
    SessionFile s;
    QString error;
    // Unknown keys, both at the top and inside a row, must be passed over without an error,
    // whatever their type.
    const QByteArray json = withVersion(R"("comment": "by hand", "references": [{"colour": 3}],
                                          "energyPoints": [{}, {"use": false}])");
    QVERIFY2(SessionFile::parse(json, QStringLiteral("/d"), s, error), qPrintable(error));
    // A row with no known key still counts, so later rows keep their positions.
    QCOMPARE(s.references.size(), 1);
    QVERIFY(!s.references[0].file && !s.references[0].use && !s.references[0].valence);
    QVERIFY(!s.target.file && !s.displayOnly && !s.showMap && !s.output);
    QCOMPARE(s.energyPoints.size(), 2);
    // A missing key leaves the optional empty, which is not the same as false: the first row says
    // nothing about use, the second one turns it off.
    QVERIFY(!s.energyPoints[0].use);
    QCOMPARE(s.energyPoints[1].use, std::optional<bool>(false));
    QVERIFY(s.inputFiles().isEmpty());
}

void TestSessionFile::numbersAsTexts()
{
    // Another program may write numbers where the panel holds texts.
    SessionFile s;
    QString error;
    QVERIFY(SessionFile::parse(withVersion(R"("references": [{"valence": 3}],
                                              "fields": {"EdgeE": 8333.5}, "energyPoints": [{"energy": 8404.5}])"),
                               QStringLiteral("/d"), s, error));
    // A whole number must come back as "3", without a decimal part, just as it would be typed.
    QCOMPARE(*s.references[0].valence, QStringLiteral("3"));
    QCOMPARE(s.fields.value("EdgeE"), QStringLiteral("8333.5"));
    QCOMPARE(*s.energyPoints[0].energy, QStringLiteral("8404.5"));
}

void TestSessionFile::storedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");

    QTest::newRow("in the folder") << "/d/s/a.dat"
                                   << "a.dat";
    QTest::newRow("below the folder") << "/d/s/img/i.dat"
                                      << "img/i.dat";
    QTest::newRow("beside the folder") << "/d/other/a.dat"
                                       << "/d/other/a.dat";
    // /d/s is also the start of the text /d/sx, so comparing the beginnings of the paths without a
    // separator would wrongly store x/a.dat or the like.
    QTest::newRow("a folder with the same start") << "/d/sx/a.dat"
                                                  << "/d/sx/a.dat";
    QTest::newRow("above the folder") << "/a.dat"
                                      << "/a.dat";
    // The path is cleaned before it is compared: /d/s/img/../a.dat becomes /d/s/a.dat and is
    // stored as a.dat.
    QTest::newRow("uncleaned") << "/d/s/img/../a.dat"
                               << "a.dat";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSessionFile::storedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);
    QCOMPARE(SessionFile::storedPath(path, QStringLiteral("/d/s")), stored);
    // Resolving the stored form must lead back to the same file, but only up to cleaning, since
    // the .. parts are gone. An empty path names no file and has nothing to resolve to.
    if (!path.isEmpty())
        QCOMPARE(SessionFile::resolvedPath(stored, QStringLiteral("/d/s")), QDir::cleanPath(path));
}

// A session that an older program would misread (frames taken for text
// images, flat fields or repair ignored) must carry the version that program
// refuses; one without such keys must not.
void TestSessionFile::keysSetVersion_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<int>("version");
    QTest::newRow("text images only") << QByteArray("\"energyPoints\": [{\"image\": \"i.dat\"}]") << 1;
    // Frame 0 counts as much as any other: the key being there raises the version, not its value.
    QTest::newRow("row frame") << QByteArray("\"energyPoints\": [{\"image\": \"s.h5\", \"frame\": 0}]") << 2;
    QTest::newRow("row dataset") << QByteArray("\"energyPoints\": [{\"dataset\": \"/x\"}]") << 2;
    QTest::newRow("row energy dataset") << QByteArray("\"energyPoints\": [{\"energyDataset\": \"/e\"}]") << 2;
    QTest::newRow("row energies") << QByteArray("\"energyPoints\": [{\"energies\": \"s.txt\"}]") << 2;
    QTest::newRow("row dark") << QByteArray("\"energyPoints\": [{\"dark\": \"d.tif\"}]") << 2;
    QTest::newRow("session flat") << QByteArray("\"flat\": \"f.tif\"") << 2;
    QTest::newRow("binning") << QByteArray("\"binning\": 4") << 2;
    QTest::newRow("align") << QByteArray("\"align\": true") << 2;
    // align alone needs version 2, so the 3 comes from repair, even though it is false. The
    // highest version that any key needs wins.
    QTest::newRow("repair") << QByteArray("\"align\": true, \"repair\": false") << 3;
    QTest::newRow("row flat dataset") << QByteArray("\"energyPoints\": [{\"flatDataset\": \"/f\"}]") << 3;
    QTest::newRow("row dark dataset") << QByteArray("\"energyPoints\": [{\"darkDataset\": \"/d\"}]") << 3;
    QTest::newRow("stack") << QByteArray("\"stack\": {\"file\": \"s.h5\"}") << 3;
    // Mixes relative paths, paths outside the folder, a fractional range limit and false flags, so
    // that the second writing below has each kind of value to reproduce.
    QTest::newRow("stack, every key")
        << QByteArray("\"stack\": {\"file\": \"s/s.tif\", \"dataset\": \"/x\", \"energyDataset\": \"/e\", "
                      "\"energies\": \"s/s.txt\", \"flat\": \"/f/flat.tif\", \"dark\": \"d.tif\", "
                      "\"flatDataset\": \"/w\", \"darkDataset\": \"/k\", \"binning\": 2, \"align\": true, "
                      "\"repair\": false, \"lines\": \"victoreen\", \"preRange\": [8200, 8300.5], "
                      "\"postRange\": [8450, 8600], \"fitRange\": [8320, 8400], \"pcaRange\": [8330, 8380], "
                      "\"sumToOne\": false, \"nonNegative\": true, \"components\": 4, \"scores\": 2, "
                      "\"clusters\": 6, \"mask\": \"m.png\", \"kind\": \"LCF-Valence\", \"frame\": 17}")
        << 3;
}

void TestSessionFile::keysSetVersion()
{
    QFETCH(QByteArray, members);
    QFETCH(int, version);
    SessionFile s;
    QString error;
    // withVersion labels the members as version 1 even when they need more, so the number written
    // back cannot simply be copied from the input; it has to follow from the keys.
    QVERIFY2(SessionFile::parse(withVersion(members), QStringLiteral("/d"), s, error), qPrintable(error));
    const QByteArray json = s.toJson(QStringLiteral("/d"));
    // toInt gives 0 for a missing or non-numeric version, which no row expects.
    QCOMPARE(QJsonDocument::fromJson(json).object().value("ostraSession").toInt(), version);
    SessionFile back;
    QVERIFY2(SessionFile::parse(json, QStringLiteral("/d"), back, error), qPrintable(error));
    // Reading and writing once more must give the same bytes, so nothing that was written may be
    // lost or changed on the way.
    QCOMPARE(back.toJson(QStringLiteral("/d")), json);
    QCOMPARE(back.versionNeeded(), version);
}

void TestSessionFile::roundTripThroughJson()
{
    SessionFile s;
    // Fills as many rows as the format holds, so the round trip also covers the upper limit. Rows
    // from the third on have a file that is set but empty, unlike a file that was never set.
    for (int k = 0; k < SessionFile::referenceRows; ++k) {
        SessionFile::Reference r;
        r.file = k < 2 ? QStringLiteral("/d/s/ref%1.dat").arg(k) : QString();
        r.use = k == 1;
        r.valence = QString::number(k + 2);
        r.dE = QStringLiteral("0.%1").arg(k);
        s.references << r;
    }
    s.target.file = QStringLiteral("/elsewhere/t.dat");
    s.target.dE = QStringLiteral("x");
    s.displayOnly = QStringList{"/d/s/d1.dat", "/d/s/sub/d2.dat"};
    // The first six rows get the energies 8300 to 8305 and an image; later ones hold empty texts.
    // Rows 1 and 2 are then changed into stack frames, one with energies in a text file and one
    // with them in a dataset.
    for (int k = 0; k < SessionFile::energyPointRows; ++k) {
        SessionFile::EnergyPoint p;
        p.use = k % 2 == 0;
        p.vpoint = k == 2;
        p.lcf = k == 5;
        p.energy = k < 6 ? QString::number(8300 + k) : QString();
        p.image = k < 6 ? QStringLiteral("/d/s/i%1.dat").arg(k) : QString();
        if (k == 1) {
            p.image = QStringLiteral("/d/s/stack.tif");
            p.frame = 3;
            p.energies = QStringLiteral("/d/s/stack.txt");
            p.flat = QStringLiteral("/d/s/flat1.tif");
        }
        if (k == 2) {
            p.image = QStringLiteral("/d/s/scan.h5");
            // Frame 0 is set on purpose: code that tests the number instead of whether it is
            // present would drop it.
            p.frame = 0;
            p.dataset = QStringLiteral("/exchange/data");
            p.energyDataset = QStringLiteral("/exchange/energy");
        }
        s.energyPoints << p;
    }
    s.showMap = 4;
    s.fields = {{"EdgeE", "8350"}, {"HgABoxes", "51"}};
    s.checks = {{"MapWGrid", true}, {"NByEJ", false}};
    s.output = QStringLiteral("/d/s/r.dat");
    s.windows = {{"dataMap", true}};
    s.flat = QStringLiteral("/d/s/flat.tif");
    s.dark = QStringLiteral("/d/s/dark.tif");
    s.binning = 2;
    s.align = true;

    const QByteArray json = s.toJson(QStringLiteral("/d/s"));
    QVERIFY(json.contains("\"stack.txt\""));
    // Each field file is checked for before the session is applied.
    for (const char* f : {"/d/s/stack.txt", "/d/s/flat1.tif", "/d/s/flat.tif", "/d/s/dark.tif"})
        QVERIFY2(s.inputFiles().contains(QLatin1String(f)), f);
    QVERIFY(json.contains("\"sub/d2.dat\""));
    QVERIFY(json.contains("\"/elsewhere/t.dat\""));
    SessionFile back;
    QString error;
    QVERIFY2(SessionFile::parse(json, QStringLiteral("/d/s"), back, error), qPrintable(error));
    // Comparing the JSON texts covers all that toJson writes, without a comparison for each field.
    QCOMPARE(back.toJson(QStringLiteral("/d/s")), json);
    // Moved with its files, the session finds them in the new place.
    SessionFile moved;
    // Only the folder differs from the parse above. The relative ref0.dat follows to /e/t, while
    // the target, stored as an absolute path, stays where it was.
    QVERIFY(SessionFile::parse(json, QStringLiteral("/e/t"), moved, error));
    QCOMPARE(*moved.references[0].file, QStringLiteral("/e/t/ref0.dat"));
    QCOMPARE(*moved.target.file, QStringLiteral("/elsewhere/t.dat"));
    QCOMPARE(moved.displayOnly->at(1), QStringLiteral("/e/t/sub/d2.dat"));
}

void TestSessionFile::oversizedFileRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("huge.ostra");
    // The padding alone reaches maxBytes, so the JSON around it takes the file over the limit. It
    // sits in a text under an unknown key, which parse passes over, so size is the only ground for
    // refusal.
    QByteArray padding(SessionFile::maxBytes, ' ');
    QVERIFY(writeFile(path, withVersion("\"comment\": \"" + padding + "\"")));
    SessionFile s;
    QString error;
    QVERIFY(!SessionFile::read(path, s, error));
    QVERIFY2(error.contains(QString::number(SessionFile::maxBytes)), qPrintable(error));
}

void TestSessionFile::failedWriteReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SessionFile s;
    s.output = dir.filePath("r.dat");
    QString error;
    // The parent folders do not exist, and write must report that instead of creating them.
    QVERIFY(!s.write(dir.filePath("no/such/folder/s.ostra"), error));
    QVERIFY(!error.isEmpty());

    // A folder where the file should go cannot be replaced by it.
    QVERIFY(QDir(dir.path()).mkdir("taken.ostra"));
    // The file inside shows whether the folder was left alone: it must still be there after the
    // refused write.
    QVERIFY(writeFile(dir.filePath("taken.ostra/keep.txt"), "kept"));
    QVERIFY(!s.write(dir.filePath("taken.ostra"), error));
    QVERIFY(QFileInfo(dir.filePath("taken.ostra/keep.txt")).isFile());

    // Ends with a write that works in the same folder, so the failures above come from their paths
    // and not from the session or the folder.
    const QString path = dir.filePath("s.ostra");
    QVERIFY(s.write(path, error));
    SessionFile back;
    QVERIFY2(SessionFile::read(path, back, error), qPrintable(error));
    QCOMPARE(*back.output, dir.filePath("r.dat"));
}

// Runs without a GUI, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
