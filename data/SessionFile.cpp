/*
 * Turns a session into JSON text and back, and lists the input files it names. read() checks and
 * loads the file and hands the bytes to parse(), which fills a new SessionFile through Reader and
 * gives it out once nothing has failed; write() saves what toJson() builds. File names pass
 * through storedPath() on the way out and resolvedPath() on the way in, both relative to the
 * session's own folder. Optional members keep "not given" apart from "given but empty or false",
 * and versionNeeded() relies on that to choose the version written.
 */
#include "SessionFile.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "RegularFile.h"

namespace {

// parse() refuses a file without a number under this key, and toJson() writes the version needed
// there.
const QString keyVersion = QStringLiteral("ostraSession");

// Reads one JSON object into optionals; the first value of the wrong kind
// stops everything and names its key.
class Reader
{
public:
    // The error text is also the failure state: the reader counts as failed as soon as it is not
    // empty. The caller therefore passes an empty string, which has to outlive the reader.
    Reader(const QString& baseDir, QString& error)
        : base(baseDir)
        , err(error)
    {
    }

    bool failed() const { return !err.isEmpty(); }

    // An absent key is no error and leaves `out` unset, while a JSON null is a value of the wrong
    // kind and fails. A number is written with up to 15 significant digits, so 7112.50 arrives as
    // "7112.5". After a first failure the call does nothing, so callers can list their keys
    // without testing in between.
    void text(const QJsonObject& o, const QString& key, const QString& where, std::optional<QString>& out)
    {
        const QJsonValue v = o.value(key);
        if (failed() || v.isUndefined())
            return;
        if (v.isString())
            out = v.toString();
        // Other programs may write numbers as numbers; the panel holds texts.
        else if (v.isDouble())
            out = QString::number(v.toDouble(), 'g', 15);
        else
            fail(SessionFile::tr("%1 is not a text").arg(name(where, key)));
    }

    void path(const QJsonObject& o, const QString& key, const QString& where, std::optional<QString>& out)
    {
        const QJsonValue v = o.value(key);
        if (failed() || v.isUndefined())
            return;
        if (!v.isString())
            return fail(SessionFile::tr("%1 is not a file name").arg(name(where, key)));
        // An empty name stays empty but still sets the optional, so it differs from an absent key.
        out = SessionFile::resolvedPath(v.toString(), base);
    }

    void flag(const QJsonObject& o, const QString& key, const QString& where, std::optional<bool>& out)
    {
        const QJsonValue v = o.value(key);
        if (failed() || v.isUndefined())
            return;
        if (!v.isBool())
            return fail(SessionFile::tr("%1 is not true or false").arg(name(where, key)));
        out = v.toBool();
    }

    // A whole number from `least` on.
    void whole(const QJsonObject& o, const QString& key, const QString& where, int least,
               std::optional<int>& out)
    {
        const QJsonValue v = o.value(key);
        if (failed() || v.isUndefined())
            return;
        // The -1 is a mere filler for other types, which isDouble() refuses below. A fraction
        // fails the comparison with its cast: 2.5 becomes 2. The upper bound of 1e9 fits a 32-bit
        // int.
        const double d = v.toDouble(-1.0);
        // The range first: converting a number beyond int is undefined.
        if (!v.isDouble() || d < least || d > 1e9 || d != static_cast<int>(d))
            return fail(
                SessionFile::tr("%1 is not a whole number from %2 on").arg(name(where, key)).arg(least));
        out = static_cast<int>(d);
    }

    // An array of objects, at most `rows` of them.
    QJsonArray rows(const QJsonObject& o, const char* key, int most)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (failed() || v.isUndefined())
            return {};
        if (!v.isArray()) {
            fail(SessionFile::tr("%1 is not a list").arg(QLatin1String(key)));
            return {};
        }
        const QJsonArray a = v.toArray();
        if (a.size() > most) {
            fail(SessionFile::tr("%1 has %2 entries; the panel has %3 rows")
                     .arg(QLatin1String(key))
                     .arg(a.size())
                     .arg(most));
            return {};
        }
        // Checking the entries here lets the callers use toObject() on them without a test of
        // their own.
        for (int k = 0; k < a.size(); ++k) {
            if (!a[k].isObject()) {
                fail(SessionFile::tr("%1 is not an object").arg(entry(key, k)));
                return {};
            }
        }
        return a;
    }

