#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>

// The text attributes the HDF5 reader needs (units, NX_class, signal,
// axes), read only when their type is a string of bounded size. The
// library follows a variable-length string into the file's global heap
// without checking it, so those are read here from the mapped file, after
// their object header and heap collection are found to lie inside it.
// Private to the reader.
class Hdf5Attributes
{
    Q_DECLARE_TR_FUNCTIONS(Hdf5Attributes)
public:
    // The file as the reader mapped it, and how its addresses are written.
    struct File
    {
        const unsigned char* map = nullptr;
        qint64 bytes = 0;
        qint64 base = 0;  // where addresses count from: the user block's end
        int offsetSize = 8;
        int lengthSize = 8;
    };
    // With the library open on the file and its lock held.
    static File describe(int64_t file, const unsigned char* map, qint64 bytes);

    enum class Outcome { Absent, Read, Refused };
    // The texts of the string attribute `name` of an open object (one for a
    // scalar, one per element of an array of at most a few dozen), decoded
    // as UTF-8, the padding the type names taken off. Refused, with why,
    // when the attribute is not a string or cannot be checked.
    static Outcome texts(int64_t object, const char* name, const File& file, QStringList& out, QString& why);
    // One text: a scalar or an array of one.
    static Outcome text(int64_t object, const char* name, const File& file, QString& out, QString& why);
};
