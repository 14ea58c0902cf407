/*
 * Drives the analysis panel through its widgets and checks that a saved session, opened again,
 * gives back the same inputs and the same results. One demo dataset is written before the first
 * test, and many tests open it in a fresh panel, change something, save elsewhere and compare with
 * a second panel. Controls turns steps such as "row.4.energy=8400" into widget input and reads the
 * widgets back, while inputsOf and compareResults compare whole panels. Other tests open damaged
 * or edited sessions, export maps, or run the demo program for images with counts. A session
 * written into the shared folder has to sit beside the files it names.
 */
#include <QtTest>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <sys/stat.h>

#include "TypeInto.h"
#include "AEPoint.h"
#include "AFileSelect.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "Body.h"
#include "DemoFixture.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "MapImage.h"
#include "MapImageLayout.h"
#include "MapKind.h"
#include "PanelSession.h"
#include "PixelView.h"
#include "TDData0.h"
#include "TiffStack.h"
#include "cBar.h"

namespace {

// Columns of the energy-point table.
enum Column {
    // These are column numbers of the panel's grid, as cell() uses them, and they have to follow
    // its layout. The numbers skipped belong to columns these tests do not touch.
    UseColumn = 1,
    VPointColumn = 2,
    LcfColumn = 3,
    EnergyColumn = 4,
    ImageColumn = 10,
    ShowColumn = 11
};

// Row counts from 0, and the first energy point sits in grid row 2, hence the offset: row 3 is
// looked up in grid row 5. The result is null when the grid or the item is missing or the widget
// is of another type, so a wrong column shows as a null pointer.
template <typename T>
T* cell(const FourPs& panel, int row, int column)
{
    const auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("CLayout"));
    QLayoutItem* item = grid ? grid->itemAtPosition(row + 2, column) : nullptr;
    return item ? qobject_cast<T*>(item->widget()) : nullptr;
}

// Here k counts from 0, unlike the K in the keys of Controls. It is not checked against the number
// of rows.
AXafsFileSelect* refSelector(const FourPs& panel, int k)
{
    return panel.referenceRows()[k]->findChild<AXafsFileSelect*>(QStringLiteral("XafsFS"));
}

QLineEdit* dEField(AFileSelect* selector)
{
    return selector->findChild<QLineEdit*>(QStringLiteral("dE"));
}