    // An absent key gives an empty object, from which the other functions read nothing and report
    // nothing. The wrong kind gives an empty object too, but with the error kept.
    QJsonObject object(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (failed() || v.isUndefined())
            return {};
        if (!v.isObject())
            fail(SessionFile::tr("%1 is not an object").arg(QLatin1String(key)));
        return v.toObject();
    }

    static QString entry(const char* key, int k)
    {
        // Counts from 0 as JSON does: entry("references", 2) gives "references[2]".
        return QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(k);
    }

    void fail(const QString& text)
    {
        // The first fault is the one reported; later ones are dropped.
        if (!failed())
            err = text;
    }

private:
    // Joins place and key for messages, as in "references[0].dE".
    static QString name(const QString& where, const QString& key) { return where + QLatin1Char('.') + key; }

    const QString base;
    QString& err;
};

QString absoluteClean(const QString& path)
{
    // Works on the text of the path alone: "." and ".." are folded, links are not followed, and a
    // relative path counts from the current folder.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The part of path below dir, or an empty string when it is not below.
QString below(const QString& path, const QString& dir)
{
    // The slash at the end keeps /data/run2/a.tif from counting as below /data/run. The root
    // folder has its slash already.
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size() ? path.mid(prefix.size()) : QString();
}

}  // namespace

// Unset and empty names are left out, and a file named in two places appears twice. The output is
// no input and is not listed. namedInputs() walks the same members in the same order, so a new
// kind of input file has to be added to both.
QStringList SessionFile::inputFiles() const
{
    QStringList files;
    const auto add = [&files](const std::optional<QString>& f) {
        if (f && !f->isEmpty())
            files << *f;
    };
    for (const Reference& r : references)
        add(r.file);
    add(target.file);
    if (displayOnly) {
        for (const QString& f : *displayOnly)
            add(f);
    }
    for (const EnergyPoint& p : energyPoints) {
        add(p.image);
        add(p.energies);
        add(p.flat);
        add(p.dark);
    }
    add(flat);
    add(dark);
    add(mask);
    if (stack) {
        add(stack->file);
        add(stack->energies);
        add(stack->flat);
        add(stack->dark);
        add(stack->mask);
    }
    return files;
}

// The numbers count from 1 and follow the position in the list, not the files found: if the first
// energy point has no image and the second has one, that image is "Row 2". Display-only files are
// numbered after parse() has dropped the empty names.
QVector<SessionInput> SessionFile::namedInputs() const
{
    QVector<SessionInput> files;
    const auto add = [&files](const std::optional<QString>& f, const QString& role) {
        if (f && !f->isEmpty())
            files.append({*f, role});
    };
    for (int k = 0; k < references.size(); ++k)
        add(references[k].file, tr("Ref %1").arg(k + 1));
    add(target.file, tr("Target"));
    if (displayOnly) {
        for (int k = 0; k < displayOnly->size(); ++k)
            add(displayOnly->at(k), tr("Display-only %1").arg(k + 1));
    }
    for (int k = 0; k < energyPoints.size(); ++k) {
        const EnergyPoint& p = energyPoints[k];
        add(p.image, tr("Row %1").arg(k + 1));
        add(p.energies, tr("Row %1 energy list").arg(k + 1));
        add(p.flat, tr("Row %1 flat field").arg(k + 1));
        add(p.dark, tr("Row %1 dark field").arg(k + 1));
    }
    add(flat, tr("Flat field"));
    add(dark, tr("Dark field"));
    add(mask, tr("Mask"));
    if (stack) {
        add(stack->file, tr("Stack"));
        add(stack->energies, tr("Stack energy list"));
        add(stack->flat, tr("Stack flat field"));
        add(stack->dark, tr("Stack dark field"));
        add(stack->mask, tr("Stack mask"));
    }
    return files;
}

