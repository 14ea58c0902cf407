/*
 * Reads X-ray absorption spectra from three text layouts (9809, XDI and plain columns) into points
 * of angle, energy and mu, and evaluates them with the background removed or normalised. Each
 * reader clears the old points, appends one per data line and ends in finishRead, which fits a
 * smooth curve below and above the edge. The evaluating methods use those coefficients, so a fit
 * must come first. They work on energies shifted by dE, while the stored points keep the unshifted
 * ones, so a change of dE needs a new fitLines but no new read.
 */
#include "AMutE.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <type_traits>

#include "FileBytes.h"
#include "LineFields.h"
#include "MatrixOps.h"
#include "NumberRule.h"
#include "ReaderLog.h"
#include "TextLines.h"

namespace {

constexpr double Hc = 12398.424360387684;     // eV * angstrom
constexpr double HcKeV = 12.398424360387684;  // keV * angstrom
constexpr double DefaultSpacing = 3.1355316;  // Si(111), angstrom
// Twice DefaultSpacing (2 * 3.1355316), so the asin formulas below divide the wavelength by it
// with no further factor of 2.
constexpr double TwoColumnTwoD = 6.2710632;   // angstrom
// The file layouts convert with this truncated value, both ways.
constexpr double Pi = 3.1415926535;

// Field k counts from 0; a field that fieldAt does not find reads as 0.0.
template <typename Ch>
double numberAt(const LineFields<Ch>& f, qint64 k)
{
    const Ch* b = nullptr;
    const Ch* e = nullptr;
    return f.fieldAt(k, b, e) ? numberFromText(b, e - b) : 0.0;
}

// Calls lineFn(begin, end) for every line, on bytes or decoded text.
template <typename Fn>
void forEachLine(const char* data, qint64 size, Fn lineFn)
{
    TextLines lines(data, size);
    TextLines::Line line;
    while (lines.next(line)) {
        // Plain lines go out as raw bytes and the others as decoded characters, so lineFn must
        // compile for both pointer types. The same line object is filled again by the next round,
        // so lineFn must not keep the pointers.
        if (line.plain)
            lineFn(line.bytes, line.bytes + line.size);
        else
            lineFn(line.text.constData(), line.text.constData() + line.text.size());
    }
}

template <typename Ch>
bool simplifiedStartsWith9809(const Ch* b, const Ch* e)
{
    while (b < e && LineFields<Ch>::isSpace(*b))
        ++b;
    // Compares four characters at most, so "9809" followed directly by other text still matches;
    // qMin stops the comparison at the end of a shorter line.
    return fieldIs(b, qMin(e, b + 4), "9809");
}

void logCannotOpen(const QString& path)
{
    qCDebug(readerLog).noquote() << "Can't open a XAFS file" << path;
}

// The state of the 9809 reader while it walks the lines.
struct Reader9809
{
    explicit Reader9809(AMutE& m)
        : model(m)
    {
    }

    AMutE& model;
    double spacing = DefaultSpacing;
    QVector<int> channelModes;              // entry k is the mode of field k + 4 (1-based)
    static constexpr int FirstChannel = 3;  // 0-based field of the first channel
    static constexpr qint64 NoField = -1;
    static constexpr int NoMeasurement = -1;

    qint64 i0Field = NoField;  // 0-based field of I0, until a Mode line names one
    // The first channel mode of 2 or more that a Mode line gives. In dataLine 2 takes the
    // logarithm of i0 over one channel and 3 sums channels divided by i0; with other values mu
    // stays 0.
    int measurement = NoMeasurement;
    bool dataStarted = false;

    template <typename Ch>
    void line(const Ch* b, const Ch* e)
    {
        const LineFields<Ch> f(b, e);
        // Tested before this line's own keywords are looked at, so the line holding "Offset" is
        // not taken as data itself; points start with the line after it.
        if (dataStarted && f.atLeast(5))
            dataLine(f);

        bool mode = false;
        bool offset = false;
        bool spacingSeen = false;
        bool spacingNext = false;
        // One walk finds the keywords wherever they stand. The spacing is the field right after
        // the first "D=" of the line: "D= 3.1355" sets 3.1355. When "D=" is the last field,
        // spacing keeps its value, because spacingNext does not outlive the line.
        f.forEach([&](const Ch* fb, const Ch* fe) {
            if (spacingNext) {
                spacing = numberFromText(fb, fe - fb);
                spacingNext = false;
            }
            if (fieldIs(fb, fe, "Mode"))
                mode = true;
            else if (fieldIs(fb, fe, "Offset"))
                offset = true;
            else if (!spacingSeen && fieldIs(fb, fe, "D=")) {
                spacingSeen = true;
                spacingNext = true;
            }
            return true;
        });
        if (mode)
            modeLine(f);
        if (offset)
            dataStarted = true;
    }

