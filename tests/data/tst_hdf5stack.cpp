/*
 * Writes small HDF5 files into a temporary directory and checks what Hdf5Stack reads back from
 * them, or the message with which it refuses them. Well-formed files come from writeExchangeFile,
 * fed with an ExchangeContent whose fields a test may alter first. Other shapes, string storages
 * and filter chains are built with the HDF5 C library, and some files are then damaged byte by
 * byte through QFile. A file must be fully closed by its maker before it is patched or opened by
 * the stack. Data-driven rows pair an input with its expected values or with a fragment of the
 * error text.
 */
#include <QtTest>

#include <hdf5.h>

#include <cstring>

#include "FrameFixtures.h"
#include "Hdf5Stack.h"
#include "Hdf5Writer.h"

// The rows carry this type through addColumn and QFETCH, which need it known to Qt's meta-type
// system. The macro specialises a template in the global namespace, so it has to stand outside the
// anonymous one below.
Q_DECLARE_METATYPE(SampleKind)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Builds the content that most tests start from: three data frames, two flat and two dark frames
// of 7 x 5 samples, and one energy for each data frame. Width and height differ, so that swapped
// axes would show in the results.
ExchangeContent dataset(SampleKind kind, int bits)
{
    ExchangeContent c;
    for (int k = 0; k < 3; ++k)
        c.data.push_back(pattern(7, 5, kind, bits, k));
    // The last argument differs for every frame: 0 to 2 for the data, 10 and 11 for white, 20 and
    // 21 for dark. A test can therefore rebuild the one frame it expects with the same call, as
    // datasetByName does with 21.
    for (int k = 0; k < 2; ++k) {
        c.white.push_back(pattern(7, 5, kind, bits, 10 + k));
        c.dark.push_back(pattern(7, 5, kind, bits, 20 + k));
    }
    // The count has to stay equal to the number of data frames. The "energies for other frames"
    // row drops one entry to provoke the refusal.
    c.energies = {8330.0, 8340.5, 8352.0};
    return c;
}

// A file of one dataset made with the library directly, for the shapes the
// writer never makes.
template <class Make>
void rawFile(const QString& path, Make make)
{
    // Switches off the library's automatic error printing for the default error stack. The setting
    // belongs to the stack, not to this file, so it stays in force after the function returns.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file =
        H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    // With intermediate groups allowed, creating "/exchange/data" also creates "/exchange".
    // Without this property the library refuses a path whose parent group does not exist.
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(links, 1);
    // The callback must close every handle it opens. With the default close behaviour, H5Fclose
    // leaves the file open underneath as long as an object in it is still open.
    make(file, links);
    H5Pclose(links);
    H5Fclose(file);
}

// A dataset of the given shape and type whose values are never written.
void unwritten(hid_t file, hid_t links, const char* name, std::vector<hsize_t> dims, hid_t type, bool chunked)
{
    const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    // Chunks are one row long: {2, 4, 4} gives chunks of {1, 1, 4}. The last extent must be at
    // least 1 here, because the library refuses a chunk extent of 0.
    if (chunked) {
        std::vector<hsize_t> chunk(dims.size(), 1);
        chunk.back() = dims.back();
        H5Pset_chunk(create, int(chunk.size()), chunk.data());
    } else {
        // Late allocation puts off reserving the contiguous block until the first write, which
        // never comes. A dataset declared as several gigabytes thus leaves a tiny file.
        H5Pset_alloc_time(create, H5D_ALLOC_TIME_LATE);
    }
    H5Dclose(H5Dcreate2(file, name, type, space, links, create, H5P_DEFAULT));
    H5Pclose(create);
    H5Sclose(space);
}

}  // namespace

// Qt Test runs the private slots as test functions in the order declared, and calls a slot named
// with the suffix _data first to fill the table of rows for its partner. The body then runs once
// for each row, and QFETCH reads the columns by name.
class TestHdf5Stack : public QObject
{
    Q_OBJECT
private slots:
    void framesFieldsAndEnergies_data();
    void framesFieldsAndEnergies();
    void energyUnits_data();
    void energyUnits();
    void textAttributes_data();
    void textAttributes();
    void unreadableUnits_data();
    void unreadableUnits();
    void libraryFilters_data();
    void libraryFilters();
    void checksummedEnergies_data();
    void checksummedEnergies();
    void datasetByName();
    void badFiles_data();
    void badFiles();
    void libraryStaysQuiet();

private:
    // One directory serves all tests and is removed with its contents when the object goes. Rows
    // of a test mostly reuse one file name, so each writes over the file of the row before. HDF5
    // cannot truncate a file that the process still has open, which is why the stacks are locals
    // of each row.
    QTemporaryDir dir;
};

