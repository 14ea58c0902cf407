/*
 * Checks how the frames, flat, dark and energies of a stack are located in an HDF5 file from the
 * layout it follows, and how the reader then delivers them. A table row names a kind of file,
 * build() writes it, and the test hands its path to the resolver. The outcome is either four
 * dataset paths with a note on the layout, or an error that helps the user name the frames. The
 * last test passes the paths found on to the stack reader, so both sides have to agree on them.
 */
#include <QtTest>

#include "Hdf5Build.h"
#include "Hdf5Layout.h"
#include "Hdf5Stack.h"

namespace {

// Three frames of 4 rows by 5 columns; the frame index comes first, which is why the energies
// below are three.
const std::vector<hsize_t> stack3 = {3, 4, 5};
const std::vector<double> keV = {8.33, 8.34, 8.35};

// An NXdata group /entry/data with a [3, 4, 5] signal and the axes given.
void nxdata(Hdf5Build& b, const QStringList& axes, const QString& axisName, bool axisUnits)
{
    // The group is made first, as an attribute needs an object to sit on. The next line relies on
    // this call having made the parent /entry as well.
    b.group(QStringLiteral("/entry/data"));
    b.text(QStringLiteral("/entry"), "NX_class", {QStringLiteral("NXentry")});
    b.text(QStringLiteral("/entry/data"), "NX_class", {QStringLiteral("NXdata")});
    // In NeXus this attribute names the dataset of the group that holds the data, so the resolver
    // need not guess among its members.
    b.text(QStringLiteral("/entry/data"), "signal", {QStringLiteral("absorbance")});
    // An empty list writes no attribute at all, which is a case of its own. The last argument
    // tells a list of several names from a single text.
    if (!axes.isEmpty())
        b.text(QStringLiteral("/entry/data"), "axes", axes, true, axes.size() > 1);
    b.dataset(QStringLiteral("/entry/data/absorbance"), stack3, H5T_IEEE_F32LE);
    const QString axis = QStringLiteral("/entry/data/") + axisName;
    b.dataset(axis, {3}, H5T_IEEE_F64LE, keV);
    // Units are written on request only, so one row can rest on the name of the axis and another
    // on its unit.
    if (axisUnits)
        b.text(axis, "units", {QStringLiteral("keV")});
}

// The file of one table row.
void build(const QString& path, const QString& kind)
{
    // The builder is local, so it is gone before the caller reads the file.
    Hdf5Build b(path, kind.endsWith(QLatin1String("newer")));
    const auto frames = [&](const char* name, hid_t type = H5T_STD_U16LE) {
        b.dataset(QLatin1String(name), stack3, type);
    };
    if (kind.startsWith(QLatin1String("exchange"))) {
        frames("/exchange/data");
        if (kind == "exchange white") {
            frames("/exchange/data_white");
            frames("/exchange/data_dark");
            b.dataset(QStringLiteral("/exchange/energy"), {3}, H5T_IEEE_F64LE, keV);
        } else {
            // The kind "exchange flat": the flat field goes by its other name, there is no dark,
            // and the energies lie outside the /exchange group.
            frames("/exchange/data_flat");
            b.dataset(QStringLiteral("/measurement/instrument/monochromator/energy"), {3}, H5T_IEEE_F64LE,
                      keV);
        }
    } else if (kind == "xanes") {
        frames("/img_xanes");
        frames("/img_bkg");
        frames("/img_dark");
        b.dataset(QStringLiteral("/X_eng"), {3}, H5T_IEEE_F64LE, keV);
    } else if (kind == "rank 2 exchange, xanes") {
        // The path is that of the /exchange layout but the rank is 2, so the resolver has to move
        // on to the next layout.
        b.dataset(QStringLiteral("/exchange/data"), {4, 5}, H5T_STD_U16LE);
        frames("/img_xanes");
    } else if (kind == "both") {
        frames("/exchange/data");
        frames("/img_xanes");
    } else if (kind == "nxdata by name" || kind == "nxdata by name newer") {
        nxdata(b, {QStringLiteral("energy"), QStringLiteral("y"), QStringLiteral("x")},
               QStringLiteral("energy"), false);
    } else if (kind == "nxdata by units") {
        // "mono" says nothing of energy, so the keV unit has to identify the axis. A "." is the
        // NeXus mark for a dimension without an axis dataset.
        nxdata(b, {QStringLiteral("mono"), QStringLiteral("."), QStringLiteral(".")}, QStringLiteral("mono"),
               true);
    } else if (kind == "nxdata one text") {
        // The older form of the attribute: one text with the names joined by colons.
        nxdata(b, {QStringLiteral("energy:y:x")}, QStringLiteral("energy"), false);
    } else if (kind == "nxdata without axes") {
        nxdata(b, {}, QStringLiteral("energy"), false);
    } else if (kind == "nxdata axis not energy") {
        // The axis has neither a telling name nor a unit, so its values must not be taken for
        // energies.
        nxdata(b, {QStringLiteral("frame_number"), QStringLiteral("y"), QStringLiteral("x")},
               QStringLiteral("frame_number"), false);
    } else if (kind == "nxdata 2-d signal") {
        // The energy axis would pass by name; the two dimensions of the signal alone rule this
        // group out.
        b.group(QStringLiteral("/entry/data"));
        b.text(QStringLiteral("/entry/data"), "NX_class", {QStringLiteral("NXdata")});
        b.text(QStringLiteral("/entry/data"), "signal", {QStringLiteral("absorbance")});
        b.text(QStringLiteral("/entry/data"), "axes", {QStringLiteral("energy"), QStringLiteral("x")}, true,
               true);
        b.dataset(QStringLiteral("/entry/data/absorbance"), {3, 5}, H5T_IEEE_F32LE);
        b.dataset(QStringLiteral("/entry/data/energy"), {3}, H5T_IEEE_F64LE, keV);
    } else if (kind == "none") {
        // /scan/stack is written before /b, so a list that starts with /b shows an order by path.
        // The one-dimensional line must not be listed.
        frames("/scan/stack");
        b.dataset(QStringLiteral("/b"), {2, 3, 4}, H5T_IEEE_F32LE);
        b.dataset(QStringLiteral("/scan/line"), {7}, H5T_IEEE_F64LE);
    } else if (kind == "flat only") {
        b.dataset(QStringLiteral("/scan/line"), {7}, H5T_IEEE_F64LE);
    }
}

}  // namespace