// Empty lines are dropped, so sizes and last() refer to lines that hold text.
QStringList logLines(const FourPs& panel)
{
    return panel.findChild<QTextEdit*>(QStringLiteral("Message"))
        ->toPlainText()
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Uses click() instead of setChecked() so that the button's clicked signal is sent as for a user.
// A button already in the wanted state is left alone, because a click would toggle a check box
// away from it.
void clickTo(QAbstractButton* b, bool checked)
{
    if (b->isChecked() != checked)
        b->click();
}

// One control, named as in the tables below: "ref.K.file", "row.R.energy",
// "field.EdgeE", "check.MapWGrid", ... (K and R count from 1). Files are
// given relative to the dataset's folder.
class Controls
{
public:
    // Keeps a reference to the panel, which therefore has to outlive this object.
    Controls(FourPs& panel, const QString& dataDir)
        : p(panel)
        , dir(dataDir)
    {
    }

    // Only joins the names and does not ask whether the file exists, so steps can name missing
    // files on purpose.
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }

    // The key is split at its dots: the first part picks the group, a number in it counts from 1
    // and is lowered by one for the lists, and the last part picks the control. Widgets are looked
    // up anew on each call, so nothing is held that the panel might replace.
    void set(const QString& key, const QString& value)
    {
        const QStringList k = key.split(QLatin1Char('.'));
        // Only the exact word true switches a button on; any other value switches it off.
        const bool on = value == QLatin1String("true");
        // Handled before the groups, because "target.clear" would otherwise fall into the branch
        // that types into the dE field.
        if (k.last() == "clear") {
            clear(k);
            return;
        }
        if (k[0] == "ref") {
            ARefFile* row = p.referenceRows()[k[1].toInt() - 1];
            AXafsFileSelect* sel = refSelector(p, k[1].toInt() - 1);
            if (k[2] == "file")
                static_cast<AFileSelect*>(sel)->newFile(path(value));
            else if (k[2] == "use")
                clickTo(row->findChild<QRadioButton*>(QStringLiteral("UseCB")), on);
            else if (k[2] == "valence")
                typeInto(row->findChild<QLineEdit*>(QStringLiteral("Valence")), value);
            else if (k[2] == "dE")
                typeInto(dEField(sel), value);
        } else if (k[0] == "target") {
            // The target's selector is the fifth in the panel's list of spectrum selectors.
            AXafsFileSelect* sel = p.spectrumSelectors()[4];
            if (k[1] == "file")
                static_cast<AFileSelect*>(sel)->newFile(path(value));
            else
                typeInto(dEField(sel), value);
        } else if (k[0] == "displayOnly") {
            // This selector takes a list of files; a step gives it one.
            p.findChild<AFileSelect*>(QStringLiteral("DispFSelect"))->newFiles({path(value)});
        } else if (k[0] == "row") {
            const int r = k[1].toInt() - 1;
            if (k[2] == "use")
                clickTo(cell<QCheckBox>(p, r, UseColumn), on);
            else if (k[2] == "vpoint")
                clickTo(cell<QCheckBox>(p, r, VPointColumn), on);
            else if (k[2] == "lcf")
                clickTo(cell<QCheckBox>(p, r, LcfColumn), on);
            else if (k[2] == "energy")
                typeInto(cell<QLineEdit>(p, r, EnergyColumn), value);
            else if (k[2] == "image")
                cell<AFileSelect>(p, r, ImageColumn)->newFile(path(value));
        } else if (k[0] == "field") {
            typeInto(p.findChild<QLineEdit*>(k[1]), value);
        } else if (k[0] == "check") {
            // Looked up as a plain button, so that one kind of key serves both check boxes and
            // radio buttons.
            clickTo(p.findChild<QAbstractButton*>(k[1]), on);
        } else if (k[0] == "showMap") {
            cell<QRadioButton>(p, value.toInt() - 1, ShowColumn)->click();
        } else if (k[0] == "output") {
            p.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->newFile(path(value));
        }
    }

    // Reads the same keys as set(), with numbers again counting from 1, and returns text so that
    // one comparison serves all kinds of control. Files come back as the name on show, which set()
    // made a full path.
    QString get(const QString& key) const
    {
        const QStringList k = key.split(QLatin1Char('.'));
        // A button that was not found gives "?", which equals neither true nor false, so the
        // comparison fails with a readable value instead of a crash.
        const auto flag = [](const QAbstractButton* b) {
            return b ? QString::fromLatin1(b->isChecked() ? "true" : "false") : QStringLiteral("?");
        };
        if (k[0] == "ref") {
            const ARefFile* row = p.referenceRows()[k[1].toInt() - 1];
            AXafsFileSelect* sel = refSelector(p, k[1].toInt() - 1);
            if (k[2] == "file")
                return sel->fileNameText();
            if (k[2] == "use")
                return flag(row->findChild<QRadioButton*>(QStringLiteral("UseCB")));
            if (k[2] == "valence")
                return row->findChild<QLineEdit*>(QStringLiteral("Valence"))->text();
            return dEField(sel)->text();
        }
        if (k[0] == "target") {
            AXafsFileSelect* sel = p.spectrumSelectors()[4];
            return k[1] == "file" ? sel->fileNameText() : dEField(sel)->text();
        }
        if (k[0] == "displayOnly") {
            // The whole list is returned, not just the last entry, so a file added twice or one
            // left over would show in the comparison.
            const auto* list = p.findChild<QComboBox*>(QStringLiteral("SelectedFs"));
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            return items.join(QLatin1Char('|'));
        }
        if (k[0] == "row") {
            const int r = k[1].toInt() - 1;
            if (k[2] == "use")
                return flag(cell<QCheckBox>(p, r, UseColumn));
            if (k[2] == "vpoint")
                return flag(cell<QCheckBox>(p, r, VPointColumn));
            if (k[2] == "lcf")
                return flag(cell<QCheckBox>(p, r, LcfColumn));
            if (k[2] == "energy")
                return cell<QLineEdit>(p, r, EnergyColumn)->text();
            return cell<AFileSelect>(p, r, ImageColumn)->fileNameText();
        }
        if (k[0] == "field")
            return p.findChild<QLineEdit*>(k[1])->text();
        if (k[0] == "check")
            return flag(p.findChild<QAbstractButton*>(k[1]));
        if (k[0] == "showMap") {
            // The first row whose Show button is on, counted from 1, or an empty text when none
            // is.
            for (int r = 0; r < p.energyPointRows().size(); ++r) {
                if (cell<QRadioButton>(p, r, ShowColumn)->isChecked())
                    return QString::number(r + 1);
            }
            return QString();
        }
        return p.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->fileNameText();
    }

    // What get() should give after set(key, value).
    QString expected(const QString& key, const QString& value) const
    {
        // Files are typed relative to the dataset and read back as full paths, the rest as typed:
        // for ref.3.file the value ref_v4.dat becomes the folder's path plus /ref_v4.dat, while
        // 1.5 for ref.2.dE stays 1.5.
        const bool isFile = key.endsWith(QLatin1String(".file")) || key.endsWith(QLatin1String(".image"))
                            || key == QLatin1String("displayOnly") || key == QLatin1String("output");
        return isFile ? path(value) : value;
    }

    // The file entry a session takes for a file key of get().
    static QString stored(const SessionFile& s, const QString& key)
    {
        // value() gives a default entry for a number past the end instead of failing. The "?"
        // keeps an entry without any file name apart from one whose name is empty, which is what a
        // cleared row is expected to store.
        const QStringList k = key.split(QLatin1Char('.'));
        if (k[0] == "ref")
            return s.references.value(k[1].toInt() - 1).file.value_or(QStringLiteral("?"));
        if (k[0] == "target")
            return s.target.file.value_or(QStringLiteral("?"));
        return s.energyPoints.value(k[1].toInt() - 1).image.value_or(QStringLiteral("?"));
    }

private:
    // "ref.K.clear", "target.clear", "row.R.clear": the selector's Clear button.
    void clear(const QStringList& k)
    {
        // A real mouse click on the Clear button, so the path tested is the user's and not a call
        // to newFile() with an empty name. Any group but ref and target is taken for an energy
        // row.
        AFileSelect* sel = nullptr;
        if (k[0] == "ref")
            sel = refSelector(p, k[1].toInt() - 1);
        else if (k[0] == "target")
            sel = p.spectrumSelectors()[4];
        else
            sel = cell<AFileSelect>(p, k[1].toInt() - 1, ImageColumn);
        QTest::mouseClick(sel->findChild<QPushButton*>(QStringLiteral("ClearB")), Qt::LeftButton);
    }

    FourPs& p;
    const QString dir;
};

// Both sides of a comparison have to pass the same dir, so that the folder cannot be what makes
// the bytes differ.
QByteArray inputsOf(const FourPs& panel, const QString& dir)
{
    return PanelSession::capture(panel).toJson(dir);
}

// A failing QCOMPARE returns from this helper only, not from the test that called it. Callers with
// more to check therefore ask QTest::currentTestFailed() afterwards.
void compareResults(const FourPs& got, const FourPs& expected)
{
    QCOMPARE(PanelSession::fieldValues(got), PanelSession::fieldValues(expected));
    const QVector<ResultPixel> a = got.resultPixels(), b = expected.resultPixels();
    // Compared before the loop, which indexes both lists by the length of the second.
    QCOMPARE(a.size(), b.size());
    for (int k = 0; k < b.size(); ++k) {
        QCOMPARE(a[k].a, b[k].a);
        QCOMPARE(a[k].values, b[k].values);
    }
}

}  // namespace

class TestPanelSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void errorsAndGainSurvive();
    void countsCoverTheTruth_data();
    void countsCoverTheTruth();
    void choosingCountsReadsTheRows();
    void stackSettingsSurviveASave();
    void everyKindOfControlSurvives_data();
    void everyKindOfControlSurvives();
    void resultsReproduced();
    void openingRecalculatesOnlyAtTheEnd();
    void sessionNamesTheFilesRowsHold_data();
    void sessionNamesTheFilesRowsHold();
    void relativePathsSurviveMovingTheFolder();
    void refusedFinalCalculationLeavesNoResult();
    void brokenSessionLosesNothing_data();
    void brokenSessionLosesNothing();
    void unknownKeysIgnored();
    void failedSaveSaysSo();
    void mapExportsFollowTheWindow();
    void exportsOnlyTheKindsTheMethodGives();

private:
    // The folder is deleted together with this object, so the dataset lasts for the whole run.
    QTemporaryDir data;
    // Set in initTestCase(), which runs before the tables too: brokenSessionLosesNothing_data()
    // already reads the file it names.
    QString demo;
};

// When a check fails here QtTest runs none of the tests, so they can rely on the dataset being
// there.
void TestPanelSession::initTestCase()
{
    QVERIFY(data.isValid());
    QVERIFY(writeDemo(data.path()));
    // A file that exists but holds nothing, for the rows that need a name that opens and yields no
    // data.
    QVERIFY(writeBytes(data.filePath(QStringLiteral("empty.dat")), QByteArray()));
    demo = data.filePath(QStringLiteral("demo.ostra"));
}

// A step whose value equals the demo's own would pass even if it were never saved, so a new row
// needs a value that differs from it.
void TestPanelSession::everyKindOfControlSurvives_data()
{
    // Steps "key=value", applied in order on a panel that holds the demo.
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("reference file") << QStringList{"ref.3.file=ref_v4.dat"};
    QTest::newRow("reference use") << QStringList{"ref.1.use=false", "ref.4.use=true"};
    QTest::newRow("reference valence") << QStringList{"ref.1.valence=2.5", "ref.4.valence=7"};
    QTest::newRow("reference dE") << QStringList{"ref.2.dE=1.5"};
    // The shift is typed before the file is chosen, so this row also requires that loading a new
    // target leaves the typed -2 alone.
    QTest::newRow("target file and dE") << QStringList{"target.dE=-2", "target.file=ref_v4.dat"};
    QTest::newRow("display-only file") << QStringList{"displayOnly=ref_v4.dat"};
    QTest::newRow("energy row switches")
        << QStringList{"row.6.use=false", "row.2.vpoint=true", "row.1.lcf=false", "row.7.lcf=true"};
    QTest::newRow("energy row image") << QStringList{"row.8.image=img_8460.dat"};
    // The image's ENERGY line says 8313; what the user typed afterwards counts.
    QTest::newRow("energy typed over the image's")
        << QStringList{"row.4.image=img_8313.dat", "row.4.energy=8400"};
    QTest::newRow("edge fields") << QStringList{"field.EdgeE=8345", "field.PreEEndDE=-40",
                                                "field.PostEStartDE=90"};
    // Every reference loaded on reopening reports its own edge first.
    QTest::newRow("edge typed over the reference's")
        << QStringList{"ref.3.file=ref_v4.dat", "field.EdgeE=8342.5"};
    QTest::newRow("histogram boxes") << QStringList{"field.HgABoxes=40", "field.HgTBoxes=30"};
    // The recalculations while loading write automatic ranges until the
    // "Auto" switches are set.
    QTest::newRow("histogram range without Auto")
        << QStringList{"check.HgAAuto=false", "field.HgAFrom=1.25", "field.HgATo=3.75",
                       "check.HgTAuto=false", "field.HgTFrom=0.1",  "field.HgTTo=0.9"};
    QTest::newRow("check boxes") << QStringList{"check.MapWGrid=true", "check.RecRatio1=true",
                                                "check.HgValence=false", "check.DispCondsB=true",
                                                "check.FullRangeCB=true"};
    // All of these are expected to be on after reopening, so no two of them may belong to the same
    // exclusive group.
    QTest::newRow("radio buttons") << QStringList{"check.SubPostEforRef=true", "check.NByEJ=true",
                                                  "check.MapDMut2=true",       "check.radioButton=true",
                                                  "check.NonEquivBGVic=true",  "check.HgC1=true"};
    QTest::newRow("Show Map") << QStringList{"showMap=5"};
    QTest::newRow("output") << QStringList{"output=other.dat"};
}

// Applies the steps to one panel, saves it, opens the result in a second panel and checks it
// twice: the controls touched, then the whole set of inputs.
void TestPanelSession::everyKindOfControlSurvives()
{
    QFETCH(QStringList, steps);
    QTemporaryDir out;
    QVERIFY(out.isValid());

    FourPs original;
    QVERIFY(PanelSession::open(original, demo));
    Controls before(original, data.path());
    for (const QString& step : steps) {
        // Split at the first equals sign, so a value may contain another one.
        const int eq = step.indexOf(QLatin1Char('='));
        before.set(step.left(eq), step.mid(eq + 1));
    }
    // A new dE does not refit the background lines, and automatic histogram
    // ranges follow the inputs only at a recalculation; the reopened panel
    // reads every file afresh and so is what a refit and a recalculation give.
    original.setEdge();
    original.calcBoth();
    const QString saved = out.filePath(QStringLiteral("saved.ostra"));
    QVERIFY(PanelSession::save(original, saved));

    FourPs reopened;
    QVERIFY(PanelSession::open(reopened, saved));
    // The files still lie in the shared dataset folder although the session was saved elsewhere,
    // so the expected paths start from there.
    Controls after(reopened, data.path());
    for (const QString& step : steps) {
        const int eq = step.indexOf(QLatin1Char('='));
        const QString key = step.left(eq);
        QCOMPARE(after.get(key), before.expected(key, step.mid(eq + 1)));
    }
    // Catches what the keys alone would not, such as a step that changed some other input on the
    // way through the file.
    QCOMPARE(inputsOf(reopened, out.path()), inputsOf(original, out.path()));
}

