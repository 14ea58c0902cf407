/*
 * Drives the planning dialog against a real panel loaded with sample data, through child widgets
 * found by object name and simulated clicks. Each test builds its own panel and dialog, presses
 * the plan button, and compares the outcome with a plan computed directly from the same panel's
 * references, or with the panel's rows before and after. The sample files are written once in
 * initTestCase and loaded by the tests that follow, so that step has to succeed first. Planning
 * must leave the rows alone; the apply button is what types the energies into them.
 */
#include <QtTest>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "TypeInto.h"
#include "AEPoint.h"
#include "EnergyPlan.h"
#include "EnergyPlanning.h"
#include "FourPs.h"
#include "PanelFixtures.h"
#include "PlanDialog.h"

using namespace PanelFixtures;

class TestPlanDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void planShowsWithoutTouchingTheRows();
    void applyTypesTheEnergiesWithOneRecalculation();
    void fourPointsPlanSetsTheVPoint();
    void refusalSaysWhyAndCannotBeApplied_data();
    void refusalSaysWhyAndCannotBeApplied();

private:
    QTemporaryDir dir;
};

namespace {

// Text rather than numbers, so that comparing before and after also catches a value that was
// merely reformatted.
QStringList rowEnergies(const FourPs& panel)
{
    QStringList e;
    for (int r = 0; r < 8; ++r)
        e << energyField(panel, r)->text();
    return e;
}

// The names passed in must match the object names that the dialog gives its buttons.
QPushButton* button(const PlanDialog& d, const char* name)
{
    return d.findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

void TestPlanDialog::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeSample(dir.path()));
}

void TestPlanDialog::planShowsWithoutTouchingTheRows()
{
    FourPs panel;
    loadSample(panel, dir.path());
    const QStringList before = rowEnergies(panel);
    const int logSize = logLines(panel).size();
    PlanDialog dialog(panel);
    QVERIFY(!button(dialog, "PlanApply")->isEnabled());
    dialog.findChild<QSpinBox*>(QStringLiteral("PlanCount"))->setValue(5);
    QTest::mouseClick(button(dialog, "PlanB"), Qt::LeftButton);
    QVERIFY(button(dialog, "PlanApply")->isEnabled());
    // The same plan the planner makes of the panel's references.
    Methods::PlanRequest r;
    // Only the count is set. The other members keep their defaults, which must agree with what a
    // freshly opened dialog uses, or the two plans differ.
    r.energies = 5;
    const Methods::PlanResult direct = Methods::EnergyPlanner::plan(EnergyPlanning::references(panel), r);
    QVERIFY2(direct.ok, qPrintable(direct.error));
    QCOMPARE(dialog.plannedEnergies(), direct.energies);
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("PlanTable"));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(table->item(k, 0)->text().toDouble(), direct.energies[k]);
    // The label rounds to three significant digits: a planned SD of 0.012345 has to appear as
    // 0.0123.
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("PlanSD"))
                ->text()
                .contains(QString::number(direct.plannedSD, 'g', 3)));
    QCOMPARE(rowEnergies(panel), before);
    QCOMPARE(logLines(panel).size(), logSize);
}

void TestPlanDialog::applyTypesTheEnergiesWithOneRecalculation()
{
    FourPs panel;
    loadSample(panel, dir.path());
    PlanDialog dialog(panel);
    dialog.findChild<QSpinBox*>(QStringLiteral("PlanCount"))->setValue(5);
    QTest::mouseClick(button(dialog, "PlanB"), Qt::LeftButton);
    const QVector<double> planned = dialog.plannedEnergies();
    QCOMPARE(planned.size(), 5);
    // Taken after planning, so that only lines logged by applying are examined below.
    const int logSize = logLines(panel).size();
    QTest::mouseClick(button(dialog, "PlanApply"), Qt::LeftButton);
    for (int r = 0; r < 8; ++r) {
        auto* use = qobject_cast<QAbstractButton*>(tableCell(panel, r, 1));
        QVERIFY(use);
        // With five planned energies rows 0 to 4 are on and 5 to 7 off, so no row used before the
        // plan stays in use.
        QCOMPARE(use->isChecked(), r < 5);
        if (r < 5)
            QCOMPARE(energyField(panel, r)->text().toDouble(), planned[r]);
    }
    QCOMPARE(EnergyPlanning::usedEnergies(panel), planned);
    // One full recalculation: the map refuses once, for row 5, which has no image yet.
    const QStringList added = logLines(panel).mid(logSize);
    // The log counts rows from 1: its row 5 is index 4 here, the last one planned.
    QCOMPARE(added.filter(QStringLiteral("Row 5 is used but holds no image")).size(), 1);
}