class TestHdf5Layout : public QObject
{
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void threeDimensional();
    void energiesOfEachLayout_data();
    void energiesOfEachLayout();

private:
    QTemporaryDir dir;
};

void TestHdf5Layout::layouts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");     // frames the row names, flat after a comma
    QTest::addColumn<QStringList>("sets");  // frames, flat, dark, energy; or the message
    QTest::addColumn<QString>("note");
    // Puts the four paths in the order in which layouts() compares them; an empty text means that
    // nothing was found for that role.
    const auto sets = [](const char* f, const char* fl, const char* d, const char* e) {
        return QStringList{QLatin1String(f), QLatin1String(fl), QLatin1String(d), QLatin1String(e)};
    };
    QTest::newRow("/exchange with data_white")
        << "exchange white" << QString()
        << sets("/exchange/data", "/exchange/data_white", "/exchange/data_dark", "/exchange/energy")
        << "stack.h5: read as the /exchange layout with data_white and data_dark";
    // No dark exists, so its place is empty and the note does not mention one.
    QTest::newRow("/exchange with data_flat, energies of the monochromator")
        << "exchange flat" << QString()
        << sets("/exchange/data", "/exchange/data_flat", "", "/measurement/instrument/monochromator/energy")
        << "stack.h5: read as the /exchange layout with data_flat";
    QTest::newRow("full-field XANES")
        << "xanes" << QString() << sets("/img_xanes", "/img_bkg", "/img_dark", "/X_eng")
        << "stack.h5: read as the full-field XANES layout with img_bkg and img_dark";
    QTest::newRow("/exchange/data of two dimensions: the next layout")
        << "rank 2 exchange, xanes" << QString() << sets("/img_xanes", "", "", "")
        << "stack.h5: read as the full-field XANES layout";
    // Both layouts fit this file, and the order in which they are tried settles it.
    QTest::newRow("/exchange before XANES") << "both" << QString() << sets("/exchange/data", "", "", "")
                                            << "stack.h5: read as the /exchange layout";
    QTest::newRow("NXdata, first axis named energy")
        << "nxdata by name" << QString() << sets("/entry/data/absorbance", "", "", "/entry/data/energy")
        << "stack.h5: read as the NeXus NXdata (/entry/data) layout";
    QTest::newRow("NXdata, newer headers")
        << "nxdata by name newer" << QString() << sets("/entry/data/absorbance", "", "", "/entry/data/energy")
        << "stack.h5: read as the NeXus NXdata (/entry/data) layout";
    QTest::newRow("NXdata, first axis in keV")
        << "nxdata by units" << QString() << sets("/entry/data/absorbance", "", "", "/entry/data/mono")
        << "stack.h5: read as the NeXus NXdata (/entry/data) layout";
    QTest::newRow("NXdata, axes in one text")
        << "nxdata one text" << QString() << sets("/entry/data/absorbance", "", "", "/entry/data/energy")
        << "stack.h5: read as the NeXus NXdata (/entry/data) layout";
    // An energy dataset lies in the group, but without the attribute nothing ties it to the
    // signal. The error then lists the stack with its shape and type.
    QTest::newRow("NXdata without axes")
        << "nxdata without axes" << QString()
        << QStringList{"is in none of the layouts ostra reads", "/entry/data/absorbance [3, 4, 5] float32"}
        << QString();
    QTest::newRow("NXdata whose first axis is no energy")
        << "nxdata axis not energy" << QString() << QStringList{"is in none of the layouts ostra reads"}
        << QString();
    QTest::newRow("NXdata of a two-dimensional signal")
        << "nxdata 2-d signal" << QString() << QStringList{"holds no three-dimensional dataset"} << QString();
    // The error doubles as help: it lists what could be named, and the row key to name it with.
    QTest::newRow("no layout: its stacks listed")
        << "none" << QString()
        << QStringList{"its three-dimensional datasets: /b [2, 3, 4] float32; /scan/stack [3, 4, 5] uint16; name "
                       "the frames with the row key \"dataset\""}
        << QString();
    // Frames named by the row are taken from a file of no known layout; no energies are found and
    // no note is given.
    QTest::newRow("named frames of no layout")
        << "none"
        << "/scan/stack" << sets("/scan/stack", "", "", "") << QString();
    QTest::newRow("named frames and flat")
        << "none"
        << "/scan/stack,/b" << sets("/scan/stack", "/b", "", "") << QString();
    // /img_xanes belongs to a known layout, so naming it brings in the flat, dark and energies of
    // that layout too.
    QTest::newRow("named frames of a layout take its fields")
        << "xanes"
        << "/img_xanes" << sets("/img_xanes", "/img_bkg", "/img_dark", "/X_eng")
        << "stack.h5: read as the full-field XANES layout with img_bkg and img_dark";
    // The named flat overrides that one field: img_dark then serves as flat and dark, while the
    // note still describes the layout with its img_bkg.
    QTest::newRow("a named flat replaces the layout's")
        << "xanes"
        << "/img_xanes,/img_dark" << sets("/img_xanes", "/img_dark", "/img_dark", "/X_eng")
        << "stack.h5: read as the full-field XANES layout with img_bkg and img_dark";
}

