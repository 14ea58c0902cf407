/*
 * Checks how AMutE turns the bytes of a spectrum file into points of energy, angle and mu for
 * three layouts: 9809, XDI and plain columns. Many tests pass small byte arrays straight to one
 * layout's reader, while others go through readFile, which picks the layout itself. Expected 9809
 * energies are worked out independently by energyOf. Tests on measured files look under
 * OSTRA_SHARED_DIR and are skipped when a file is absent.
 */
#include <QtTest>
#include <QLoggingCategory>

#include <cmath>

#include "AMutE.h"

namespace {

// The digits matter: a fuller pi would shift the energies by about 3 parts in 10^11, more than the
// 1 part in 10^12 that QCOMPARE allows for doubles.
constexpr double Pi = 3.1415926535;

// Bragg's law, with the angle in degrees and the spacing in angstroms; the factor 1000 turns keV
// into eV. For 20 degrees and spacing 3.0 the result is 12.3984 / (6 * 0.34202) * 1000, about
// 6041.8 eV.
double energyOf(double angle, double spacing)
{
    return 12.398424360387684 / (2 * spacing * std::sin(angle * Pi / 180)) * 1000;
}

// Builds a header that ends with the Offset line, so data lines can be appended directly. The
// modes start at the fourth field of the Mode line and so line up with the fourth field of a data
// line. Whatever is passed as extra comes after the Mono line and can therefore override its D=
// value.
QByteArray header9809(const QByteArray& modes, const QByteArray& extra = QByteArray())
{
    return "  9809     KEK-PF   BL12C\n"
           " Mono :   Si(111)       D=  3.13551 A    Initial angle=  9.25969 deg\n"
           + extra
           + "  Angle(c)  Angle(o)    time/s         2         3\n"
             "      Mode         0         0 "
           + modes
           + "\n"
             "    Offset         0         0   826.150   652.975   1.0  1.0\n";
}

// With the variable unset this gives /data/spectra, and the tests that find no file there skip
// themselves.
QString sharedSpectra()
{
    return qEnvironmentVariable("OSTRA_SHARED_DIR") + "/data/spectra";
}

}  // namespace

class TestSpectrumFiles : public QObject
{
    Q_OBJECT
private slots:
    void layoutChoice_data();
    void layoutChoice();
    void channelModes_data();
    void channelModes();
    void spacingLine_data();
    void spacingLine();
    void dataLineRules();
    void withoutOffsetNothingIsRead();
    void columnLines();
    void columnFileWithoutPoints();
    void readFileLeavesModelOnBadPath();
    void cannotOpen();
    void badInputIsSafe_data();
    void badInputIsSafe();
    void realNineEightZeroNine_data();
    void realNineEightZeroNine();
    void realTwoColumn_data();
    void realTwoColumn();
    void xdiColumns_data();
    void xdiColumns();
    void xdiBeforeTwoColumns_data();
    void xdiBeforeTwoColumns();
    void realXdi_data();
    void realXdi();
};

void TestSpectrumFiles::layoutChoice_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("is9809");
    QTest::newRow("9809 first") << QByteArray("9809 x\n") << true;
    QTest::newRow("blanks before") << QByteArray("  \t 9809     KEK\n") << true;
    QTest::newRow("bom before") << QByteArray("\xEF\xBB\xBF 9809\n") << true;
    // Only the first four characters after the mark and the blanks are compared, so a longer
    // number passes too.
    QTest::newRow("98090 still starts with it") << QByteArray("98090\n") << true;
    QTest::newRow("split by a blank") << QByteArray("98 09\n") << false;
    QTest::newRow("second line") << QByteArray("#\n9809\n") << false;
    QTest::newRow("too short") << QByteArray("980") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSpectrumFiles::layoutChoice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, is9809);
    QCOMPARE(AMutE::is9809Data(bytes), is9809);
}

