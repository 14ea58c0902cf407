/*
 * Finds which datasets of an HDF5 file hold the frames, the flat and dark fields and the energies,
 * and lists datasets by rank. resolve opens the file through OpenFile, has `layouts` try two fixed
 * sets of paths and then the file's NXdata groups, and fills in from the match whatever the caller
 * left unnamed. datasetsOfRank walks the whole file instead. OpenFile takes no lock itself:
 * resolve and datasetsOfRank hold the library's lock for as long as theirs lives, and switch off
 * the library's own error printing.
 */
#include "Hdf5Layout.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <hdf5.h>

#include <memory>
#include <mutex>

#include "Hdf5Attributes.h"
#include "Hdf5Handle.h"
#include "Hdf5Lock.h"

namespace {

// Objects visited at the most when a file is searched: a file of more is
// no stack a beamline wrote, and the search must end.
constexpr int MaxObjects = 20000;
// How many datasets an error message names; of 15 it names 12 and adds "3 more".
constexpr int MaxListed = 12;

// The file open in the library and mapped, for the attribute reader.
class OpenFile
{
public:
    bool open(const QString& path, QString& error)
    {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            error = Hdf5Layout::tr("%1 cannot be opened").arg(path);
            return false;
        }
        // Kept as a member because a mapping ends with its QFile, and `view` is made from that
        // mapping.
        mapped.reset(new QFile(path));
        const qint64 bytes = info.size();
        const unsigned char* map = nullptr;
        if (mapped->open(QIODevice::ReadOnly) && bytes > 0)
            map = mapped->map(0, bytes);
        const QByteArray name = QFile::encodeName(path);
        // Asked before opening, so that a file of another format and an HDF5 file that fails to
        // open get different messages.
        if (H5Fis_hdf5(name.constData()) <= 0) {
            H5Eclear2(H5E_DEFAULT);
            error = Hdf5Layout::tr("%1 is not an HDF5 file").arg(path);
            return false;
        }
        file = Hdf5Handle(H5Fopen(name.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
        H5Eclear2(H5E_DEFAULT);
        if (!file.valid()) {
            error = Hdf5Layout::tr("%1 is not an HDF5 file that can be read").arg(path);
            return false;
        }
        view = Hdf5Attributes::describe(file, map, bytes);
        return true;
    }

    // The kind of object at `path`, following the path one link at a time
    // (the library fails, rather than says no, on a missing group).
    H5O_type_t kind(const QString& path) const
    {
        if (!path.startsWith(QLatin1Char('/')))
            return H5O_TYPE_UNKNOWN;
        QString at;
        // For /exchange/data the links asked for are /exchange and then /exchange/data. The path
        // "/" has no parts, leaves `at` empty and ends as unknown.
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            at += QLatin1Char('/') + part;
            if (H5Lexists(file, at.toUtf8().constData(), H5P_DEFAULT) <= 0) {
                H5Eclear2(H5E_DEFAULT);
                return H5O_TYPE_UNKNOWN;
            }
        }
#if H5_VERSION_GE(1, 12, 0)
        H5O_info1_t info;
#else
        H5O_info_t info;
#endif
        const bool ok =
            !at.isEmpty()
            && H5Oget_info_by_name2(file, at.toUtf8().constData(), &info, H5O_INFO_BASIC, H5P_DEFAULT) >= 0;
        H5Eclear2(H5E_DEFAULT);
        return ok ? info.type : H5O_TYPE_UNKNOWN;
    }

    bool isDataset(const QString& path) const
    {
        return kind(path) == H5O_TYPE_DATASET;
    }