// Each file, energy and switch a session sets would otherwise start a
// recalculation of a half-set panel, each logging its refusal and a large
// image set computing maps nobody sees.
void TestPanelSession::openingRecalculatesOnlyAtTheEnd()
{
    FourPs panel;
    // Lines the panel logged before the opening are left out of the count.
    const int before = logLines(panel).size();
    QVERIFY(PanelSession::open(panel, demo));
    const QStringList lines = logLines(panel).mid(before);
    // One line for the opening, three for the NEQ result and three for LCF. A recalculation
    // started while the session was still being set would add lines and break the count.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("Opened the session [%1]").arg(demo));
    QVERIFY(lines[1].startsWith(QLatin1String("Result of NEQ")));
    QVERIFY(lines[2].startsWith(QLatin1String("Fit quality:")));
    QVERIFY(lines[3].startsWith(QLatin1String("Valence = 2.700 +- ")));
    QVERIFY(lines[4].startsWith(QLatin1String("Result of LCF")));
    QVERIFY(lines[5].startsWith(QLatin1String("LCF fit quality: ")));
    QVERIFY(lines[6].startsWith(QLatin1String("LCF: Valence = 2.700 +- ")));
}

void TestPanelSession::resultsReproduced()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FourPs original;
    QVERIFY(PanelSession::open(original, demo));
    // Makes sure there is a map to compare: two panels without results would agree as well.
    QCOMPARE(original.resultWidth(), 32);
    const QString saved = out.filePath(QStringLiteral("saved.ostra"));
    QVERIFY(PanelSession::save(original, saved));

    FourPs reopened;
    QVERIFY(PanelSession::open(reopened, saved));
    compareResults(reopened, original);
    if (QTest::currentTestFailed())
        return;
    // Only the final recalculation's fit is the user's.
    QCOMPARE(reopened.lcfVs4psPointList().size(), 1);
}

// The rows separate three outcomes: a name that cannot be opened keeps the data held before, a
// spectrum file without content drops it, and an image file without content keeps the earlier
// image.
void TestPanelSession::sessionNamesTheFilesRowsHold_data()
{
    // Steps as in everyKindOfControlSurvives, on the demo; the file entry
    // they leave behind; the file that entry must name ("" for none). With a
    // used reference that holds no spectrum every calculation refuses and
    // leaves the results of before on show, which no session can hold: then
    // only the inputs are compared.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("held");
    // False where the steps leave a used row empty, so that the last calculation refuses and there
    // are no new results to compare.
    QTest::addColumn<bool>("computes");

    // A name that reads nothing leaves the row's data, and so its results.
    QTest::newRow("missing name in a reference") << QStringList{"ref.2.file=gone.dat"} << "ref.2.file"
                                                 << "ref_v3.dat" << true;
    QTest::newRow("cleared reference") << QStringList{"ref.1.clear"} << "ref.1.file"
                                       << "ref_v2.dat" << true;
    QTest::newRow("missing name for the target") << QStringList{"target.file=gone.dat"} << "target.file"
                                                 << "target.dat" << true;
    // Clearing a spectrum selector changes only what it shows. The row still holds its data, so
    // the session goes on naming the file the data came from, unlike a cleared image.
    QTest::newRow("cleared target") << QStringList{"target.clear"} << "target.file"
                                    << "target.dat" << true;
    QTest::newRow("missing image") << QStringList{"row.3.image=gone.dat"} << "row.3.image"
                                   << "img_8390.dat" << true;
    // A row shows, holds and saves one image: none once cleared, the one it
    // had after a file that gives none. A used row without an image
    // refuses the map.
    QTest::newRow("cleared image") << QStringList{"row.3.clear"} << "row.3.image"
                                   << "" << false;
    QTest::newRow("image file without pixels") << QStringList{"row.3.image=empty.dat"} << "row.3.image"
                                               << "img_8390.dat" << true;
    // A spectrum file that is there but holds nothing readable empties the row.
    QTest::newRow("reference file without a spectrum") << QStringList{"ref.2.file=empty.dat"} << "ref.2.file"
                                                       << "" << false;
    // The first step empties the row and the second finds nothing to read, so the row stays empty
    // and does not return to ref_v3.dat.
    QTest::newRow("missing name after one that held nothing")
        << QStringList{"ref.2.file=empty.dat", "ref.2.file=gone.dat"} << "ref.2.file"
        << "" << false;
}

void TestPanelSession::sessionNamesTheFilesRowsHold()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, key);
    QFETCH(QString, held);
    QFETCH(bool, computes);
    QTemporaryDir out;
    QVERIFY(out.isValid());

    FourPs original;
    QVERIFY(PanelSession::open(original, demo));
    Controls controls(original, data.path());
    for (const QString& step : steps) {
        const int eq = step.indexOf(QLatin1Char('='));
        // A step without an equals sign, such as row.3.clear, gives an index of -1. left(-1) then
        // returns the whole step as the key, and the value is empty.
        controls.set(step.left(eq), eq < 0 ? QString() : step.mid(eq + 1));
    }
    // Brings the results on show up to date with the steps, since the reopened panel calculates
    // from the saved inputs.
    original.calcBoth();
    // Checked on the captured session before anything is written, so a wrong name is told apart
    // from a fault in saving or reopening. An empty and a null text compare as equal.
    QCOMPARE(Controls::stored(PanelSession::capture(original), key),
             held.isEmpty() ? QString() : controls.path(held));
    const QString saved = out.filePath(QStringLiteral("saved.ostra"));
    QVERIFY(PanelSession::save(original, saved));

    FourPs reopened;
    QVERIFY(PanelSession::open(reopened, saved));
    if (computes) {
        compareResults(reopened, original);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(inputsOf(reopened, out.path()), inputsOf(original, out.path()));
}

