// The HDF5 layout harness: the input is not a file but a recipe for one,
// made through the library, so that what is fuzzed is ostra's parsing
// around the library (layout recognition, attributes, ranks, types,
// shapes, energies, filters) and not the library's own decoding of
// damaged bytes.
//
// A recipe is a list of records, each led by an operation byte:
//   0 dataset:   path, rank (0-4), one extent (0-5) per dimension, type,
//                storage, value seed
//   1 text:      object, attribute name, count (1-3), storage, one text
//                index per text
//   2 number:    object, attribute name, value
//   3 group:     object
// Every field is one byte taken modulo the size of its table; a record cut
// short by the end of the input is dropped.
#include "FuzzBodies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <hdf5.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "DetectorFrame.h"
#include "Hdf5Layout.h"
#include "Hdf5Lock.h"
#include "Hdf5Stack.h"

namespace fuzz {

namespace {

// Both tables are addressed by one running index in objectPath: 0 to 15 are these paths, 16 to 20
// are the groups below. Dataset records draw from this table only. Adding or moving an entry
// changes what existing recipe bytes mean.
const char* const paths[] = {
    "/exchange/data",      "/exchange/data_white",
    "/exchange/data_flat", "/exchange/data_dark",
    "/exchange/energy",    "/measurement/instrument/monochromator/energy",
    "/img_xanes",          "/img_bkg",
    "/img_dark",           "/X_eng",
    "/entry/data/data",    "/entry/data/energy",
    "/entry/data/mono",    "/entry/data/x",
    "/scan/frames",        "/scan/e",
};
constexpr int pathCount = int(sizeof paths / sizeof paths[0]);
// Objects that carry attributes: the datasets above and these groups.
const char* const groups[] = {"/", "/entry", "/entry/data", "/exchange", "/scan"};
constexpr int groupCount = int(sizeof groups / sizeof groups[0]);
// Picked with a literal next(4) in textAttribute and numberAttribute, so a name added here is
// reached only when both are changed too.
const char* const names[] = {"units", "NX_class", "signal", "axes"};
const char* const texts[] = {"eV",   "keV",        " KeV ", "J", "NXdata", "NXentry", "data", "energy",
                             "mono", "energy:y:x", ".",     "",  "x",      "frames",  "e",    "E"};

// Cast straight from next(storeCount), so the values must stay contiguous from 0 and storeCount
// must equal their number.
enum class Store { Contiguous, Chunked, Deflate, ShuffleDeflate, Fletcher32, ScaleOffset, Compact };
constexpr int storeCount = 7;

// The H5T_ names are ids the library fills in at run time, so the table is a static inside the
// function, built on the first call and not at program start. The ids belong to the library;
// dataset copies one before using and closing it.
hid_t typeOf(int k)
{
    static const hid_t types[] = {H5T_STD_U8LE,   H5T_STD_U16LE,   H5T_STD_I32LE, H5T_STD_U32LE,
                                  H5T_IEEE_F32LE, H5T_IEEE_F64LE,  H5T_STD_U16BE, H5T_IEEE_F64BE,
                                  H5T_STD_I64LE,  H5T_NATIVE_HBOOL};
    return types[k % int(sizeof types / sizeof types[0])];
}
// Indices 10 and 11 never reach typeOf, whose modulo would fold them back onto the first two
// types; dataset builds the string types itself.
constexpr int typeCount = 12;  // the ten above, a variable and a fixed string

// A cursor over the input bytes. next does not check the end, so each caller first asks has for as
// many bytes as it is about to take.
class Recipe
{
public:
    Recipe(const uint8_t* d, size_t n)
        : data(d)
        , size(n)
    {
    }
    bool has(size_t n) const { return at + n <= size; }
    // One byte folded into 0 to modulo - 1: byte 200 with modulo 16 gives 8. The modulo must not
    // be zero.
    int next(int modulo) { return int(data[at++]) % modulo; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Expects k below pathCount + groupCount. For example 3 gives "/exchange/data_dark" and 18 gives
// "/entry/data".
QString objectPath(int k)
{
    return k < pathCount ? QLatin1String(paths[k]) : QLatin1String(groups[k - pathCount]);
}

// Makes the missing groups from the root down, since neither H5Lexists nor H5Gcreate2 with default
// properties copes with a missing parent. A link that is already there is left alone, whatever it
// is. For "/" or an empty path there are no parts and nothing happens.
void makeGroups(hid_t file, const QString& path)
{
    QString at;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        at += QLatin1Char('/') + part;
        if (H5Lexists(file, at.toUtf8().constData(), H5P_DEFAULT) <= 0) {
            H5Eclear2(H5E_DEFAULT);
            const hid_t g = H5Gcreate2(file, at.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            if (g < 0)
                return;
            H5Gclose(g);
        }
    }
}

// Writes one dataset. The first record for a path wins: a later one is read to its end, so that
// the next record starts at the right byte, and then ignored.
void dataset(hid_t file, Recipe& r)
{
    if (!r.has(2))
        return;
    const QString path = QLatin1String(paths[r.next(pathCount)]);
    const int rank = r.next(5);
    // The extents plus type, storage and seed: a rank of 3 needs six more bytes. When they are not
    // there the cursor stays put, and write reads what is left as further records.
    if (!r.has(size_t(rank) + 3))
        return;
    std::vector<hsize_t> dims;
    hsize_t n = 1;
    for (int k = 0; k < rank; ++k) {
        // An extent of 0 is allowed and makes n 0, an empty dataset. The largest n is 5 * 5 * 5 *
        // 5 = 625.
        dims.push_back(hsize_t(r.next(6)));
        n *= dims.back();
    }
    const int typeIndex = r.next(typeCount);
    const Store store = Store(r.next(storeCount));
    const int seed = r.next(256);
    if (H5Lexists(file, path.toUtf8().constData(), H5P_DEFAULT) > 0)
        return;
    H5Eclear2(H5E_DEFAULT);
    // Everything before the last slash: "/exchange/data" gives "/exchange", while "/img_xanes"
    // gives an empty path and so no group.
    makeGroups(file, path.section(QLatin1Char('/'), 0, -2));
    const hid_t space = rank == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(rank, dims.data(), nullptr);
    if (rank == 0)
        n = 1;
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    // Filters work only on chunked datasets and a scalar cannot be chunked, so a scalar keeps the
    // default layout for these storage choices.
    if (rank > 0 && store != Store::Contiguous && store != Store::Compact) {
        std::vector<hsize_t> chunk;
        // One chunk covers the whole dataset. A chunk extent must be positive, hence 1 where the
        // dataset's is 0.
        for (hsize_t d : dims)
            chunk.push_back(d > 0 ? d : 1);
        H5Pset_chunk(create, rank, chunk.data());
        // Filters run in the order they are added, so the shuffle has to come before the deflate
        // to help it.
        if (store == Store::ShuffleDeflate)
            H5Pset_shuffle(create);
        if (store == Store::Deflate || store == Store::ShuffleDeflate)
            H5Pset_deflate(create, 1);
        if (store == Store::Fletcher32)
            H5Pset_fletcher32(create);
        if (store == Store::ScaleOffset)
            H5Pset_scaleoffset(create, H5Z_SO_INT, H5Z_SO_INT_MINBITS_DEFAULT);
    } else if (store == Store::Compact) {
        H5Pset_layout(create, H5D_COMPACT);
    }
    const bool strings = typeIndex >= 10;
    // A copy in either case, because the predefined types can be neither resized nor closed.
    const hid_t type = strings ? H5Tcopy(H5T_C_S1) : H5Tcopy(typeOf(typeIndex));
    if (strings)
        H5Tset_size(type, typeIndex == 10 ? H5T_VARIABLE : 6);
    const hid_t set =
        H5Dcreate2(file, path.toUtf8().constData(), type, space, H5P_DEFAULT, create, H5P_DEFAULT);
    // The library may refuse a combination of type, layout and filter. The record then leaves only
    // its parent groups, and the ids below are closed all the same.
    if (set >= 0) {
        if (strings && typeIndex == 10) {
            std::vector<const char*> values(size_t(n), "8333.5");
            H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        } else if (strings) {
            // Each value is "888888", which fills all six bytes and leaves no room for a
            // terminator.
            std::vector<char> values(size_t(n) * 6, '8');
            H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        } else {
            // Energies in eV, in keV, or small counts, as the seed says.
            std::vector<double> values(static_cast<size_t>(n));
            // Seed 1 gives 8300, 8310, 8320; seed 2 gives 8.30, 8.31, 8.32; seed 3 gives 93, 100,
            // 107. The library converts from double to the stored type on writing.
            for (hsize_t k = 0; k < n; ++k)
                values[size_t(k)] = seed % 3 == 1   ? 8300.0 + 10.0 * double(k)
                                    : seed % 3 == 2 ? 8.3 + 0.01 * double(k)
                                                    : double((seed * 31 + int(k) * 7) % 251);
            H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        }
        H5Dclose(set);
    }
    H5Tclose(type);
    H5Pclose(create);
    H5Sclose(space);
}

// Storage 0 is variable-length text, 1 is fixed-length, and 2 is variable-length that stays a
// one-element array even for a single text.
void textAttribute(hid_t file, Recipe& r)
{
    if (!r.has(4))
        return;
    const QString path = objectPath(r.next(pathCount + groupCount));
    const char* name = names[r.next(4)];
    const int count = r.next(3) + 1;
    const int storage = r.next(3);
    if (!r.has(size_t(count)))
        return;
    std::vector<QByteArray> values;
    // Starts at 1 because a string type cannot have size 0, and one of the texts is empty.
    int longest = 1;
    for (int k = 0; k < count; ++k) {
        values.push_back(QByteArray(texts[r.next(int(sizeof texts / sizeof texts[0]))]));
        longest = qMax(longest, int(values.back().size()));
    }
    // An object not made yet becomes a group: a group where a dataset is
    // looked for is one of the variants.
    if (path != QLatin1String("/"))
        makeGroups(file, path);
    const hid_t object = H5Oopen(file, path.toUtf8().constData(), H5P_DEFAULT);
    if (object < 0)
        return;
    // Unlike datasets, the last record wins: creating an attribute under a name in use would fail,
    // so the old one goes first.
    if (H5Aexists(object, name) > 0)
        H5Adelete(object, name);
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, storage == 1 ? size_t(longest) : H5T_VARIABLE);
    const hsize_t n = hsize_t(count);
    const hid_t space =
        (count == 1 && storage != 2) ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr);
    const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    if (attribute >= 0) {
        if (storage == 1) {
            QByteArray all;
            // Fixed-length texts lie end to end, each padded to the longest: "eV" and "keV" become
            // six bytes, with one zero byte after "eV". The longest has no terminator.
            for (const QByteArray& v : values)
                all += v.leftJustified(longest, '\0');
            H5Awrite(attribute, type, all.constData());
        } else {
            std::vector<const char*> pointers;
            // The pointers reach into values, which must stay unchanged until the write is done.
            for (const QByteArray& v : values)
                pointers.push_back(v.constData());
            H5Awrite(attribute, type, pointers.data());
        }
        H5Aclose(attribute);
    }
    H5Sclose(space);
    H5Tclose(type);
    H5Oclose(object);
}

// Puts an integer under a name that otherwise holds text. It makes no objects: if the path does
// not exist yet, the record has no effect.
void numberAttribute(hid_t file, Recipe& r)
{
    if (!r.has(3))
        return;
    const QString path = objectPath(r.next(pathCount + groupCount));
    const char* name = names[r.next(4)];
    const int value = r.next(256);
    const hid_t object = H5Oopen(file, path.toUtf8().constData(), H5P_DEFAULT);
    if (object < 0)
        return;
    if (H5Aexists(object, name) > 0)
        H5Adelete(object, name);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t attribute = H5Acreate2(object, name, H5T_STD_I32LE, space, H5P_DEFAULT, H5P_DEFAULT);
    if (attribute >= 0) {
        H5Awrite(attribute, H5T_NATIVE_INT, &value);
        H5Aclose(attribute);
    }
    H5Sclose(space);
    H5Oclose(object);
}

// Builds the file from the recipe, holding the HDF5 lock throughout and giving it up on return,
// before hdf5Layouts starts reading. False means only that the file could not be created; records
// that fail are passed over.
bool write(const QString& path, const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    // Failed calls are expected here, so the library's automatic error printing is turned off.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file =
        H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (file < 0)
        return false;
    Recipe r(data, size);
    // Each round takes at least its operation byte, so the loop ends; the cap of 64 bounds the
    // work for long inputs.
    for (int records = 0; r.has(1) && records < 64; ++records) {
        switch (r.next(4)) {
        case 0:
            dataset(file, r);
            break;
        case 1:
            textAttribute(file, r);
            break;
        case 2:
            numberAttribute(file, r);
            break;
        default:
            if (r.has(1))
                makeGroups(file, objectPath(pathCount + r.next(groupCount)));
            break;
        }
    }
    // The library really closes a file only once its objects are closed too, which is why the
    // helpers above close each id they open.
    H5Fclose(file);
    H5Eclear2(H5E_DEFAULT);
    return true;
}

bool broken(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "hdf5layouts: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
                 detail.toLocal8Bit().constData());
    return false;
}

}  // namespace

