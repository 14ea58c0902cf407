/*
 * Drives a real FourPs panel through its widgets and compares what the user would see, such as
 * fields, table cells and log lines, with the spectra, image rows and windows behind it. Each test
 * builds its own panel, while the temporary directory is shared and must first be filled by
 * initTestCase with two reference spectra and a target. Helpers find widgets by object name or
 * table position; choosing a file, clicking or typing then sets the panel's own slots going.
 * Several tests count log lines: with the start-up settings a full recalculation ends in three
 * refusals, so three new lines mean exactly one run.
 */
#include <QtTest>
#include <QLoggingCategory>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QRadioButton>
#include <QTranslator>

#include "TypeInto.h"
#include "AEPoint.h"
#include "AFileSelect.h"
#include "AMutE.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "MarkLine.h"
#include "MarkLines.h"
#include "PanelFixtures.h"

using namespace PanelFixtures;

namespace {

// Searches the panel's whole object tree, so it reaches layouts and button groups as well as
// widgets. The result is null when no child has both this name and type T, and callers mostly use
// it unchecked, so a name here has to match the object name set in the panel.
template <typename T>
T* named(const FourPs& panel, const char* name)
{
    return panel.findChild<T*>(QString::fromLatin1(name));
}

// Searches inside one reference row and not the whole panel, because the rows repeat the same
// object names: each has its own "Valence", and a panel-wide search could return another row's
// field.
QLineEdit* rowField(const ARefFile* row, const char* name)
{
    return row->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The panels here are never shown, so their buttons have no laid-out geometry
// for a mouse event to hit: buttons are pressed with click().

// Typing a new text into a field and pressing Return, as the user does.

const QStringList kStartRefusals = {
    QStringLiteral("Number of valied Ref Files is 0, which is less than 2."),
    QStringLiteral("Number of valied Ref Files is 0, which is less than 2."),
    QStringLiteral("Energy Range is not selected, which should by selected by CB of TR."),
};

}  // namespace

// QtTest finds the tests through the meta-object, so a test has to be declared as a private slot
// to run at all. A slot with the _data suffix is not a test: it is called beforehand to build a
// table, and the slot of the same name without the suffix then runs once for each row.
class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void startUpLogHoldsTwoRecalculations();
    void startUpTable();
    void tableHeaders_data();
    void tableHeaders();
    void tableHeadersInJapanese();
    void leavesNoWindowBehind();

    void edgeFields_data();
    void edgeFields();
    void referenceMovesEdgeOfEverySpectrum();
    void displayOnlyFiles();
    void removeWithNothingToRemove();
    void removeCurrentEntry();
    void directoriesFollowLastChoice();

    void referenceFillsItsColumn();
    void editedEnergy_data();
    void editedEnergy();
    void severalImagesFillRowsFromTop_data();
    void severalImagesFillRowsFromTop();
    void muCellsShowWholeNumbers_data();
    void muCellsShowWholeNumbers();
    void resultDialogKeepsItsOwnFolder();
    void showMapChoice();

    void markerSets();
    void markersSetEdgeAndRecalculate();
    void methodSwitchRecalculatesOnce();

    void selectedMapKind_data();
    void selectedMapKind();
    void recordedAndNames_data();
    void recordedAndNames();
    void allMutNormMode_data();
    void allMutNormMode();
    void refValenceRange();
    void seriesShownFollowFittedRows();

private:
    // Lives as long as the test object and is deleted with it, so the files that tests write need
    // no clean-up. Tests share it, which is why each one that writes files uses names or
    // subfolders of its own.
    QTemporaryDir dir;
    // Only joins the names; the file need not exist and is not created.
    QString path(const QString& name) const { return dir.filePath(name); }
};

// QtTest calls this once before the tests and runs none of them if a check here fails, so they can
// rely on the three fixture files being present.
void TestPanel::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeRef1(path("ref1.dat")));
    QVERIFY(writeRef2(path("ref2.dat")));
    QVERIFY(writeTarget(path("target.dat")));
}

// Building a panel runs the calculation twice while no reference has a file, and each run logs the
// same three refusals, six lines in all. The exact list is compared, so one more signal firing
// during construction would show up here.
void TestPanel::startUpLogHoldsTwoRecalculations()
{
    FourPs panel;
    QCOMPARE(logLines(panel), kStartRefusals + kStartRefusals);
}