void TestHdf5Stack::framesFieldsAndEnergies_data()
{
    // Every row must stream its values in the order and with the types of these columns. Qt Test
    // checks that at run time, not when compiling.
    QTest::addColumn<SampleKind>("kind");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("chunkFrames");
    QTest::addColumn<int>("chunkSide");
    QTest::addColumn<bool>("fletcher32");
    QTest::newRow("8-bit unsigned") << SampleKind::Unsigned << 8 << false << false << false << 1 << 0
                                    << false;
    QTest::newRow("16-bit unsigned") << SampleKind::Unsigned << 16 << false << false << false << 1 << 0
                                     << false;
    QTest::newRow("16-bit unsigned, chunked")
        << SampleKind::Unsigned << 16 << true << false << false << 1 << 0 << false;
    QTest::newRow("16-bit unsigned, deflated")
        << SampleKind::Unsigned << 16 << true << true << false << 1 << 0 << false;
    QTest::newRow("32-bit unsigned") << SampleKind::Unsigned << 32 << false << false << false << 1 << 0
                                     << false;
    QTest::newRow("16-bit signed, deflated")
        << SampleKind::Signed << 16 << true << true << false << 1 << 0 << false;
    QTest::newRow("32-bit float") << SampleKind::Float << 32 << false << false << false << 1 << 0 << false;
    QTest::newRow("64-bit float, chunked")
        << SampleKind::Float << 64 << true << false << false << 1 << 0 << false;
    QTest::newRow("32-bit unsigned, shuffled and deflated")
        << SampleKind::Unsigned << 32 << true << true << true << 1 << 0 << false;
    QTest::newRow("16-bit unsigned, shuffled only")
        << SampleKind::Unsigned << 16 << true << false << true << 1 << 0 << false;
    // Chunks across frames and cut off at the right, bottom and last frame.
    QTest::newRow("16-bit unsigned, chunks of 2 frames of 3 x 3")
        << SampleKind::Unsigned << 16 << true << false << false << 2 << 3 << false;
    // The extents leave a remainder in every direction: 7 columns make chunks of 2, 2, 2 and 1, 5
    // rows make 2, 2 and 1, and 3 frames make 2 and 1. Sample size and both filters are combined
    // with that.
    QTest::newRow("64-bit float, shuffled and deflated chunks of 2 frames of 2 x 2")
        << SampleKind::Float << 64 << true << true << true << 2 << 2 << false;
    QTest::newRow("16-bit unsigned, checksummed")
        << SampleKind::Unsigned << 16 << true << false << false << 1 << 0 << true;
    QTest::newRow("32-bit float, shuffled, deflated and checksummed chunks of 2 frames of 3 x 3")
        << SampleKind::Float << 32 << true << true << true << 2 << 3 << true;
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
    QFETCH(bool, fletcher32);
    ExchangeContent c = dataset(kind, bits);
    c.fletcher32 = fletcher32;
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
    // Frames are asked for out of order, so a reader that merely ran forward through the file
    // would fail. With chunks of two frames, frames 0 and 1 also share a chunk that frame 2 does
    // not.
    for (int k : {2, 0, 1}) {
        DetectorFrame f;
        QVERIFY2(stack.readFrame(k, f, error), qPrintable(error));
        QCOMPARE(f.width, 7);
        QCOMPARE(f.height, 5);
        QCOMPARE(f.kind, kind);
        QCOMPARE(f.samples, c.data[size_t(k)].samples);
    }
    // Each dataset name is paired with a pointer to the frames written under it, so one loop
    // checks both fields.
    for (const auto& field : {std::make_pair(Hdf5Stack::defaultWhite(), &c.white),
                              std::make_pair(Hdf5Stack::defaultDark(), &c.dark)}) {
        QVERIFY(stack.hasDataset(field.first));
        DetectorFrame mean;
        QVERIFY2(stack.readAverage(field.first, mean, error), qPrintable(error));
        // 7 x 5 pixels: the average is a single frame, not the two frames laid end to end.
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
    QTest::addColumn<std::vector<double>>("values");
    // The factor from the stored values to eV. 0.0 is no factor but the mark of a row in which
    // reading must fail.
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("noted");
    const std::vector<double> keV = {8.33, 8.34, 8.352};
    const std::vector<double> eV = {8330, 8340.5, 8352};
    // Once read as eV: every row then took the frame nearest 8330 eV, the last.
    QTest::newRow("no units, all below 100") << QString() << keV << 1000.0 << true;
    QTest::newRow("no units, in eV") << QString() << eV << 1.0 << false;
    // The guess needs every value below 100. The 100 is already outside that range, so this row
    // stays in eV even without the 8330.
    QTest::newRow("no units, not all below 100")
        << QString() << std::vector<double>{99, 100, 8330} << 1.0 << false;
    QTest::newRow("eV") << "eV" << eV << 1.0 << false;
    // A stated unit wins over the size of the numbers: 8.33 marked as eV stays 8.33 and gives no
    // note.
    QTest::newRow("eV on values below 100") << "eV" << keV << 1.0 << false;
    QTest::newRow("keV") << "keV" << keV << 1000.0 << false;
    // Neither letter case nor blanks at the ends count. The next row has a blank inside the word,
    // which is ignored as well.
    QTest::newRow("KEV with blanks") << " KEV " << keV << 1000.0 << false;
    QTest::newRow("k eV") << "k eV" << keV << 1000.0 << false;
    QTest::newRow("joules") << "J" << keV << 0.0 << false;
}

void TestHdf5Stack::energyUnits()
{
    QFETCH(QString, units);
    QFETCH(std::vector<double>, values);
    QFETCH(double, scale);
    QFETCH(bool, noted);
    ExchangeContent c = dataset(SampleKind::Unsigned, 16);
    c.energies = values;
    c.energyUnits = units;
    const QString path = dir.filePath(QStringLiteral("units.h5"));
    QString error;
    QVERIFY2(writeExchangeFile(path, c, error), qPrintable(error));
    Hdf5Stack stack;
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    std::vector<double> energies;
    QString note;
    // The note is an optional last argument; other tests leave it out. It tells of a guess in a
    // read that succeeded, whereas error tells why a read failed.
    const bool ok = stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error, &note);
    QCOMPARE(ok, scale != 0.0);
    if (!ok) {
        QCOMPARE(
            error,
            QStringLiteral("%1: the energies of /exchange/energy are in J, neither eV nor keV").arg(path));
        return;
    }
    // Vectors are compared with ==, so the match is exact. The expected numbers are therefore
    // products formed here in double, such as 8.34 * 1000.0, and not decimals typed in.
    std::vector<double> expected;
    for (double v : values)
        expected.push_back(v * scale);
    QCOMPARE(energies, expected);
    // A note is expected only where the unit was guessed. Stated units, and unmarked values taken
    // as eV, must leave it empty.
    QCOMPARE(note.isEmpty(), !noted);
    if (noted)
        QCOMPARE(note,
                 QStringLiteral("%1: the energies of /exchange/energy have no units and are all below 100: "
                                "read as keV")
                     .arg(path));
}

