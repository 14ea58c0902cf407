/*
 * Reads text attributes, checking the raw bytes of the object header in the mapped file before the
 * library is asked about an attribute. text() goes through texts(), which locates the header,
 * collects its messages and tests the attribute messages among them. The library then gives type
 * and size and reads fixed-length strings itself; for variable-length ones vlenTexts finds the
 * attribute again in the raw messages and follows its elements into the heap. The File from
 * describe() supplies the map and the address widths throughout, so the map must stay in place
 * meanwhile.
 */
#include "Hdf5Attributes.h"

#include <hdf5.h>

#include <cstring>
#include <vector>

#include "Hdf5Handle.h"

namespace {

// Texts longer than this are no unit or dataset name.
constexpr qint64 MaxTextBytes = 4096;
constexpr hssize_t MaxElements = 32;
// An object header of more parts or messages than this is taken as damaged.
constexpr int MaxHeaderChunks = 64;
constexpr int MaxMessages = 4096;
constexpr int MaxHeapObjects = 1 << 16;

constexpr unsigned AttributeMessage = 0x000C;
constexpr unsigned ContinuationMessage = 0x0010;

// Little-endian fields of the mapped file, every read checked against its
// end.
class Bytes
{
public:
    // Keeps a reference, so the File must outlive the Bytes.
    explicit Bytes(const Hdf5Attributes::File& f)
        : file(f)
    {
    }

    // Compares n with what is left instead of adding at + n, which could overflow. In a file of
    // 100 bytes, 4 bytes at 96 pass and 5 do not.
    bool has(qint64 at, qint64 n) const
    {
        return at >= 0 && n >= 0 && at <= file.bytes && n <= file.bytes - at;
    }
    // Builds the value from the last byte down, so the bytes 34 12 give 0x1234. It checks nothing
    // itself: the caller has to know, from has() or from a range already checked, that the n bytes
    // exist, and n may be 8 at the most.
    uint64_t number(qint64 at, int n) const
    {
        uint64_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | file.map[at + k];
        return v;
    }
    const unsigned char* at(qint64 offset) const { return file.map + offset; }
    // An address as the file writes it, as an offset into the mapped file;
    // -1 when it is undefined or lies outside.
    qint64 address(uint64_t stored) const
    {
        // An address with all bits set is the format's undefined one; with 4-byte offsets the
        // shift by 32 makes that 0xFFFFFFFF. Values beyond the file size are dropped before the
        // cast to a signed type.
        if (stored == ~uint64_t(0) >> (64 - 8 * file.offsetSize) || stored > uint64_t(file.bytes))
            return -1;
        const qint64 a = qint64(stored) + file.base;
        return a < file.bytes ? a : -1;
    }

    const Hdf5Attributes::File& file;
};

struct Message
{
    unsigned type = 0;
    qint64 at = 0;  // its data, in the mapped file
    qint64 size = 0;
};

// The messages of the object header at `start`, following continuation
// messages; false when anything of it lies outside the file or does not
// read as a header.
bool headerMessages(const Bytes& b, qint64 start, std::vector<Message>& out)
{
    if (!b.has(start, 16))
        return false;
    const bool v2 = std::memcmp(b.at(start), "OHDR", 4) == 0;
    if (!v2 && b.number(start, 1) != 1)
        return false;
    struct Part
    {
        qint64 from;
        qint64 to;
    };
    std::vector<Part> parts;
    if (v2) {
        const unsigned flags = unsigned(b.number(start + 5, 1));
        // Optional fields shift the size: flag 0x20 adds 16 bytes of times, 0x10 adds 4 bytes of
        // attribute limits, and the low two bits give the width of the size field. With flags 0x21
        // the size is 2 bytes at start + 22 and the messages begin at start + 24.
        qint64 p = start + 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
        const int width = 1 << (flags & 3);
        if (!b.has(p, width))
            return false;
        const qint64 size = qint64(b.number(p, width));
        p += width;
        // A checksum follows the part.
        if (!b.has(p, size + 4))
            return false;
        parts.push_back({p, p + size});
    } else {
        const qint64 size = qint64(b.number(start + 8, 4));
        if (!b.has(start + 16, size))
            return false;
        parts.push_back({start + 16, start + 16 + size});
    }
    // Type, size and flags take 4 bytes in version 2; version 1 has a wider type and reserved
    // bytes, 8 in all.
    const qint64 header = v2 ? 4 : 8;
    // parts grows inside this loop as continuation messages are met, so it is walked by index: a
    // reference or iterator into it could dangle after push_back. The cap also ends headers whose
    // continuations lead back to one another.
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts.size() > size_t(MaxHeaderChunks))
            return false;
        qint64 p = parts[k].from;
        const unsigned flagsAt = v2 ? unsigned(b.number(start + 5, 1)) : 0;
        // Version 2 adds a 2-byte creation order to each message header when this flag is set.
        const qint64 order = (v2 && (flagsAt & 0x04)) ? 2 : 0;
        while (p + header + order <= parts[k].to) {
            Message m;
            m.type = unsigned(v2 ? b.number(p, 1) : b.number(p, 2));
            m.size = qint64(b.number(p + (v2 ? 1 : 2), 2));
            m.at = p + header + order;
            if (m.at + m.size > parts[k].to)
                return false;
            if (out.size() >= size_t(MaxMessages))
                return false;
            out.push_back(m);
            if (m.type == ContinuationMessage) {
                const int o = b.file.offsetSize;
                const int l = b.file.lengthSize;
                if (m.size < o + l)
                    return false;
                const qint64 at = b.address(b.number(m.at, o));
                const qint64 length = qint64(b.number(m.at + o, l));
                if (at < 0 || !b.has(at, length))
                    return false;
                // A version 2 continuation carries its own signature in front and a checksum
                // behind, 4 bytes each, and neither holds messages: 100 bytes at 1000 leave the
                // range 1004 to 1096.
                if (v2) {
                    if (length < 8 || std::memcmp(b.at(at), "OCHK", 4) != 0)
                        return false;
                    parts.push_back({at + 4, at + length - 4});
                } else {
                    parts.push_back({at, at + length});
                }
            }
            p = m.at + m.size;
        }
    }
    return true;
}

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays.
qint64 padded8(qint64 n)
{
    return (n + 7) / 8 * 8;
}

