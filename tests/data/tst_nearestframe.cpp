/*
 * Checks how rows with an energy are matched to frames with energies. NearestFrame::find gives the
 * nearest frame for one energy, with its distance, a tolerance and whether it lies within;
 * NearestFrame::plan does the assignment for a whole table and splits the rows into taken and
 * refused. The plan tests write tables and results as short strings: rowsOf turns the input into
 * rows and planText turns the plan back into text, so that one data row shows both.
 */
#include <QtTest>

#include <cmath>

#include "NearestFrame.h"

using Energies = std::vector<double>;
Q_DECLARE_METATYPE(Energies)

namespace {

// Stands for a frame without an energy in the input, and for a missing tolerance in the expected
// results.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Rows as "U8313" (used, at 8313 eV), "-8313" (not used), "U" (used, no
// energy): a plan's table in one string.
std::vector<NearestFrame::Row> rowsOf(const QString& text)
{
    std::vector<NearestFrame::Row> rows;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        NearestFrame::Row r;
        r.used = item.startsWith(QLatin1Char('U'));
        r.energy = item.mid(1).toDouble();
        rows.push_back(r);
    }
    return rows;
}

// The plan as "row:frame" for rows taken and "row!frame" for rows refused,
// rows counting from 0, in row order.
QString planText(const NearestFrame::Plan& plan)
{
    // The map sorts by row number, which merges the two lists into row order. A row found in both
    // would show as refused, since the later insert replaces the earlier one.
    QMap<int, QString> byRow;
    for (const NearestFrame::Take& t : plan.taken)
        byRow.insert(t.row, QStringLiteral("%1:%2").arg(t.row).arg(t.frame));
    for (const auto& [row, m] : plan.refused)
        byRow.insert(row, QStringLiteral("%1!%2").arg(row).arg(m.frame));
    return QStringList(byRow.values()).join(QLatin1Char(' '));
}

}  // namespace

class TestNearestFrame : public QObject
{
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void refusalText();
    void plan_data();
    void plan();
};

void TestNearestFrame::find_data()
{
    QTest::addColumn<double>("row");
    QTest::addColumn<Energies>("frames");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("within");
    QTest::addColumn<double>("tolerance");

    // The steps are 13.2, 67.8 and 9.4 eV. The tolerances expected below, 6.6, 33.9 and 4.7, are
    // their halves.
    const Energies scan{8300, 8313.2, 8381, 8390.4};
    QTest::newRow("on a frame") << 8381.0 << scan << 2 << true << 33.9;
    // 8350 is 31 eV from 8381 and 36.8 eV from 8313.2.
    QTest::newRow("between two frames, the nearer") << 8350.0 << scan << 2 << true << 33.9;
    // Both frames are 5 eV away. The one listed first wins, here the one with the higher energy.
    QTest::newRow("half-way takes the first") << 8385.0 << Energies{8390, 8380} << 0 << true << 5.0;
    // Beyond the last frame the spacing inside the range counts.
    QTest::newRow("above the last, within half a step") << 8395.0 << scan << 3 << true << 4.7;
    // 8404.5 is 14.1 eV above the last frame. The nearest frame is reported all the same, with
    // within false, so that a refusal can name it.
    QTest::newRow("above the last, beyond half a step") << 8404.5 << scan << 3 << false << 4.7;
    QTest::newRow("below the first, beyond half a step") << 8290.0 << scan << 0 << false << 6.6;
    // Finely spaced frames still allow 1 eV.
    const Energies fine{7120, 7120.2, 7120.4};
    // Half of the 0.2 eV step would be 0.1 eV, so the lower limit of 1 eV decides. A distance of
    // 1.0 still counts as within, 1.1 does not.
    QTest::newRow("fine spacing, 1 eV beyond") << 7121.4 << fine << 2 << true << 1.0;
    QTest::newRow("fine spacing, more than 1 eV beyond") << 7121.5 << fine << 2 << false << 1.0;
    // A single frame has no step to halve, which leaves the 1 eV.
    QTest::newRow("one frame, near") << 7121.0 << Energies{7120.5} << 0 << true << 1.0;
    QTest::newRow("one frame, far") << 7125.0 << Energies{7120.5} << 0 << false << 1.0;
    // keV read as eV: every row would take the last frame, 7000 eV away.
    QTest::newRow("energies in keV against eV")
        << 7112.0 << Energies{7.10, 7.11, 7.12, 7.13} << 3 << false << 1.0;
    // keV turned into eV leaves 7121.499999...: rounding does not decide.
    QTest::newRow("rounding of keV lists")
        << 7122.5 << Energies{7.1205 * 1000, 7.1215 * 1000} << 1 << true << 1.0;
    // Repeated energies count once: the step is to the next distinct one.
    QTest::newRow("repeated energy, first frame") << 8314.0 << Energies{8313, 8313, 8317} << 0 << true << 2.0;
    // The result is the index in the list as given, not in order of energy. The step from 8400 is
    // the one to 8390, its neighbour by energy.
    QTest::newRow("frames in any order") << 8399.0 << Energies{8400, 8300, 8390} << 0 << true << 5.0;
    QTest::newRow("frames without energies are skipped")
        << 8391.0 << Energies{NaN, 8390, NaN, 8380} << 1 << true << 5.0;
    QTest::newRow("no frame has an energy") << 8391.0 << Energies{NaN, NaN} << -1 << false << NaN;
    QTest::newRow("no frames") << 8391.0 << Energies{} << -1 << false << NaN;
    QTest::newRow("row without energy") << 0.0 << scan << -1 << false << NaN;
    QTest::newRow("row energy not a number") << NaN << scan << -1 << false << NaN;
}