namespace {

// The ways a text attribute can be stored. The first four are fixed-length types that differ in
// size and padding; Variable keeps only a reference in the attribute and the characters in the
// file's global heap.
enum class Storage { NulTerminated, NulPadded, SpacePadded, Exact, Variable };

// A file with /exchange/data and /exchange/energy (8.33 ... keV) whose
// energies carry a units attribute of the given storage; `latest` makes
// the newer object headers.
void unitsFile(const QString& path, Storage storage, const QByteArray& text, bool utf8, int arrayOf,
               bool latest)
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    // Must be set on the access list before the file is created, since the bounds decide which
    // versions of the format are written.
    if (latest)
        H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
    const hid_t file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
    H5Pclose(access);
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(links, 1);
    // Three frames, to match the three energies written below.
    const hsize_t dims[3] = {3, 2, 2};
    const hid_t space = H5Screate_simple(3, dims, nullptr);
    const hid_t data =
        H5Dcreate2(file, "/exchange/data", H5T_STD_U16LE, space, links, H5P_DEFAULT, H5P_DEFAULT);
    const uint16_t values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    H5Dwrite(data, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
    H5Dclose(data);
    H5Sclose(space);
    const hsize_t n = 3;
    const hid_t line = H5Screate_simple(1, &n, nullptr);
    const hid_t energy =
        H5Dcreate2(file, "/exchange/energy", H5T_IEEE_F64LE, line, links, H5P_DEFAULT, H5P_DEFAULT);
    const double keV[3] = {8.33, 8.34, 8.352};
    H5Dwrite(energy, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, keV);
    H5Sclose(line);
    // H5T_C_S1 is a predefined one-character type that cannot be altered, so a copy is made and
    // then given its size and padding.
    const hid_t type = H5Tcopy(H5T_C_S1);
    QByteArray bytes = text;
    switch (storage) {
    case Storage::NulTerminated:
        // One byte more than the text, for the terminator: "keV" takes 4 bytes. The buffer gets
        // the same extra byte, because H5Awrite reads as many bytes as the type says.
        H5Tset_size(type, size_t(text.size() + 1));
        H5Tset_strpad(type, H5T_STR_NULLTERM);
        bytes.append('\0');
        break;
    case Storage::NulPadded:
        H5Tset_size(type, 8);
        H5Tset_strpad(type, H5T_STR_NULLPAD);
        // leftJustified pads but does not cut, so the text may be at most 8 bytes long for the
        // buffer to match the type.
        bytes = bytes.leftJustified(8, '\0');
        break;
    case Storage::SpacePadded:
        H5Tset_size(type, 8);
        H5Tset_strpad(type, H5T_STR_SPACEPAD);
        bytes = bytes.leftJustified(8, ' ');
        break;
    case Storage::Exact:
        // "keV" takes exactly 3 bytes with no terminator anywhere, so a reader that counts on one,
        // or drops the last byte for it, gets the text wrong.
        H5Tset_size(type, size_t(text.size()));
        H5Tset_strpad(type, H5T_STR_NULLPAD);
        break;
    case Storage::Variable:
        H5Tset_size(type, H5T_VARIABLE);
        break;
    }
    H5Tset_cset(type, utf8 ? H5T_CSET_UTF8 : H5T_CSET_ASCII);
    const hsize_t one = hsize_t(arrayOf);
    // 0 stands for a scalar attribute; a positive number makes a one-dimensional array with that
    // many copies of the text. Readers see a different dataspace even for an array of one.
    const hid_t attributeSpace = arrayOf > 0 ? H5Screate_simple(1, &one, nullptr) : H5Screate(H5S_SCALAR);
    const hid_t attribute = H5Acreate2(energy, "units", type, attributeSpace, H5P_DEFAULT, H5P_DEFAULT);
    if (storage == Storage::Variable) {
        // For variable-length strings the library takes an array of pointers to NUL-terminated
        // texts, not the characters themselves. All elements may point to the same text, as they
        // are copied into the heap on writing.
        std::vector<const char*> texts(size_t(qMax(1, arrayOf)), text.constData());
        H5Awrite(attribute, type, texts.data());
    } else {
        // Fixed-length elements lie end to end with no gap, so the buffer is the padded text
        // repeated. qMax lets the scalar case, 0, still write one.
        QByteArray all;
        for (int k = 0; k < qMax(1, arrayOf); ++k)
            all += bytes;
        H5Awrite(attribute, type, all.constData());
    }
    H5Aclose(attribute);
    H5Sclose(attributeSpace);
    H5Tclose(type);
    H5Dclose(energy);
    H5Pclose(links);
    H5Fclose(file);
}

}  // namespace