void TestPanel::startUpTable()
{
    FourPs panel;
    // Six rows start with an energy and the last two start empty. Other tests rely on this, for
    // example to show that rows without an energy are left alone.
    const char* energies[] = {"8313", "8381", "8390", "8404.5", "8460", "8475", "", ""};
    for (int r = 0; r < 8; ++r) {
        // Each cast gives null for a missing cell or a widget of another class, so the five
        // pointers are checked together before any of them is used.
        auto* use = qobject_cast<QCheckBox*>(tableCell(panel, r, 1));
        auto* vPoint = qobject_cast<QCheckBox*>(tableCell(panel, r, 2));
        auto* lcf = qobject_cast<QCheckBox*>(tableCell(panel, r, 3));
        auto* show = qobject_cast<QRadioButton*>(tableCell(panel, r, 11));
        auto* number = qobject_cast<QLabel*>(tableCell(panel, r, 0));
        QVERIFY(use && vPoint && lcf && show && number);
        QCOMPARE(use->isChecked(), r < 4);
        QCOMPARE(vPoint->isChecked(), r == 2);
        QVERIFY(!lcf->isChecked());
        QCOMPARE(show->isChecked(), r == 0);
        // The field width of 2 pads single digits with a space, so the first row's label reads "
        // 1" and not "1".
        QCOMPARE(number->text(), QString("%1").arg(r + 1, 2));
        QCOMPARE(energyField(panel, r)->text(), QString::fromLatin1(energies[r]));
        for (int k = 0; k < 5; ++k)
            QVERIFY(muField(panel, r, k)->text().isEmpty());
        QVERIFY(qobject_cast<AFileSelect*>(tableCell(panel, r, 10)));
        // The rows' own frames stay out of sight; their cells live in the table.
        QVERIFY(!panel.energyPointRows()[r]->isVisible());
        QCOMPARE(tableCell(panel, r, 1)->parentWidget(), named<QWidget>(panel, "FourPsFiles"));
    }
    auto* grid = named<QGridLayout>(panel, "CLayout");
    // Grid rows 0 and 1 hold the headings and the eight energy rows come next, which puts the
    // selector for several images in grid row 10, below the single-image selectors of column 10.
    QCOMPARE(grid->itemAtPosition(10, 10)->widget(), static_cast<QWidget*>(panel.mapFilesSelector()));
    QVERIFY(panel.mapFilesSelector()->multi);

    const QStringList refNames = {"Ref 1", "Ref 2", "Ref 3", "Ref 4"};
    for (int k = 0; k < 4; ++k) {
        const ARefFile* row = panel.referenceRows()[k];
        QCOMPARE(row->findChild<QLabel*>("RefName")->text(), refNames[k]);
        QCOMPARE(row->findChild<QRadioButton*>("UseCB")->isChecked(), k < 2);
        QCOMPARE(rowField(row, "Valence")->text(), QString::number(k));
        QCOMPARE(row->parentWidget(), named<QWidget>(panel, "frame_11"));
    }
}

// Row and column are raw grid positions with the headings counted. A heading of span 1 is one half
// of a pair, such as "Non" in row 0 over "Equiv." in row 1, while span 2 covers both heading rows.
// The text "mut" stands in two columns, so those table rows need names that differ from their
// text.
void TestPanel::tableHeaders_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowSpan");

    QTest::newRow("No.") << 0 << 0 << "No." << 2;
    QTest::newRow("Use") << 0 << 1 << "Use" << 2;
    QTest::newRow("Non") << 0 << 2 << "Non" << 1;
    QTest::newRow("Equiv.") << 1 << 2 << "Equiv." << 1;
    QTest::newRow("LCF") << 0 << 3 << "LCF" << 1;
    QTest::newRow("F.P.") << 1 << 3 << "F.P." << 1;
    QTest::newRow("Eng.") << 0 << 4 << "Eng." << 1;
    QTest::newRow("[eV]") << 1 << 4 << "[eV]" << 1;
    QTest::newRow("mut 1") << 0 << 5 << "mut" << 1;
    QTest::newRow("Ref.1") << 1 << 5 << "Ref.1" << 1;
    QTest::newRow("Ref.4") << 1 << 8 << "Ref.4" << 1;
    QTest::newRow("mut target") << 0 << 9 << "mut" << 1;
    QTest::newRow("Target") << 1 << 9 << "Target" << 1;
    QTest::newRow("Select 2D Map Data") << 0 << 10 << "Select 2D Map Data" << 2;
    QTest::newRow("Show") << 0 << 11 << "Show" << 1;
    QTest::newRow("Map") << 1 << 11 << "Map" << 1;
}

void TestPanel::tableHeaders()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, rowSpan);

    FourPs panel;
    auto* grid = named<QGridLayout>(panel, "CLayout");
    QLayoutItem* item = grid->itemAtPosition(row, column);
    QVERIFY(item);
    auto* label = qobject_cast<QLabel*>(item->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    int r = 0, c = 0, rs = 0, cs = 0;
    // itemAtPosition finds a label from any grid cell it covers, so it cannot tell a span of 1
    // from a span of 2. The position is looked up again by index to get the span; only rs is used.
    grid->getItemPosition(grid->indexOf(label), &r, &c, &rs, &cs);
    QCOMPARE(rs, rowSpan);
    // The alignment also carries vertical flags, which would make a direct comparison with a
    // horizontal value fail.
    const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask;
    QCOMPARE(horizontal, column == 10 ? Qt::AlignLeft : Qt::AlignHCenter);
}

void TestPanel::tableHeadersInJapanese()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ostrel_ja_JP.qm")));
    // Installed before the panel is built, because the texts checked below, the first log line
    // among them, are produced during construction.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    {
        FourPs panel;
        auto* grid = named<QGridLayout>(panel, "CLayout");
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget())->text(),
                 QString::fromUtf8("使用"));
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(1, 9)->widget())->text(),
                 QString::fromUtf8("未知試料"));
        QCOMPARE(panel.referenceRows()[1]->findChild<QLabel*>("RefName")->text(), QString::fromUtf8("標準2"));
        QCOMPARE(logLines(panel).first(), QString::fromUtf8("有効な標準ファイルが0個で、2個未満です。"));
    }
    // The inner block has already destroyed the panel, so none is alive when the language changes
    // back. Later tests expect the English texts. If a check above returns early, the destructor
    // of QTranslator removes it instead.
    QCoreApplication::removeTranslator(&translator);
}