void TestPanelSession::relativePathsSurviveMovingTheFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString first = root.filePath(QStringLiteral("first"));
    QVERIFY(writeDemo(first));
    {
        // The block ends the panel's life before the folder is renamed, so what is checked later
        // comes from the saved file alone.
        FourPs panel;
        QVERIFY(PanelSession::open(panel, first + QStringLiteral("/demo.ostra")));
        QVERIFY(PanelSession::save(panel, first + QStringLiteral("/saved.ostra")));
    }
    const QJsonObject json = jsonOf(first + QStringLiteral("/saved.ostra"));
    // A bare name, not a full path, is what lets the folder move.
    QCOMPARE(json.value("references").toArray().at(0).toObject().value("file").toString(),
             QStringLiteral("ref_v2.dat"));

    const QString moved = root.filePath(QStringLiteral("moved"));
    // After the rename the first folder no longer exists, so any full path left in the session
    // would fail to open.
    QVERIFY(QDir().rename(first, moved));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, moved + QStringLiteral("/saved.ostra")));
    QCOMPARE(refSelector(panel, 0)->fileNameText(), moved + QStringLiteral("/ref_v2.dat"));
    // A correct name on show does not prove that the file was read. The flags checked here and in
    // the loop do.
    QVERIFY(refSelector(panel, 0)->valid);
    QVERIFY(panel.spectrumSelectors()[4]->valid);
    for (const AEPoint* row : panel.energyPointRows())
        QVERIFY(row->loaded);
    QCOMPARE(panel.findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->fileNameText(),
             moved + QStringLiteral("/result.dat"));
    // The map could be calculated, so the files found in the new place were usable as data and not
    // merely named.
    QCOMPARE(panel.resultWidth(), 32);
}

void TestPanelSession::refusedFinalCalculationLeavesNoResult()
{
    // The four-points method without a V point refuses; on the way there the
    // non-isosbestic default would have had all it needs.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Starts from the demo's own session and changes only what the case needs.
    QJsonObject s = jsonOf(demo);
    QJsonArray rows = s.value("energyPoints").toArray();
    for (int k = 0; k < rows.size(); ++k) {
        QJsonObject r = rows[k].toObject();
        r.insert("vpoint", false);
        // The edited session is saved in another folder, where the demo's relative names would
        // lead nowhere, so the images get full paths. The first two references and the target get
        // them below for the same reason.
        r.insert("image", data.filePath(r.value("image").toString()));
        rows[k] = r;
    }
    s.insert("energyPoints", rows);
    // Replaces the whole set of switches with the one that selects the four-points method, so the
    // other switches stay at the panel's defaults.
    s.insert("checks", QJsonObject{{"radioButton", true}});
    QJsonArray refs = s.value("references").toArray();
    for (int k = 0; k < 2; ++k) {
        QJsonObject r = refs[k].toObject();
        r.insert("file", data.filePath(r.value("file").toString()));
        refs[k] = r;
    }
    s.insert("references", refs);
    s.insert("target", QJsonObject{{"file", data.filePath("target.dat")}});
    const QString path = out.filePath(QStringLiteral("novpoint.ostra"));
    QVERIFY(writeJson(path, s));

    FourPs panel;
    // Opening succeeds although the calculation refuses: the inputs are all there, and the reason
    // for the refusal goes to the log.
    QVERIFY(PanelSession::open(panel, path));
    const QStringList log = logLines(panel);
    QVERIFY(std::any_of(log.begin(), log.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("V Point is not selected"));
    }));
    // No map, no pixels and an empty result field: a calculation made on the way with the default
    // method would have left something in them.
    QCOMPARE(panel.resultWidth(), 0);
    QVERIFY(panel.resultPixels().isEmpty());
    QVERIFY(panel.findChild<QLineEdit*>(QStringLiteral("CalcRes"))->text().isEmpty());
}

// Each row gives the bytes of a damaged session and a piece of text the refusal has to contain.
void TestPanelSession::brokenSessionLosesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");

    const QByteArray whole = fileBytes(demo);
    // Returns a changed copy and leaves the original bytes as they are. When the text to replace
    // is not found the copy is a valid session, which opens and so fails the row; a change in how
    // the demo is written is therefore noticed.
    const auto edited = [&](const char* from, const char* to) {
        QByteArray b = whole;
        return b.replace(from, to);
    };
    QTest::newRow("not JSON") << QByteArray("EdgeE 8350\n") << "not JSON";
    // The length is given because the bytes contain zeros: without it the array would end at the
    // first of them, after 8 bytes instead of 10.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << "not JSON";
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << "not JSON";
    QTest::newRow("wrong ostraSession")
        << edited("\"ostraSession\": 1", "\"ostraSession\": 7") << "version 7";
    QTest::newRow("missing reference file") << edited("ref_v3.dat", "ref_gone.dat") << "ref_gone.dat";
    QTest::newRow("missing image") << edited("img_8475.dat", "img_gone.dat") << "img_gone.dat";
    // A single dot names the session's own folder, which exists but cannot be read as an image.
    QTest::newRow("a folder for an image")
        << edited("\"img_8475.dat\"", "\".\"") << "is not a regular file (a folder)";
    // Reading this device never reaches an end, so it has to be refused by its kind before any
    // reading starts.
    QTest::newRow("a device for an image")
        << edited("\"img_8475.dat\"", "\"/dev/zero\"") << "is not a regular file (a device)";
    QTest::newRow("a pipe for an image")
        << edited("\"img_8475.dat\"", "\"pipe.fifo\"") << "is not a regular file (a pipe)";
    QTest::newRow("a device for a reference")
        << edited("\"ref_v3.dat\"", "\"/dev/urandom\"") << "is not a regular file (a device)";
    // The version is raised to 3 together with the new key, as in the sessions that a panel using
    // errors or gain writes.
    QTest::newRow("errors neither residual nor counts")
        << edited("\"ostraSession\": 1", "\"ostraSession\": 3, \"errors\": \"sometimes\"")
        << "errors is \"sometimes\"";
    QTest::newRow("gain not positive") << edited("\"ostraSession\": 1", "\"ostraSession\": 3, \"gain\": -2")
                                       << "gain is not a positive number";
    // The name is put in without a comma after it, which is valid JSON only as long as the demo's
    // own list is empty.
    QTest::newRow("missing display-only file")
        << edited("\"displayOnly\": [", "\"displayOnly\": [\"disp_gone.dat\"") << "disp_gone.dat";
}