// Placed after the anonymous namespace has closed, since the macro works only at global scope, and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Storage)

void TestHdf5Stack::textAttributes_data()
{
    QTest::addColumn<Storage>("storage");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("arrayOf");
    QTest::addColumn<bool>("latest");
    // Once read as "ke", and a variable-length one not at all.
    QTest::newRow("NUL-padded, as numpy's bytes")
        << Storage::NulPadded << QByteArray("keV") << false << 0 << false;
    QTest::newRow("exactly its length") << Storage::Exact << QByteArray("keV") << false << 0 << false;
    QTest::newRow("NUL-terminated") << Storage::NulTerminated << QByteArray("keV") << false << 0 << false;
    QTest::newRow("space-padded") << Storage::SpacePadded << QByteArray("keV") << false << 0 << false;
    // A leading blank and mixed case join the padding here, so unpacking the text and normalising
    // it are checked together.
    QTest::newRow("UTF-8, NUL-padded") << Storage::NulPadded << QByteArray(" KeV") << true << 0 << false;
    QTest::newRow("variable length, as Python's str")
        << Storage::Variable << QByteArray("keV") << true << 0 << false;
    QTest::newRow("variable length, ASCII") << Storage::Variable << QByteArray("keV") << false << 0 << false;
    QTest::newRow("variable length, newer headers")
        << Storage::Variable << QByteArray("keV") << true << 0 << true;
    QTest::newRow("array of one, NUL-padded")
        << Storage::NulPadded << QByteArray("keV") << false << 1 << false;
    QTest::newRow("array of one, variable length")
        << Storage::Variable << QByteArray("keV") << true << 1 << false;
    QTest::newRow("array of one, variable length, newer headers")
        << Storage::Variable << QByteArray("keV") << true << 1 << true;
}

void TestHdf5Stack::textAttributes()
{
    QFETCH(Storage, storage);
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8);
    QFETCH(int, arrayOf);
    QFETCH(bool, latest);
    const QString path = dir.filePath(QStringLiteral("text.h5"));
    unitsFile(path, storage, text, utf8, arrayOf, latest);
    Hdf5Stack stack;
    QString error;
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    std::vector<double> energies;
    QString note;
    QVERIFY2(stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error, &note), qPrintable(error));
    // The values are stored in keV, so this holds only if the unit text was read in full. The
    // empty note then shows that the factor came from the attribute and not from the guess for
    // small values.
    QCOMPARE(energies, std::vector<double>({8330, 8340, 8352}));
    QVERIFY(note.isEmpty());
}

void TestHdf5Stack::unreadableUnits_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("units a number") << "number"
                                    << "(it is not text)";
    QTest::newRow("two units") << "two"
                               << "(it holds 2 texts)";
    // Once a crash or a hang inside the library.
    QTest::newRow("heap signature overwritten") << "signature"
                                                << "cannot be checked, or outside the file";
    QTest::newRow("heap larger than the file") << "size"
                                               << "cannot be checked, or outside the file";
    QTest::newRow("heap object size beyond the heap") << "object"
                                                      << "cannot be checked, or outside the file";
    // Once a use after free inside the library, which copied by these sizes.
    QTest::newRow("attribute type larger than its message") << "message"
                                                            << "the object header that holds it is damaged";
}