// The panel owns its parentless windows and rows: a panel that goes must take
// them along, also when a field of it still has the focus.
void TestPanel::leavesNoWindowBehind()
{
    // Other top-level widgets may already exist in the process, so the test compares the sets
    // before and after instead of expecting an empty list.
    const QWidgetList before = QApplication::topLevelWidgets();
    {
        FourPs panel;
        QVERIFY(panel.displayWindow()->isWindow());
        QVERIFY(!panel.displayWindow()->isVisible());
        QVERIFY(panel.resultMapWindow()->isWindow());
        QVERIFY(!panel.dataMapWindow()->isVisible());
        // The panel has to be visible and exposed for a field to take the keyboard focus. The
        // digit typed below leaves an edit open with no Return, so the panel is destroyed while a
        // focused field holds an unfinished change.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* edge = named<QLineEdit>(panel, "EdgeE");
        edge->setFocus();
        QTest::keyClicks(edge, "1");
    }
    QWidgetList after = QApplication::topLevelWidgets();
    // topLevelWidgets promises no order, so both lists of pointers are sorted before they are
    // compared.
    std::sort(after.begin(), after.end());
    QWidgetList expected = before;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(after, expected);
}

// The second and third fields are offsets from the edge: 8345.5 with -20 and 60 gives regions
// ending at 8325.5 and starting at 8405.5. Text that is no number counts as 0, so "x" and "1e" put
// both limits on the edge itself, 8340, and an emptied edge leaves the bare offsets -50 and 100.
void TestPanel::edgeFields_data()
{
    QTest::addColumn<QString>("edgeText");
    QTest::addColumn<QString>("preText");
    QTest::addColumn<QString>("postText");
    QTest::addColumn<double>("edge");
    QTest::addColumn<double>("preEnd");
    QTest::addColumn<double>("postStart");

    QTest::newRow("defaults") << "8350"
                              << "-50"
                              << "100" << 8350.0 << 8300.0 << 8450.0;
    QTest::newRow("edge emptied") << ""
                                  << "-50"
                                  << "100" << 0.0 << -50.0 << 100.0;
    QTest::newRow("not numbers") << "8340"
                                 << "x"
                                 << "1e" << 8340.0 << 8340.0 << 8340.0;
    QTest::newRow("moved") << "8345.5"
                           << "-20"
                           << "60" << 8345.5 << 8325.5 << 8405.5;
}

// Every spectrum, the display-only ones included, takes the edge and both
// regions from the three fields.
void TestPanel::edgeFields()
{
    QFETCH(QString, edgeText);
    QFETCH(QString, preText);
    QFETCH(QString, postText);
    QFETCH(double, edge);
    QFETCH(double, preEnd);
    QFETCH(double, postStart);

    FourPs panel;
    panel.receiveNewDispFiles({path("target.dat")});
    QCOMPARE(panel.displayOnlySpectra().size(), 1);
    // The edge is typed last, so the expected limits can only come out if a change of one field is
    // combined with what the other two already hold.
    typeInto(named<QLineEdit>(panel, "PreEEndDE"), preText);
    typeInto(named<QLineEdit>(panel, "PostEStartDE"), postText);
    typeInto(named<QLineEdit>(panel, "EdgeE"), edgeText);

    // A spectrum selector is itself an AMutE, so the selectors and the display-only spectrum can
    // go through one loop.
    QVector<const AMutE*> all;
    for (const AXafsFileSelect* s : panel.spectrumSelectors())
        all.append(s);
    // Four references and the target. The fixed count keeps the loop below from passing on an
    // empty list.
    QCOMPARE(all.size(), 5);
    all.append(panel.displayOnlySpectra().first());
    for (const AMutE* m : all) {
        QCOMPARE(m->edge, edge);
        QCOMPARE(m->preEdgeEnd, preEnd);
        QCOMPARE(m->postEdgeStart, postStart);
    }
}

void TestPanel::referenceMovesEdgeOfEverySpectrum()
{
    FourPs panel;
    // The target is loaded twice, for display only and in the fifth selector, before reference 1
    // is chosen. Both copies therefore already hold lines fitted with the old edge, and the test
    // can see whether they are fitted again.
    panel.receiveNewDispFiles({path("target.dat")});
    choose(panel.spectrumSelectors()[4], path("target.dat"));
    AXafsFileSelect* ref1 = panel.spectrumSelectors()[0];
    choose(ref1, path("ref1.dat"));
    QVERIFY(ref1->valid);

    auto* edgeField = named<QLineEdit>(panel, "EdgeE");
    // The edge goes through the field as text with six significant digits, so an edge found at
    // 8345.678 would become 8345.68. The comparisons below therefore start from the number read
    // back from the field and not from findEdge.
    QCOMPARE(edgeField->text(), QString::number(ref1->findEdge(), 'g', 6));
    // With the cursor at the start, a field too narrow for its text shows the leading digits.
    QCOMPARE(edgeField->cursorPosition(), 0);
    const double e0 = edgeField->text().toDouble();

    // Lines fitted afresh with the new regions, as a spectrum read on its own
    // and given those regions has them.
    AMutE fresh;
    QVERIFY(fresh.readFile(path("target.dat")));
    fresh.edge = e0;
    fresh.preEdgeEnd = e0 - 50;
    fresh.postEdgeStart = e0 + 100;
    fresh.fitLines();

    QVector<const AMutE*> all;
    for (const AXafsFileSelect* s : panel.spectrumSelectors())
        all.append(s);
    all.append(panel.displayOnlySpectra().first());
    for (const AMutE* m : all) {
        QCOMPARE(m->edge, e0);
        QCOMPARE(m->preEdgeEnd, e0 - 50);
        QCOMPARE(m->postEdgeStart, e0 + 100);
    }
    // Only these two hold target.dat, the data that fresh was fitted to. Selector 0 holds ref1.dat
    // and the other three hold no file, so their coefficients have nothing to match here.
    const AMutE* refitted[] = {panel.spectrumSelectors()[4], panel.displayOnlySpectra().first()};
    for (const AMutE* m : refitted) {
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(m->preCoef[c], fresh.preCoef[c]);
            QCOMPARE(m->postCoef[c], fresh.postCoef[c]);
        }
    }
}

