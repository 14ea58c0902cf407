#include <QtTest>

#include <hdf5.h>

#include "FrameFixtures.h"
#include "Hdf5Stack.h"
#include "Hdf5Writer.h"

Q_DECLARE_METATYPE(SampleKind)

namespace {

ExchangeContent dataset(SampleKind kind, int bits)
{
    ExchangeContent c;
    for (int k = 0; k < 3; ++k)
        c.data.push_back(pattern(7, 5, kind, bits, k));
    for (int k = 0; k < 2; ++k) {
        c.white.push_back(pattern(7, 5, kind, bits, 10 + k));
        c.dark.push_back(pattern(7, 5, kind, bits, 20 + k));
    }
    c.energies = {8330.0, 8340.5, 8352.0};
    return c;
}

// A file of one dataset made with the library directly, for the shapes the
// writer never makes.
template <class Make>
void rawFile(const QString& path, Make make)
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(links, 1);
    make(file, links);
    H5Pclose(links);
    H5Fclose(file);
}

// A dataset of the given shape and type whose values are never written.
void unwritten(hid_t file, hid_t links, const char* name, std::vector<hsize_t> dims, hid_t type, bool chunked)
{
    const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    if (chunked) {
        std::vector<hsize_t> chunk(dims.size(), 1);
        chunk.back() = dims.back();
        H5Pset_chunk(create, int(chunk.size()), chunk.data());
    } else {
        H5Pset_alloc_time(create, H5D_ALLOC_TIME_LATE);
    }
    H5Dclose(H5Dcreate2(file, name, type, space, links, create, H5P_DEFAULT));
    H5Pclose(create);
    H5Sclose(space);
}

}  // namespace

class TestHdf5Stack : public QObject
{
    Q_OBJECT
private slots:
    void framesFieldsAndEnergies_data();
    void framesFieldsAndEnergies();
    void energyUnits_data();
    void energyUnits();
    void datasetByName();
    void badFiles_data();
    void badFiles();
    void libraryStaysQuiet();

private:
    QTemporaryDir dir;
};

void TestHdf5Stack::framesFieldsAndEnergies_data()
{
    QTest::addColumn<SampleKind>("kind");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("chunkFrames");
    QTest::addColumn<int>("chunkSide");
    QTest::newRow("8-bit unsigned") << SampleKind::Unsigned << 8 << false << false << false << 1 << 0;
    QTest::newRow("16-bit unsigned") << SampleKind::Unsigned << 16 << false << false << false << 1 << 0;
    QTest::newRow("16-bit unsigned, chunked") << SampleKind::Unsigned << 16 << true << false << false << 1 << 0;
    QTest::newRow("16-bit unsigned, deflated") << SampleKind::Unsigned << 16 << true << true << false << 1 << 0;
    QTest::newRow("32-bit unsigned") << SampleKind::Unsigned << 32 << false << false << false << 1 << 0;
    QTest::newRow("16-bit signed, deflated") << SampleKind::Signed << 16 << true << true << false << 1 << 0;
    QTest::newRow("32-bit float") << SampleKind::Float << 32 << false << false << false << 1 << 0;
    QTest::newRow("64-bit float, chunked") << SampleKind::Float << 64 << true << false << false << 1 << 0;
    QTest::newRow("32-bit unsigned, shuffled and deflated")
        << SampleKind::Unsigned << 32 << true << true << true << 1 << 0;
    QTest::newRow("16-bit unsigned, shuffled only") << SampleKind::Unsigned << 16 << true << false << true << 1 << 0;
    // Chunks across frames and cut off at the right, bottom and last frame.
    QTest::newRow("16-bit unsigned, chunks of 2 frames of 3 x 3")
        << SampleKind::Unsigned << 16 << true << false << false << 2 << 3;
    QTest::newRow("64-bit float, shuffled and deflated chunks of 2 frames of 2 x 2")
        << SampleKind::Float << 64 << true << true << true << 2 << 2;
}