void TestHdf5Stack::unreadableUnits()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("damagedunits.h5"));
    // The first two kinds are valid files with an unsuitable attribute. The others start from a
    // valid variable-length "keV" and change bytes in place without changing the file's length.
    if (damage == "number") {
        unitsFile(path, Storage::NulPadded, "eV", false, 0, false);
        const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "/exchange/energy", H5P_DEFAULT);
        // An attribute's type cannot be changed after creation, and a second one of the same name
        // is refused, so the text is deleted before the number is made.
        H5Adelete(set, "units");
        const hid_t scalar = H5Screate(H5S_SCALAR);
        const hid_t attribute = H5Acreate2(set, "units", H5T_STD_I32LE, scalar, H5P_DEFAULT, H5P_DEFAULT);
        const int one = 1;
        H5Awrite(attribute, H5T_NATIVE_INT, &one);
        H5Aclose(attribute);
        H5Sclose(scalar);
        H5Dclose(set);
        H5Fclose(file);
    } else if (damage == "two") {
        unitsFile(path, Storage::Variable, "eV", true, 2, false);
    } else {
        // Variable storage is needed for the heap to exist at all. The older headers, asked for by
        // the final false, have the layout the offsets below count on.
        unitsFile(path, Storage::Variable, "keV", true, 0, false);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // "GCOL" is the signature that starts a global heap collection. indexOf gives -1 when it
        // is missing, which the check after it turns into a failure of the test.
        const int heap = bytes.indexOf("GCOL");
        QVERIFY(heap > 0);
        if (damage == "message") {
            // The attribute message: version 1, a reserved byte, the name's,
            // the type's and the space's sizes, then the name.
            const int name = bytes.indexOf(QByteArray("units\0", 6));
            QVERIFY(name > 8);
            // The sizes are two bytes each and end right before the name, so the type's size is at
            // name - 4 and name - 3. Low byte first, ff 7f makes it 32767, far more than the
            // message holds.
            bytes[name - 4] = '\xff';
            bytes[name - 3] = '\x7f';
        } else if (damage == "signature") {
            bytes.replace(heap, 4, "XXXX");
        } else if (damage == "size") {
            // The collection's own size follows the signature, a version byte and three reserved
            // bytes, hence offset 8. Four times the file's length cannot fit, wherever the heap
            // starts.
            const quint64 huge = quint64(bytes.size()) * 4;
            std::memcpy(bytes.data() + heap + 8, &huge, 8);
        } else {
            // The first object's size, after its index, count and reserved bytes.
            const quint64 huge = quint64(1) << 40;
            // 16 bytes of collection header, then 8 bytes of the first object's header before its
            // size. The size becomes 2^40 bytes, while the collection's own stays valid.
            std::memcpy(bytes.data() + heap + 16 + 8, &huge, 8);
        }
        // readAll left the position at the end, so without the seek the bytes would be appended.
        // The QFile goes out of scope before the stack opens the path, which flushes and closes
        // it.
        QVERIFY(f.seek(0));
        f.write(bytes);
    }
    Hdf5Stack stack;
    QString error;
    // The damage touches the units only, so opening must still succeed; the fault is reported when
    // the energies are asked for.
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    std::vector<double> energies;
    QVERIFY(!stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error));
    QVERIFY2(error.startsWith(QStringLiteral("%1: the units of /exchange/energy cannot be read").arg(path)),
             qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // A failed read must not hand out values whose unit is unknown.
    QVERIFY(energies.empty());
}

namespace {

// /exchange/data of 2 frames of 64 x 64 16-bit values in chunks of a
// frame, through the filters given in the order they are applied; chunks
// given as bytes are written as they are, past every filter.
void filteredFile(const QString& path, hid_t type, const std::vector<H5Z_filter_t>& filters,
                  const std::vector<QByteArray>& rawChunks, std::vector<hsize_t> dims = {2, 64, 64})
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file =
        H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(links, 1);
    const hid_t space = H5Screate_simple(3, dims.data(), nullptr);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    // One frame to a chunk, so chunk k is frame k and its unpacked size is that of a frame: 64 x
    // 64 x 2 = 8192 bytes, the number in the expected messages.
    const hsize_t chunk[3] = {1, dims[1], dims[2]};
    H5Pset_chunk(create, 3, chunk);
    // The library applies filters in the order in which they are set and undoes them in reverse,
    // so the order of the vector matters. Only these three are handled; another value adds
    // nothing.
    for (H5Z_filter_t f : filters) {
        if (f == H5Z_FILTER_FLETCHER32)
            H5Pset_fletcher32(create);
        else if (f == H5Z_FILTER_SCALEOFFSET)
            H5Pset_scaleoffset(create, H5Z_SO_INT, H5Z_SO_INT_MINBITS_DEFAULT);
        else if (f == H5Z_FILTER_DEFLATE)
            H5Pset_deflate(create, 4);
    }
    const hid_t set = H5Dcreate2(file, "/exchange/data", type, space, links, create, H5P_DEFAULT);
    // The sample buffer is allocated only when no raw chunks are given. The "huge" case depends on
    // it: its single chunk of 279552 bytes stands for a frame of 11585 x 11585 x 2 = 268424450
    // bytes, about 960 times as much, and nothing of that size is built here.
    if (rawChunks.empty()) {
        std::vector<uint16_t> values(size_t(dims[0] * dims[1] * dims[2]));
        // Values run from 1000 to 1199. The narrow range gives scaleoffset something to pack, and
        // a sample's value follows from its index alone, so libraryFilters can recompute it.
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = uint16_t(1000 + (k * 37) % 200);
        H5Dwrite(set, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    }
    for (size_t k = 0; k < rawChunks.size(); ++k) {
        // The offset counts samples, not chunks, and must lie on a chunk boundary; with one frame
        // to a chunk the frame number does. Filter mask 0 declares that no filter was skipped, so
        // readers will try to undo them all on these bytes.
        const hsize_t offset[3] = {hsize_t(k), 0, 0};
        H5Dwrite_chunk(set, H5P_DEFAULT, 0, offset, size_t(rawChunks[k].size()), rawChunks[k].constData());
    }
    H5Dclose(set);
    H5Pclose(create);
    H5Sclose(space);
    H5Pclose(links);
    H5Fclose(file);
}

}  // namespace

