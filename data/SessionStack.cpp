/*
 * Converts the session's "stack" object between JSON and SessionFile::Stack, in both directions.
 * parseStack() passes the object's keys one after another through a StackReader, which checks each
 * value and remembers the first failure in one shared string, so the calls need no test between
 * them. The result is handed over once all reads have succeeded. stackJson() writes the keys back,
 * leaving out unset fields. Both functions spell out the same key names, so a key changed in one
 * has to change in the other, or its value is lost without an error when a session is reloaded.
 */
#include "SessionFile.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Reads the stack object's keys; the first value of the wrong kind stops
// everything and names its key.
class StackReader
{
public:
    // The error string doubles as the failure flag, so it has to be empty at the start and outlive
    // the reader, which keeps a reference to it.
    StackReader(const QJsonObject& o, const QString& baseDir, QString& error)
        : object(o)
        , base(baseDir)
        , err(error)
    {
    }

    bool failed() const { return !err.isEmpty(); }

    void text(const char* key, std::optional<QString>& out)
    {
        const QJsonValue v = value(key);
        // An absent key leaves the field unset. An explicit null is not undefined, so it goes on
        // to the kind check and is refused.
        if (v.isUndefined())
            return;
        if (!v.isString())
            return fail(SessionFile::tr("%1 is not a text").arg(name(key)));
        out = v.toString();
    }
    void path(const char* key, std::optional<QString>& out)
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return;
        if (!v.isString())
            return fail(SessionFile::tr("%1 is not a file name").arg(name(key)));
        // Resolved while reading, so the field holds an absolute path from here on.
        out = SessionFile::resolvedPath(v.toString(), base);
    }
    void flag(const char* key, std::optional<bool>& out)
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return;
        if (!v.isBool())
            return fail(SessionFile::tr("%1 is not true or false").arg(name(key)));
        out = v.toBool();
    }
    // A whole number from `least` to `most`.
    void whole(const char* key, int least, int most, std::optional<int>& out)
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return;
        const double d = v.toDouble(-1e300);
        // The limits are compared as doubles before the cast, so 1e12 is refused rather than
        // overflowing an int. 4.0 passes as 4, while 2.5 differs from its floor and fails.
        if (!v.isDouble() || d < least || d > most || d != std::floor(d))
            return fail(SessionFile::tr("%1 is not a whole number from %2 to %3")
                            .arg(name(key))
                            .arg(least)
                            .arg(most));
        out = int(d);
    }
    // [low, high], two finite numbers in eV, low below high.
    void range(const char* key, std::optional<SessionFile::Range>& out)
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return;
        const QJsonArray a = v.toArray();
        // The size is tested before the elements, so a value that is no array, or has one or three
        // entries, stops here.
        const bool numbers = v.isArray() && a.size() == 2 && a[0].isDouble() && a[1].isDouble()
                             && std::isfinite(a[0].toDouble()) && std::isfinite(a[1].toDouble());
        // Equal ends are refused too: [7100, 7100] fails, [7100, 7150] passes.
        if (!numbers || !(a[0].toDouble() < a[1].toDouble()))
            return fail(
                SessionFile::tr("%1 is not [low, high]: two numbers in eV, the lower first").arg(name(key)));
        out = SessionFile::Range{a[0].toDouble(), a[1].toDouble()};
    }
    // Keeps the first message; later calls change nothing.
    void fail(const QString& text)
    {
        if (!failed())
            err = text;
    }

private:
    QJsonValue value(const char* key) const
    {
        // After a failure every key looks absent, which turns the remaining reads into no-ops.
        return failed() ? QJsonValue(QJsonValue::Undefined) : object.value(QLatin1String(key));
    }
    static QString name(const char* key) { return QStringLiteral("stack.") + QLatin1String(key); }

    // Held by value, since the caller passes a temporary object.
    const QJsonObject object;
    const QString base;
    QString& err;
};

QJsonArray rangeJson(const SessionFile::Range& r)
{
    return QJsonArray{r.low, r.high};
}

}  // namespace