void TestPanel::displayOnlyFiles()
{
    FourPs panel;
    choose(panel.spectrumSelectors()[0], path("ref1.dat"));
    // The file without content is placed between two good ones in the choice. It has to be dropped
    // without upsetting the pairing of list entries and spectra, so index 1 of both must be the
    // third chosen path.
    QFile empty(path("empty.dat"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    auto* list = named<QComboBox>(panel, "SelectedFs");
    // Counted after reference 1 is loaded, so the lines logged by that choice do not enter the
    // difference checked below.
    const int logBefore = logLines(panel).size();

    const QStringList chosen = {path("ref2.dat"), path("empty.dat"), path("target.dat")};
    chooseMany(named<AFileSelect>(panel, "DispFSelect"), chosen);

    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), chosen[0]);
    QCOMPARE(list->itemText(1), chosen[2]);
    QCOMPARE(panel.displayOnlySpectra().size(), 2);
    QCOMPARE(panel.displayOnlySpectra()[1]->path, chosen[2]);
    // setEdge twice, each refreshing the loaded reference's column, and one
    // recalculation for the choice: its three refusals.
    QCOMPARE(logLines(panel).size(), logBefore + 3);
    for (const AMutE* m : panel.displayOnlySpectra())
        QCOMPARE(m->edge, named<QLineEdit>(panel, "EdgeE")->text().toDouble());
}

// With an empty list there is no current entry to remove. The unchanged log shows that the click
// does not start a recalculation either.
void TestPanel::removeWithNothingToRemove()
{
    FourPs panel;
    const QStringList log = logLines(panel);
    named<QPushButton>(panel, "RemoveAFile")->click();
    QCOMPARE(named<QComboBox>(panel, "SelectedFs")->count(), 0);
    QVERIFY(panel.displayOnlySpectra().isEmpty());
    QCOMPARE(logLines(panel), log);
}

void TestPanel::removeCurrentEntry()
{
    FourPs panel;
    panel.receiveNewDispFiles({path("ref1.dat"), path("ref2.dat"), path("target.dat")});
    auto* list = named<QComboBox>(panel, "SelectedFs");
    // The middle entry is made current, so removing the first or the last one by mistake would
    // show. The list and the spectra are both checked because an index in one has to keep meaning
    // the same file in the other.
    list->setCurrentIndex(1);
    named<QPushButton>(panel, "RemoveAFile")->click();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), path("ref1.dat"));
    QCOMPARE(list->itemText(1), path("target.dat"));
    QCOMPARE(panel.displayOnlySpectra().size(), 2);
    QCOMPARE(panel.displayOnlySpectra()[1]->path, path("target.dat"));
}

void TestPanel::directoriesFollowLastChoice()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    FourPs panel;
    const QString start = QDir::currentPath();
    auto* save = named<AFileSelect>(panel, "SaveFSelect");
    // The folder for results is remembered separately, because it is the one that must not follow
    // the choice made below.
    const QString saveDir = save->dir;
    QCOMPARE(panel.mapFilesSelector()->dir, start);
    QCOMPARE(named<AFileSelect>(panel, "DispFSelect")->dir, start);

    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QVERIFY(writeFlatImage(path("sub/img.dat"), 0.5));
    // Has to be announced before the image is chosen. QtTest fails a test whose announced message
    // never arrives, so this also proves that the image was really read.
    QTest::ignoreMessage(QtDebugMsg, "size 2 2");
    choose(qobject_cast<AFileSelect*>(tableCell(panel, 5, 10)), path("sub/img.dat"));
    // The selectors are expected to hold the path with symbolic links resolved, and a temporary
    // folder may well be reached through a link. canonicalPath gives an empty string for a folder
    // that does not exist, so it comes after mkdir.
    const QString chosenDir = QDir(path("sub")).canonicalPath();

    QList<AFileSelect*> selectors;
    for (int r = 0; r < 8; ++r)
        selectors << qobject_cast<AFileSelect*>(tableCell(panel, r, 10));
    for (AXafsFileSelect* s : panel.spectrumSelectors())
        selectors << s;
    selectors << named<AFileSelect>(panel, "DispFSelect") << panel.mapFilesSelector();
    // Eight image selectors in the table, five spectrum selectors, the display-only one and the
    // one for several images make 15.
    QCOMPARE(selectors.size(), 15);
    for (AFileSelect* s : selectors)
        QCOMPARE(s->dir, chosenDir);
    QCOMPARE(save->dir, saveDir);
}