void TestPanelSession::brokenSessionLosesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    // Beside the dataset, so that the names in it would be found.
    const QString path = data.filePath(QStringLiteral("broken.ostra"));
    QVERIFY(writeBytes(path, bytes));
    // Were it opened, the open would wait for a writer: the test would hang.
    const QString pipe = data.filePath(QStringLiteral("pipe.fifo"));
    // The pipe stays in the shared folder between rows, so it is made only when it is not there
    // yet.
    QVERIFY(QFileInfo::exists(pipe) || ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);

    Body body;
    QVERIFY(body.openSession(demo));
    FourPs* work = body.panel();
    // A change that is in no file: if the failed opening reloaded the demo or started an empty
    // panel, this valence would be lost and the inputs would differ.
    Controls(*work, data.path()).set(QStringLiteral("ref.1.valence"), QStringLiteral("2.25"));
    const QByteArray inputs = inputsOf(*work, data.path());
    const int results = work->resultPixels().size();

    QString message;
    QVERIFY(!body.openSession(path, &message));
    // The same panel object has to be in place, not a new one with equal contents.
    QCOMPARE(body.panel(), work);
    // The message names both the session and the reason, so the user can tell which file to look
    // at.
    QVERIFY2(message.contains(path) && message.contains(says), qPrintable(message));
    // The caller's message and the last line of the panel's log are the same text.
    QCOMPARE(logLines(*work).last(), message);
    QCOMPARE(inputsOf(*work, data.path()), inputs);
    QCOMPARE(work->resultPixels().size(), results);
    // Leaves the shared folder without the broken session once the row has passed.
    QFile::remove(path);
}

void TestPanelSession::unknownKeysIgnored()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QJsonObject s = jsonOf(demo);
    // Unknown keys are tried at three levels: at the top, inside a reference and among the fields.
    s.insert("colourScheme", "dark");
    QJsonArray refs = s.value("references").toArray();
    QJsonObject first = refs[0].toObject();
    first.insert("comment", QJsonObject{{"by", "hand"}});
    refs[0] = first;
    s.insert("references", refs);
    // NoSuchField names no widget, while CalcRes is a field that shows a result. The text typed
    // for it must not be taken over, which the comparison of field values below would show.
    s.insert("fields", QJsonObject{{"EdgeE", "8350"}, {"NoSuchField", "1"}, {"CalcRes", "typed"}});
    // Written beside the dataset, because the session keeps the demo's relative file names.
    const QString path = data.filePath(QStringLiteral("unknown.ostra"));
    QVERIFY(writeJson(path, s));

    FourPs plain, extra;
    QVERIFY(PanelSession::open(plain, demo));
    QVERIFY(PanelSession::open(extra, path));
    QCOMPARE(inputsOf(extra, out.path()), inputsOf(plain, out.path()));
    QCOMPARE(PanelSession::fieldValues(extra), PanelSession::fieldValues(plain));
    QFile::remove(path);
}

void TestPanelSession::failedSaveSaysSo()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FourPs panel;
    // The parent folders do not exist and saving does not create them, so the write has to fail.
    const QString path = out.filePath(QStringLiteral("no/such/folder/s.ostra"));
    QVERIFY(!PanelSession::save(panel, path));
    // Failure is reported twice, by the return value and by a log line that names the path.
    QVERIFY(logLines(panel).last().startsWith(QStringLiteral("Can't save the session [%1]").arg(path)));
    QVERIFY(!QFile::exists(path));
}

// The picture of the map shown takes the window's colours and range; the
// values go out as they are, the data map's as the window reads them.
void TestPanelSession::mapExportsFollowTheWindow()
{
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    DispMBase* map = panel.resultMapWindow();
    map->show();
    QVERIFY(QTest::qWaitForWindowExposed(map));
    // Runs the event loop until the area has its scale; the range is set by hand only after that.
    QTRY_VERIFY(map->area()->scaleSet);
    map->setZRange(2.6, 2.8);  // narrower than the valence's automatic range
    QTemporaryDir out;
    const MapKind kind = MapKind::Valence;
    const MapResult& r = panel.lastMapResult();
    QString error;
    // The fourth argument chooses between the window's colours and range and the automatic ones.
    // Both pictures are written so that they can be compared below.
    QVERIFY2(panel.exportResultMap(out.filePath("shown.png"), kind, true, error), qPrintable(error));
    QVERIFY(panel.exportResultMap(out.filePath("auto.png"), kind, false, error));
    const QImage shown(out.filePath("shown.png"));
    const QImage automatic(out.filePath("auto.png"));

    // Rebuilds the picture's layout from the window's colour bar and the size of the result, which
    // tells where in the picture the map begins and how large one map pixel is drawn.
    MapImageSource source = MapImageSource::fromBar(*map->colorBar());
    source.map.width = r.width;
    source.map.height = r.height;
    const MapImageLayout l = MapImage::layoutOf(source);
    // Has to hold before single pixels are read, since the positions below are worked out from
    // this layout.
    QCOMPARE(shown.size(), l.size);
    int differ = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // Picture rows run downwards and map rows upwards. In a map 32 rows high, y = 0 is
            // drawn 31 rows below the top, and a map pixel covers a block of l.scale picture
            // pixels, of which the top left one is read.
            const QPoint at = l.map.topLeft() + QPoint(x, r.height - 1 - y) * l.scale;
            const double v = r.value(qint64(y) * r.width + x, r.entryOf(kind));
            QCOMPARE(shown.pixel(at), map->colorBar()->rgbAt(v));
            // Counts the places where the automatic picture has another colour.
            differ += shown.pixel(at)
                      != automatic.pixel(MapImage::layoutOf(source).map.topLeft()
                                         + QPoint(x, r.height - 1 - y) * l.scale);
        }
    // Without a difference the test could not tell an export that follows the window from one that
    // ignores it.
    QVERIFY(differ > 0);

    QVERIFY(panel.exportDataMap(out.filePath("data.tif"), error));
    const AEPoint* row = panel.energyPointRows().first();
    const PixelView image(row);
    TiffStack stack;
    DetectorFrame frame;
    // The order matters: a frame can be read only after the stack is open, and && stops at the
    // first failure.
    QVERIFY(stack.open(out.filePath("data.tif"), error) && stack.readFrame(0, frame, error));
    QCOMPARE(stack.width(), row->width);
    // The file's first row is the top of the image, so map row y is found at height - 1 - y. The
    // expected value goes through float because the file keeps single precision; compared as a
    // double it would differ in the last digits.
    for (int y = 0; y < row->height; ++y)
        for (int x = 0; x < row->width; ++x)
            QCOMPARE(frame.samples[size_t(row->height - 1 - y) * row->width + x],
                     double(float(image.at(qint64(y) * row->width + x))));

    // A suffix that is not supported is refused, and the message has to name one that is.
    QVERIFY(!panel.exportResultMap(out.filePath("map.jpg"), kind, true, error));
    QVERIFY(error.contains(".tif"));
    map->close();
}