void TestSpectrumFiles::channelModes_data()
{
    QTest::addColumn<QByteArray>("modes");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("mu");

    // Mode 1 marks f4 = 300 as I0 and the first mode 2 marks f5 = 100 as I, giving ln(300 / 100).
    // The third channel, 7, is not used although its mode is 2 as well.
    QTest::newRow("transmission 1 2 2: ln(f4 / f5)")
        << QByteArray("1 2 2") << QByteArray("9.4 9.44420 1.0 300 100 7") << std::log(3.0);
    QTest::newRow("transmission takes the first mode-2 channel")
        << QByteArray("2 1 2") << QByteArray("9.4 9.44420 1.0 50 200 7") << std::log(200.0 / 50.0);
    // Mode-3 channels are summed, each divided by I0: 10/200 + 30/200 = 0.2.
    QTest::newRow("fluorescence 1 3 3: (f5 + f6) / f4")
        << QByteArray("1 3 3") << QByteArray("9.4 9.44420 1.0 200 10 30") << 10.0 / 200 + 30.0 / 200;
    // The later mode 1 replaces the earlier, so 999 drops out and mu is ln(400 / 100).
    QTest::newRow("two mode-1 channels: the later is I0")
        << QByteArray("1 1 2") << QByteArray("9.4 9.44420 1.0 999 400 100") << std::log(4.0);
    QTest::newRow("only modes 0 and 1: mu 0")
        << QByteArray("0 1 0") << QByteArray("9.4 9.44420 1.0 1 2 3") << 0.0;
    // Two modes cover f4 and f5 only, so mu is 10 / 100; counting the sixth field would add 10 to
    // it.
    QTest::newRow("a column beyond the channel list takes no part")
        << QByteArray("1 3") << QByteArray("9.4 9.44420 1.0 100 10 1000") << 0.1;
    // Both "x" and "5abc" count as 0, the latter without keeping its leading 5, so mu is 0/100 +
    // 0/100.
    QTest::newRow("bad numbers read as 0")
        << QByteArray("1 3 3") << QByteArray("9.4 9.44420 1.0 100 x 5abc") << 0.0;
}

void TestSpectrumFiles::channelModes()
{
    QFETCH(QByteArray, modes);
    QFETCH(QByteArray, data);
    QFETCH(double, mu);
    AMutE m;
    QVERIFY(m.read9809Data(header9809(modes) + data + "\n"));
    QVERIFY(m.valid);
    QCOMPARE(m.points.size(), 1);
    QCOMPARE(m.points[0].mu, mu);
    // The angle is the second field of the data line, Angle(o) in the header, and not the 9.4 in
    // the first.
    QCOMPARE(m.points[0].angle, 9.44420);
    QCOMPARE(m.points[0].energy, energyOf(9.44420, 3.13551));
}

void TestSpectrumFiles::spacingLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("spacing");
    // The Mono line has already set 3.13551, and this line follows it.
    QTest::newRow("a later D= line wins") << QByteArray(" D= 3.0\n") << 3.0;
    // D= has to be a field of its own with the number in the next field; joined to the number it
    // leaves the Mono spacing in force.
    QTest::newRow("D=3.1 is no keyword field") << QByteArray(" D=3.1 x\n") << 3.13551;
    // No field follows to supply a number, so the earlier spacing stays.
    QTest::newRow("D= as the last field") << QByteArray(" crystal D=\n") << 3.13551;
}

void TestSpectrumFiles::spacingLine()
{
    QFETCH(QByteArray, line);
    QFETCH(double, spacing);
    AMutE m;
    QVERIFY(m.read9809Data(header9809("1 2", line) + "1 20 1 10 5\n"));
    QCOMPARE(m.points[0].energy, energyOf(20, spacing));

    // Without any D= line the reader falls back to a spacing of 3.1355316, close to the header's
    // 3.13551 but far enough from it for QCOMPARE to tell them apart.
    AMutE defaults;
    QVERIFY(defaults.read9809Data("9809\n Mode 0 0 1 2\n Offset\n 1 20 1 10 5\n"));
    QCOMPARE(defaults.points[0].energy, energyOf(20, 3.1355316));
}