void TestPanel::referenceFillsItsColumn()
{
    FourPs panel;
    // Row 6 has no energy, so its cell has to stay untouched when the column is filled: the text
    // placed here must survive, neither cleared nor overwritten.
    muField(panel, 6, 1)->setText(QStringLiteral("keep"));
    const int logBefore = logLines(panel).size();
    AXafsFileSelect* ref2 = panel.spectrumSelectors()[1];
    choose(ref2, path("ref2.dat"));

    for (int r = 0; r < 6; ++r) {
        double v = 0.0;
        QVERIFY(ref2->bgSubtractedAt(energyField(panel, r)->text().toDouble(), v));
        // The same call and the same six-digit format give the expected text, so the comparison is
        // of strings with no tolerance.
        QCOMPARE(muField(panel, r, 1)->text(), QString::number(v, 'g', 6));
        QCOMPARE(muField(panel, r, 1)->cursorPosition(), 0);
        // Reference 1 has no file, so loading reference 2 must leave the neighbouring column
        // empty.
        QVERIFY(muField(panel, r, 0)->text().isEmpty());
    }
    QCOMPARE(muField(panel, 6, 1)->text(), QStringLiteral("keep"));
    QVERIFY(muField(panel, 7, 1)->text().isEmpty());
    // The fixture's reference reads 0 at 8313, 1 at 8381 and 8404.5.
    QCOMPARE(muField(panel, 0, 1)->text(), QStringLiteral("0"));
    QCOMPARE(muField(panel, 3, 1)->text(), QStringLiteral("1"));
    QVERIFY(logLines(panel).size() > logBefore);
}

// The lookup treats the two ends of the spectrum differently: 9000 lies above the last point and
// gives no value, so the cell is emptied, while 8100 lies below the first point and still gives
// one.
void TestPanel::editedEnergy_data()
{
    QTest::addColumn<QString>("energy");
    QTest::addColumn<bool>("filled");

    QTest::newRow("above the target") << "9000" << false;
    QTest::newRow("inside the target") << "8390" << true;
    QTest::newRow("below the first point") << "8100" << true;
}

void TestPanel::editedEnergy()
{
    QFETCH(QString, energy);
    QFETCH(bool, filled);

    FourPs panel;
    AXafsFileSelect* target = panel.spectrumSelectors()[4];
    choose(target, path("target.dat"));
    QStringList before;
    for (int r = 0; r < 8; ++r)
        before << muField(panel, r, 4)->text();
    // Row 4 starts at 8460, inside the target's range. Its cell must be filled beforehand, or the
    // row with 9000 could not show that the old number is taken away.
    QVERIFY(!before[4].isEmpty());
    const QStringList log = logLines(panel);

    typeInto(energyField(panel, 4), energy);

    double v = 0.0;
    // The value is asked for at the number typed, so the next check has an expected text that does
    // not depend on the cell.
    QCOMPARE(target->bgSubtractedAt(energy.toDouble(), v), filled);
    QCOMPARE(muField(panel, 4, 4)->text(), filled ? QString::number(v, 'g', 6) : QString());
    for (int r = 0; r < 8; ++r)
        if (r != 4)
            QCOMPARE(muField(panel, r, 4)->text(), before[r]);
    // Then one full recalculation, as a click on Use gives.
    QCOMPARE(logLines(panel), log + kStartRefusals);
}

// Ten files are more than the eight rows, so the last two find no place. Three leave five rows
// that must stay empty. The third case repeats this by drag and drop, the other way for files to
// reach the selector.
void TestPanel::severalImagesFillRowsFromTop_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("ten") << 10 << false;
    QTest::newRow("three") << 3 << false;
    QTest::newRow("three dropped") << 3 << true;
}

void TestPanel::severalImagesFillRowsFromTop()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QFETCH(int, files);
    QFETCH(bool, dropped);

    FourPs panel;
    QStringList paths;
    for (int k = 0; k < files; ++k) {
        paths << path(QStringLiteral("many%1.dat").arg(k));
        // Each image gets a level of its own, so a row's absorbance later tells which file ended
        // up in it.
        QVERIFY(writeFlatImage(paths.last(), 0.1 * (k + 1)));
    }
    // One trace is expected for each image that finds a row: eight for ten files, three for three.
    for (int r = 0; r < qMin(files, 8); ++r)
        QTest::ignoreMessage(QtDebugMsg, "size 2 2");
    const QStringList log = logLines(panel);
    if (dropped) {
        // The mime data has to outlive both events, since they keep only a pointer to it. The drag
        // enter goes first because that is the order in which Qt delivers them to a widget.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : qAsConst(paths))
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.mapFilesSelector(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.mapFilesSelector(), &drop);
    } else {
        chooseMany(panel.mapFilesSelector(), paths);
    }
    // One full recalculation after the last image.
    QCOMPARE(logLines(panel), log + kStartRefusals);

    const QVector<AEPoint*>& rows = panel.energyPointRows();
    for (int r = 0; r < 8; ++r) {
        const AEPoint* row = rows[r];
        if (r < files) {
            QVERIFY(row->loaded);
            QCOMPARE(row->pixelCount(), 4);
            // Index 3 is the last of the 2 by 2 pixels. For row 2 the expected value is log(1 /
            // exp(-0.3)), about 0.3; a row filled from another file would differ by at least 0.1.
            QCOMPARE(row->absorbanceAt(3), std::log(1.0 / std::exp(-0.1 * (r + 1))));
        } else {
            QVERIFY(!row->loaded);
            QVERIFY(row->isEmpty());
        }
    }
}

