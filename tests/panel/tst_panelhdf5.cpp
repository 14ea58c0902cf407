/*
 * Drives the FourPs panel with small HDF5 files built on the spot and checks which frame, flat,
 * dark and energies its rows end up with. A test writes a file into the shared temporary folder,
 * then either opens a session that names it or chooses it in the panel's file selector, and reads
 * the outcome back from the rows, the log and a captured session. The pixel values are arithmetic,
 * so frame numbers and absorbances can be worked out by hand.
 */
#include <QtTest>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLoggingCategory>
#include <QPushButton>

#include <cmath>

#include "AEPoint.h"
#include "FourPs.h"
#include "Hdf5Build.h"
#include "PanelFixtures.h"
#include "PanelSession.h"
#include "SessionFile.h"

using namespace PanelFixtures;

namespace {

// Five frames whose values tell them apart: frame k holds 20 k + the pixel's
// place, so a frame read shows its number in its first pixel.
const std::vector<double> keV = {8.300, 8.3904, 8.3132, 8.381, 8.450};

// The 16 places of a 4 x 4 frame run from 0 to 15, below the step of 20, so no two frames share a
// value. With offset 1000, pixel 3 of frame 1 is 1000 + 20 + 3 = 1023.
std::vector<double> frameValues(int frames, double offset = 0)
{
    std::vector<double> v;
    for (int k = 0; k < frames; ++k)
        for (int p = 0; p < 16; ++p)
            v.push_back(offset + 20 * k + p);
    return v;
}

AEPoint* row(const FourPs& panel, int r)
{
    return panel.energyPointRows()[r];
}

// Absorbance frames of the full-field XANES layout, energies in keV with a
// variable-length units attribute, as h5py writes a str.
void xanesFile(const QString& path, const QString& units)
{
    Hdf5Build b(path);
    b.dataset(QStringLiteral("/img_xanes"), {5, 4, 4}, H5T_IEEE_F64LE, frameValues(5, 1));
    b.dataset(QStringLiteral("/X_eng"), {5}, H5T_IEEE_F64LE, keV);
    b.text(QStringLiteral("/X_eng"), "units", {units});
}

// Undoes frameValues for a file made by xanesFile, which adds an offset of 1: pixel 0 of frame 2
// is 1 + 40 = 41, and (41 - 1) / 20 gives 2. Rounding takes up floating-point error. An empty row
// gives -1, which is no frame's number.
int frameOf(const AEPoint* r)
{
    return r->isEmpty() ? -1 : int(std::lround((r->absorbanceAt(0) - 1) / 20));
}

// Makes one used energy point per entry, all on the same image. Frame and dataset names are left
// unset, so opening the session has to find the layout and pick the frames by energy.
SessionFile sessionOf(const QString& image, const QStringList& energies)
{
    SessionFile s;
    for (const QString& e : energies) {
        SessionFile::EnergyPoint p;
        p.use = true;
        p.energy = e;
        p.image = image;
        s.energyPoints << p;
    }
    return s;
}

}  // namespace

// HDF5 files in the rows: the layout found and logged, the energies taken
// in keV, the frames nearest each row's energy, and the datasets a session
// names honoured.
class TestPanelHdf5 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sessionWithoutFramesTakesTheNearest();
    void unitsThatCannotBeUsedRefuseTheRows();
    void chosenFileKeepsItsLayout_data();
    void chosenFileKeepsItsLayout();
    void namedDatasetsHonoured();
    void fileOfNoLayoutAsks_data();
    void fileOfNoLayoutAsks();

private:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

void TestPanelHdf5::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
}

// Once frames 0, 1, 2, 3: the units attribute could not be read, and the
// rows fell back to their places.
void TestPanelHdf5::sessionWithoutFramesTakesTheNearest()
{
    const QString stack = file("xanes.h5");
    xanesFile(stack, QStringLiteral("keV"));
    const QString path = file("nearest.ostra");
    QString error;
    // The energies are in eV and out of the file's order. By distance 8313 goes to 8.3132 keV
    // (frame 2), 8381 to 8.381 (frame 3), 8390 to 8.3904 (frame 1) and 8300 to 8.300 (frame 0).
    QVERIFY2(sessionOf(stack, {"8313", "8381", "8390", "8300"}).write(path, error), qPrintable(error));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, path));
    QCOMPARE(frameOf(row(panel, 0)), 2);
    QCOMPARE(frameOf(row(panel, 1)), 3);
    QCOMPARE(frameOf(row(panel, 2)), 1);
    QCOMPARE(frameOf(row(panel, 3)), 0);
    QCOMPARE(row(panel, 0)->frameSource().dataset, QStringLiteral("/img_xanes"));
    QVERIFY2(logLines(panel).contains(QStringLiteral("xanes.h5: read as the full-field XANES layout")),
             qPrintable(logLines(panel).join('\n')));
}