void TestSpectrumFiles::dataLineRules()
{
    // A second Mode line moves I0 but keeps the measurement mode; the Offset
    // line is no data even with five fields; a four-field line is skipped.
    AMutE m;
    // With the second Mode line in force, the first data line has I0 = 10 in field 5 and I = 5 in
    // field 6. The line at angle 21 has only four fields and the empty line none, which leaves two
    // points.
    QVERIFY(m.read9809Data("9809\n"
                           " Mode 0 0 1 2 0\n"
                           " Mode 0 0 3 1 2\n"
                           " Offset 0 0 826.150 652.975 1.0\n"
                           "1 20 1 100 10 5\n"
                           "1 21 1 100\n"
                           "\n"
                           "1 22 1 50 500 5\n"));
    QCOMPARE(m.points.size(), 2);
    // Still transmission, I from the first mode-2 channel (field 6), I0
    // from field 5 now.
    QCOMPARE(m.points[0].mu, std::log(10.0 / 5.0));
    QCOMPARE(m.points[1].mu, std::log(500.0 / 5.0));
    QCOMPARE(m.angleMin, 20.0);
    QCOMPARE(m.angleMax, 22.0);
    // Energy falls as the angle grows, so the lowest energy belongs to the largest angle, 22.
    QCOMPARE(m.energyMin, energyOf(22, 3.1355316));
    QCOMPARE(m.muMax, std::log(100.0));
}

void TestSpectrumFiles::withoutOffsetNothingIsRead()
{
    AMutE m;
    // The model starts out filled, so that the checks below show the failed read emptied it and
    // took back valid.
    m.points.append(MutPoint{1, 2, 3});
    m.valid = true;
    // The data line would be long enough to count, but data is taken only after an Offset line.
    QVERIFY(!m.read9809Data("9809\n Mode 0 0 1 2\n 1 20 1 10 5 6\n"));
    QVERIFY(!m.valid);
    QVERIFY(m.points.isEmpty());
}

void TestSpectrumFiles::columnLines()
{
    AMutE m;
    // Of these lines three become points: the heading, the 8000 line and the 9000 line. Lines
    // starting with #, even after blanks, are dropped, as are the empty line and the one with a
    // single field. Fields past the second, a carriage return and a leading tab do no harm.
    QVERIFY(m.readColumnData("# comment 1 2\n"
                             "  #indented comment\n"
                             "energy mu\n"
                             "lonely\n"
                             "\n"
                             "8000 1.5 extra fields\r\n"
                             "\t9000\t2.5\n"));
    QVERIFY(m.valid);
    QCOMPARE(m.points.size(), 3);
    // A heading becomes a point at energy 0 and mu 0.
    QCOMPARE(m.points[0].energy, 0.0);
    QCOMPARE(m.points[0].mu, 0.0);
    QCOMPARE(m.points[1].energy, 8000.0);
    QCOMPARE(m.points[1].mu, 1.5);
    // This layout holds no angle, so it is derived from the energy by Bragg's law; 6.2710632 is
    // twice the default spacing 3.1355316. For 8000 eV that is asin(1.5498 / 6.27106), about 14.31
    // degrees.
    QCOMPARE(m.points[1].angle, std::asin((12398.424360387684 / 8000) / 6.2710632) / Pi * 180);
    QCOMPARE(m.points[2].energy, 9000.0);
    // The heading's point takes part in the range, which is why the minimum is 0 and not 8000.
    QCOMPARE(m.energyMin, 0.0);
    QCOMPARE(m.energyMax, 9000.0);
    QCOMPARE(m.muMax, 2.5);
}

void TestSpectrumFiles::columnFileWithoutPoints()
{
    AMutE m;
    m.points.append(MutPoint{1, 2, 3});
    // Data without a single point counts as a failed read, and the points of an earlier read go
    // with it.
    QVERIFY(!m.readColumnData("# only\n# comments\n"));
    QVERIFY(!m.valid);
    QVERIFY(m.points.isEmpty());
}