    // The rank and dimensions of a dataset; -1 when it has none that can
    // be read.
    int rank(const QString& path, std::vector<uint64_t>* dims = nullptr, QString* type = nullptr) const
    {
        if (!isDataset(path))
            return -1;
        const Hdf5Handle set(H5Dopen2(file, path.toUtf8().constData(), H5P_DEFAULT), H5Dclose);
        const Hdf5Handle space(set.valid() ? H5Dget_space(set) : Hdf5Handle::None, H5Sclose);
        const int n = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
        // 32 is the highest rank the library allows. A scalar dataset has rank 0 and leaves `dims`
        // as it was.
        if (n > 0 && n <= 32 && dims) {
            std::vector<hsize_t> d(size_t(n), 0);
            H5Sget_simple_extent_dims(space, d.data(), nullptr);
            dims->assign(d.begin(), d.end());
        }
        if (type && set.valid())
            *type = typeName(set);
        H5Eclear2(H5E_DEFAULT);
        return n;
    }

    // A text attribute of the object at `path`; empty when it has none or
    // one that cannot be read.
    QStringList texts(const QString& path, const char* name) const
    {
        const Hdf5Handle object(H5Oopen(file, path.toUtf8().constData(), H5P_DEFAULT), H5Oclose);
        QStringList out;
        QString why;
        if (object.valid())
            Hdf5Attributes::texts(object, name, view, out, why);
        H5Eclear2(H5E_DEFAULT);
        return out;
    }

    static QString typeName(int64_t set)
    {
        const Hdf5Handle type(H5Dget_type(set), H5Tclose);
        if (!type.valid())
            return Hdf5Layout::tr("unknown");
        const size_t bytes = H5Tget_size(type);
        const QString bits = QString::number(bytes * 8);
        switch (H5Tget_class(type)) {
        case H5T_INTEGER:
            return (H5Tget_sign(type) == H5T_SGN_2 ? QStringLiteral("int") : QStringLiteral("uint")) + bits;
        case H5T_FLOAT:
            return QStringLiteral("float") + bits;
        case H5T_STRING:
            return QStringLiteral("string");
        case H5T_COMPOUND:
            return QStringLiteral("compound");
        default:
            return Hdf5Layout::tr("other (%1 bytes)").arg(bytes);
        }
    }