// A unit other than eV or keV must leave the rows empty rather than let the numbers pass as
// energies. The refusal is looked for in the log under the number of each row.
void TestPanelHdf5::unitsThatCannotBeUsedRefuseTheRows()
{
    const QString stack = file("joules.h5");
    xanesFile(stack, QStringLiteral("J"));
    const QString path = file("joules.ostra");
    QString error;
    QVERIFY(sessionOf(stack, {"8313", "8381"}).write(path, error));
    FourPs panel;
    PanelSession::open(panel, path);
    for (int r = 0; r < 2; ++r) {
        QVERIFY(row(panel, r)->isEmpty());
        QVERIFY(logLines(panel).contains(
            QStringLiteral(
                "Row %1: the image [%2] was not read: %2: the energies of /X_eng are in J, neither eV nor keV")
                .arg(r + 1)
                .arg(stack)));
    }
}

void TestPanelHdf5::chosenFileKeepsItsLayout_data()
{
    // flatKey is what the saved session must hold for the flat, empty when it holds none; version
    // is the session version that the saved keys call for.
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<QString>("flatKey");
    QTest::addColumn<int>("version");
    // The /exchange layout's own fields are found again: no new keys, and
    // older versions read the session as before.
    QTest::newRow("/exchange") << true << QString() << 2;
    QTest::newRow("full-field XANES") << false << "/img_bkg" << 3;
}

// Takes one file through choosing, saving and reopening. The counts become absorbance as ln((flat
// - dark) / (count - dark)), and the reopened session has to give the same numbers from the keys
// it saved.
void TestPanelHdf5::chosenFileKeepsItsLayout()
{
    QFETCH(bool, exchange);
    QFETCH(QString, flatKey);
    QFETCH(int, version);
    const QString stack = file("counts.h5");
    {
        // The inner block destroys the builder before the panel opens the file.
        Hdf5Build b(stack);
        const QString base = exchange ? QStringLiteral("/exchange/") : QStringLiteral("/");
        b.dataset(base + (exchange ? "data" : "img_xanes"), {2, 4, 4}, H5T_STD_U16LE, frameValues(2, 1000));
        b.dataset(base + (exchange ? "data_white" : "img_bkg"), {1, 4, 4}, H5T_STD_U16LE,
                  std::vector<double>(16, 4000));
        b.dataset(base + (exchange ? "data_dark" : "img_dark"), {1, 4, 4}, H5T_STD_U16LE,
                  std::vector<double>(16, 100));
        // No units attribute is written, yet frame 1 is expected for the row at 8313 eV, so 8.3132
        // has to be taken as keV.
        b.dataset(exchange ? QStringLiteral("/exchange/energy") : QStringLiteral("/X_eng"), {2},
                  H5T_IEEE_F64LE, {8.381, 8.3132});
    }
    FourPs panel;
    // A new panel repairs defective pixels, which only version 3 stores; the
    // version here is that of the datasets alone.
    panel.findChild<QAbstractButton*>(QStringLiteral("RepairCB"))->setChecked(false);
    chooseMany(panel.mapFilesSelector(), {stack});
    QCOMPARE(row(panel, 0)->frameSource().frame, 1);
    // Pixel 0 of frame 1 holds 1000 + 20 = 1020 counts, so the value is ln(3900 / 920).
    QCOMPARE(row(panel, 0)->absorbanceAt(0), std::log((4000.0 - 100.0) / (1020.0 - 100.0)));
    QVERIFY2(
        logLines(panel).contains(
            exchange
                ? QStringLiteral("counts.h5: read as the /exchange layout with data_white and data_dark")
                : QStringLiteral("counts.h5: read as the full-field XANES layout with img_bkg and img_dark")),
        qPrintable(logLines(panel).join('\n')));
    const SessionFile saved = PanelSession::capture(panel);
    QCOMPARE(saved.versionNeeded(), version);
    // An absent key and an empty string compare alike here, which lets one check serve both data
    // rows.
    QCOMPARE(saved.energyPoints[0].flatDataset.value_or(QString()), flatKey);
    QCOMPARE(saved.energyPoints[0].dataset.value_or(QString()),
             exchange ? QStringLiteral("/exchange/data") : QStringLiteral("/img_xanes"));

    const QString path = file("counts.ostra");
    QString error;
    QVERIFY2(saved.write(path, error), qPrintable(error));
    // A second panel, so that nothing but the session file can carry the choice over.
    FourPs again;
    QVERIFY(PanelSession::open(again, path));
    QCOMPARE(row(again, 0)->absorbanceAt(0), row(panel, 0)->absorbanceAt(0));
    QCOMPARE(row(again, 1)->absorbanceAt(5), row(panel, 1)->absorbanceAt(5));
}