// Checks go from the outside in: JSON, object, version, then the contents. The values collect in a
// local session, so `out` stays as it was on failure. Keys at the top level that are not asked for
// are ignored, and the keys that are known are read whatever version the file states.
bool SessionFile::parse(const QByteArray& json, const QString& baseDir, SessionFile& out, QString& error)
{
    QByteArray bytes = json;
    // A UTF-8 byte order mark may stand before the text. The byte offset in the message below
    // counts from after it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = tr("it is not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!doc.isObject()) {
        error = tr("it is not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonValue versionValue = root.value(keyVersion);
    if (!versionValue.isDouble()) {
        error = tr("it has no \"%1\" number, so it is not an ostra session").arg(keyVersion);
        return false;
    }
    const double v = versionValue.toDouble();
    // The range is tested before the cast, as a number beyond int must not be converted. A number
    // above `version` gets the message about another version; one below 1, or with a fraction such
    // as 1.5, is called no version at all.
    if (v < 1 || v > version || v != static_cast<int>(v)) {
        error = v > version
                    ? tr("it is a session of version %1; this program reads version %2").arg(v).arg(version)
                    : tr("\"%1\" is %2, not a session version").arg(keyVersion).arg(v);
        return false;
    }

    // A string of its own rather than `error`: text left in `error` from an earlier call would
    // make the reader count as failed from the start.
    QString problem;
    Reader rd(baseDir, problem);
    SessionFile s;

    const QJsonArray refs = rd.rows(root, "references", referenceRows);
    // The loop ends at the first fault. The half-filled row may still be appended, which does no
    // harm because the whole session is then dropped.
    for (int k = 0; k < refs.size() && !rd.failed(); ++k) {
        const QJsonObject o = refs[k].toObject();
        const QString where = Reader::entry("references", k);
        Reference r;
        rd.path(o, QStringLiteral("file"), where, r.file);
        rd.flag(o, QStringLiteral("use"), where, r.use);
        rd.text(o, QStringLiteral("valence"), where, r.valence);
        rd.text(o, QStringLiteral("dE"), where, r.dE);
        s.references << r;
    }

    const QJsonObject target = rd.object(root, "target");
    rd.path(target, QStringLiteral("file"), QStringLiteral("target"), s.target.file);
    rd.text(target, QStringLiteral("dE"), QStringLiteral("target"), s.target.dE);

    const QJsonValue disp = root.value(QLatin1String("displayOnly"));
    // An absent list leaves displayOnly unset, while [] sets it to an empty list. Empty names
    // inside the list are dropped, so ["", "a.txt"] gives one file.
    if (!rd.failed() && !disp.isUndefined()) {
        if (!disp.isArray()) {
            rd.fail(tr("%1 is not a list").arg(QStringLiteral("displayOnly")));
        } else {
            QStringList files;
            const QJsonArray a = disp.toArray();
            for (int k = 0; k < a.size(); ++k) {
                if (!a[k].isString()) {
                    rd.fail(tr("%1 is not a file name").arg(Reader::entry("displayOnly", k)));
                    break;
                }
                if (!a[k].toString().isEmpty())
                    files << resolvedPath(a[k].toString(), baseDir);
            }
            s.displayOnly = files;
        }
    }

    const QJsonArray points = rd.rows(root, "energyPoints", energyPointRows);
    // Keys not given stay unset in the point, and toJson() leaves most of them out again; that
    // keeps a plain row apart from one with frames, datasets or corrections of its own.
    for (int k = 0; k < points.size() && !rd.failed(); ++k) {
        const QJsonObject o = points[k].toObject();
        const QString where = Reader::entry("energyPoints", k);
        EnergyPoint p;
        rd.flag(o, QStringLiteral("use"), where, p.use);
        rd.flag(o, QStringLiteral("vpoint"), where, p.vpoint);
        rd.flag(o, QStringLiteral("lcf"), where, p.lcf);
        rd.text(o, QStringLiteral("energy"), where, p.energy);
        rd.path(o, QStringLiteral("image"), where, p.image);
        rd.whole(o, QStringLiteral("frame"), where, 0, p.frame);
        rd.text(o, QStringLiteral("dataset"), where, p.dataset);
        rd.text(o, QStringLiteral("energyDataset"), where, p.energyDataset);
        rd.path(o, QStringLiteral("energies"), where, p.energies);
        rd.path(o, QStringLiteral("flat"), where, p.flat);
        rd.path(o, QStringLiteral("dark"), where, p.dark);
        rd.text(o, QStringLiteral("flatDataset"), where, p.flatDataset);
        rd.text(o, QStringLiteral("darkDataset"), where, p.darkDataset);
        s.energyPoints << p;
    }

    const QJsonValue show = root.value(QLatin1String("showMap"));
    if (!rd.failed() && !show.isUndefined()) {
        // Rows count from 1 here. The bound is the number of rows the panel has, not the number of
        // points this session lists, so a row beyond the listed points is accepted.
        const double row = show.toDouble(-1.0);
        // The range first: converting a number beyond int is undefined.
        if (!show.isDouble() || row < 1 || row > energyPointRows || row != static_cast<int>(row))
            rd.fail(tr("showMap is not a row number from 1 to %1").arg(energyPointRows));
        else
            s.showMap = static_cast<int>(row);
    }

    const QJsonObject fields = rd.object(root, "fields");
    // The names are open: whatever key stands in the object is taken over with its text, and a
    // name the program does not know is no error here.
    for (auto it = fields.begin(); it != fields.end() && !rd.failed(); ++it) {
        std::optional<QString> t;
        rd.text(fields, it.key(), QStringLiteral("fields"), t);
        if (t)
            s.fields.insert(it.key(), *t);
    }

    // Both groups map names to true or false and differ in the member they fill, so one loop reads
    // them. qstrcmp() compares the contents of the names, where == would compare pointers.
    for (const char* group : {"checks", "windows"}) {
        const QJsonObject o = rd.object(root, group);
        QMap<QString, bool>& into = qstrcmp(group, "checks") == 0 ? s.checks : s.windows;
        for (auto it = o.begin(); it != o.end() && !rd.failed(); ++it) {
            std::optional<bool> f;
            rd.flag(o, it.key(), QLatin1String(group), f);
            if (f)
                into.insert(it.key(), *f);
        }
    }

    const QString top = QStringLiteral("session");
    rd.path(root, QStringLiteral("flat"), top, s.flat);
    rd.path(root, QStringLiteral("dark"), top, s.dark);
    rd.whole(root, QStringLiteral("binning"), top, 1, s.binning);
    // whole() lets any number from 1 on through, so 3 or 16 is turned away here.
    if (!rd.failed() && s.binning && *s.binning != 1 && *s.binning != 2 && *s.binning != 4 && *s.binning != 8)
        rd.fail(tr("binning is %1, not 1, 2, 4 or 8").arg(*s.binning));
    rd.flag(root, QStringLiteral("align"), top, s.align);
    rd.flag(root, QStringLiteral("repair"), top, s.repair);
    rd.text(root, QStringLiteral("errors"), top, s.errors);
    // text() turns a number into a text first, so a 1 under this key is refused here by its value
    // and not as the wrong kind.
    if (!rd.failed() && s.errors && *s.errors != QLatin1String("residual")
        && *s.errors != QLatin1String("counts"))
        rd.fail(tr("errors is \"%1\", not \"residual\" or \"counts\"").arg(*s.errors));
    const QJsonValue gain = root.value(QLatin1String("gain"));
    if (!rd.failed() && !gain.isUndefined()) {
        // Written as "not greater than 0" so that zero and negative numbers are refused, and a
        // value that compares with nothing would be too.
        if (!gain.isDouble() || !(gain.toDouble() > 0.0))
            rd.fail(tr("gain is not a positive number of counts per photon"));
        else
            s.gain = gain.toDouble();
    }

    const QJsonValue output = root.value(QLatin1String("output"));
    // toJson() writes this key even when no output is set, as "". Read back, that gives an output
    // that is set but empty.
    if (!rd.failed() && !output.isUndefined()) {
        if (!output.isString())
            rd.fail(tr("%1 is not a file name").arg(QStringLiteral("output")));
        else
            s.output = resolvedPath(output.toString(), baseDir);
    }

    const QJsonValue program = root.value(QLatin1String("program"));
    if (!rd.failed() && !program.isUndefined()) {
        if (!program.isString())
            rd.fail(tr("%1 is not a text").arg(QStringLiteral("program")));
        else
            s.program = program.toString();
    }

    const QJsonValue sums = root.value(QLatin1String("outputSums"));
    if (!rd.failed() && !sums.isUndefined()) {
        const QJsonObject o = sums.toObject();
        bool texts = sums.isObject();
        for (auto it = o.begin(); texts && it != o.end(); ++it) {
            texts = it.value().isString();
            s.outputSums.insert(it.key(), it.value().toString());
        }
        if (!texts)
            rd.fail(tr("%1 is not an object of texts").arg(QStringLiteral("outputSums")));
    }

    rd.path(root, QStringLiteral("mask"), QStringLiteral("session"), s.mask);
    rd.text(root, QStringLiteral("pixelSize"), QStringLiteral("session"), s.pixelSize);
    const QJsonValue threshold = root.value(QLatin1String("maskThreshold"));
    if (!rd.failed() && !threshold.isUndefined()) {
        // Either key may be absent and then becomes an empty text, since MaskThreshold holds plain
        // strings. Which kinds and percentages make sense is not checked here.
        std::optional<QString> kind, percent;
        if (!threshold.isObject()) {
            rd.fail(tr("%1 is not an object").arg(QStringLiteral("maskThreshold")));
        } else {
            rd.text(threshold.toObject(), QStringLiteral("kind"), QStringLiteral("maskThreshold"), kind);
            rd.text(threshold.toObject(), QStringLiteral("percent"), QStringLiteral("maskThreshold"),
                    percent);
        }
        if (!rd.failed())
            s.maskThreshold = MaskThreshold{kind.value_or(QString()), percent.value_or(QString())};
    }

    const QJsonValue regions = root.value(QLatin1String("regions"));
    if (!rd.failed() && !regions.isUndefined()) {
        QVector<Region> list;
        const auto bad = [&](int k, const QString& why) { rd.fail(tr("regions[%1] %2").arg(k).arg(why)); };
        if (!regions.isArray() || regions.toArray().size() > 10000) {
            rd.fail(tr("regions is not a list of regions"));
        } else {
            const QJsonArray a = regions.toArray();
            for (int k = 0; k < a.size() && !rd.failed(); ++k) {
                // An entry that is no object gives an empty one here, so the lookups below are
                // harmless and the test after them refuses it.
                const QJsonObject o = a[k].toObject();
                Region r;
                r.kind = o.value(QLatin1String("kind")).toString();
                const QJsonValue sub = o.value(QLatin1String("subtract"));
                if (!a[k].isObject()
                    || (r.kind != QLatin1String("rectangle") && r.kind != QLatin1String("ellipse")
                        && r.kind != QLatin1String("polygon"))) {
                    bad(k, tr("is not a rectangle, ellipse or polygon"));
                    break;
                }
                if (!sub.isUndefined() && !sub.isBool()) {
                    bad(k, tr("has a subtract that is not true or false"));
                    break;
                }
                // A region without the key is added, not subtracted.
                r.subtract = sub.toBool(false);
                const QJsonArray corners = o.value(QLatin1String("corners")).toArray();
                for (const QJsonValue& c : corners) {
                    const QJsonArray xy = c.toArray();
                    // One bad corner empties the list, so that the comparison of sizes below
                    // fails: of four corners given, none is left, and 0 is not 4. The region is
                    // refused whole instead of losing a corner.
                    if (xy.size() != 2 || !xy[0].isDouble() || !xy[1].isDouble()) {
                        r.corners.clear();
                        break;
                    }
                    r.corners << QPointF(xy[0].toDouble(), xy[1].toDouble());
                }
                const bool polygon = r.kind == QLatin1String("polygon");
                // A rectangle or an ellipse takes exactly two points, a polygon three or more. An
                // empty or absent list passes the comparison of sizes but fails these counts.
                if (corners.size() > 100000 || r.corners.size() != corners.size()
                    || (polygon ? r.corners.size() < 3 : r.corners.size() != 2)) {
                    bad(k,
                        polygon ? tr("needs three or more corners [x, y]") : tr("needs two corners [x, y]"));
                    break;
                }
                list << r;
            }
        }
        // An empty list still sets regions, which versionNeeded() counts as given.
        if (!rd.failed())
            s.regions = list;
    }

    const QJsonValue stack = root.value(QLatin1String("stack"));
    if (!rd.failed() && !stack.isUndefined()) {
        Stack st;
        // parseStack() gets its own text for the reason, which then goes through fail() like the
        // other faults, so `problem` stays the one place that decides.
        QString why;
        if (parseStack(stack, baseDir, st, why))
            s.stack = st;
        else
            rd.fail(why);
    }

    // The reader's calls above do not return a result; this is where a fault in any of them ends
    // the parse.
    if (rd.failed()) {
        error = problem;
        return false;
    }
    out = s;
    return true;
}

// The keys in the first root object are written in any case, with "" or false for what is unset,
// so an unset `use` comes back as false. The keys added after it appear when their member is set.
// Reading the text back with the same folder therefore restores those as they were, unset ones
// included.
QByteArray SessionFile::toJson(const QString& baseDir) const
{
    const auto stored = [&baseDir](const std::optional<QString>& p) {
        return storedPath(p.value_or(QString()), baseDir);
    };
    QJsonArray refs;
    for (const Reference& r : references) {
        refs.append(QJsonObject{{"file", stored(r.file)},
                                {"use", r.use.value_or(false)},
                                {"valence", r.valence.value_or(QString())},
                                {"dE", r.dE.value_or(QString())}});
    }
    QJsonArray disp;
    for (const QString& f : displayOnly.value_or(QStringList()))
        disp.append(storedPath(f, baseDir));
    QJsonArray points;
    for (const EnergyPoint& p : energyPoints) {
        QJsonObject o{{"use", p.use.value_or(false)},
                      {"vpoint", p.vpoint.value_or(false)},
                      {"lcf", p.lcf.value_or(false)},
                      {"energy", p.energy.value_or(QString())},
                      {"image", stored(p.image)}};
        // From here on a key stands for a choice made. Writing a default such as frame 0 would
        // read back as a chosen frame and raise the version the file needs.
        if (p.frame)
            o.insert(QStringLiteral("frame"), *p.frame);
        if (p.dataset)
            o.insert(QStringLiteral("dataset"), *p.dataset);
        if (p.energyDataset)
            o.insert(QStringLiteral("energyDataset"), *p.energyDataset);
        if (p.energies)
            o.insert(QStringLiteral("energies"), stored(p.energies));
        if (p.flat)
            o.insert(QStringLiteral("flat"), stored(p.flat));
        if (p.dark)
            o.insert(QStringLiteral("dark"), stored(p.dark));
        if (p.flatDataset)
            o.insert(QStringLiteral("flatDataset"), *p.flatDataset);
        if (p.darkDataset)
            o.insert(QStringLiteral("darkDataset"), *p.darkDataset);
        points.append(o);
    }
    QJsonObject fieldObject;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        fieldObject.insert(it.key(), it.value());
    QJsonObject checkObject;
    for (auto it = checks.begin(); it != checks.end(); ++it)
        checkObject.insert(it.key(), it.value());
    QJsonObject windowObject;
    for (auto it = windows.begin(); it != windows.end(); ++it)
        windowObject.insert(it.key(), it.value());

    // The version written is the lowest that covers the contents, not the highest this program
    // reads, so a plain session stays readable for a program that knows version 1 alone.
    QJsonObject root{
        {keyVersion, versionNeeded()},
        {"references", refs},
        {"target", QJsonObject{{"file", stored(target.file)}, {"dE", target.dE.value_or(QString())}}},
        {"displayOnly", disp},
        {"energyPoints", points},
        {"fields", fieldObject},
        {"checks", checkObject},
        {"output", stored(output)},
        {"windows", windowObject}};
    if (showMap)
        root.insert(QStringLiteral("showMap"), *showMap);
    if (program)
        root.insert(QStringLiteral("program"), *program);
    if (flat)
        root.insert(QStringLiteral("flat"), stored(flat));
    if (dark)
        root.insert(QStringLiteral("dark"), stored(dark));
    if (binning)
        root.insert(QStringLiteral("binning"), *binning);
    if (align)
        root.insert(QStringLiteral("align"), *align);
    if (repair)
        root.insert(QStringLiteral("repair"), *repair);
    if (errors)
        root.insert(QStringLiteral("errors"), *errors);
    if (gain)
        root.insert(QStringLiteral("gain"), *gain);
    // mask, maskThreshold and pixelSize do not count in versionNeeded(), so they can stand in a
    // file of version 1.
    if (mask)
        root.insert(QStringLiteral("mask"), stored(mask));
    if (maskThreshold) {
        root.insert(QStringLiteral("maskThreshold"),
                    QJsonObject{{"kind", maskThreshold->kind}, {"percent", maskThreshold->percent}});
    }
    if (pixelSize)
        root.insert(QStringLiteral("pixelSize"), *pixelSize);
    if (regions) {
        QJsonArray list;
        for (const Region& r : *regions) {
            QJsonArray corners;
            // Each corner is a pair [x, y], the form parse() insists on.
            for (const QPointF& c : r.corners)
                corners.append(QJsonArray{c.x(), c.y()});
            list.append(QJsonObject{{"kind", r.kind}, {"corners", corners}, {"subtract", r.subtract}});
        }
        root.insert(QStringLiteral("regions"), list);
    }
    // outputSums is a plain map, not an optional: empty and absent are the same for it, and the
    // key is left out.
    if (!outputSums.isEmpty()) {
        QJsonObject sums;
        for (auto it = outputSums.begin(); it != outputSums.end(); ++it)
            sums.insert(it.key(), it.value());
        root.insert(QStringLiteral("outputSums"), sums);
    }
    if (stack)
        root.insert(QStringLiteral("stack"), stackJson(*stack, baseDir));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Asks from the highest version down, so the first match decides: binning alone gives 2, binning
// with a gain gives 3. What counts is that a member is set, not its value; align set to false
// still needs 2. A new key that a reader of a lower version must not overlook belongs in the
// matching test here.
int SessionFile::versionNeeded() const
{
    if (repair || errors || gain || !outputSums.isEmpty() || stack || regions)
        return 3;
    for (const EnergyPoint& p : energyPoints) {
        if (p.flatDataset || p.darkDataset)
            return 3;
    }
    if (flat || dark || binning || align)
        return 2;
    for (const EnergyPoint& p : energyPoints) {
        if (p.frame || p.dataset || p.energyDataset || p.energies || p.flat || p.dark)
            return 2;
    }
    return 1;
}

bool SessionFile::read(const QString& path, SessionFile& out, QString& error)
{
    QFile file(path);
    // Constructing the QFile opened nothing, so the type is still looked at before the open below.
    const RegularFile::Kind kind = RegularFile::kindOf(path);
    if (kind == RegularFile::Kind::Missing) {
        error = tr("there is no such file");
        return false;
    }
    if (kind != RegularFile::Kind::Regular) {
        error = RegularFile::reason(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Read no more than the limit and one byte: a device or a file that grows
    // while it is read says nothing true about its size beforehand.
    const QByteArray bytes = file.read(maxBytes + 1);
    // The extra byte tells a file of exactly maxBytes, which passes, from a longer one: with a
    // limit of 100, up to 101 bytes are read and 101 is too many.
    if (bytes.size() > maxBytes) {
        error = tr("it is more than %1 bytes long, far more than a session").arg(maxBytes);
        return false;
    }
    // Relative names in the session count from the folder the session lies in, not from the
    // current folder.
    return parse(bytes, QFileInfo(path).absolutePath(), out, error);
}

bool SessionFile::write(const QString& path, QString& error) const
{
    // The folder of the new file is the base, the same one read() will use. A session moved
    // together with the inputs below its folder still finds them.
    const QByteArray json = toJson(QFileInfo(path).absolutePath());
    return AtomicFile::save(path, json, error);
}

// A file below baseDir is stored relative to it, others by their full path: with /data/run as the
// base, /data/run/img/a.tif becomes img/a.tif, and /data/other/a.tif stays as it is. No "../" is
// written.
QString SessionFile::storedPath(const QString& path, const QString& baseDir)
{
    if (path.isEmpty())
        return QString();
    const QString p = absoluteClean(QDir::fromNativeSeparators(path));
    const QString dir = absoluteClean(baseDir);
    QString rel = below(p, dir);
    // The same folder reached through a link (/tmp and /private/tmp): compare
    // what both really are, where they exist.
    if (rel.isEmpty()) {
        const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
        const QFileInfo info(p);
        QString canonicalPath = info.canonicalFilePath();
        // A file that does not exist, such as an output still to be written, has no canonical
        // path. Its folder may have one, and the name is put after that.
        if (canonicalPath.isEmpty() && info.dir().exists())
            canonicalPath =
                QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
        if (!canonicalDir.isEmpty() && !canonicalPath.isEmpty())
            rel = below(canonicalPath, canonicalDir);
    }
    // Where neither comparison finds the file below the folder, the path goes out as it was given,
    // cleaned but with its links unresolved.
    return rel.isEmpty() ? p : rel;
}

// The way back from storedPath(): a full path is cleaned, a relative one is joined to baseDir.
// Names with ".." written by hand work too: ../flat.tif with /data/run gives /data/flat.tif.
// Whether the file exists is not asked.
QString SessionFile::resolvedPath(const QString& stored, const QString& baseDir)
{
    if (stored.isEmpty())
        return QString();
    const QString p = QDir::fromNativeSeparators(stored);
    if (QDir::isAbsolutePath(p))
        return QDir::cleanPath(p);
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(p));
}
