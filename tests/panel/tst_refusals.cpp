/*
 * Spoils one input of a panel that calculates fully, recalculates, and looks at what was logged,
 * emptied and marked. Each data row names the spoiled input and the refusal expected from the map,
 * the target and the LCF, so a refused calculation must empty its own results while the others
 * keep theirs. Where a field was spoiled, its good text is then put back and everything has to
 * return. The sample files are written once and shared, but every row builds its own panel.
 */
#include <QtTest>
#include <QLoggingCategory>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "AEPoint.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"
#include "PanelFixtures.h"

using namespace PanelFixtures;

namespace {

// Looks through children at any depth and gives null when none has both the type and the name.
template <typename T>
T* named(const QObject& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

QLineEdit* dEOf(QWidget* selector)
{
    return selector->findChild<QLineEdit*>(QStringLiteral("dE"));
}

// A mark is a background colour together with a tooltip; either one alone counts as unmarked.
bool marked(const QLineEdit* field)
{
    return field->styleSheet().contains(QLatin1String("background")) && !field->toolTip().isEmpty();
}

// What is wrong with the panel's good input.
enum Spoil { UsedEnergy, UnusedEnergyEmpty, Valence, TargetDE, HistogramTo, SameFileTwice };

}  // namespace

class TestRefusals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusalClearsItsResultsAndMarksTheField_data();
    void refusalClearsItsResultsAndMarksTheField();

private:
    // References at valence 2 and 3, the target, the images of rows 1 to 4
    // and the LCF range of rows 1 and 4: every calculation runs.
    void loadSample(FourPs& panel);
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

void TestRefusals::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeSample(dir.path()));
}

void TestRefusals::loadSample(FourPs& panel)
{
    PanelFixtures::loadSample(panel, dir.path());
    // click() sends the clicked signal as a user's click does, which setChecked() would not.
    qobject_cast<QCheckBox*>(tableCell(panel, 0, 3))->click();
    qobject_cast<QCheckBox*>(tableCell(panel, 3, 3))->click();
}

void TestRefusals::refusalClearsItsResultsAndMarksTheField_data()
{
    QTest::addColumn<int>("spoil");
    // The refusal each calculation logs; empty where it runs.
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("lcf");

    const QString energy = QStringLiteral("Energy of row 2 is not a number (\"7l17\"): type a number there.");
    QTest::newRow("energy of a used row") << int(UsedEnergy) << energy << energy << QString();
    QTest::newRow("empty energy of an unused row")
        << int(UnusedEnergyEmpty) << QString() << QString() << QString();
    const QString valence =
        QStringLiteral("Valence of Ref 1 is not a number (\"nan\"): type a number there.");
    QTest::newRow("valence nan") << int(Valence) << valence << valence << valence;
    const QString dE = QStringLiteral("dE[eV] of the target is not a number (\"inf\"): type a number there.");
    // The map has no refusal here: the target's dE stops the target and the LCF, while the map
    // must still give its pixels.
    QTest::newRow("target dE inf") << int(TargetDE) << QString() << dE << dE;
    QTest::newRow("histogram range") << int(HistogramTo)
                                     << QStringLiteral("dMut histogram To is empty: type a number there.")
                                     << QString() << QString();
    QTest::newRow("one file as both references")
        << int(SameFileTwice)
        << QStringLiteral(
               "Ref 1 and Ref 2 cannot be told apart at the chosen energies: choose energies where they differ, or other references.")
        << QStringLiteral(
               "Ref 1 and Ref 2 cannot be told apart at the chosen energies: choose energies where they differ, or other references.")
        << QStringLiteral(
               "Ref 1 and Ref 2 cannot be told apart in the LCF energy range: choose a range where they differ, or other references.");
}