void TestHdf5Layout::layouts()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QFETCH(QStringList, sets);
    QFETCH(QString, note);
    // The name is the same for each row because the notes in the table quote it; build() writes
    // the content anew.
    const QString path = dir.filePath(QStringLiteral("stack.h5"));
    build(path, kind);
    Hdf5Datasets asked;
    // section() gives an empty text for a part that is not there: "/scan/stack" names no flat, and
    // an empty column leaves the choice wholly to the resolver.
    asked.frames = named.section(QLatin1Char(','), 0, 0);
    asked.flat = named.section(QLatin1Char(','), 1, 1);
    Hdf5Datasets found;
    QString said;
    QString error;
    const bool ok = Hdf5Layout::resolve(path, asked, found, said, error);
    // Four entries that start with a path are the expected datasets. Otherwise the entries are
    // pieces of the error, in which each must occur. The size is tested first, so sets[0] is read
    // only when there are four.
    if (sets.size() != 4 || !sets[0].startsWith(QLatin1Char('/'))) {
        QVERIFY(!ok);
        // Errors begin with the full path, while the notes begin with the bare file name.
        QVERIFY2(error.startsWith(path), qPrintable(error));
        for (const QString& part : sets)
            QVERIFY2(error.contains(part), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(QStringList({found.frames, found.flat, found.dark, found.energy}), sets);
    QCOMPARE(said, note);
}

void TestHdf5Layout::threeDimensional()
{
    const QString path = dir.filePath(QStringLiteral("list.h5"));
    build(path, QStringLiteral("none"));
    std::vector<Hdf5DatasetInfo> found;
    QString error;
    QVERIFY2(Hdf5Layout::threeDimensional(path, found, error), qPrintable(error));
    // The file holds three datasets; the one-dimensional /scan/line is left out.
    QCOMPARE(int(found.size()), 2);
    QCOMPARE(found[0].path, QStringLiteral("/b"));
    QCOMPARE(found[0].shape, std::vector<uint64_t>({2, 3, 4}));
    QCOMPARE(found[0].type, QStringLiteral("float32"));
    // text() is the form in which the resolver's error lists a dataset.
    QCOMPARE(found[1].text(), QStringLiteral("/scan/stack [3, 4, 5] uint16"));
    QVERIFY(!Hdf5Layout::threeDimensional(dir.filePath(QStringLiteral("nothing.h5")), found, error));
    QVERIFY(error.contains(QLatin1String("cannot be opened")));
}

void TestHdf5Layout::energiesOfEachLayout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("/exchange") << "exchange white";
    QTest::newRow("/measurement energies") << "exchange flat";
    QTest::newRow("full-field XANES") << "xanes";
    QTest::newRow("NXdata") << "nxdata by name";
    QTest::newRow("NXdata in keV") << "nxdata by units";
}