// Where the data of the attribute `name` lie among the messages, and how
// many elements of how many bytes it holds; false when no message of that
// name reads as an unshared variable-length string attribute.
bool findVlenAttribute(const Bytes& b, const std::vector<Message>& messages, const QByteArray& name,
                       qint64& data, qint64& dataEnd, qint64& elements)
{
    for (const Message& m : messages) {
        if (m.type != AttributeMessage || m.size < 8)
            continue;
        const qint64 d = m.at;
        const unsigned version = unsigned(b.number(d, 1));
        const unsigned flags = unsigned(b.number(d + 1, 1));
        const qint64 nameSize = qint64(b.number(d + 2, 2));
        const qint64 typeSize = qint64(b.number(d + 4, 2));
        const qint64 spaceSize = qint64(b.number(d + 6, 2));
        qint64 p = d + 8;
        if (version == 3)
            p += 1;
        else if (version != 1 && version != 2)
            continue;
        const bool pad = version == 1;
        // The stored size counts the closing zero, so a name of five letters is stored with size
        // 6. The two size tests come first and keep memcmp inside the message.
        if (nameSize != name.size() + 1 || p + nameSize > m.at + m.size
            || std::memcmp(b.at(p), name.constData(), size_t(name.size())) != 0)
            continue;
        // Either bit says that the type or the space is shared, so that it lies elsewhere and the
        // message holds only a reference.
        if (flags & 0x03)
            return false;
        p += pad ? padded8(nameSize) : nameSize;
        const qint64 type = p;
        p += pad ? padded8(typeSize) : typeSize;
        const qint64 space = p;
        p += pad ? padded8(spaceSize) : spaceSize;
        if (typeSize < 8 || spaceSize < 4 || p > m.at + m.size)
            return false;
        // Class 9, variable-length, of type 1, a string.
        if ((b.number(type, 1) & 0x0f) != 9 || (b.number(type + 1, 1) & 0x0f) != 1)
            return false;
        const unsigned spaceVersion = unsigned(b.number(space, 1));
        const int rank = int(b.number(space + 1, 1));
        const qint64 dims = spaceVersion == 1 ? space + 8 : space + 4;
        if ((spaceVersion != 1 && spaceVersion != 2) || rank > 32
            || dims + rank * b.file.lengthSize > space + spaceSize)
            return false;
        // A scalar has rank 0 and keeps this 1; a null dataspace, type 2 below, holds nothing; one
        // dimension of 3 gives 3.
        elements = 1;
        if (spaceVersion == 2 && b.number(space + 3, 1) == 2)
            elements = 0;
        for (int k = 0; k < rank; ++k) {
            const uint64_t n = b.number(dims + k * b.file.lengthSize, b.file.lengthSize);
            if (n > uint64_t(MaxElements))
                return false;
            elements *= qint64(n);
        }
        if (elements > MaxElements)
            return false;
        data = p;
        dataEnd = m.at + m.size;
        return true;
    }
    return false;
}