    template <typename Ch>
    void modeLine(const LineFields<Ch>& f)
    {
        // A further Mode line replaces the channel list, and moves i0Field if it has a channel of
        // mode 1, but a measurement already found stays.
        channelModes.clear();
        qint64 k = 0;
        f.forEach([&](const Ch* fb, const Ch* fe) {
            if (k++ >= FirstChannel)
                channelModes.append(integerFromText(fb, fe - fb));
            return true;
        });
        // With the fields "Mode 0 0 1 2" channelModes is {1, 2}: i0Field becomes 0 + 3 = 3 and
        // measurement 2. Among several channels of mode 1 the last one wins; for measurement it is
        // the first of 2 or more.
        for (int c = 0; c < channelModes.size(); ++c) {
            const int m = channelModes.at(c);
            if (m == 1)
                i0Field = c + FirstChannel;
            if (measurement == NoMeasurement && m >= 2)
                measurement = m;
        }
    }

    template <typename Ch>
    void dataLine(const LineFields<Ch>& f)
    {
        const double angle = numberAt(f, 1);
        // Bragg's law, E = hc / (2 d sin(angle)), with the factor 1000 turning keV into eV. At 30
        // degrees and the default spacing, 2 d sin is 3.1355 angstrom and the energy about 3954
        // eV. The header's spacing has to be read before the data for this to use it.
        const double energy = HcKeV / (2 * spacing * std::sin(angle * Pi / 180)) * 1000;

        double mu = 0.0;
        // Without an I0 field or a known measurement the point is still appended, with mu = 0.
        if (i0Field != NoField && (measurement == 2 || measurement == 3)) {
            const double i0 = numberAt(f, i0Field);
            double sum = 0.0;
            // One walk over the line, so that a line of many channels costs
            // no more than its length.
            qint64 k = 0;
            f.forEach([&](const Ch* fb, const Ch* fe) {
                // k counts the fields of the line and c the channels, so the first three fields
                // give a negative c and are passed over. Fields beyond the listed channels end the
                // walk.
                const qint64 c = k++ - FirstChannel;
                if (c < 0)
                    return true;
                if (c >= channelModes.size())
                    return false;
                const int m = channelModes.at(int(c));
                if (measurement == 2 && m == 2) {
                    // Only the first channel of mode 2 counts; returning false ends the walk
                    // there.
                    mu = std::log(i0 / numberFromText(fb, fe - fb));
                    return false;
                }
                // Channels of mode 3 add up: with i0 = 100, readings of 5 and 7 give mu = 0.12.
                if (measurement == 3 && m == 3)
                    sum += numberFromText(fb, fe - fb) / i0;
                return true;
            });
            if (measurement == 3)
                mu = sum;
        }
        model.appendPoint(angle, energy, mu);
    }
};

}  // namespace

void AMutE::clearForRead()
{
    points.clear();
    valid = false;
    // Reversed limits, so that the first point appended becomes both minimum and maximum.
    angleMin = energyMin = muMin = 1e300;
    angleMax = energyMax = muMax = -1e300;
}

void AMutE::appendPoint(double angle, double energy, double mu)
{
    points.append(MutPoint{angle, energy, mu});
    // Separate tests rather than else-if, since the first point has to set both ends. A NaN fails
    // both and leaves the range alone, though its point is kept.
    if (angle < angleMin)
        angleMin = angle;
    if (angle > angleMax)
        angleMax = angle;
    if (energy < energyMin)
        energyMin = energy;
    if (energy > energyMax)
        energyMax = energy;
    if (mu < muMin)
        muMin = mu;
    if (mu > muMax)
        muMax = mu;
}