// Writes the recipe's file, then takes it through listing, resolving, opening and reading. A
// refusal is a valid outcome after listing, provided its message starts with the file's path; a
// success must agree with what was listed or opened before.
bool hdf5Layouts(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzers running side by side off each other's file; within one process
    // the name is reused for each input.
    const QString path = QDir::temp().filePath(
        QStringLiteral("ostra-fuzz-layout-%1.h5").arg(QCoreApplication::applicationPid()));
    if (!write(path, data, size))
        return true;
    // Deletes the file on every return below. The stack is declared later and is therefore
    // destroyed first.
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{path};

    std::vector<Hdf5DatasetInfo> listed;
    QString error;
    if (!Hdf5Layout::threeDimensional(path, listed, error))
        return broken("a file the library wrote cannot be listed", error);
    for (const Hdf5DatasetInfo& d : listed)
        if (d.shape.size() != 3 || !d.path.startsWith(QLatin1Char('/')))
            return broken("a listed dataset is not three-dimensional", d.text());

    Hdf5Datasets sets;
    QString note;
    if (!Hdf5Layout::resolve(path, {}, sets, note, error)) {
        if (!error.startsWith(path))
            return broken("a refusal does not name the file", error);
        // Only the first twelve listed datasets have to be named in the message.
        for (size_t k = 0; k < listed.size() && k < 12; ++k)
            if (!error.contains(listed[k].text()))
                return broken("a refusal leaves out a three-dimensional dataset", error);
        return true;
    }
    if (sets.frames.isEmpty() || !note.startsWith(QFileInfo(path).fileName()))
        return broken("a layout was taken without frames or without saying so", note);
    bool listedFrames = false;
    for (const Hdf5DatasetInfo& d : listed)
        listedFrames = listedFrames || d.path == sets.frames;
    if (!listedFrames)
        return broken("a layout's frames are no three-dimensional dataset", sets.frames);

    Hdf5Stack stack;
    // Recipes can give a listed dataset an extent of 0, so open has to refuse those for the size
    // check below to hold.
    if (!stack.open(path, sets.frames, error)) {
        if (!error.startsWith(path))
            return broken("a refusal to open does not name the file", error);
        return true;
    }
    if (stack.frameCount() < 1 || stack.width() < 1 || stack.height() < 1)
        return broken("an opened stack has no frames");
    // First and last frame; with a single frame, frame 0 is read twice.
    for (int k : {0, stack.frameCount() - 1}) {
        DetectorFrame frame;
        // Cleared so that a message left from an earlier call cannot pass for this one's.
        error.clear();
        if (!stack.readFrame(k, frame, error)) {
            if (!error.startsWith(path))
                return broken("a frame's refusal does not name the file", error);
        } else if (frame.width != stack.width() || frame.height != stack.height()
                   || qint64(frame.samples.size()) != qint64(stack.width()) * stack.height()) {
            return broken("a frame read is not of the stack's size");
        }
    }
    // Either name may be empty, meaning the layout has no such field.
    for (const QString& field : {sets.flat, sets.dark}) {
        if (field.isEmpty())
            continue;
        DetectorFrame mean;
        error.clear();
        if (!stack.readAverage(field, mean, error)) {
            if (!error.startsWith(path))
                return broken("a field's refusal does not name the file", error);
        } else if (mean.width != stack.width() || mean.height != stack.height()) {
            return broken("a field read is not of the stack's size");
        }
    }
    if (!sets.energy.isEmpty()) {
        std::vector<double> eV;
        error.clear();
        // Only the number of energies is checked, not their values or unit.
        if (!stack.readEnergies(sets.energy, eV, error, &note)) {
            if (!error.startsWith(path))
                return broken("an energies' refusal does not name the file", error);
        } else if (int(eV.size()) != stack.frameCount()) {
            return broken("energies read are not one per frame");
        }
    }
    return true;
}

}  // namespace fuzz