// The object `index` of the global heap collection at `collection`, `length`
// bytes of it; false unless the collection carries its signature and lies
// inside the file, and the object inside it.
bool heapObject(const Bytes& b, qint64 collection, uint64_t index, qint64 length, QByteArray& out)
{
    const int l = b.file.lengthSize;
    if (collection < 0 || !b.has(collection, 8 + l) || std::memcmp(b.at(collection), "GCOL", 4) != 0
        || b.number(collection + 4, 1) != 1)
        return false;
    // The size counts the collection from its signature on, header included, so anything smaller
    // than the header is damage.
    const uint64_t size = b.number(collection + 8, l);
    if (size < uint64_t(8 + l) || !b.has(collection, qint64(size)))
        return false;
    const qint64 end = collection + qint64(size);
    qint64 p = collection + 8 + l;
    // An object is an index of 2 bytes, 6 further bytes, its size and its data, padded to 8. With
    // 8-byte lengths an object of 5 bytes at p puts the next one at p + 24.
    for (int k = 0; k < MaxHeapObjects && p + 8 + l <= end; ++k) {
        const uint64_t id = b.number(p, 2);
        const uint64_t objectSize = b.number(p + 8, l);
        const qint64 data = p + 8 + l;
        // Index 0 marks the collection's free space, behind which no objects follow.
        if (id == 0 || objectSize > uint64_t(end - data))
            return false;
        if (id == index) {
            if (uint64_t(length) > objectSize)
                return false;
            out = QByteArray(reinterpret_cast<const char*>(b.at(data)), int(length));
            return true;
        }
        p = data + padded8(qint64(objectSize));
    }
    return false;
}

// The object header's address in the mapped file, or -1.
qint64 headerAddress(int64_t object, const Bytes& b)
{
#if H5_VERSION_GE(1, 12, 0)
    // From 1.12 on the plain name can stand for a struct with a token in place of the address;
    // H5Oget_info2 fills the older one.
    H5O_info1_t info;
#else
    H5O_info_t info;
#endif
    if (H5Oget_info2(object, &info, H5O_INFO_BASIC) < 0)
        return -1;
    return b.address(uint64_t(info.addr));
}

// Whether every attribute message of the header holds its name, type and
// space inside itself: the library copies them by the sizes the message
// gives, before it checks them.
bool attributesSound(const Bytes& b, const std::vector<Message>& messages)
{
    for (const Message& m : messages) {
        if (m.type != AttributeMessage)
            continue;
        if (m.size < 8)
            return false;
        const unsigned version = unsigned(b.number(m.at, 1));
        if (version < 1 || version > 3)
            return false;
        const qint64 nameSize = qint64(b.number(m.at + 2, 2));
        const qint64 typeSize = qint64(b.number(m.at + 4, 2));
        const qint64 spaceSize = qint64(b.number(m.at + 6, 2));
        const bool pad = version == 1;
        // Only version 1 pads the three parts: sizes 6, 8 and 8 use 8 + 8 + 8 + 8 = 32 bytes
        // there, and 8 + 1 + 6 + 8 + 8 = 31 in version 3.
        const qint64 used = 8 + (version == 3 ? 1 : 0) + (pad ? padded8(nameSize) : nameSize)
                            + (pad ? padded8(typeSize) : typeSize) + (pad ? padded8(spaceSize) : spaceSize);
        if (nameSize < 1 || used > m.size)
            return false;
    }
    return true;
}

// The texts of a variable-length string attribute, read from the file
// itself once every address it holds has been checked.
bool vlenTexts(int64_t object, const QByteArray& name, const Hdf5Attributes::File& file, QStringList& out)
{
    if (!file.map)
        return false;
    const Bytes b(file);
    const qint64 header = headerAddress(object, b);
    std::vector<Message> messages;
    qint64 data = 0;
    qint64 dataEnd = 0;
    qint64 elements = 0;
    if (header < 0 || !headerMessages(b, header, messages)
        || !findVlenAttribute(b, messages, name, data, dataEnd, elements))
        return false;
    const int o = file.offsetSize;
    // An element is a 4-byte length, the heap collection's address and a 4-byte object index, 16
    // bytes with 8-byte addresses.
    const qint64 each = 4 + o + 4;
    if (data + elements * each > dataEnd)
        return false;
    QStringList texts;
    for (qint64 k = 0; k < elements; ++k) {
        const qint64 at = data + k * each;
        const qint64 length = qint64(b.number(at, 4));
        const uint64_t stored = b.number(at + 4, o);
        const uint64_t index = b.number(at + 4 + o, 4);
        if (length > MaxTextBytes)
            return false;
        QByteArray bytes;
        // An empty text needs no heap object, so its address is not looked at.
        if (length > 0 && !heapObject(b, b.address(stored), index, length, bytes))
            return false;
        texts << QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    }
    out = texts;
    return true;
}

}  // namespace