// A four-points plan is applied with its V point: the box of that row on,
// every other row's off.
void TestPlanDialog::fourPointsPlanSetsTheVPoint()
{
    FourPs panel;
    loadSample(panel, dir.path());
    PlanDialog dialog(panel);
    // Entry 2 of the list has to be the four-points method, since the direct request below names
    // that method.
    dialog.findChild<QComboBox*>(QStringLiteral("PlanMethod"))->setCurrentIndex(2);
    dialog.findChild<QSpinBox*>(QStringLiteral("PlanCount"))->setValue(4);
    QTest::mouseClick(button(dialog, "PlanB"), Qt::LeftButton);
    Methods::PlanRequest r;
    r.method = Methods::PlanMethod::FourPoints;
    r.energies = 4;
    const Methods::PlanResult direct = Methods::EnergyPlanner::plan(EnergyPlanning::references(panel), r);
    QVERIFY2(direct.ok, qPrintable(direct.error));
    QCOMPARE(dialog.plannedEnergies(), direct.energies);
    QTest::mouseClick(button(dialog, "PlanApply"), Qt::LeftButton);
    QCOMPARE(EnergyPlanning::usedEnergies(panel), direct.energies);
    // vPoint is a row index from 0, checked against the panel's own reading and against the boxes
    // in column 2.
    QCOMPARE(EnergyPlanning::usedVPoint(panel), direct.vPoint);
    for (int k = 0; k < 8; ++k) {
        auto* vPoint = qobject_cast<QAbstractButton*>(tableCell(panel, k, 2));
        QVERIFY(vPoint);
        QCOMPARE(vPoint->isChecked(), k == direct.vPoint);
    }
}

// Each row spoils one input only: unreadable counts with an acceptable 6 energies, then good
// counts with 2 energies, below the range from 5 to 8.
void TestPlanDialog::refusalSaysWhyAndCannotBeApplied_data()
{
    QTest::addColumn<QString>("counts");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("says");
    QTest::newRow("counts not a number") << "many" << 6 << "count level nan";
    QTest::newRow("too few energies") << "10000" << 2 << "choose from 5 to 8";
}

void TestPlanDialog::refusalSaysWhyAndCannotBeApplied()
{
    QFETCH(QString, counts);
    QFETCH(int, n);
    QFETCH(QString, says);
    FourPs panel;
    loadSample(panel, dir.path());
    const QStringList before = rowEnergies(panel);
    PlanDialog dialog(panel);
    typeInto(dialog.findChild<QLineEdit*>(QStringLiteral("PlanCounts")), counts);
    dialog.findChild<QSpinBox*>(QStringLiteral("PlanCount"))->setValue(n);
    QTest::mouseClick(button(dialog, "PlanB"), Qt::LeftButton);
    QVERIFY(!button(dialog, "PlanApply")->isEnabled());
    // The label that shows the planned SD after a success carries the reason after a refusal.
    const QString shown = dialog.findChild<QLabel*>(QStringLiteral("PlanSD"))->text();
    QVERIFY2(shown.contains(says), qPrintable(shown));
    QCOMPARE(rowEnergies(panel), before);
}

QTEST_MAIN(TestPlanDialog)
#include "tst_plandialog.moc"