void TestSpectrumFiles::readFileLeavesModelOnBadPath()
{
    QTemporaryDir dir;
    AMutE m;
    m.points.append(MutPoint{1, 2, 3});
    m.valid = true;
    // A path that cannot be read leaves points, valid and path untouched, unlike the data readers,
    // which empty the model when they fail on bytes they were given.
    QVERIFY(!m.readFile(dir.filePath("missing.dat")));
    QVERIFY(!m.readFile(dir.path()));  // a directory
    QVERIFY(m.valid);
    QCOMPARE(m.points.size(), 1);
    QVERIFY(m.path.isEmpty());

    QFile f(dir.filePath("two.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("8000 1\n8100 2\n");
    // Closing writes the buffered bytes out, so that readFile sees the whole file.
    f.close();
    QVERIFY(m.readFile(f.fileName()));
    QCOMPARE(m.path, f.fileName());
    QCOMPARE(m.fileName, QString("two.dat"));
    QCOMPARE(m.points.size(), 2);
}

void TestSpectrumFiles::cannotOpen()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    const QString path = "/nonexistent/dir/x.dat";
    AMutE m;
    m.points.append(MutPoint{1, 2, 3});
    // Each ignoreMessage accounts for one message and fails the test if that message never comes,
    // so it is repeated before each of the three calls.
    QTest::ignoreMessage(QtDebugMsg, "Can't open a XAFS file /nonexistent/dir/x.dat");
    QVERIFY(!m.is9809File(path));
    QTest::ignoreMessage(QtDebugMsg, "Can't open a XAFS file /nonexistent/dir/x.dat");
    QVERIFY(!m.read9809File(path));
    QTest::ignoreMessage(QtDebugMsg, "Can't open a XAFS file /nonexistent/dir/x.dat");
    QVERIFY(!m.readColumnFile(path));
    QCOMPARE(m.points.size(), 1);  // not opened, not emptied
}

void TestSpectrumFiles::badInputIsSafe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray binary(1 << 20, '\0');
    // A fixed seed makes the megabyte of noise the same on every run, so a failure can be
    // repeated.
    quint32 x = 7;
    for (char& c : binary) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QTest::newRow("binary") << binary;
    // The header up to Offset is complete, so the noise reaches the parsing of data lines rather
    // than being passed over as header.
    QTest::newRow("binary after a 9809 line") << QByteArray("9809\nMode 0 0 1 2\nOffset\n") + binary;
    // A Mode line of a million channels and one long data line: one walk
    // over each line, not one per channel.
    QByteArray modes = "9809\nMode 0 0";
    QByteArray data = "\n1 20 1";
    for (int k = 0; k < 1000000; ++k) {
        // The first channel is I0 and the 999999 others are mode 3, so the fluorescence sum has to
        // run across the whole line.
        modes += k == 0 ? " 1" : " 3";
        data += " 2";
    }
    QTest::newRow("many channels") << modes + "\nOffset\n" + data + "\n";
    // 16 MiB without a line break, so the whole input is one line and one field.
    QTest::newRow("one long line") << QByteArray(16 << 20, '7');
    QTest::newRow("long line of blanks") << QByteArray(16 << 20, ' ');
}

void TestSpectrumFiles::badInputIsSafe()
{
    QFETCH(QByteArray, bytes);
    AMutE m;
    // Return values are ignored, as the test is about the calls coming back at all. Both readers
    // share one model, so the second starts from whatever the first left in it.
    m.read9809Data(bytes);
    m.readColumnData(bytes);
    AMutE::is9809Data(bytes);
    for (const MutPoint& p : m.points)
        Q_UNUSED(p);
}

void TestSpectrumFiles::realNineEightZeroNine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("mu");
    QTest::newRow("transmission") << "PFBL12C_2005.dat" << 818 << 9.44420 << std::log(252916.0 / 592687.0);
    QTest::newRow("fluorescence") << "PF9A_2022.dat" << 1426 << 17.41440 << 14016.0 / 1792467.0;
}

void TestSpectrumFiles::realNineEightZeroNine()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(double, angle);
    QFETCH(double, mu);
    const QString path = sharedSpectra() + "/" + file;
    if (!QFile::exists(path))
        QSKIP("measured spectra not present");
    AMutE m;
    QVERIFY(m.is9809File(path));
    QVERIFY(m.readFile(path));
    QVERIFY(m.valid);
    QCOMPARE(m.points.size(), count);  // the closing 0x1A line of one of them is no point
    QCOMPARE(m.points[0].angle, angle);
    QCOMPARE(m.points[0].energy, energyOf(angle, 3.13551));
    QCOMPARE(m.points[0].mu, mu);
    for (const MutPoint& p : m.points)
        QVERIFY(std::isfinite(p.energy) && std::isfinite(p.mu));
    // Regions around the edge, as the panel sets them, give finite lines.
    m.edge = m.findEdge();
    m.preEdgeEnd = m.edge - 50;
    m.postEdgeStart = m.edge + 100;
    m.fitLines();
    QVERIFY(std::isfinite(m.edgeJump()));
}