// Each layout's energies read through the reader, keV without units
// included, and its frames of the shape written.
void TestHdf5Layout::energiesOfEachLayout()
{
    QFETCH(QString, kind);
    const QString path = dir.filePath(QStringLiteral("energies.h5"));
    build(path, kind);
    Hdf5Datasets found;
    QString note;
    QString error;
    // Nothing is asked for by name, so the layout alone decides.
    QVERIFY2(Hdf5Layout::resolve(path, {}, found, note, error), qPrintable(error));
    Hdf5Stack stack;
    // The resolver hands over paths only; the reader opens the file again by itself.
    QVERIFY2(stack.open(path, found.frames, error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 3);
    // The width is the last dimension of [3, 4, 5], not the first after the frame index.
    QCOMPARE(stack.width(), 5);
    std::vector<double> eV;
    QVERIFY2(stack.readEnergies(found.energy, eV, error, &note), qPrintable(error));
    // The file holds 8.33, 8.34 and 8.35 in each of these layouts, and the reader returns eV.
    QCOMPARE(eV, std::vector<double>({8330, 8340, 8350}));
    DetectorFrame frame;
    QVERIFY2(stack.readFrame(2, frame, error), qPrintable(error));
    // Two frames of 4 x 5 samples lie before frame 2, so its first sample has index 40. The value
    // equals that index, so a frame read from the wrong offset would show.
    QCOMPARE(frame.samples[0], 40.0);
}

QTEST_GUILESS_MAIN(TestHdf5Layout)
#include "tst_hdf5layout.moc"