void TestHdf5Stack::libraryFilters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An empty message marks a row that must be read successfully.
    QTest::newRow("scaleoffset, decoded by the library") << "scaleoffset" << QString();
    QTest::newRow("big-endian, checksummed") << "bigendian" << QString();
    // Once a crash inside the library.
    QTest::newRow("checksummed chunk claiming 2 bytes") << "two"
                                                        << "the chunk of frame 0 at byte";
    // Two bytes are fewer than the four of the Fletcher32 checksum alone, so there is not even a
    // checksum to split off.
    QTest::newRow("big-endian checksummed chunk claiming 2 bytes") << "twobig"
                                                                   << "is corrupt (2 bytes for 8192)";
    QTest::newRow("big-endian checksummed chunk, a byte changed") << "changed"
                                                                  << "is corrupt";
    QTest::newRow("scaleoffset chunk of 10 bytes for 8192") << "tiny"
                                                            << "is corrupt (10 bytes for 8192)";
    // The checksum covers the samples before they were packed, so it comes to light only after
    // scaleoffset has been undone.
    QTest::newRow("checksum applied before scaleoffset") << "inner"
                                                         << "carries a checksum that cannot be checked";
    // Once 2.67 GB and 13.7 s before running out of memory.
    QTest::newRow("8 frames of 11585 x 11585 from one chunk of 273 KB")
        << "huge"
        << "through a filter the HDF5 library decodes; that is not plausible";
}

void TestHdf5Stack::libraryFilters()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name + QStringLiteral(".h5"));
    if (name == "scaleoffset")
        filteredFile(path, H5T_STD_U16LE, {H5Z_FILTER_SCALEOFFSET}, {});
    else if (name == "bigendian")
        filteredFile(path, H5T_STD_U16BE, {H5Z_FILTER_DEFLATE, H5Z_FILTER_FLETCHER32}, {});
    else if (name == "two")
        filteredFile(path, H5T_STD_U16LE, {H5Z_FILTER_FLETCHER32}, {QByteArray(2, 'x')});
    else if (name == "twobig")
        filteredFile(path, H5T_STD_U16BE, {H5Z_FILTER_FLETCHER32}, {QByteArray(2, 'x')});
    else if (name == "changed") {
        // The file is written intact, then the library is asked where the chunk of frame 0 lies.
        // All handles are closed before the bytes are changed behind its back.
        filteredFile(path, H5T_STD_U16BE, {H5Z_FILTER_FLETCHER32}, {});
        const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "/exchange/data", H5P_DEFAULT);
        const hsize_t origin[3] = {0, 0, 0};
        unsigned skipped = 0;
        haddr_t address = 0;
        hsize_t size = 0;
        QVERIFY(H5Dget_chunk_info_by_coord(set, origin, &skipped, &address, &size) >= 0);
        H5Dclose(set);
        H5Fclose(file);
        QFile f(path);
        // Byte 100 is the high byte of big-endian sample 50, which holds 1000 + (50 * 37) % 200 =
        // 1050, or 0x041a. Writing 01 makes it 0x011a, while the stored checksum stays as it was.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(address) + 100));
        f.write("\x01", 1);
    } else if (name == "tiny")
        filteredFile(path, H5T_STD_U16LE, {H5Z_FILTER_SCALEOFFSET}, {QByteArray(10, '\0')});
    else if (name == "inner")
        filteredFile(path, H5T_STD_U16LE, {H5Z_FILTER_FLETCHER32, H5Z_FILTER_SCALEOFFSET}, {});
    else if (name == "huge")
        filteredFile(path, H5T_STD_U16LE, {H5Z_FILTER_SCALEOFFSET, H5Z_FILTER_FLETCHER32},
                     {QByteArray(273 * 1024, '\x11')}, {8, 11585, 11585});

    Hdf5Stack stack;
    QString error;
    bool ok = stack.open(path, Hdf5Stack::defaultData(), error);
    DetectorFrame f;
    // Stops at the first failure and keeps its error. The index runs on across frames, as it did
    // in writing: pixel 0 of frame 1 is sample 4096, so 1000 + 151552 % 200 = 1152.
    for (int k = 0; ok && k < 2; ++k) {
        ok = stack.readFrame(k, f, error);
        if (ok)
            for (int p = 0; p < 64 * 64; ++p)
                QCOMPARE(f.samples[size_t(p)], double(1000 + (size_t(k * 64 * 64 + p) * 37) % 200));
    }
    QCOMPARE(ok, message.isEmpty());
    if (!ok) {
        // The user has to learn which file is at fault, so the message must begin with the path
        // and not merely contain it.
        QVERIFY2(error.startsWith(path), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }
}