bool AMutE::finishRead()
{
    // With no points the read fails: valid stays false and the line coefficients keep whatever
    // they held before.
    if (points.isEmpty())
        return false;
    valid = true;
    fitLines();
    return true;
}

bool AMutE::readFile(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return false;
    // Set before the content is recognised, so both name the new file even when reading it then
    // fails. A path that is not a readable file returns earlier and leaves the object untouched.
    path = filePath;
    fileName = info.fileName();
    if (is9809File(filePath))
        return read9809File(filePath);
    // Before the two-column layout, which would take whatever two numeric
    // columns an XDI file happens to start with.
    if (isXdiFile(filePath))
        return readXdiFile(filePath);
    return readColumnFile(filePath);
}

bool AMutE::isXdiFile(const QString& filePath) const
{
    FileBytes file;
    if (!file.open(filePath)) {
        logCannotOpen(filePath);
        return false;
    }
    return isXdiBytes(file.data(), file.size());
}

bool AMutE::readXdiFile(const QString& filePath)
{
    FileBytes file;
    if (!file.open(filePath)) {
        logCannotOpen(filePath);
        return false;
    }
    return readXdiBytes(file.data(), file.size());
}

bool AMutE::isXdiData(const QByteArray& data)
{
    return isXdiBytes(data.constData(), data.size());
}

bool AMutE::readXdiData(const QByteArray& data)
{
    return readXdiBytes(data.constData(), data.size());
}

bool AMutE::is9809File(const QString& filePath) const
{
    FileBytes file;
    if (!file.open(filePath)) {
        logCannotOpen(filePath);
        return false;
    }
    return is9809Bytes(file.data(), file.size());
}

bool AMutE::read9809File(const QString& filePath)
{
    FileBytes file;
    if (!file.open(filePath)) {
        logCannotOpen(filePath);
        return false;
    }
    return read9809Bytes(file.data(), file.size());
}

bool AMutE::readColumnFile(const QString& filePath)
{
    FileBytes file;
    if (!file.open(filePath)) {
        logCannotOpen(filePath);
        return false;
    }
    return readColumnBytes(file.data(), file.size());
}

bool AMutE::is9809Data(const QByteArray& data)
{
    return is9809Bytes(data.constData(), data.size());
}

bool AMutE::read9809Data(const QByteArray& data)
{
    return read9809Bytes(data.constData(), data.size());
}

bool AMutE::readColumnData(const QByteArray& data)
{
    return readColumnBytes(data.constData(), data.size());
}

// The first line alone decides; data without any line is not 9809.
bool AMutE::is9809Bytes(const char* data, qint64 size)
{
    TextLines lines(data, size);
    TextLines::Line line;
    if (!lines.next(line))
        return false;
    if (line.plain)
        return simplifiedStartsWith9809(line.bytes, line.bytes + line.size);
    return simplifiedStartsWith9809(line.text.constData(), line.text.constData() + line.text.size());
}

bool AMutE::read9809Bytes(const char* data, qint64 size)
{
    clearForRead();
    // One reader object serves all lines, because data lines depend on the spacing and modes that
    // earlier lines left in it.
    Reader9809 reader(*this);
    forEachLine(data, size, [&](auto b, auto e) { reader.line(b, e); });
    return finishRead();
}

bool AMutE::readColumnBytes(const char* data, qint64 size)
{
    clearForRead();
    forEachLine(data, size, [&](auto b, auto e) {
        using Ch = std::remove_const_t<std::remove_pointer_t<decltype(b)>>;
        const LineFields<Ch> f(b, e);
        // keptCount must be tested first, as begin(0) needs a field to point at. Blank lines,
        // comments and lines of a single field give no point.
        if (f.keptCount() == 0 || isChar(*f.begin(0), '#') || !f.atLeast(2))
            return;
        const double energy = numberFromText(f.begin(0), f.size(0));
        const double mu = numberFromText(f.begin(1), f.size(1));
        // Bragg's law solved for the angle: 8000 eV is 1.5498 angstrom, the ratio to 2d is 0.2471
        // and the angle about 14.3 degrees. Below about 1977 eV the ratio exceeds 1 and asin gives
        // NaN; appendPoint keeps such a point, but its angle does not enter the range.
        const double angle = std::asin((Hc / energy) / TwoColumnTwoD) / Pi * 180;
        appendPoint(angle, energy, mu);
    });
    return finishRead();
}