void TestHdf5Stack::framesFieldsAndEnergies()
{
    QFETCH(SampleKind, kind);
    QFETCH(int, bits);
    QFETCH(bool, chunked);
    QFETCH(bool, deflate);
    QFETCH(bool, shuffle);
    QFETCH(int, chunkFrames);
    QFETCH(int, chunkSide);
    ExchangeContent c = dataset(kind, bits);
    c.chunked = chunked;
    c.deflate = deflate;
    c.shuffle = shuffle;
    c.chunkFrames = chunkFrames;
    c.chunkSide = chunkSide;
    const QString path = dir.filePath(QStringLiteral("stack.h5"));
    QString error;
    QVERIFY2(writeExchangeFile(path, c, error), qPrintable(error));

    Hdf5Stack stack;
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 3);
    QCOMPARE(stack.width(), 7);
    QCOMPARE(stack.height(), 5);
    QCOMPARE(stack.kind(), kind);
    QCOMPARE(stack.bits(), bits);
    for (int k : {2, 0, 1}) {
        DetectorFrame f;
        QVERIFY2(stack.readFrame(k, f, error), qPrintable(error));
        QCOMPARE(f.width, 7);
        QCOMPARE(f.height, 5);
        QCOMPARE(f.kind, kind);
        QCOMPARE(f.samples, c.data[size_t(k)].samples);
    }
    for (const auto& field : {std::make_pair(Hdf5Stack::defaultWhite(), &c.white),
                              std::make_pair(Hdf5Stack::defaultDark(), &c.dark)}) {
        QVERIFY(stack.hasDataset(field.first));
        DetectorFrame mean;
        QVERIFY2(stack.readAverage(field.first, mean, error), qPrintable(error));
        QCOMPARE(int(mean.samples.size()), 35);
        for (int p = 0; p < 35; ++p)
            QCOMPARE(mean.samples[size_t(p)],
                     ((*field.second)[0].samples[size_t(p)] + (*field.second)[1].samples[size_t(p)]) / 2);
    }
    std::vector<double> energies;
    QVERIFY2(stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error), qPrintable(error));
    QCOMPARE(energies, c.energies);
}

void TestHdf5Stack::energyUnits_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("scale");
    QTest::newRow("no units") << QString() << 1.0;
    QTest::newRow("eV") << "eV" << 1.0;
    QTest::newRow("keV") << "keV" << 1000.0;
    QTest::newRow("KEV with blanks") << " KEV " << 1000.0;
    QTest::newRow("joules") << "J" << 0.0;
}

void TestHdf5Stack::energyUnits()
{
    QFETCH(QString, units);
    QFETCH(double, scale);
    ExchangeContent c = dataset(SampleKind::Unsigned, 16);
    c.energies = {8.33, 8.34, 8.352};
    c.energyUnits = units;
    const QString path = dir.filePath(QStringLiteral("units.h5"));
    QString error;
    QVERIFY2(writeExchangeFile(path, c, error), qPrintable(error));
    Hdf5Stack stack;
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    std::vector<double> energies;
    const bool ok = stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error);
    QCOMPARE(ok, scale != 0.0);
    if (!ok) {
        QCOMPARE(error, QStringLiteral("%1: the energies of /exchange/energy are in J, neither eV nor keV").arg(path));
        return;
    }
    QCOMPARE(energies, std::vector<double>({8.33 * scale, 8.34 * scale, 8.352 * scale}));
}

void TestHdf5Stack::datasetByName()
{
    const QString path = dir.filePath(QStringLiteral("named.h5"));
    QString error;
    QVERIFY(writeExchangeFile(path, dataset(SampleKind::Unsigned, 16), error));
    Hdf5Stack stack;
    QVERIFY2(stack.open(path, QStringLiteral("/exchange/data_dark"), error), qPrintable(error));
    QCOMPARE(stack.frameCount(), 2);
    DetectorFrame f;
    QVERIFY(stack.readFrame(1, f, error));
    QCOMPARE(f.samples, pattern(7, 5, SampleKind::Unsigned, 16, 21).samples);
}