// The four-points methods give the fit quality and no other kind: an
// export of another kind once wrote the zeros the map held for it.
void TestPanelSession::exportsOnlyTheKindsTheMethodGives()
{
    FourPs panel;
    QVERIFY(PanelSession::open(panel, demo));
    panel.findChild<QAbstractButton*>(QStringLiteral("radioButton"))->click();
    panel.findChild<QAbstractButton*>(QStringLiteral("TypeTMKisLS"))->click();
    // Confirms that the two clicks really selected a four-points method; with the default one a
    // valence export would be expected to work.
    QVERIFY(!panel.resultIsNonEquiv());
    // The map itself was calculated, so the refusal below can only concern the kind asked for.
    QVERIFY(panel.lastMapRefusal().isEmpty());
    QTemporaryDir out;
    QString error;
    QVERIFY2(panel.exportResultMap(out.filePath("residual.tif"), MapKind::Residual, false, error),
             qPrintable(error));
    QVERIFY(!panel.exportResultMap(out.filePath("valence.tif"), MapKind::Valence, false, error));
    QCOMPARE(error, QStringLiteral("The map of this method has no Valence values to export."));
    // The refusal comes before anything is created, so no empty or partial file is left behind.
    QVERIFY(!QFile::exists(out.filePath("valence.tif")));
}

// The window does not run the full-spectrum analysis, but a session opened
// there and saved again, or written beside a result, must not lose it.
// Where the errors come from and the gain are kept once chosen, as are SD
// kinds that are on; a session that uses none of them is written as before
// they existed, without their keys or buttons.
void TestPanelSession::errorsAndGainSurvive()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FourPs plain;
    QVERIFY(PanelSession::open(plain, demo));
    const QString untouched = out.filePath(QStringLiteral("untouched.ostra"));
    QVERIFY(PanelSession::save(plain, untouched));
    const QByteArray bytes = fileBytes(untouched);
    // The raw bytes are searched, so a key is found at any depth. SD followed by a quotation mark
    // matches any key or text that ends in SD.
    QVERIFY(!bytes.contains("\"errors\"") && !bytes.contains("\"gain\"") && !bytes.contains("SD\""));
    QVERIFY(bytes.contains("\"ostraSession\": 1"));

    FourPs original;
    QVERIFY(PanelSession::open(original, demo));
    // Index 1 is the entry saved as "counts", as the check on the written file shows.
    original.findChild<QComboBox*>(QStringLiteral("ErrorsFrom"))->setCurrentIndex(1);
    original.findChild<QLineEdit*>(QStringLiteral("GainE"))->setText(QStringLiteral("2.5"));
    original.findChild<QAbstractButton*>(QStringLiteral("RecValenceSD"))->setChecked(true);
    const QString saved = out.filePath(QStringLiteral("saved.ostra"));
    QVERIFY(PanelSession::save(original, saved));
    const QJsonObject o = QJsonDocument::fromJson(fileBytes(saved)).object();
    // The version rises from 1 to 3 only because the new settings are used.
    QCOMPARE(o.value("ostraSession").toInt(), 3);
    QCOMPARE(o.value("errors").toString(), QStringLiteral("counts"));
    QCOMPARE(o.value("gain").toDouble(), 2.5);
    QCOMPARE(o.value("checks").toObject().value("RecValenceSD").toBool(), true);
    // A kind of SD that is switched off is left out altogether instead of being written as false.
    QVERIFY(!o.value("checks").toObject().contains("RecRatio1SD"));

    FourPs reopened;
    QVERIFY(PanelSession::open(reopened, saved));
    QCOMPARE(reopened.findChild<QComboBox*>(QStringLiteral("ErrorsFrom"))->currentIndex(), 1);
    QCOMPARE(reopened.findChild<QLineEdit*>(QStringLiteral("GainE"))->text(), QStringLiteral("2.5"));
    QVERIFY(reopened.isRecorded(MapKind::ValenceSD));
    // The demo's plain text images have no counts: the map says which row.
    QVERIFY(logLines(reopened).filter(QStringLiteral("has no counts to take errors from")).size() > 0);
}

// One row per layout of the demo program, because the counts reach the panel by another reader in
// each.
void TestPanelSession::countsCoverTheTruth_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("intensity pairs") << "pair";
    QTest::newRow("TIFF frames, one flat and dark field") << "tiff";
    QTest::newRow("HDF5 frames, fields averaged") << "hdf5";
}

