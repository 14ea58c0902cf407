/*
 * Builds a fresh FourPs for each row, finds one of its file selectors from a short key and
 * compares the title and modality of that selector's dialog. No dialog is opened; only its
 * properties are read.
 */
#include <QtTest>
#include <QFileDialog>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"

// Every file dialog of the panel says which field it fills and is modal to
// the panel's window: three modeless dialogs titled "Open" once sat on the
// screen together and one filled another reference than the one meant.
class TestFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void titledAndModal_data();
    void titledAndModal();
};

namespace {

// Turns a row's key into a selector: "ref 3" and "row 2" carry an index into one of the panel's
// lists, "rows" stands alone, and any other key is taken as an object name. The index is not
// checked against the list, so a new row has to stay within it.
AFileSelect* selector(FourPs& panel, const QString& which)
{
    const QStringList w = which.split(QLatin1Char(' '));
    if (w[0] == QLatin1String("ref"))
        return panel.spectrumSelectors()[w[1].toInt()];
    if (w[0] == QLatin1String("row"))
        return panel.energyPointRows()[w[1].toInt()]->fileSelector();
    if (w[0] == QLatin1String("rows"))
        return panel.mapFilesSelector();
    return panel.findChild<AFileSelect*>(w[0]);
}

}  // namespace

void TestFileDialogs::titledAndModal_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("title");
    // Keys count from 0 and titles from 1, so "ref 0" is Ref 1. Index 4 of the same list is the
    // target.
    QTest::newRow("Ref 1") << "ref 0"
                           << "Ref 1: choose a reference spectrum";
    QTest::newRow("Ref 4") << "ref 3"
                           << "Ref 4: choose a reference spectrum";
    QTest::newRow("target") << "ref 4"
                            << "Target: choose the target spectrum";
    QTest::newRow("row 3") << "row 2"
                           << "Row 3: choose an image";
    QTest::newRow("row 8") << "row 7"
                           << "Row 8: choose an image";
    QTest::newRow("under the table") << "rows"
                                     << "Rows: choose images or a stack for the rows from the top";
    QTest::newRow("display only") << "DispFSelect"
                                  << "Display: choose spectra to draw beside the others";
    QTest::newRow("flat field") << "FlatField"
                                << "Flat Field: choose a TIFF file of the beam alone";
    QTest::newRow("dark field") << "DarkField"
                                << "Dark Field: choose a TIFF file taken without beam";
    QTest::newRow("result file") << "SaveFSelect"
                                 << "Result: name the result map file";
}

void TestFileDialogs::titledAndModal()
{
    QFETCH(QString, which);
    QFETCH(QString, title);
    FourPs panel;
    AFileSelect* s = selector(panel, which);
    // findChild() gives null for an unknown object name, and the next lines dereference the
    // result.
    QVERIFY(s);
    QCOMPARE(s->fileDialog()->windowTitle(), title);
    QCOMPARE(s->fileDialog()->windowModality(), Qt::WindowModal);
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