void TestHdf5Stack::checksummedEnergies_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("intact") << false;
    QTest::newRow("chunk claiming 2 bytes") << true;
}

// Energies go to the library in one read: their checksums are checked
// first all the same.
void TestHdf5Stack::checksummedEnergies()
{
    QFETCH(bool, damaged);
    const QString path = dir.filePath(QStringLiteral("energysum.h5"));
    // Without filters the two data frames are plain, so only the energies added below can fail a
    // checksum. The file also brings the group /exchange, so the new dataset needs no property for
    // intermediate groups.
    filteredFile(path, H5T_STD_U16LE, {}, {});
    {
        const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        // Two energies for the two frames of the file; another count would be refused for that
        // reason instead of for the checksum.
        const hsize_t n = 2;
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(create, 1, &n);
        H5Pset_fletcher32(create);
        const hid_t set =
            H5Dcreate2(file, "/exchange/energy", H5T_IEEE_F64LE, space, H5P_DEFAULT, create, H5P_DEFAULT);
        const double eV[2] = {8330, 8340};
        const hsize_t origin = 0;
        // The intact chunk holds 16 bytes of values and 4 of checksum. The damaged one claims 2
        // bytes in all and is written past the filter.
        if (damaged)
            H5Dwrite_chunk(set, H5P_DEFAULT, 0, &origin, 2, "xx");
        else
            H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, eV);
        H5Dclose(set);
        H5Pclose(create);
        H5Sclose(space);
        H5Fclose(file);
    }
    Hdf5Stack stack;
    QString error;
    QVERIFY2(stack.open(path, Hdf5Stack::defaultData(), error), qPrintable(error));
    std::vector<double> energies;
    QCOMPARE(stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error), !damaged);
    if (damaged)
        QVERIFY2(error.contains(QLatin1String("is corrupt")), qPrintable(error));
    else
        QCOMPARE(energies, std::vector<double>({8330, 8340}));
}

void TestHdf5Stack::datasetByName()
{
    const QString path = dir.filePath(QStringLiteral("named.h5"));
    QString error;
    QVERIFY(writeExchangeFile(path, dataset(SampleKind::Unsigned, 16), error));
    Hdf5Stack stack;
    // The dark frames are opened as if they were the data, so the frame count is theirs, 2, and
    // frame 1 is the one made with 21.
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
    // The file name also selects the branch of badFiles that makes the file. This one has no
    // branch, so nothing is written and the path stays missing.
    QTest::newRow("no such file") << "missing.h5"
                                  << "cannot be opened";
    QTest::newRow("empty") << "empty.h5"
                           << "is not an HDF5 file";
    QTest::newRow("text") << "text.h5"
                          << "is not an HDF5 file";
    QTest::newRow("truncated") << "truncated.h5"
                               << "is not an HDF5 file that can be read";
    QTest::newRow("no such dataset") << "nodata.h5"
                                     << "has no dataset /exchange/data";
    QTest::newRow("a group, not a dataset") << "group.h5"
                                            << "/exchange/data is not a dataset that can be read";
    QTest::newRow("two dimensions") << "rank2.h5"
                                    << "/exchange/data has 2 dimensions, not the 3 of [frame, y, x]";
    QTest::newRow("strings") << "strings.h5"
                             << "neither integers nor IEEE floating point";
    QTest::newRow("16-bit floating point") << "half.h5"
                                           << "neither integers nor IEEE floating point";
    // 100 x 4000 x 4000 samples of 2 bytes claim 3.2 GB in a file that holds almost nothing. The
    // next row makes the same claim with chunks.
    QTest::newRow("frames never written") << "unwritten.h5"
                                          << "more than the file's";
    QTest::newRow("chunks never written") << "unwrittenchunks.h5"
                                          << "more than the file's";
    QTest::newRow("huge chunks") << "hugechunks.h5"
                                 << "chunks of no or of an impossible size";
    QTest::newRow("no frames") << "noframes.h5"
                               << "/exchange/data is empty ([0, 4, 4])";
    QTest::newRow("damaged deflated chunk") << "damaged.h5"
                                            << "the chunk of frame 0 at byte";
    QTest::newRow("flat field of another size")
        << "flatsize.h5"
        << "the frames of /exchange/data_white are 6 x 5 pixels, those of the data 7 x 5";
    QTest::newRow("energies for other frames") << "energies.h5"
                                               << "/exchange/energy holds 2 energies for 3 frames";
    QTest::newRow("no frame 3") << "noframe.h5"
                                << "has no frame 3; its frames are 0 to 2";
}