void TestRefusals::refusalClearsItsResultsAndMarksTheField()
{
    QFETCH(int, spoil);
    QFETCH(QString, map);
    QFETCH(QString, target);
    QFETCH(QString, lcf);

    FourPs panel;
    loadSample(panel);
    QLineEdit* calcRes = named<QLineEdit>(panel, "CalcRes");
    QLineEdit* lcfRes = named<QLineEdit>(panel, "LCFRes");
    QLineEdit* dMut = named<QLineEdit>(panel, "TargetDMut");
    QLineEdit* ratio1 = named<QLineEdit>(*panel.referenceRows()[0], "RatioDisp");
    // Everything has a result before the spoiling; without this, an empty field later would prove
    // nothing.
    QVERIFY(!calcRes->text().isEmpty());
    QVERIFY(!lcfRes->text().isEmpty());
    QVERIFY(!ratio1->text().isEmpty());
    QCOMPARE(panel.resultPixels().size(), 4);

    QLineEdit* field = nullptr;
    QString good;
    switch (spoil) {
    case UsedEnergy:
        // Indexes count from 0, so 1 is the row that the refusal calls row 2.
        field = energyField(panel, 1);
        good = field->text();
        field->setText("7l17");
        break;
    case UnusedEnergyEmpty:
        // Index 6 is row 7, beyond the four rows the sample fills, so its empty energy must
        // neither stop a calculation nor be marked.
        field = energyField(panel, 6);
        good = field->text();
        field->clear();
        break;
    case Valence:
        field = panel.referenceRows()[0]->findChild<QLineEdit*>("Valence");
        good = field->text();
        field->setText("nan");
        break;
    case TargetDE:
        field = dEOf(panel.spectrumSelectors()[4]);
        good = field->text();
        field->setText("inf");
        break;
    case HistogramTo:
        // With the automatic range left on, the empty To would not be what decides the range.
        named<QRadioButton>(panel, "HgTAuto")->setChecked(false);
        field = named<QLineEdit>(panel, "HgTTo");
        good = field->text();
        field->clear();
        break;
    case SameFileTwice:
        // No field is at fault here, so field stays null and the test ends before the checks on
        // marks.
        choose(panel.spectrumSelectors()[1], path("ref1.dat"));
        break;
    }
    // Loading may have logged lines of its own, so only those added after this count are searched.
    const int logged = logLines(panel).size();
    panel.calcBoth();
    const QStringList added = logLines(panel).mid(logged);

    // The list's contains() compares whole lines. Where two calculations expect the same refusal,
    // one logged line satisfies both.
    for (const QString& refusal : {map, target, lcf}) {
        if (!refusal.isEmpty())
            QVERIFY2(added.contains(refusal), qPrintable(added.join('\n')));
    }
    // Each comparison works both ways: results must be gone when a refusal is expected and present
    // when it is not.
    QCOMPARE(panel.resultPixels().isEmpty(), !map.isEmpty());
    QCOMPARE(calcRes->text().isEmpty(), !target.isEmpty());
    QCOMPARE(dMut->text().isEmpty(), !target.isEmpty());
    QCOMPARE(ratio1->text().isEmpty(), !target.isEmpty());
    QCOMPARE(lcfRes->text().isEmpty(), !lcf.isEmpty());
    QCOMPARE(panel.lcfFit() == nullptr, !lcf.isEmpty());
    if (!field)
        return;
    // False for the empty energy of an unused row, which must then carry no mark.
    const bool refused = !map.isEmpty() || !target.isEmpty() || !lcf.isEmpty();
    QCOMPARE(marked(field), refused);
    if (refused) {
        // The tooltip says what the refusal says.
        for (const QString& refusal : {map, target, lcf})
            QVERIFY(refusal.isEmpty() || refusal == field->toolTip());
    }

    // Mended, the field loses its mark and the results come back.
    field->setText(good);
    panel.calcBoth();
    QVERIFY(!marked(field));
    // Needed besides marked(), which is already false when only the tooltip has gone.
    QVERIFY(field->styleSheet().isEmpty());
    QVERIFY(!calcRes->text().isEmpty());
    QVERIFY(!lcfRes->text().isEmpty());
    QCOMPARE(panel.resultPixels().size(), 4);
}

QTEST_MAIN(TestRefusals)
#include "tst_refusals.moc"