bool SessionFile::parseStack(const QJsonValue& value, const QString& baseDir, Stack& out, QString& error)
{
    if (!value.isObject()) {
        error = tr("%1 is not an object").arg(QStringLiteral("stack"));
        return false;
    }
    // Separate from error, which may still hold text from the caller and would then read as a
    // failure before the first key.
    QString problem;
    StackReader rd(value.toObject(), baseDir, problem);
    Stack s;
    rd.path("file", s.file);
    rd.text("dataset", s.dataset);
    rd.text("energyDataset", s.energyDataset);
    rd.path("energies", s.energies);
    rd.path("flat", s.flat);
    rd.path("dark", s.dark);
    rd.text("flatDataset", s.flatDataset);
    rd.text("darkDataset", s.darkDataset);
    rd.whole("binning", 1, 8, s.binning);
    // The range check lets 3, 5, 6 and 7 through; they are caught here.
    if (!rd.failed() && s.binning && *s.binning != 1 && *s.binning != 2 && *s.binning != 4 && *s.binning != 8)
        rd.fail(tr("stack.binning is %1, not 1, 2, 4 or 8").arg(*s.binning));
    rd.flag("align", s.align);
    rd.flag("repair", s.repair);
    rd.text("lines", s.lines);
    if (!rd.failed() && s.lines && *s.lines != QLatin1String("linear")
        && *s.lines != QLatin1String("victoreen"))
        rd.fail(tr("stack.lines is \"%1\", not \"linear\" or \"victoreen\"").arg(*s.lines));
    rd.range("preRange", s.preRange);
    rd.range("postRange", s.postRange);
    rd.range("fitRange", s.fitRange);
    rd.range("pcaRange", s.pcaRange);
    rd.flag("sumToOne", s.sumToOne);
    rd.flag("nonNegative", s.nonNegative);
    rd.whole("components", 0, 10, s.components);
    rd.whole("scores", 1, 10, s.scores);
    rd.whole("clusters", 0, 12, s.clusters);
    // 0 and 2 to 12 remain valid; a single cluster lies inside the range above, so it needs its
    // own refusal.
    if (!rd.failed() && s.clusters && *s.clusters == 1)
        rd.fail(tr("stack.clusters is 1; the clusters are 2 to 12, or 0 for none"));
    rd.flag("sdMaps", s.sdMaps);
    rd.path("mask", s.mask);
    rd.text("kind", s.kind);
    rd.whole("frame", 0, 1 << 30, s.frame);
    if (rd.failed()) {
        error = problem;
        return false;
    }
    // Assigned last, so a refused stack leaves out as it was.
    out = s;
    return true;
}

// Values are written as they stand, without the checks of parseStack(), so a field set out of
// range gives a session that is refused on reading.
QJsonObject SessionFile::stackJson(const Stack& s, const QString& baseDir)
{
    QJsonObject o;
    const auto text = [&o](const char* key, const std::optional<QString>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    const auto path = [&o, &baseDir](const char* key, const std::optional<QString>& v) {
        // Made relative to baseDir where possible, the inverse of what StackReader::path() does.
        if (v)
            o.insert(QLatin1String(key), storedPath(*v, baseDir));
    };
    const auto flag = [&o](const char* key, const std::optional<bool>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    const auto whole = [&o](const char* key, const std::optional<int>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    const auto range = [&o](const char* key, const std::optional<Range>& v) {
        if (v)
            o.insert(QLatin1String(key), rangeJson(*v));
    };
    path("file", s.file);
    text("dataset", s.dataset);
    text("energyDataset", s.energyDataset);
    path("energies", s.energies);
    path("flat", s.flat);
    path("dark", s.dark);
    text("flatDataset", s.flatDataset);
    text("darkDataset", s.darkDataset);
    whole("binning", s.binning);
    flag("align", s.align);
    flag("repair", s.repair);
    text("lines", s.lines);
    range("preRange", s.preRange);
    range("postRange", s.postRange);
    range("fitRange", s.fitRange);
    range("pcaRange", s.pcaRange);
    flag("sumToOne", s.sumToOne);
    flag("nonNegative", s.nonNegative);
    whole("components", s.components);
    whole("scores", s.scores);
    whole("clusters", s.clusters);
    flag("sdMaps", s.sdMaps);
    path("mask", s.mask);
    text("kind", s.kind);
    whole("frame", s.frame);
    return o;
}