// Errors from the counts, read through each reader that knows them: on the
// demo maker's Poisson images the true valence lies within one SD of the
// mapped one for 68 % of the pixels and within two for 95 %.
void TestPanelSession::countsCoverTheTruth()
{
    QFETCH(QString, layout);
    QTemporaryDir dir;
    QProcess demoMaker;
    // The seed is fixed, so the images and the shares worked out below are the same on every run.
    demoMaker.start(QStringLiteral(OSTRA_DEMO_EXE),
                    {"--size", "64", "--layout", layout, "--counts", "10000", "--seed", "3", dir.path()});
    QVERIFY(demoMaker.waitForFinished(120000) && demoMaker.exitCode() == 0);
    QString session;
    // The session's file name is not assumed; whatever name with the .ostra suffix the layout
    // produced is taken.
    for (const QString& name : QDir(dir.path()).entryList({"*.ostra"}))
        session = dir.filePath(name);
    // The demo's session is edited before it is opened: errors from counts, the version that goes
    // with them, and the SD map switched on.
    QJsonObject o = jsonOf(session);
    o["ostraSession"] = 3;
    o["errors"] = QStringLiteral("counts");
    QJsonObject checks = o["checks"].toObject();
    checks["RecValenceSD"] = true;
    o["checks"] = checks;
    QVERIFY(writeJson(session, o));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, session));
    const MapResult& map = panel.lastMapResult();
    // Without the SD map there is nothing to divide by. On failure the panel's log is printed,
    // which says why it is missing.
    QVERIFY2(map.hasKind(MapKind::ValenceSD), qPrintable(logLines(panel).join('\n')));
    A2DData truth;
    QVERIFY(loadProcessedImage(dir.filePath("truth_fraction.2dd"), truth));
    // Starts as NaN, so a pixel that the true map lacks gives a deviation that is not finite and
    // is skipped below instead of counting as a fraction of 0.
    QVector<double> fraction(truth.width * truth.height, qQNaN());
    for (int k = 0; k < truth.pixelCount(); ++k)
        fraction[int(truth.pixelY(k)) * truth.width + int(truth.pixelX(k))] = truth.absorbanceAt(k);
    int n = 0, one = 0, two = 0;
    for (qint64 i = 0; i < map.count(); ++i) {
        const double f = fraction.value(int(map.y(i)) * truth.width + int(map.x(i)), qQNaN());
        // The two references have valences 2 and 3, so a fraction of 0.3 means 2.0 * 0.3 + 3.0 *
        // 0.7 = 2.7. Dividing the error by the pixel's own SD gives z, the deviation in units of
        // SD.
        const double z = (map.value(i, map.entryOf(MapKind::Valence)) - (2.0 * f + 3.0 * (1.0 - f)))
                         / map.value(i, map.entryOf(MapKind::ValenceSD));
        // Drops pixels without a true value or a result, and those where an SD of zero makes the
        // ratio infinite.
        if (!std::isfinite(z))
            continue;
        ++n;
        one += std::fabs(z) < 1.0 ? 1 : 0;
        two += std::fabs(z) < 2.0 ? 1 : 0;
    }
    // Of 64 * 64 = 4096 pixels nearly all have to take part; otherwise good shares could come from
    // a few pixels.
    QVERIFY(n > 4000);
    qInfo("%s: %.3f within 1 SD, %.3f within 2 SD", qPrintable(layout), double(one) / n, double(two) / n);
    // With 4096 independent pixels a share near 0.683 scatters by about 0.007, so 0.03 is some
    // four times that. Errors estimated too large fail here just as errors too small do, since the
    // share is bounded on both sides.
    QVERIFY(std::fabs(double(one) / n - 0.683) <= 0.03);
    QVERIFY(std::fabs(double(two) / n - 0.955) <= 0.02);
}

// Choosing counting statistics in the window reads the counts of the rows
// already held, and choosing the residual again lets them go.
void TestPanelSession::choosingCountsReadsTheRows()
{
    QTemporaryDir dir;
    QProcess demoMaker;
    demoMaker.start(QStringLiteral(OSTRA_DEMO_EXE), {"--size", "32", "--layout", "pair", dir.path()});
    QVERIFY(demoMaker.waitForFinished(60000) && demoMaker.exitCode() == 0);
    FourPs panel;
    QVERIFY(PanelSession::open(panel, dir.filePath("demo.ostra")));
    // Counts the loaded rows that hold a variance for their absorbance, which they have only while
    // the counts are in use.
    const auto counted = [&panel] {
        int n = 0;
        for (const AEPoint* row : panel.energyPointRows())
            n += row->loaded && row->absorbanceVariance() ? 1 : 0;
        return n;
    };
    QCOMPARE(counted(), 0);  // nothing read that nobody asked for
    auto* errors = panel.findChild<QComboBox*>(QStringLiteral("ErrorsFrom"));
    errors->setCurrentIndex(1);
    // Changing the choice is enough: the variance appears in the rows at once, without reopening
    // the session or calculating.
    QCOMPARE(counted(), 8);
    const int before = logLines(panel).size();
    // The calculation has to use the counts without complaint; only the log lines written from
    // here on are searched.
    panel.calcBoth();
    QCOMPARE(logLines(panel).mid(before).filter(QStringLiteral("has no counts")).size(), 0);
    QVERIFY(panel.lastMapResult().count() > 0);
    errors->setCurrentIndex(0);
    QCOMPARE(counted(), 0);
}

// Changes the stack settings in the session file itself, sends the file through a panel by opening
// and saving, and compares the stack part before and after.
void TestPanelSession::stackSettingsSurviveASave()
{
    QTemporaryDir dir;
    QProcess demoRun;
    demoRun.start(QStringLiteral(OSTRA_DEMO_EXE),
                  {"--size", "32", "--layout", "hdf5", "--frames", "12", dir.path()});
    QVERIFY(demoRun.waitForFinished(60000) && demoRun.exitCode() == 0);
    const QString path = dir.filePath(QStringLiteral("demo.ostra"));
    SessionFile s;
    QString error;
    QVERIFY2(SessionFile::read(path, s, error), qPrintable(error));
    // The stack part is optional and has to be present before the reference below is taken from
    // it.
    QVERIFY(s.stack);
    // A reference into s, so the new settings are changed in place and s.stack serves later as the
    // expected value.
    SessionFile::Stack& st = *s.stack;
    st.components = 4;
    st.clusters = 3;
    st.lines = QStringLiteral("victoreen");
    st.fitRange = SessionFile::Range{8300, 8450};
    // Overwrites the demo's session in its own folder, so the relative names in it stay valid.
    QVERIFY2(s.write(path, error), qPrintable(error));

    FourPs panel;
    QVERIFY(PanelSession::open(panel, path));
    const QString saved = dir.filePath(QStringLiteral("saved.ostra"));
    QVERIFY(PanelSession::save(panel, saved));
    SessionFile back;
    QVERIFY2(SessionFile::read(saved, back, error), qPrintable(error));
    QVERIFY(back.stack);
    QCOMPARE(back.versionNeeded(), 3);
    // The expected session is the one read back with only its stack part replaced by the settings
    // written before. The rest is equal by construction, so a difference can come only from the
    // stack.
    QCOMPARE(back.toJson(dir.path()), [&] {
        SessionFile want = back;
        want.stack = s.stack;
        return want.toJson(dir.path());
    }());
}

// The panels are widgets and need a full application object, so unlike a guiless test this one
// needs a usable Qt platform to run.
QTEST_MAIN(TestPanelSession)
#include "tst_panelsession.moc"