void TestHdf5Stack::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such file") << "missing.h5" << "cannot be opened";
    QTest::newRow("empty") << "empty.h5" << "is not an HDF5 file";
    QTest::newRow("text") << "text.h5" << "is not an HDF5 file";
    QTest::newRow("truncated") << "truncated.h5" << "is not an HDF5 file that can be read";
    QTest::newRow("no such dataset") << "nodata.h5" << "has no dataset /exchange/data";
    QTest::newRow("a group, not a dataset") << "group.h5" << "/exchange/data is not a dataset that can be read";
    QTest::newRow("two dimensions") << "rank2.h5" << "/exchange/data has 2 dimensions, not the 3 of [frame, y, x]";
    QTest::newRow("strings") << "strings.h5" << "neither integers nor IEEE floating point";
    QTest::newRow("16-bit floating point") << "half.h5" << "neither integers nor IEEE floating point";
    QTest::newRow("frames never written") << "unwritten.h5" << "more than the file's";
    QTest::newRow("chunks never written") << "unwrittenchunks.h5" << "more than the file's";
    QTest::newRow("huge chunks") << "hugechunks.h5" << "chunks of no or of an impossible size";
    QTest::newRow("no frames") << "noframes.h5" << "/exchange/data is empty ([0, 4, 4])";
    QTest::newRow("damaged deflated chunk") << "damaged.h5" << "the chunk of frame 0 at byte";
    QTest::newRow("flat field of another size") << "flatsize.h5"
                                                << "the frames of /exchange/data_white are 6 x 5 pixels, those of the data 7 x 5";
    QTest::newRow("energies for other frames") << "energies.h5" << "/exchange/energy holds 2 energies for 3 frames";
    QTest::newRow("no frame 3") << "noframe.h5" << "has no frame 3; its frames are 0 to 2";
}