void TestSpectrumFiles::realTwoColumn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("tabulatedEdge");
    QTest::newRow("NiO") << "Ni-NiO.dat" << 8332.8;
    QTest::newRow("CeO2") << "Ce-CeO2.dat" << 5723.4;
    QTest::newRow("Fe2O3") << "Fe-Fe2O3.dat" << 7112.0;
    QTest::newRow("MnO2") << "Mn-MnO2.dat" << 6539.0;
}

void TestSpectrumFiles::realTwoColumn()
{
    QFETCH(QString, file);
    QFETCH(double, tabulatedEdge);
    const QString path = sharedSpectra() + "/" + file;
    if (!QFile::exists(path))
        QSKIP("measured spectra not present");
    AMutE m;
    // These files must not be taken for 9809 data, or readFile would choose the wrong layout.
    QVERIFY(!m.is9809File(path));
    QVERIFY(m.readFile(path));
    QCOMPARE(m.points.size(), file.startsWith("Ce") ? 259 : 393);
    // The tabulated edge has to lie inside the measured range before a search for it means
    // anything.
    QVERIFY(m.energyMin < tabulatedEdge && tabulatedEdge < m.energyMax);
    // The largest rise lies on the rising edge, a few eV above the table.
    const double edge = m.findEdge();
    // For NiO the accepted range runs from 8332.8 to 8352.8 eV, both ends excluded.
    QVERIFY2(edge > tabulatedEdge && edge < tabulatedEdge + 20, qPrintable(QString::number(edge)));
}

void TestSpectrumFiles::xdiColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("energy");
    QTest::addColumn<double>("mu");
    // The seven values all differ, so a reader that picks the wrong column gives a wrong energy or
    // mu. Column 5 is 1000 and column 6 is 400.
    const QByteArray line = "  8330.5  0.25  0.75  0.5  1000  400  0.125\n";
    // Leaves out column 1, so that each row can add its own energy line.
    const QByteArray names =
        "# Column.2: a\n# Column.3: b\n# Column.4: c\n# Column.5: i0\n# Column.6: itrans\n"
        "# Column.7: d\n";
    const auto xdi = [&](const QByteArray& columns) {
        return "# XDI/1.0 GSE/1.0\n" + columns + "#----\n" + line;
    };
    QTest::newRow("mutrans") << xdi("# Column.1: energy eV\n# Column.3: mutrans\n") << true << 8330.5 << 0.75;
    QTest::newRow("mufluor") << xdi("# Column.1: energy eV\n# Column.4: mufluor\n") << true << 8330.5 << 0.5;
    QTest::newRow("normfluor") << xdi("# Column.1: energy\n# Column.7: normfluor\n") << true << 8330.5
                               << 0.125;
    // With no ready mu column, mu is computed from columns 5 and 6: ln(1000 / 400), about 0.916.
    QTest::newRow("ln(i0 / itrans)") << xdi("# Column.1: energy eV\n" + names) << true << 8330.5
                                     << std::log(1000.0 / 400.0);
    // Both sources are named here. The mutrans column wins with 0.25; the ratio would give 0.916.
    // Column 2 is named twice, and its first name, a, does not stand in the way.
    QTest::newRow("mutrans before i0 and itrans")
        << xdi(names + "# Column.1: energy eV\n# Column.2: mutrans\n") << true << 8330.5 << 0.25;
    // Also covers a # with no blank after it.
    QTest::newRow("names in any case")
        << xdi("# column.1: Energy eV\n#Column.2: MuTrans\n") << true << 8330.5 << 0.25;
    // The unit after the name is honoured: 8330.5 keV is stored as 8330500 eV.
    QTest::newRow("energy in keV") << xdi("# Column.1: energy keV\n# Column.2: mutrans\n") << true
                                   << 8330500.0 << 0.25;
    // Columns are found by number, so the energy is the 400 in column 6.
    QTest::newRow("energy not in the first column")
        << xdi("# Column.6: energy eV\n# Column.7: mutrans\n") << true << 400.0 << 0.125;
    QTest::newRow("no mu column") << xdi("# Column.1: energy eV\n# Column.2: i0\n") << false << 0.0 << 0.0;
    QTest::newRow("no energy column") << xdi("# Column.2: mutrans\n") << false << 0.0 << 0.0;
    // The line has seven fields, so column 9 never yields a value and the read ends without a
    // point.
    QTest::newRow("named column beyond the line")
        << xdi("# Column.1: energy eV\n# Column.9: mutrans\n") << false << 0.0 << 0.0;
}