void TestNearestFrame::find()
{
    QFETCH(double, row);
    QFETCH(Energies, frames);
    QFETCH(int, frame);
    QFETCH(bool, within);
    QFETCH(double, tolerance);
    const NearestFrame::Match m = NearestFrame::find(row, frames);
    QCOMPARE(m.frame, frame);
    QCOMPARE(m.within, within);
    // Without a match the frame is -1 and the tolerance NaN, so the test has to leave before that
    // -1 is used as an index.
    if (std::isnan(tolerance)) {
        QVERIFY(std::isnan(m.tolerance));
        return;
    }
    QVERIFY2(std::abs(m.tolerance - tolerance) < 1e-9, qPrintable(QString::number(m.tolerance, 'g', 12)));
    QCOMPARE(m.energy, frames[size_t(frame)]);
    QVERIFY(std::abs(m.distance - std::abs(frames[size_t(frame)] - row)) < 1e-12);
}

void TestNearestFrame::refusalText()
{
    const NearestFrame::Match m = NearestFrame::find(8404.5, {8300, 8313.2, 8381, 8390.4});
    // The row number is printed as passed in, so the caller decides whether rows count from 0 or
    // 1.
    QCOMPARE(
        NearestFrame::refusal(4, QStringLiteral("/data/scan.tif"), m),
        QStringLiteral(
            "Row 4: the nearest frame of [/data/scan.tif] is at 8390.4 eV, 14.1 eV from the row's energy"));
}

void TestNearestFrame::plan_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<Energies>("frames");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // Unsorted, and frames 2 and 4 share 8313.2. In the table "U U8381 U -0 U U", row 1 takes
    // frame 3 by energy, rows 0, 2 and 4 get frames 0, 2 and 1 by rising energy, and row 5 gets
    // nothing because frame 4 is a repeat.
    const Energies scan{8300, 8390.4, 8313.2, 8381, 8313.2};
    QTest::newRow("used rows by energy, the far one refused")
        << "U8313 U8381 U8390 U8404.5 -8460 -0" << scan << 5 << "0:2 1:3 2:1 3!1";
    QTest::newRow("rows not in use take nothing") << "-8313 U8381" << scan << 5 << "1:3";
    // The unused row 1 gets a frame here as well, and row 3 gets none because there are three
    // frames.
    QTest::newRow("without energies every row from the top")
        << "U8313 -8381 U8390 U0" << Energies{} << 3 << "0:0 1:1 2:2";
    QTest::newRow("frames all without energies")
        << "U8313 U8381" << Energies{NaN, NaN, NaN} << 3 << "0:0 1:1";
    // Rows without energies take what is left, lowest energy first and a
    // repeated energy once, then the frames without energies.
    QTest::newRow("used rows without energies take what is left")
        << "U U8381 U -0 U U" << scan << 5 << "0:0 1:3 2:2 4:1";
    // Frame 3 at 7110 eV comes first, then frame 1 at 7120 eV, then frames 0 and 2.
    QTest::newRow("then frames without energies, in frame order")
        << "U U U U" << Energies{NaN, 7120, NaN, 7110} << 4 << "0:3 1:1 2:0 3:2";
    // Row 0 is 1880 eV from frame 1, its nearest, and is refused. Row 1 takes frame 0, the lowest
    // energy left.
    QTest::newRow("a refused row does not take what is left")
        << "U9000 U" << Energies{7110, 7120} << 2 << "0!1 1:0";
    QTest::newRow("no rows") << "" << scan << 5 << "";
}

void TestNearestFrame::plan()
{
    QFETCH(QString, rows);
    QFETCH(Energies, frames);
    QFETCH(int, count);
    QFETCH(QString, expected);
    // The frame count is passed separately because the energy list may be empty although there are
    // frames.
    const NearestFrame::Plan p = NearestFrame::plan(rowsOf(rows), frames, count);
    QCOMPARE(planText(p), expected);
    for (const NearestFrame::Take& t : p.taken) {
        // A row takes a frame's energy only from a frame that has one.
        if (t.byEnergy)
            QVERIFY(t.match.within);
        // The NaN test has to come first: for frames taken without energies the list may be empty,
        // and then there is nothing to index.
        if (!std::isnan(t.match.energy))
            QCOMPARE(t.match.energy, frames[size_t(t.frame)]);
    }
}

QTEST_GUILESS_MAIN(TestNearestFrame)
#include "tst_nearestframe.moc"