// Both languages are tried because the headings share columns with the cells, and their width can
// change how the layout divides the room. A null name means that no catalogue is loaded.
void TestPanel::muCellsShowWholeNumbers_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("English") << QString();
    QTest::newRow("Japanese") << QStringLiteral(":/ostrel_ja_JP.qm");
}

// A cell narrower than its text shows 6.22787e-05 as "6.22787", which reads
// as a plausible mu a hundred thousand times too large.
void TestPanel::muCellsShowWholeNumbers()
{
    QFETCH(QString, catalogue);
    QTranslator translator;
    if (!catalogue.isEmpty()) {
        QVERIFY(translator.load(catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        FourPs panel;
        panel.resize(400, 300);  // squeezed as far as the layout lets it
        // Shown so that the layout is applied; without that the cells would not have the sizes to
        // be measured.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 5; ++k) {
                QLineEdit* cell = muField(panel, r, k);
                // The option is filled by hand because initStyleOption of QLineEdit is protected.
                // With the frame width set, the style can work out the part of the cell that is
                // left for text.
                QStyleOptionFrame option;
                option.initFrom(cell);
                option.rect = cell->rect();
                option.lineWidth = cell->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, cell);
                const QRect text = cell->style()->subElementRect(QStyle::SE_LineEditContents, &option, cell);
                // QLineEdit keeps two pixels free beside its text on either side.
                QVERIFY2(text.width() - 4
                             >= cell->fontMetrics().horizontalAdvance(QStringLiteral("-6.22787e-05")),
                         qPrintable(QStringLiteral("row %1, column %2: %3 pixels")
                                        .arg(r + 1)
                                        .arg(k + 1)
                                        .arg(text.width())));
            }
        }
    }
    // For the English row nothing was installed, and the call then does nothing but return false.
    QCoreApplication::removeTranslator(&translator);
}

void TestPanel::resultDialogKeepsItsOwnFolder()
{
    FourPs panel;
    auto* save = named<AFileSelect>(panel, "SaveFSelect");
    // Asks the dialog again at each call, so the later checks see its folder at that moment. Links
    // are resolved here and in the expected paths alike.
    const auto dialogDir = [save] { return QDir(save->fileDialog()->directory()).canonicalPath(); };
    // A spectrum chosen in its dialog in another folder, which the toolkit
    // remembers for every dialog without a folder of its own.
    QDir(dir.path()).mkdir(QStringLiteral("spectra"));
    QVERIFY(writeRef1(path("spectra/ref.dat")));
    QFileDialog* spectra = panel.spectrumSelectors()[0]->fileDialog();
    spectra->setDirectory(path("spectra"));
    spectra->selectFile(path("spectra/ref.dat"));
    // accept is protected in QFileDialog, but as a slot it can be called by name through the
    // meta-object. It does what the dialog's accept button does, without the dialog being shown.
    QMetaObject::invokeMethod(spectra, "accept");
    QCOMPARE(panel.spectrumSelectors()[0]->spectrumFile(), path("spectra/ref.dat"));
    // The results dialog must still stand in the working directory although another dialog has
    // just accepted a file in "spectra".
    QCOMPARE(dialogDir(), QDir::current().canonicalPath());

    // Then the folder of its own last choice, whatever is chosen elsewhere.
    QDir(dir.path()).mkdir(QStringLiteral("results"));
    save->fileDialog()->setDirectory(path("results"));
    save->fileDialog()->selectFile(path("results/run.dat"));
    QMetaObject::invokeMethod(save->fileDialog(), "accept");
    QCOMPARE(save->fileNameText(), path("results/run.dat"));
    // The spectrum is chosen once more after the result file, so a folder leaking from one dialog
    // into the other would now show as "spectra" in place of "results".
    spectra->selectFile(path("spectra/ref.dat"));
    QMetaObject::invokeMethod(spectra, "accept");
    QCOMPARE(dialogDir(), QDir(path("results")).canonicalPath());
}

void TestPanel::showMapChoice()
{
    FourPs panel;
    QCOMPARE(panel.shownEnergyPoint(), 0);
    auto* fourth = qobject_cast<QRadioButton*>(tableCell(panel, 3, 11));
    fourth->click();
    QCOMPARE(panel.shownEnergyPoint(), 3);
    QVERIFY(!qobject_cast<QRadioButton*>(tableCell(panel, 0, 11))->isChecked());
    auto* group = named<QButtonGroup>(panel, "showMapGroup");
    QVERIFY(group && group->exclusive());
    QCOMPARE(group->buttons().size(), 8);
    // No row checked reads as the first row.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be cleared, so exclusivity has to be
    // switched off first to reach the state with no row checked.
    fourth->setChecked(false);
    QCOMPARE(panel.shownEnergyPoint(), 0);
}