Hdf5Attributes::File Hdf5Attributes::describe(int64_t file, const unsigned char* map, qint64 bytes)
{
    File f;
    f.map = map;
    f.bytes = map ? bytes : 0;
    const Hdf5Handle create(H5Fget_create_plist(file), H5Pclose);
    size_t offsets = 8;
    size_t lengths = 8;
    hsize_t userBlock = 0;
    if (create.valid()) {
        H5Pget_sizes(create, &offsets, &lengths);
        H5Pget_userblock(create, &userBlock);
    }
    // Widths outside 2 to 8 fall back to 8: number() fills 64 bits and address() shifts by 64 less
    // the width in bits, so neither could take more.
    f.offsetSize = (offsets >= 2 && offsets <= 8) ? int(offsets) : 8;
    f.lengthSize = (lengths >= 2 && lengths <= 8) ? int(lengths) : 8;
    f.base = qint64(userBlock);
    H5Eclear2(H5E_DEFAULT);
    return f;
}

Hdf5Attributes::Outcome Hdf5Attributes::texts(int64_t object, const char* name, const File& file,
                                              QStringList& out, QString& why)
{
    out.clear();
    // The library decodes the attribute messages of a damaged header past
    // their ends: they are looked at here first.
    const Bytes b(file);
    std::vector<Message> messages;
    const qint64 header = file.map ? headerAddress(object, b) : -1;
    if (header < 0 || !headerMessages(b, header, messages) || !attributesSound(b, messages)) {
        H5Eclear2(H5E_DEFAULT);
        why = tr("the object header that holds it is damaged, or lies outside the file");
        return Outcome::Refused;
    }
    // A failed query counts as absent, just like a plain no.
    if (H5Aexists(object, name) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return Outcome::Absent;
    }
    const Hdf5Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    const Hdf5Handle type(attribute.valid() ? H5Aget_type(attribute) : Hdf5Handle::None, H5Tclose);
    const Hdf5Handle space(attribute.valid() ? H5Aget_space(attribute) : Hdf5Handle::None, H5Sclose);
    const hssize_t n = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
    const H5T_class_t typeClass = type.valid() ? H5Tget_class(type) : H5T_NO_CLASS;
    H5Eclear2(H5E_DEFAULT);
    if (typeClass != H5T_STRING) {
        why = tr("it is not text");
        return Outcome::Refused;
    }
    if (n < 1 || n > MaxElements) {
        why = tr("it holds %1 texts").arg(n);
        return Outcome::Refused;
    }
    if (H5Tis_variable_str(type) > 0) {
        if (!vlenTexts(object, QByteArray(name), file, out)) {
            H5Eclear2(H5E_DEFAULT);
            why = tr("its text lies where it cannot be checked, or outside the file");
            return Outcome::Refused;
        }
        H5Eclear2(H5E_DEFAULT);
        return Outcome::Read;
    }
    const size_t size = H5Tget_size(type);
    if (size == 0 || size > size_t(MaxTextBytes)) {
        why = tr("its texts are %1 bytes long").arg(size);
        return Outcome::Refused;
    }
    const H5T_str_t padding = H5Tget_strpad(type);
    // At most 4096 * 32 = 131072 bytes after the checks above, so the int product holds.
    QByteArray bytes(int(size) * int(n), '\0');
    // The file's own type as the memory type: the bytes come as they are.
    if (H5Aread(attribute, type, bytes.data()) < 0) {
        H5Eclear2(H5E_DEFAULT);
        why = tr("it cannot be read");
        return Outcome::Refused;
    }
    for (hssize_t k = 0; k < n; ++k) {
        // A text fills size bytes and need not end in a zero, so the search for one stops at size.
        const char* text = bytes.constData() + k * hssize_t(size);
        int length = int(qstrnlen(text, uint(size)));
        // Only this padding makes trailing spaces filler: eV stored in 8 bytes has 6 taken off,
        // while with other paddings spaces stay part of the text.
        if (padding == H5T_STR_SPACEPAD)
            while (length > 0 && text[length - 1] == ' ')
                --length;
        out << QString::fromUtf8(text, length);
    }
    return Outcome::Read;
}

// Assigns out only on Read; with Absent or Refused the caller's value stays.
Hdf5Attributes::Outcome Hdf5Attributes::text(int64_t object, const char* name, const File& file, QString& out,
                                             QString& why)
{
    QStringList all;
    const Outcome o = texts(object, name, file, all, why);
    if (o != Outcome::Read)
        return o;
    if (all.size() != 1) {
        why = tr("it holds %1 texts").arg(all.size());
        return Outcome::Refused;
    }
    out = all.front();
    return Outcome::Read;
}