void TestHdf5Stack::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    QString error;
    // QVERIFY expands to a plain return on failure, so a lambda that uses it has to return void.
    // WriteOnly empties a file left under this name by an earlier test.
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
        // The whole file goes under another name, so that the path under test only ever holds its
        // first half.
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
            // The parent group is made by hand here, since a default link property list creates no
            // intermediate groups.
            H5Gclose(H5Gcreate2(f, "/exchange", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            H5Gclose(H5Gcreate2(f, "/exchange/data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        });
    else if (name == "rank2.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            unwritten(f, l, "/exchange/data", {4, 4}, H5T_STD_U16LE, true);
        });
    else if (name == "strings.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            const hid_t type = H5Tcopy(H5T_C_S1);
            // Two bytes, the size of a 16-bit sample: the refusal must come from the kind of type
            // and not from its size.
            H5Tset_size(type, 2);
            unwritten(f, l, "/exchange/data", {2, 4, 4}, type, true);
            H5Tclose(type);
        });
    else if (name == "half.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            const hid_t type = H5Tcopy(H5T_IEEE_F32LE);
            // Sign at bit 15, exponent of 5 bits from bit 10, mantissa of 10 bits from bit 0. The
            // fields have to move into the low 16 bits before precision and size shrink, because
            // the library refuses to cut off bits still in use.
            H5Tset_fields(type, 15, 10, 5, 0, 10);
            H5Tset_ebias(type, 15);
            H5Tset_precision(type, 16);
            H5Tset_size(type, 2);
            unwritten(f, l, "/exchange/data", {2, 4, 4}, type, true);
            H5Tclose(type);
        });
    else if (name == "unwritten.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            unwritten(f, l, "/exchange/data", {100, 4000, 4000}, H5T_STD_U16LE, false);
        });
    else if (name == "unwrittenchunks.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            unwritten(f, l, "/exchange/data", {100, 4000, 4000}, H5T_STD_U16LE, true);
        });
    else if (name == "hugechunks.h5")
        rawFile(path, [](hid_t f, hid_t l) {
            // Each chunk is 2 x 10000 x 10000 x 2 bytes, 400 MB. The library accepts that at
            // creation, so the refusal has to come from the stack. The helper unwritten is not
            // used, as its chunks are single rows.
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
        rawFile(path, [](hid_t f, hid_t l) {
            unwritten(f, l, "/exchange/data", {0, 4, 4}, H5T_STD_U16LE, false);
        });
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
        // The first two bytes, the zlib header, are kept, so the damage lies in the compressed
        // stream behind it. Writing size - 2 bytes ends exactly where the chunk does and leaves
        // the rest of the file alone.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(address) + 2));
        f.write(QByteArray(int(size) - 2, '\x5a'));
    } else if (name == "noframe.h5")
        exchange(dataset(SampleKind::Unsigned, 16));

    Hdf5Stack stack;
    bool ok = stack.open(path, Hdf5Stack::defaultData(), error);
    if (ok) {
        DetectorFrame f;
        std::vector<double> energies;
        // The steps run in this order and stop at the first failure, so error belongs to that
        // step. A row aimed at a later step needs all earlier ones to succeed: asking for frame 3
        // is reached only with good flat fields and energies.
        ok = stack.readAverage(Hdf5Stack::defaultWhite(), f, error)
             && stack.readEnergies(Hdf5Stack::defaultEnergy(), energies, error)
             && stack.readFrame(3, f, error);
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
    // Written outside the captured block, so nothing that writing prints can count against the
    // reader.
    QVERIFY(writeExchangeFile(good, c, error));
    const QByteArray bytes = fileBytes(good);
    const QString path = dir.filePath(QStringLiteral("damaged.h5"));
    // Collects what is written to stderr while the lambda runs. The results of the calls do not
    // matter here, only that failing ones print nothing.
    const QByteArray printed = stderrOf([&] {
        // The cuts fall at different depths: 8 bytes are just the HDF5 signature, 100 end soon
        // after it, half loses much of the content, and the last lacks only 10 bytes.
        for (int cut : {8, 100, int(bytes.size() / 2), int(bytes.size() - 10)}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return;
            f.write(bytes.left(cut));
            // Closed before the stack opens the path, so the cut bytes are on disk and not in
            // QFile's buffer.
            f.close();
            Hdf5Stack stack;
            DetectorFrame frame;
            if (stack.open(path, Hdf5Stack::defaultData(), error))
                stack.readFrame(0, frame, error);
            // Asked whether or not open succeeded. The parent groups do not exist either, so the
            // lookup fails at the first step of the path and not at its last name.
            stack.hasDataset(QStringLiteral("/no/such/group"));
        }
    });
    QVERIFY2(printed.isEmpty(), printed.constData());
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in this
// source file and not in a header, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestHdf5Stack)
#include "tst_hdf5stack.moc"
