/*
 * Checks how a text with one energy per line becomes a vector of eV values, from memory and from a
 * file, along with two helpers: one derives the path of a list from that of a stack, the other
 * finds repeated energies. A slot whose name ends in _data fills the table for the slot named
 * without that ending, which runs once per row. Refusals are compared by their whole message, so a
 * new wording in the parser has to be carried over here.
 */
#include <QtTest>

#include "EnergyList.h"

using Energies = std::vector<double>;
// Qt Test keeps table values in a QVariant, so addColumn and QFETCH need this type declared to the
// meta-type system.
Q_DECLARE_METATYPE(Energies)

class TestEnergyList : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refusals_data();
    void refusals();
    void fromFile();
    void besideStack_data();
    void besideStack();
    void repeated();
};

void TestEnergyList::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Energies>("expected");
    QTest::newRow("eV") << QByteArray("8313\n8381\n8404.5\n") << Energies{8313, 8381, 8404.5};
    // With no value of 100 or more the list is taken as keV and scaled by 1000: 8.313 becomes
    // 8313.
    QTest::newRow("keV, every value below 100") << QByteArray("8.313\n8.381\n") << Energies{8313, 8381};
    // The unit is chosen for the list as a whole, so 99 stays 99 eV beside 8381 instead of
    // becoming 99000.
    QTest::newRow("one value above 100: all eV") << QByteArray("99\n8381\n") << Energies{99, 8381};
    QTest::newRow("comments, blank lines, CRLF, blanks")
        << QByteArray("# energies of scan 7\r\n\r\n  8350 \r\n8340\r\n") << Energies{8350, 8340};
    QTest::newRow("any order, repeats kept")
        << QByteArray("8360\n8340\n8340\n8350") << Energies{8360, 8340, 8340, 8350};
}

void TestEnergyList::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(Energies, expected);
    Energies eV;
    QString error;
    // A frame count of -1 asks for no check of the number of energies.
    QVERIFY2(EnergyList::parse(text, "scan.txt", -1, eV, error), qPrintable(error));
    // Vectors are compared with ==, without the tolerance QCOMPARE gives single doubles, so the
    // scaled values must match exactly.
    QCOMPARE(eV, expected);
}

void TestEnergyList::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << -1 << "scan.txt lists no energies";
    QTest::newRow("comments only") << QByteArray("# none\n") << -1 << "scan.txt lists no energies";
    QTest::newRow("a word") << QByteArray("8313\nenergy\n") << -1
                            << "scan.txt: line 2 is not an energy: energy";
    QTest::newRow("two numbers on a line")
        << QByteArray("8313 1\n") << -1 << "scan.txt: line 1 is not an energy: 8313 1";
    QTest::newRow("negative") << QByteArray("-8313\n") << -1 << "scan.txt: line 1 is not an energy: -8313";
    QTest::newRow("not finite") << QByteArray("inf\n") << -1 << "scan.txt: line 1 is not an energy: inf";
    QTest::newRow("fewer than the frames")
        << QByteArray("8313\n8381\n") << 3 << "scan.txt lists 2 energies for 3 frames";
    QTest::newRow("enormous") << QByteArray(int(EnergyList::MaxBytes) + 1, '1') << -1
                              << "scan.txt is more than 1048576 bytes long, far more than a list of energies";
}

void TestEnergyList::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(int, frames);
    QFETCH(QString, message);
    // The starting value shows, in the last comparison, that a refused list leaves the caller's
    // vector as it was.
    Energies eV{1.0};
    QString error;
    QVERIFY(!EnergyList::parse(text, "scan.txt", frames, eV, error));
    QCOMPARE(error, message);
    QCOMPARE(eV, Energies{1.0});
}

void TestEnergyList::fromFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scan.txt");
    Energies eV;
    QString error;
    QVERIFY(!EnergyList::read(path, 2, eV, error));
    QCOMPARE(error, path + " cannot be opened");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("8.3\n8.4\n");
    f.close();
    QVERIFY2(EnergyList::read(path, 2, eV, error), qPrintable(error));
    QCOMPARE(eV, Energies({8300, 8400}));
}

void TestEnergyList::besideStack_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("list");
    QTest::newRow("tif") << "/data/scan.tif"
                         << "/data/scan.txt";
    // The last suffix alone is replaced, so the .7 stays in the name.
    QTest::newRow("dots in the name") << "/data/run.7.tiff"
                                      << "/data/run.7.txt";
    QTest::newRow("no folder") << "scan.tif"
                               << "scan.txt";
}

void TestEnergyList::besideStack()
{
    QFETCH(QString, stack);
    QFETCH(QString, list);
    QCOMPARE(EnergyList::besideStack(stack), list);
}

void TestEnergyList::repeated()
{
    // A repeat is a pair of its own index and that of the first equal value: 8340 at 2 repeats
    // index 1, and 8350 at 4 repeats index 0.
    const auto repeats = EnergyList::repeated({8350, 8340, 8340, 8360, 8350});
    QCOMPARE(int(repeats.size()), 2);
    QCOMPARE(repeats[0], std::make_pair(2, 1));
    QCOMPARE(repeats[1], std::make_pair(4, 0));
}

QTEST_GUILESS_MAIN(TestEnergyList)
#include "tst_energylist.moc"