namespace {

template <typename Ch>
QString textOf(const Ch* b, const Ch* e)
{
    if constexpr (std::is_same<Ch, char>::value)
        return QString::fromLatin1(b, int(e - b));
    else
        return QString(b, int(e - b));
}

// The "# Column.N: name [units]" lines of an XDI header, and which of the
// columns give energy and mu.
struct XdiColumns
{
    QMap<int, QString> names;  // column number from 1 -> name, lower case
    bool energyInKeV = false;

    void headerLine(const QString& line)
    {
        const QString rest = line.mid(1).trimmed();
        if (!rest.startsWith(QLatin1String("Column."), Qt::CaseInsensitive))
            return;
        const int colon = rest.indexOf(QLatin1Char(':'));
        bool ok = false;
        // "Column." is 7 characters long, so the number stands between index 7 and the colon.
        // "Column.1: energy eV" has its colon at 8, which gives "1" and n = 1. A missing colon or
        // number leaves ok false.
        const int n = colon > 7 ? rest.mid(7, colon - 7).toInt(&ok) : 0;
        if (!ok || n < 1)
            return;
        const QStringList words =
            rest.mid(colon + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        names[n] = words[0].toLower();
        // value(1) is an empty string when no unit follows the name, so an energy without a unit
        // counts as eV.
        if (names[n] == QLatin1String("energy"))
            energyInKeV = words.value(1).compare(QLatin1String("keV"), Qt::CaseInsensitive) == 0;
    }
    int column(const char* name) const
    {
        // The map runs in rising column number, so the lowest column wins when a name occurs
        // twice. 0 can mean "not there" because numbers start at 1.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            if (it.value() == QLatin1String(name))
                return it.key();
        return 0;
    }
};

}  // namespace

bool AMutE::isXdiBytes(const char* data, qint64 size)
{
    TextLines lines(data, size);
    TextLines::Line line;
    if (!lines.next(line))
        return false;
    const QString first =
        line.plain ? QString::fromLatin1(line.bytes, int(qMin<qint64>(line.size, 64))) : line.text.left(64);
    // simplified() reduces runs of spaces to one, so "#   XDI" matches as well, while "#XDI"
    // without a space does not.
    return first.simplified().startsWith(QLatin1String("# XDI"));
}

bool AMutE::readXdiBytes(const char* data, qint64 size)
{
    clearForRead();
    XdiColumns columns;
    // Header lines name the columns before the data starts; data lines are
    // read once the columns are known, from the first line that is not a
    // comment.
    bool known = false;
    int energy = 0, mu = 0, i0 = 0, itrans = 0;
    forEachLine(data, size, [&](auto b, auto e) {
        using Ch = std::remove_const_t<std::remove_pointer_t<decltype(b)>>;
        const LineFields<Ch> f(b, e);
        if (f.keptCount() == 0)
            return;
        if (isChar(*f.begin(0), '#')) {
            columns.headerLine(textOf(f.begin(0), e).simplified());
            return;
        }
        if (!known) {
            // The lookup happens once: a column named in a comment after the first data line is
            // not picked up.
            known = true;
            energy = columns.column("energy");
            // The first name present wins, in this order; i0 and itrans are looked up only when
            // none of the three is there.
            for (const char* name : {"mutrans", "mufluor", "normfluor"})
                if (!mu)
                    mu = columns.column(name);
            if (!mu) {
                i0 = columns.column("i0");
                itrans = columns.column("itrans");
            }
        }
        // Without an energy column, or without either mu or the i0 and itrans pair, every data
        // line is skipped and finishRead reports failure.
        if (!energy || (!mu && (!i0 || !itrans)))
            return;
        // Column numbers count from 1, so the highest one used is also the number of fields the
        // line must have: energy 1, i0 2 and itrans 4 need four. numberAt counts from 0, hence the
        // - 1 below.
        const int needed = qMax(energy, mu ? mu : qMax(i0, itrans));
        if (!f.atLeast(needed))
            return;
        const double eV = numberAt(f, energy - 1) * (columns.energyInKeV ? 1000.0 : 1.0);
        const double value =
            mu ? numberAt(f, mu - 1) : std::log(numberAt(f, i0 - 1) / numberAt(f, itrans - 1));
        const double angle = std::asin((Hc / eV) / TwoColumnTwoD) / Pi * 180;
        appendPoint(angle, eV, value);
    });
    if (points.isEmpty())
        qCDebug(readerLog).noquote() << "XDI file without energy and mu columns or data";
    return finishRead();
}

// The Victoreen form A + B l^3 + C l^4, l being the wavelength in angstrom. The energy must
// already be shifted by dE, as it was in the fit.
double AMutE::preLine(double e) const
{
    const double l = Hc / e;
    const double l3 = l * l * l;
    return preCoef[0] + preCoef[1] * l3 + preCoef[2] * l3 * l;
}

double AMutE::postLine(double e) const
{
    const double l = Hc / e;
    const double l3 = l * l * l;
    return postCoef[0] + postCoef[1] * l3 + postCoef[2] * l3 * l;
}

namespace {

// Least squares of A + B l^3 + C l^4 over the points that `inRegion`
// accepts, through the normal equations and the LU solver.
template <typename InRegion>
void fitVictoreen(const QVector<MutPoint>& points, double dE, InRegion inRegion, double coef[3])
{
    // Each sum is named after its power of l, so s7 adds l^3 * l^4; a v marks a sum weighted by
    // mu.
    double n = 0, s3 = 0, s4 = 0, s6 = 0, s7 = 0, s8 = 0, sv = 0, s3v = 0, s4v = 0;
    for (const MutPoint& p : points) {
        // The region limits and the wavelength both use the shifted energy, so the fitted curves
        // fit the energies that valueAtIndex passes in.
        const double e = p.energy - dE;
        if (!inRegion(e))
            continue;
        const double l = Hc / e;
        const double l3 = l * l * l;
        const double l4 = l3 * l;
        n += 1;
        s3 += l3;
        s4 += l4;
        s6 += l3 * l3;
        s7 += l3 * l4;
        s8 += l4 * l4;
        sv += p.mu;
        s3v += l3 * p.mu;
        s4v += l4 * p.mu;
    }

    // One row each for A, B and C, in the order preLine and postLine read coef. The matrix is
    // symmetric, so row or column storage makes no difference. Fewer than three accepted points
    // make it singular.
    const double a[9] = {n, s3, s4, s3, s6, s7, s4, s7, s8};
    const double b[3] = {sv, s3v, s4v};
    MatrixOps().solve(3, a, b, coef);
}

}  // namespace

void AMutE::fitLines()
{
    if (points.isEmpty())
        return;
    // Points from preEdgeEnd to postEdgeStart, both limits included, enter neither fit when the
    // limits are in that order. Changing either limit or dE calls for running this again.
    const double preEnd = preEdgeEnd;
    const double postStart = postEdgeStart;
    fitVictoreen(
        points, dE, [preEnd](double e) { return e < preEnd; }, preCoef);
    fitVictoreen(
        points, dE, [postStart](double e) { return e > postStart; }, postCoef);
}

double AMutE::findEdge() const
{
    const int n = points.size();
    double best = -1.0;
    int at = -1;
    for (int i = 0; i + 1 < n; ++i) {
        // The largest step in mu between neighbours, not divided by their energy distance; the
        // first of equal steps wins. With mu of 0.1, 0.2, 0.9, 1.0 at 7100, 7110, 7120, 7130 and
        // dE = 0, the step of 0.7 gives the midpoint 7115.
        const double rise = points[i + 1].mu - points[i].mu;
        if (rise > best) {
            best = rise;
            at = i;
        }
    }
    if (at < 0)
        return n == 0 ? 0.0 : (0.0 + (points[0].energy - dE)) / 2;
    return ((points[at].energy - dE) + (points[at + 1].energy - dE)) / 2;
}

int AMutE::segmentIndex(double e) const
{
    return segmentIndex(e, false);
}

// Gives i so that points i and i + 1 bracket e. Beyond the ends it gives the first or last
// segment, from which valueAt extrapolates. Pass ascending as true only when energiesAscend()
// holds, since the binary search relies on that order.
int AMutE::segmentIndex(double e, bool ascending) const
{
    const int n = points.size();
    if (n < 2)
        return 0;  // no segment at all; 0 keeps callers inside the points
    if (e < points[0].energy - dE)
        return 0;
    if (e > points[n - 1].energy - dE)
        return n - 2;
    // NaN takes the walk, which finds no bracket and returns 0; the binary search would drift to
    // the last segment instead.
    if (ascending && !std::isnan(e)) {
        // The first i whose upper end reaches e. Every segment before it
        // ends below e, and it starts at or below e (e is not below the
        // first point): the first bracket, as the walk below finds it.
        int lo = 0, hi = n - 2;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            // >= keeps the first of several matches: for energies 10, 20, 20, 30 and e = 20 the
            // search ends at segment 0, as the walk does.
            if (points[mid + 1].energy - dE >= e)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    for (int i = 0; i + 1 < n; ++i)
        if (points[i].energy - dE <= e && e <= points[i + 1].energy - dE)
            return i;
    return 0;
}

bool AMutE::energiesAscend() const
{
    // Written as a negated >= so that a NaN energy counts as out of order. Equal neighbours are
    // allowed, and fewer than two points pass.
    for (int i = 0; i + 1 < points.size(); ++i)
        if (!(points[i + 1].energy - dE >= points[i].energy - dE))
            return false;
    return true;
}

double AMutE::valueAtIndex(int mode, int i) const
{
    if (i < 0 || i >= points.size())
        return 0.0;
    const double v = points[i].mu;
    const double e = points[i].energy - dE;
    switch (mode) {
    case Raw:
        return v;
    case SubPre:
        return v - preLine(e);
    case SubPost:
        return v - postLine(e);
    case ByEdgeJump:
        // Divides by the gap between the lines at the edge, one number for the whole spectrum,
        // while ByTwoLines takes the gap at each point's own energy. For v = 1.5 over a pre line
        // of 0.5, a gap of 2 at the edge gives 0.5, and a gap of 1.5 at the point gives 0.667.
        return (v - preLine(e)) / (postLine(edge) - preLine(edge));
    case ByTwoLines:
        return (v - preLine(e)) / (postLine(e) - preLine(e));
    default:
        return 0.0;
    }
}

double AMutE::valueAt(int mode, double e) const
{
    return valueAt(mode, e, false);
}

double AMutE::valueAt(int mode, double e, bool ascending) const
{
    if (points.size() < 2)
        return 0.0;
    const int i = segmentIndex(e, ascending);
    // Both ends are converted to the mode first and the line is drawn between the results.
    // segmentIndex returns at most n - 2, so i + 1 is a valid point.
    const double y0 = valueAtIndex(mode, i);
    const double y1 = valueAtIndex(mode, i + 1);
    const double e0 = points[i].energy - dE;
    const double e1 = points[i + 1].energy - dE;
    return y0 + (y1 - y0) / (e1 - e0) * (e - e0);
}

void AMutE::valueRange(int mode, double eFrom, double eTo, double& min, double& max) const
{
    // Only widens the min and max passed in, so the caller must set them beforehand, and several
    // calls can build up one range. Both energy limits are included; with no point between them
    // nothing changes.
    for (int i = 0; i < points.size(); ++i) {
        const double e = points[i].energy - dE;
        if (e < eFrom || e > eTo)
            continue;
        const double v = valueAtIndex(mode, i);
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
}

bool AMutE::bgSubtractedAt(double e, bool subPost, double& out) const
{
    const int n = points.size();
    int k = 0;
    // Stops at the first point at or above e. The negated test also steps over NaN energies, and a
    // NaN e runs to the end and returns false with out unchanged, as does an e above every point.
    while (k < n && !(points[k].energy - dE >= e))
        ++k;
    if (k == n)
        return false;  // also when there are no points
    const double e1 = points[k].energy - dE;
    const double mu1 = points[k].mu;
    const double e0 = k > 0 ? points[k - 1].energy - dE : 0.0;
    const double mu0 = k > 0 ? points[k - 1].mu : 0.0;
    const double mu = mu0 + (mu1 - mu0) / (e1 - e0) * (e - e0);
    // Subtracts the line at e itself from the interpolated mu, whereas valueAt interpolates
    // between values already subtracted at the two points.
    out = mu - (subPost ? postLine(e) : preLine(e));
    return true;
}