    Hdf5Handle file;

private:
    std::unique_ptr<QFile> mapped;
    Hdf5Attributes::File view;
};

struct Visit
{
    std::vector<QString> datasets;
    std::vector<QString> groups;
    int objects = 0;
};

#if H5_VERSION_GE(1, 12, 0)
herr_t visitObject(hid_t, const char* name, const H5O_info1_t* info, void* data)
#else
herr_t visitObject(hid_t, const char* name, const H5O_info_t* info, void* data)
#endif
{
    auto* v = static_cast<Visit*>(data);
    // A positive return ends the visit early without an error, so what was gathered up to the
    // limit is kept.
    if (++v->objects > MaxObjects)
        return 1;
    // Names arrive relative to the root, without the leading slash, and the root itself as ".";
    // that one is stored as "/".
    const QString path = QLatin1Char('/') + QString::fromUtf8(name);
    if (info->type == H5O_TYPE_DATASET)
        v->datasets.push_back(path);
    else if (info->type == H5O_TYPE_GROUP)
        v->groups.push_back(path == QLatin1String("/.") ? QStringLiteral("/") : path);
    return 0;
}

Visit visitAll(const OpenFile& f)
{
    Visit v;
    // By name in rising order, so which NXdata group is found first does not depend on the order
    // in which the groups were created.
    H5Ovisit2(f.file, H5_INDEX_NAME, H5_ITER_INC, visitObject, &v, H5O_INFO_BASIC);
    H5Eclear2(H5E_DEFAULT);
    return v;
}

QString joinPath(const QString& group, const QString& name)
{
    return group.endsWith(QLatin1Char('/')) ? group + name : group + QLatin1Char('/') + name;
}

// Spaces and case are dropped, so " KeV" and "kev" compare equal.
QString unitsKey(const QString& units)
{
    QString key;
    for (QChar c : units)
        if (!c.isSpace())
            key += c.toLower();
    return key;
}

// Whether an axis is one of energies, by its name or else by units of eV or keV. The pattern takes
// "energy" anywhere in the name and the other forms only as the whole name, so `e` counts by
// itself while `time` would need the units.
bool energyLike(const OpenFile& f, const QString& name, const QString& path)
{
    static const QRegularExpression byName(QStringLiteral("energy|^e$|^eng$|^x_eng$|^energies$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (byName.match(name).hasMatch())
        return true;
    const QStringList units = f.texts(path, "units");
    return units.size() == 1
           && (unitsKey(units.front()) == QLatin1String("ev")
               || unitsKey(units.front()) == QLatin1String("kev"));
}

// A layout found in the file. For the two fixed layouts the frames alone decide the match, and a
// field or energy the file lacks stays empty; an NXdata match has its energy and no fields.
struct Match
{
    QString name;  // as the log names it
    Hdf5Datasets sets;
};

// The layouts the file matches, in the order they are tried, up to the
// first whose frames are `frames` (any, when it is empty): the search of
// the whole file for NXdata groups is made only when it is needed.
std::vector<Match> layouts(const OpenFile& f, const QString& frames)
{
    std::vector<Match> found;
    // With frames named, a layout holding others does not end the search; with none named, the
    // first layout found does.
    const auto done = [&] {
        return !found.empty() && (frames.isEmpty() || found.back().sets.frames == frames);
    };
    const auto existing = [&](std::initializer_list<const char*> paths) {
        for (const char* p : paths)
            if (f.isDataset(QLatin1String(p)))
                return QString::fromLatin1(p);
        return QString();
    };
    if (f.rank(QStringLiteral("/exchange/data")) == 3) {
        Match m;
        m.name = QStringLiteral("/exchange");
        m.sets.frames = QStringLiteral("/exchange/data");
        m.sets.flat = existing({"/exchange/data_white", "/exchange/data_flat"});
        m.sets.dark = existing({"/exchange/data_dark"});
        m.sets.energy = existing({"/exchange/energy", "/measurement/instrument/monochromator/energy"});
        found.push_back(m);
        if (done())
            return found;
    }
    if (f.rank(QStringLiteral("/img_xanes")) == 3) {
        Match m;
        m.name = Hdf5Layout::tr("full-field XANES");
        m.sets.frames = QStringLiteral("/img_xanes");
        m.sets.flat = existing({"/img_bkg"});
        m.sets.dark = existing({"/img_dark"});
        m.sets.energy = existing({"/X_eng"});
        found.push_back(m);
        if (done())
            return found;
    }
    const Visit v = visitAll(f);
    for (const QString& group : v.groups) {
        const QStringList nxClass = f.texts(group, "NX_class");
        if (nxClass.size() != 1 || nxClass.front().trimmed() != QLatin1String("NXdata"))
            continue;
        const QStringList signal = f.texts(group, "signal");
        QStringList axes = f.texts(group, "axes");
        // An older spelling: all axes in one text, "energy:y:x".
        if (axes.size() == 1)
            axes = axes.front().split(QRegularExpression(QStringLiteral("[:,]")), Qt::SkipEmptyParts);
        if (signal.size() != 1 || axes.isEmpty())
            continue;
        const QString signalPath = joinPath(group, signal.front().trimmed());
        // The first axis belongs to the first dimension, the frame number, so it has to be the
        // energy; a signal over a rotation angle, say, is passed over. A dot is the NeXus sign for
        // a dimension without an axis.
        const QString axis = axes.front().trimmed();
        const QString energy = joinPath(group, axis);
        if (f.rank(signalPath) != 3 || axis == QLatin1String(".") || f.rank(energy) != 1
            || !energyLike(f, axis, energy))
            continue;
        Match m;
        m.name = Hdf5Layout::tr("NeXus NXdata (%1)").arg(group);
        m.sets.frames = signalPath;
        m.sets.energy = energy;
        found.push_back(m);
        if (done())
            return found;
    }
    return found;
}

QString fileOnly(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString lastName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

std::vector<Hdf5DatasetInfo> listed(const OpenFile& f, int rank = 3)
{
    std::vector<Hdf5DatasetInfo> out;
    // Walks the whole file anew. The loop binds to a member of the returned Visit, which keeps
    // that temporary alive until the loop ends.
    for (const QString& path : visitAll(f).datasets) {
        Hdf5DatasetInfo info;
        info.path = path;
        if (f.rank(path, &info.shape, &info.type) == rank)
            out.push_back(info);
    }
    return out;
}

}  // namespace

// Gives, for example, /scan/frames [120, 512, 512] uint16.
QString Hdf5DatasetInfo::text() const
{
    QStringList parts;
    for (uint64_t d : shape)
        parts << QString::number(d);
    return QStringLiteral("%1 [%2] %3").arg(path, parts.join(QStringLiteral(", ")), type);
}

// Names given by the caller win, and the layout fills only the gaps. `named` and `out` must be
// different objects, as they are compared after `out` has been filled. On failure `out` is left as
// it was and `error` says why.
bool Hdf5Layout::resolve(const QString& path, const Hdf5Datasets& named, Hdf5Datasets& out, QString& note,
                         QString& error)
{
    // Taken before OpenFile is made, so that the file is closed again before the lock goes.
    std::lock_guard<std::mutex> guard(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    note.clear();
    OpenFile f;
    if (!f.open(path, error))
        return false;
    const std::vector<Match> found = layouts(f, named.frames);
    const Match* match = nullptr;
    // The list may hold layouts of other frames than those named; their fields and energies do not
    // belong to the named frames and are not used.
    for (const Match& m : found)
        if (named.frames.isEmpty() || m.sets.frames == named.frames) {
            match = &m;
            break;
        }
    // Frames named outside the known layouts are accepted: `layout` is then empty, and the
    // caller's names are passed on as they are.
    if (!match && named.frames.isEmpty()) {
        const std::vector<Hdf5DatasetInfo> sets = listed(f);
        QStringList texts;
        for (size_t k = 0; k < sets.size() && k < size_t(MaxListed); ++k)
            texts << sets[k].text();
        if (sets.size() > size_t(MaxListed))
            texts << tr("%1 more").arg(sets.size() - size_t(MaxListed));
        error =
            sets.empty()
                ? tr("%1 is in none of the layouts ostra reads (/exchange, full-field XANES, NeXus NXdata) and holds no three-dimensional dataset")
                      .arg(path)
                : tr("%1 is in none of the layouts ostra reads (/exchange, full-field XANES, NeXus NXdata); its three-dimensional datasets: %2; name the frames with the row key \"dataset\"")
                      .arg(path, texts.join(QStringLiteral("; ")));
        return false;
    }
    const Hdf5Datasets layout = match ? match->sets : Hdf5Datasets();
    out.frames = named.frames.isEmpty() ? layout.frames : named.frames;
    out.flat = named.flat.isEmpty() ? layout.flat : named.flat;
    out.dark = named.dark.isEmpty() ? layout.dark : named.dark;
    out.energy = named.energy.isEmpty() ? layout.energy : named.energy;
    // A note is made only when the layout added something; a caller whose own names were complete
    // gets none.
    if (match && !(named == out)) {
        QStringList with;
        for (const QString& field : {layout.flat, layout.dark})
            if (!field.isEmpty())
                with << lastName(field);
        note = with.isEmpty() ? tr("%1: read as the %2 layout").arg(fileOnly(path), match->name)
                              : tr("%1: read as the %2 layout with %3")
                                    .arg(fileOnly(path), match->name, with.join(tr(" and ")));
    }
    return true;
}

bool Hdf5Layout::threeDimensional(const QString& path, std::vector<Hdf5DatasetInfo>& out, QString& error)
{
    // datasetsOfRank takes the lock; taking it here too would lock a std::mutex twice on one
    // thread.
    return datasetsOfRank(path, 3, out, error);
}

bool Hdf5Layout::datasetsOfRank(const QString& path, int rank, std::vector<Hdf5DatasetInfo>& out,
                                QString& error)
{
    std::lock_guard<std::mutex> guard(hdf5Lock());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // Emptied before the open, so a failed call leaves no old list behind. An empty list with true
    // means that no dataset of that rank was found.
    out.clear();
    OpenFile f;
    if (!f.open(path, error))
        return false;
    out = listed(f, rank);
    return true;
}
