/*
 * Builds small HDF5 files for tests. The constructor creates the file and a link property list
 * that the group and dataset calls share; attributes go onto objects that already exist, so these
 * must be made first. The destructor closes the file, so let the builder go before reading the
 * path.
 */
#include "Hdf5Build.h"

#include <QFile>

Hdf5Build::Hdf5Build(const QString& path, bool latestFormat)
{
    // Stops the library from printing its error stack to stderr; failures show only as negative
    // ids.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    if (latestFormat)
        H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
    file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
    H5Pclose(access);
    links = H5Pcreate(H5P_LINK_CREATE);
    // Lets a path such as /a/b/c create its missing parent groups.
    H5Pset_create_intermediate_group(links, 1);
}

Hdf5Build::~Hdf5Build()
{
    H5Pclose(links);
    if (file >= 0)
        H5Fclose(file);
    H5Eclear2(H5E_DEFAULT);
}

void Hdf5Build::group(const QString& path)
{
    const hid_t g = H5Gcreate2(file, path.toUtf8().constData(), links, H5P_DEFAULT, H5P_DEFAULT);
    if (g >= 0)
        H5Gclose(g);
}

void Hdf5Build::dataset(const QString& path, const std::vector<hsize_t>& dims, hid_t type,
                        const std::vector<double>& values)
{
    const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    const hid_t set =
        H5Dcreate2(file, path.toUtf8().constData(), type, space, links, H5P_DEFAULT, H5P_DEFAULT);
    hsize_t n = 1;
    for (hsize_t d : dims)
        n *= d;
    // Without values the samples count up from 0 and start again after 59999; dims of 2 and 3 give
    // 0 to 5.
    std::vector<double> all = values;
    if (all.empty())
        for (hsize_t k = 0; k < n; ++k)
            all.push_back(double(k % 60000));
    // A value count that does not match dims, or a string type, leaves the dataset created but
    // unwritten.
    if (set >= 0 && all.size() == size_t(n) && H5Tget_class(type) != H5T_STRING)
        H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    if (set >= 0)
        H5Dclose(set);
    H5Sclose(space);
}

void Hdf5Build::strings(const QString& path, const QStringList& texts)
{
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    const hsize_t n = hsize_t(texts.size());
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t set =
        H5Dcreate2(file, path.toUtf8().constData(), type, space, links, H5P_DEFAULT, H5P_DEFAULT);
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& t : texts)
        bytes.push_back(t.toUtf8());
    // Pointers are taken once bytes is complete, and bytes must outlive the write.
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    if (set >= 0) {
        H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, pointers.data());
        H5Dclose(set);
    }
    H5Sclose(space);
    H5Tclose(type);
}

void Hdf5Build::text(const QString& path, const char* name, const QStringList& texts, bool variable,
                     bool array)
{
    const hid_t object = H5Oopen(file, path.toUtf8().constData(), H5P_DEFAULT);
    if (object < 0)
        return;
    std::vector<QByteArray> bytes;
    // Starts at 1 because HDF5 refuses a string type of size 0.
    int longest = 1;
    for (const QString& t : texts) {
        bytes.push_back(t.toUtf8());
        longest = qMax(longest, int(bytes.back().size()));
    }
    const hid_t type = H5Tcopy(H5T_C_S1);
    if (variable) {
        H5Tset_size(type, H5T_VARIABLE);
        H5Tset_cset(type, H5T_CSET_UTF8);
    } else {
        H5Tset_size(type, size_t(longest));
        H5Tset_strpad(type, H5T_STR_NULLPAD);
    }
    const hsize_t n = hsize_t(texts.size());
    // A single text becomes a scalar unless array asks for a list of one.
    const hid_t space =
        (texts.size() == 1 && !array) ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr);
    const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    if (variable) {
        std::vector<const char*> pointers;
        for (const QByteArray& b : bytes)
            pointers.push_back(b.constData());
        H5Awrite(attribute, type, pointers.data());
    } else {
        // Fixed-length texts lie end to end, padded with zeros: "ab" and "c" take four bytes, the
        // last one zero.
        QByteArray all;
        for (const QByteArray& b : bytes)
            all += b.leftJustified(longest, '\0');
        H5Awrite(attribute, type, all.constData());
    }
    H5Aclose(attribute);
    H5Sclose(space);
    H5Tclose(type);
    H5Oclose(object);
}