void TestPanel::markerSets()
{
    FourPs panel;
    Displays* d = panel.displayWindow();
    // There are two sets of marker lines. The Muts display has one to itself, with lines for the
    // edge fields and the energy rows; Ref1, Ref2 and Target share the other, which has only the
    // edge lines. Ref3 and Ref4 have none.
    MarkLines* a = d->disp(Displays::Muts)->area()->markLines;
    MarkLines* b = d->disp(Displays::Ref1)->area()->markLines;
    QVERIFY(a && b && a != b);
    QCOMPARE(d->disp(Displays::Ref2)->area()->markLines, b);
    QCOMPARE(d->disp(Displays::Target)->area()->markLines, b);
    QVERIFY(!d->disp(Displays::Ref3)->area()->markLines);
    QVERIFY(!d->disp(Displays::Ref4)->area()->markLines);

    QCOMPARE(a->lines.size(), 3 + 8);
    QCOMPARE(b->lines.size(), 3);
    const char* edgeFields[] = {"EdgeE", "PreEEndDE", "PostEStartDE"};
    for (MarkLines* set : {a, b}) {
        for (int i = 0; i < 3; ++i) {
            const MarkLine* line = set->lines[i];
            QCOMPARE(line->index, i);
            QCOMPARE(line->edit, named<QLineEdit>(panel, edgeFields[i]));
            QVERIFY(line->vertical());
            // The edge line comes first and stands at its field's own value. The other two hold
            // offsets, and their refIndex of 0 names the edge line they are measured from; -1
            // means there is no such line.
            QCOMPARE(line->relative, i > 0);
            QCOMPARE(line->refIndex, i > 0 ? 0 : -1);
        }
    }
    for (int r = 0; r < 8; ++r) {
        QCOMPARE(a->lines[3 + r]->edit, energyField(panel, r));
        QCOMPARE(a->lines[3 + r]->index, 3 + r);
        QVERIFY(!a->lines[3 + r]->relative);
    }
}

void TestPanel::markersSetEdgeAndRecalculate()
{
    FourPs panel;
    MarkLines* a = panel.displayWindow()->disp(Displays::Muts)->area()->markLines;
    MarkLines* b = panel.displayWindow()->disp(Displays::Target)->area()->markLines;
    auto* edge = named<QLineEdit>(panel, "EdgeE");

    // A drag writes the field and says so; the spectra follow at once.
    edge->setText(QStringLiteral("8360"));
    const int logBefore = logLines(panel).size();
    // While the marker moves, only the edge is passed on to the spectra and the log stays as it
    // is. newPos, the end of the drag, then brings one recalculation with its three lines.
    emit a->moving();
    QCOMPARE(panel.spectrumSelectors()[0]->edge, 8360.0);
    QCOMPARE(logLines(panel).size(), logBefore);
    emit a->newPos();
    QCOMPARE(logLines(panel).size(), logBefore + 3);

    edge->setText(QStringLiteral("8370"));
    // The second set has connections of its own, so it is put through the same two steps; the six
    // lines are counted from the start of the test.
    emit b->moving();
    QCOMPARE(panel.spectrumSelectors()[4]->edge, 8370.0);
    emit b->newPos();
    QCOMPARE(logLines(panel).size(), logBefore + 6);
}

void TestPanel::methodSwitchRecalculatesOnce()
{
    FourPs panel;
    // Fixes the starting choice, so the next click is a real change of method. The log is counted
    // only after this click, whether or not it caused a run.
    named<QRadioButton>(panel, "radioButton")->click();
    int lines = logLines(panel).size();
    named<QRadioButton>(panel, "TypeNonEquiv")->click();
    // A switch changes two radio buttons, one going off and one on. Recalculating for both would
    // add six lines, so three show that only one of the changes counts.
    QCOMPARE(logLines(panel).size(), lines + 3);
    QCOMPARE(logLines(panel).mid(lines), kStartRefusals);
    lines += 3;
    named<QRadioButton>(panel, "radioButton")->click();
    QCOMPARE(logLines(panel).mid(lines), kStartRefusals);
}

// The position in the list is the numeric value of the kind, from 0 for MapRatio1 to 12 for
// MapAmount, so the order has to follow the enum. Each row's name is also the object name of its
// radio button.
void TestPanel::selectedMapKind_data()
{
    QTest::addColumn<int>("kind");
    const char* names[] = {"MapRatio1", "MapRatio2",  "MapRatio3", "MapRatio4", "MapDMut1",
                           "MapDMut2",  "MapDMut3",   "MapDMut4",  "MapMut0",   "MapC1",
                           "MapC2",     "MapValence", "MapAmount"};
    for (int kind = 0; kind < 13; ++kind)
        QTest::newRow(names[kind]) << kind;
}

void TestPanel::selectedMapKind()
{
    QFETCH(int, kind);
    FourPs panel;
    QCOMPARE(panel.selectedMapKind(), MapKind::Valence);
    // The row's name picks the button. The start-up choice is Valence, so for that row the click
    // lands on a button that is already checked and must leave it so.
    panel.findChild<QRadioButton*>(QString::fromLatin1(QTest::currentDataTag()))->click();
    QCOMPARE(int(panel.selectedMapKind()), kind);
}