void TestSpectrumFiles::xdiColumns()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reads);
    QFETCH(double, energy);
    QFETCH(double, mu);
    // Recognising the layout depends on the XDI mark only, so it holds also for the rows whose
    // read fails.
    QVERIFY(AMutE::isXdiData(bytes));
    AMutE m;
    if (!reads)
        QTest::ignoreMessage(QtDebugMsg, "XDI file without energy and mu columns or data");
    QCOMPARE(m.readXdiData(bytes), reads);
    QCOMPARE(m.valid, reads);
    if (!reads)
        return;
    QCOMPARE(m.points.size(), 1);
    QCOMPARE(m.points[0].energy, energy);
    QCOMPARE(m.points[0].mu, mu);
}

void TestSpectrumFiles::xdiBeforeTwoColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("mu");
    // The two layouts disagree on this line: XDI takes the named mutrans column, 1.5, and the
    // two-column reader takes the second field, 300000. The resulting mu thus shows which reader
    // readFile chose.
    const QByteArray body = "# Column.1: energy eV\n# Column.2: i0\n# Column.3: mutrans\n7000 300000 1.5\n";
    QTest::newRow("XDI") << "# XDI/1.0\n" + body << 1.5;
    QTest::newRow("XDI after blanks") << "   # XDI/1.0\n" + body << 1.5;
    // Without the mark the header is comments, and the two-column layout
    // takes the second column as mu, as it always did.
    QTest::newRow("no XDI mark") << "# XAFS\n" + body << 300000.0;
}

void TestSpectrumFiles::xdiBeforeTwoColumns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, mu);
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write(bytes);
    // Writes the bytes out; the file itself stays until f is destroyed, so it can still be read by
    // name.
    f.close();
    AMutE m;
    QVERIFY(m.readFile(f.fileName()));
    QCOMPARE(m.points.size(), 1);
    QCOMPARE(m.points[0].energy, 7000.0);
    QCOMPARE(m.points[0].mu, mu);
}

void TestSpectrumFiles::realXdi_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("firstEnergy");
    QTest::addColumn<double>("firstMu");
    QTest::newRow("Fe2O3") << "fe2o3_rt.xdi" << 6962.0 << 0.45269463;
    QTest::newRow("FeO") << "feo_rt1.xdi" << 6911.7671 << -0.35992590E-01;
    QTest::newRow("Fe foil") << "fe_metal_rt.xdi" << 6962.0 << 0.10632858;
}

// These files name energy and mutrans as their first two columns, so the
// two-column reader, given the same bytes, is an oracle for every point.
void TestSpectrumFiles::realXdi()
{
    QFETCH(QString, file);
    QFETCH(double, firstEnergy);
    QFETCH(double, firstMu);
    const QString path = sharedSpectra() + "/" + file;
    if (!QFile::exists(path))
        QSKIP("measured spectra not present");
    AMutE m;
    QVERIFY(!m.is9809File(path));
    QVERIFY(m.isXdiFile(path));
    QVERIFY(m.readFile(path));
    // Guards the comparison below, which would prove little on an almost empty result.
    QVERIFY(m.points.size() > 100);
    QCOMPARE(m.points[0].energy, firstEnergy);
    QCOMPARE(m.points[0].mu, firstMu);
    AMutE columns;
    QVERIFY(columns.readColumnFile(path));
    QCOMPARE(m.points.size(), columns.points.size());
    for (int k = 0; k < m.points.size(); ++k) {
        QCOMPARE(m.points[k].energy, columns.points[k].energy);
        QCOMPARE(m.points[k].mu, columns.points[k].mu);
    }
    // 7112 eV is the tabulated iron edge also used for the two-column Fe2O3 file.
    QVERIFY(m.energyMin < 7112.0 && 7112.0 < m.energyMax);
}

QTEST_APPLESS_MAIN(TestSpectrumFiles)
#include "tst_spectrumfiles.moc"