// The /scan datasets match none of the layouts, so the row can be read only through the names and
// the frame that the session gives. Capturing the panel again must keep those names.
void TestPanelHdf5::namedDatasetsHonoured()
{
    const QString stack = file("own.h5");
    {
        Hdf5Build b(stack);
        b.dataset(QStringLiteral("/scan/frames"), {2, 4, 4}, H5T_STD_U16LE, frameValues(2, 1000));
        b.dataset(QStringLiteral("/scan/open"), {1, 4, 4}, H5T_STD_U16LE, std::vector<double>(16, 5000));
        b.dataset(QStringLiteral("/scan/closed"), {1, 4, 4}, H5T_STD_U16LE, std::vector<double>(16, 200));
    }
    SessionFile s;
    SessionFile::EnergyPoint p;
    p.use = true;
    p.energy = QStringLiteral("8313");
    p.image = stack;
    p.frame = 1;
    p.dataset = QStringLiteral("/scan/frames");
    p.flatDataset = QStringLiteral("/scan/open");
    p.darkDataset = QStringLiteral("/scan/closed");
    s.energyPoints << p;
    const QString path = file("own.ostra");
    QString error;
    QVERIFY(s.write(path, error));
    FourPs panel;
    QVERIFY(PanelSession::open(panel, path));
    // Pixel 3 of frame 1 holds 1023 counts, so the value is ln(4800 / 823).
    QCOMPARE(row(panel, 0)->absorbanceAt(3), std::log((5000.0 - 200.0) / (1023.0 - 200.0)));
    const SessionFile saved = PanelSession::capture(panel);
    QCOMPARE(saved.energyPoints[0].flatDataset.value_or(QString()), QStringLiteral("/scan/open"));
    QCOMPARE(saved.energyPoints[0].darkDataset.value_or(QString()), QStringLiteral("/scan/closed"));
}

void TestPanelHdf5::fileOfNoLayoutAsks_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("datasets chosen") << true;
    QTest::newRow("cancelled") << false;
}

// A file in none of the layouts opens the chooser; what is chosen is read
// and kept as the row's keys, and a cancel refuses the file with its
// datasets listed.
void TestPanelHdf5::fileOfNoLayoutAsks()
{
    QFETCH(bool, accept);
    const QString stack = file("other.h5");
    {
        Hdf5Build b(stack);
        b.dataset(QStringLiteral("/scan/frames"), {2, 4, 4}, H5T_STD_U16LE, frameValues(2, 1000));
        b.dataset(QStringLiteral("/scan/open"), {1, 4, 4}, H5T_STD_U16LE, std::vector<double>(16, 5000));
        b.dataset(QStringLiteral("/scan/closed"), {1, 4, 4}, H5T_STD_U16LE, std::vector<double>(16, 200));
        b.dataset(QStringLiteral("/scan/e"), {2}, H5T_IEEE_F64LE, {8.381, 8.3132});
    }
    FourPs panel;
    bool asked = false;
    // Queued before the file is chosen, because the chooser is modal: chooseMany does not return
    // until it is closed, and the timer fires in the dialog's own event loop. The locals captured
    // by reference are still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("Hdf5Chooser"))
            return;
        asked = true;
        // Items are found by the dataset path they carry as data, not by the text shown.
        const auto pick = [&](const char* box, const QString& path) {
            auto* combo = dialog->findChild<QComboBox*>(QLatin1String(box));
            combo->setCurrentIndex(combo->findData(path));
        };
        // The three three-dimensional datasets; /scan/e has one dimension and is not offered as
        // frames.
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("FramesBox"))->count(), 3);
        pick("FramesBox", QStringLiteral("/scan/frames"));
        pick("FlatBox", QStringLiteral("/scan/open"));
        pick("DarkBox", QStringLiteral("/scan/closed"));
        pick("EnergyBox", QStringLiteral("/scan/e"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox"));
        QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    chooseMany(panel.mapFilesSelector(), {stack});
    QVERIFY(asked);
    if (!accept) {
        QVERIFY(row(panel, 0)->isEmpty());
        // The datasets are listed by path with shape and type; /scan/e is not three-dimensional
        // and so is absent.
        QVERIFY2(!logLines(panel)
                      .filter(QStringLiteral(
                                  "Row 1: the image [%1] was not read: %1 is in none of the layouts ostra "
                                  "reads (/exchange, full-field XANES, NeXus NXdata); its three-dimensional "
                                  "datasets: /scan/closed [1, 4, 4] uint16; /scan/frames [2, 4, 4] uint16; "
                                  "/scan/open [1, 4, 4] uint16")
                                  .arg(stack))
                      .isEmpty(),
                 qPrintable(logLines(panel).join('\n')));
        return;
    }
    QCOMPARE(row(panel, 0)->frameSource().frame, 1);  // 8313 eV
    // Frame 1 has 1000 + 20 + 0 = 1020 counts at pixel 0, so the value is ln(4800 / 820).
    QCOMPARE(row(panel, 0)->absorbanceAt(0), std::log((5000.0 - 200.0) / (1020.0 - 200.0)));
    const SessionFile saved = PanelSession::capture(panel);
    QCOMPARE(saved.versionNeeded(), 3);
    const SessionFile::EnergyPoint& p = saved.energyPoints[0];
    QCOMPARE(QStringList({p.dataset.value_or(QString()), p.flatDataset.value_or(QString()),
                          p.darkDataset.value_or(QString()), p.energyDataset.value_or(QString())}),
             QStringList({"/scan/frames", "/scan/open", "/scan/closed", "/scan/e"}));
}

QTEST_MAIN(TestPanelHdf5)
#include "tst_panelhdf5.moc"