// An empty box name marks the values without a check box, -1 and 20, which lie just outside the
// range of kinds and must give the name "UnKnown". The kinds from 13 on can be recorded but are
// not among the 13 that can be chosen for display.
void TestPanel::recordedAndNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0 << "RecRatio1"
                       << "alpha1";
    QTest::newRow("3") << 3 << "RecRatio4"
                       << "alpha4";
    QTest::newRow("4") << 4 << "RecDMut1"
                       << "dMut1";
    QTest::newRow("7") << 7 << "RecDMut4"
                       << "dMut4";
    QTest::newRow("8") << 8 << "RecMut0"
                       << "Mut0";
    QTest::newRow("9") << 9 << "RecC1"
                       << "C1";
    QTest::newRow("10") << 10 << "RecC2"
                        << "C2";
    QTest::newRow("11") << 11 << "RecValence"
                        << "Valence";
    QTest::newRow("12") << 12 << "RecAmount"
                        << "Total-dMut";
    QTest::newRow("-1") << -1 << ""
                        << "UnKnown";
    QTest::newRow("13") << 13 << "RecResidual"
                        << "Residual";
    QTest::newRow("14") << 14 << "RecRFactor"
                        << "R-factor";
    QTest::newRow("15") << 15 << "RecValenceSD"
                        << "Valence-SD";
    QTest::newRow("19") << 19 << "RecRatio4SD"
                        << "alpha4-SD";
    QTest::newRow("20") << 20 << ""
                        << "UnKnown";
}

void TestPanel::recordedAndNames()
{
    QFETCH(int, kind);
    QFETCH(QString, box);
    QFETCH(QString, name);

    FourPs panel;
    // Kinds beyond the table, as a number from a file would give them.
    QCOMPARE(FourPs::mapKindName(MapKind(kind)), name);
    // At start only Valence (11) and the total (12) are set to be recorded. Values outside the
    // range have to answer false and not fail.
    QCOMPARE(panel.isRecorded(MapKind(kind)), kind == 11 || kind == 12);
    if (box.isEmpty())
        return;
    auto* check = panel.findChild<QCheckBox*>(box);
    QVERIFY(check);
    check->click();
    // One click reverses the state, so the expected answer is the opposite of the one above: 11
    // and 12 are now off and the kind under test is on if it was not.
    QCOMPARE(panel.isRecorded(MapKind(kind)), !(kind == 11 || kind == 12));
}

// The modes are not consecutive: no button stands for 2, so the value cannot be taken from a
// button's position. The row names are the object names of the buttons.
void TestPanel::allMutNormMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("NNone") << 0;
    QTest::newRow("NBySubPre") << 1;
    QTest::newRow("NByEJ") << 3;
    QTest::newRow("NBy2Vics") << 4;
}

void TestPanel::allMutNormMode()
{
    QFETCH(int, mode);
    FourPs panel;
    // Mode 4 is the start-up choice, so the row NBy2Vics clicks a button that is already checked.
    QCOMPARE(panel.allMutNormMode(), 4);
    panel.findChild<QRadioButton*>(QString::fromLatin1(QTest::currentDataTag()))->click();
    QCOMPARE(panel.allMutNormMode(), mode);
}

void TestPanel::refValenceRange()
{
    FourPs panel;
    for (ARefFile* row : panel.referenceRows())
        row->setUse(false);
    double min = 0, max = 0, width = 0;
    panel.refValenceRange(min, max, width);
    // With no reference in use the limits come back as 10 and 0, which makes the width 0 - 10 =
    // -10. A negative width therefore tells a caller that there is no range.
    QCOMPARE(min, 10.0);
    QCOMPARE(max, 0.0);
    QCOMPARE(width, -10.0);

    panel.referenceRows()[1]->setUse(true);
    panel.referenceRows()[3]->setUse(true);
    rowField(panel.referenceRows()[1], "Valence")->setText("2");
    // Row 1 was changed from its initial valence of 1 to 2 and row 3 keeps its 3, so the range is
    // 2 to 3 with width 1. Rows 0 and 2 are not in use and must not pull the minimum down to 0.
    panel.refValenceRange(min, max, width);
    QCOMPARE(min, 2.0);
    QCOMPARE(max, 3.0);
    QCOMPARE(width, 1.0);
}

// The n-th series belongs to the n-th fitted reference, not to row n.
void TestPanel::seriesShownFollowFittedRows()
{
    FourPs panel;
    // Row 1 is in use from the start, so the rows in use are now 1 and 2, the second and third
    // references, and both are given files. Series 0 then answers to the check boxes ending in 2
    // and series 1 to those ending in 3.
    panel.referenceRows()[0]->setUse(false);
    panel.referenceRows()[2]->setUse(true);
    choose(panel.spectrumSelectors()[1], path("ref1.dat"));
    choose(panel.spectrumSelectors()[2], path("ref2.dat"));
    named<QCheckBox>(panel, "HgRatio3")->setChecked(true);
    named<QCheckBox>(panel, "HgdMut2")->setChecked(false);

    QVERIFY(!panel.ratioSeriesShown(0));  // row 2: HgRatio2 off
    QVERIFY(panel.ratioSeriesShown(1));   // row 3: HgRatio3 on
    QVERIFY(!panel.ratioSeriesShown(2));  // no third fitted row
    QVERIFY(!panel.dMutSeriesShown(0));   // row 2: HgdMut2 off
    QVERIFY(panel.dMutSeriesShown(1));
    // An index below zero belongs to no fitted row and has to give false, just like one past the
    // end.
    QVERIFY(!panel.dMutSeriesShown(-1));
}

// Creates the QApplication that widgets need and then runs the slots. The class is declared in a
// .cpp file, so its meta-object code has to be included after it, in the last line.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