void TestHdf5Stack::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    QString error;
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto exchange = [&](const ExchangeContent& c) { QVERIFY(writeExchangeFile(path, c, error)); };
    if (name == "empty.h5")
        write(QByteArray());
    else if (name == "text.h5")
        write("# X-NUM 3\n0 0 1\n");
    else if (name == "truncated.h5") {
        const QString good = dir.filePath(QStringLiteral("good.h5"));
        QVERIFY(writeExchangeFile(good, dataset(SampleKind::Unsigned, 16), error));
        const QByteArray bytes = fileBytes(good);
        write(bytes.left(bytes.size() / 2));
    } else if (name == "nodata.h5") {
        ExchangeContent c = dataset(SampleKind::Unsigned, 16);
        c.data.clear();
        c.energies.clear();
        exchange(c);
    } else if (name == "group.h5")
        rawFile(path, [](hid_t f, hid_t) {
            H5Gclose(H5Gcreate2(f, "/exchange", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            H5Gclose(H5Gcreate2(f, "/exchange/data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        });
    else if (name == "rank2.h5")
        rawFile(path, [](hid_t f, hid_t l) { unwritten(f, l, "/exchange/data", {4, 4}, H5T_STD_U16LE, true); });
    else if (name == "strings.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            const hid_t type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, 2);
            unwritten(f, l, "/exchange/data", {2, 4, 4}, type, true);
            H5Tclose(type);
        });
    else if (name == "half.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            const hid_t type = H5Tcopy(H5T_IEEE_F32LE);
            H5Tset_fields(type, 15, 10, 5, 0, 10);
            H5Tset_ebias(type, 15);
            H5Tset_precision(type, 16);
            H5Tset_size(type, 2);
            unwritten(f, l, "/exchange/data", {2, 4, 4}, type, true);
            H5Tclose(type);
        });
    else if (name == "unwritten.h5")
        rawFile(path, [](hid_t f, hid_t l) { unwritten(f, l, "/exchange/data", {100, 4000, 4000}, H5T_STD_U16LE, false); });
    else if (name == "unwrittenchunks.h5")
        rawFile(path, [](hid_t f, hid_t l) { unwritten(f, l, "/exchange/data", {100, 4000, 4000}, H5T_STD_U16LE, true); });
    else if (name == "hugechunks.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            const hsize_t dims[3] = {100, 10000, 10000};
            const hsize_t chunk[3] = {2, 10000, 10000};
            const hid_t space = H5Screate_simple(3, dims, nullptr);
            const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
            H5Pset_chunk(create, 3, chunk);
            H5Dclose(H5Dcreate2(f, "/exchange/data", H5T_STD_U16LE, space, l, create, H5P_DEFAULT));
            H5Pclose(create);
            H5Sclose(space);
        });
    else if (name == "noframes.h5")
        rawFile(path, [](hid_t f, hid_t l) { unwritten(f, l, "/exchange/data", {0, 4, 4}, H5T_STD_U16LE, false); });
    else if (name == "flatsize.h5") {
        ExchangeContent c = dataset(SampleKind::Unsigned, 16);
        c.white = {pattern(6, 5, SampleKind::Unsigned, 16, 0)};
        exchange(c);
    } else if (name == "energies.h5") {
        ExchangeContent c = dataset(SampleKind::Unsigned, 16);
        c.energies.pop_back();
        exchange(c);
    } else if (name == "damaged.h5") {
        ExchangeContent c = dataset(SampleKind::Unsigned, 16);
        c.deflate = true;
        exchange(c);
        // The first flat frame's compressed bytes overwritten: what inflates
        // no longer fills the chunk.
        const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "/exchange/data_white", H5P_DEFAULT);
        const hsize_t origin[3] = {0, 0, 0};
        unsigned skipped = 0;
        haddr_t address = 0;
        hsize_t size = 0;
        QVERIFY(H5Dget_chunk_info_by_coord(set, origin, &skipped, &address, &size) >= 0);
        H5Dclose(set);
        H5Fclose(file);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(address) + 2));
        f.write(QByteArray(int(size) - 2, '\x5a'));
    } else if (name == "noframe.h5")
        exchange(dataset(SampleKind::Unsigned, 16));

    Hdf5Stack stack;
    bool ok = stack.open(path, Hdf5Stack::defaultData(), error);
    if (ok) {
        DetectorFrame f;
        std::vector<double> energies;
        ok = stack.readAverage(Hdf5Stack::defaultWhite(), f, error)
            && stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error) && stack.readFrame(3, f, error);
    }
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(path), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

// The library prints a trace of every failed call unless told not to.
void TestHdf5Stack::libraryStaysQuiet()
{
    const QString good = dir.filePath(QStringLiteral("quiet.h5"));
    QString error;
    ExchangeContent c = dataset(SampleKind::Unsigned, 16);
    c.deflate = true;
    QVERIFY(writeExchangeFile(good, c, error));
    const QByteArray bytes = fileBytes(good);
    const QString path = dir.filePath(QStringLiteral("damaged.h5"));
    const QByteArray printed = stderrOf([&] {
        for (int cut : {8, 100, int(bytes.size() / 2), int(bytes.size() - 10)}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return;
            f.write(bytes.left(cut));
            f.close();
            Hdf5Stack stack;
            DetectorFrame frame;
            if (stack.open(path, Hdf5Stack::defaultData(), error))
                stack.readFrame(0, frame, error);
            stack.hasDataset(QStringLiteral("/no/such/group"));
        }
    });
    QVERIFY2(printed.isEmpty(), printed.constData());
}

QTEST_GUILESS_MAIN(TestHdf5Stack)
#include "tst_hdf5stack.moc"
