/*
 * Reads spectra and 2D images from text held in memory, with plain line-by-line code that the fuzz
 * bodies can compare other readers against. textLines decodes the bytes and the readers split its
 * lines on whitespace with fieldsOf, keeping their state in local variables, so calls do not
 * affect one another. Header lines set columns, sizes or spacing only for the lines after them,
 * which makes line order part of the result. A field that is not a number reads as 0 instead of
 * stopping the parse. takeItem stands apart and cuts one item at a time from a single line.
 */
#include "ReferenceReaders.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>

#include <climits>
#include <cmath>

namespace reference {

namespace {

constexpr double Hc = 12398.424360387684;     // eV * angstrom
constexpr double HcKeV = 12.398424360387684;  // keV * angstrom
constexpr double Pi = 3.1415926535;           // the layouts' truncated value

QStringList fieldsOf(const QString& line)
{
    // simplified turns tabs and runs of whitespace into single spaces and trims both ends, so one
    // separator is enough.
    return line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

double numberAt(const QStringList& f, int k)
{
    return k >= 0 && k < f.size() ? f.at(k).toDouble() : 0.0;
}

}  // namespace

QStringList textLines(const QByteArray& bytes)
{
    // QBuffer's constructor takes a non-const pointer, and the copy must outlive the stream
    // reading from it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    QStringList lines;
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

bool is9809(const QByteArray& bytes)
{
    const QStringList lines = textLines(bytes);
    return !lines.isEmpty() && lines.first().simplified().startsWith(QLatin1String("9809"));
}

QVector<MutPoint> columnPoints(const QByteArray& bytes)
{
    QVector<MutPoint> points;
    for (const QString& line : textLines(bytes)) {
        const QString s = line.simplified();
        if (s.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = fieldsOf(s);
        if (f.size() < 2)
            continue;
        // An energy of 0, or one below about 1977 eV, pushes the asin argument above 1; the angle
        // is then NaN but the point is still kept. For e = 9000 the argument is 0.2197 and the
        // angle about 12.69 degrees.
        const double e = f[0].toDouble();
        const double mu = f[1].toDouble();
        points.append(MutPoint{std::asin((Hc / e) / 6.2710632) / Pi * 180, e, mu});
    }
    return points;
}

// Walks the lines once. Rows count as data only after a line with the field Offset. In "Mode 0 0 1
// 2" the modes start at field 3, giving {1, 2}: I0 is field 3, the measurement is 2, and mu
// becomes ln(f[3] / f[4]).
QVector<MutPoint> points9809(const QByteArray& bytes)
{
    QVector<MutPoint> points;
    double spacing = 3.1355316;
    QVector<int> modes;  // modes[c] belongs to 0-based field c + 3
    int i0Column = -1;   // no I0 column until a Mode line names one
    int measurement = -1;
    bool started = false;
    for (const QString& line : textLines(bytes)) {
        const QStringList f = fieldsOf(line);
        // This test comes before the header checks below, so the Offset line itself is never a
        // point and a new D= or Mode applies from the next line.
        if (started && f.size() >= 5) {
            const double angle = f[1].toDouble();
            // Bragg's law, with 1000 turning keV into eV: at 30 degrees and the default spacing
            // the energy is about 3954 eV.
            const double energy = HcKeV / (2 * spacing * std::sin(angle * Pi / 180)) * 1000;
            double mu = 0.0;
            if (i0Column >= 0) {
                const double i0 = numberAt(f, i0Column);
                if (measurement == 2) {
                    // Mode 2 uses the first matching column, hence the break, while mode 3 below
                    // sums its matching columns.
                    for (int c = 0; c < modes.size() && c + 3 < f.size(); ++c)
                        if (modes[c] == 2) {
                            mu = std::log(i0 / f[c + 3].toDouble());
                            break;
                        }
                } else if (measurement == 3) {
                    for (int c = 0; c < modes.size() && c + 3 < f.size(); ++c)
                        if (modes[c] == 3)
                            mu += f[c + 3].toDouble() / i0;
                }
            }
            points.append(MutPoint{angle, energy, mu});
        }
        if (f.contains(QLatin1String("Mode"))) {
            modes.clear();
            for (int k = 3; k < f.size(); ++k)
                modes.append(f[k].toInt());
            for (int c = 0; c < modes.size(); ++c) {
                if (modes[c] == 1)
                    i0Column = c + 3;
                // The first mode of 2 or more fixes the measurement, even across later Mode lines,
                // whereas the last 1 wins for I0. A first value above 3 leaves mu at 0.
                if (measurement == -1 && modes[c] >= 2)
                    measurement = modes[c];
            }
        }
        if (f.contains(QLatin1String("Offset")))
            started = true;
        const int d = f.indexOf(QLatin1String("D="));
        if (d >= 0 && d + 1 < f.size())
            spacing = f[d + 1].toDouble();
    }
    return points;
}

Image textImage(const QByteArray& bytes)
{
    Image image;
    const QStringList lines = textLines(bytes);
    const bool pair = !lines.isEmpty() && lines.first().startsWith(QLatin1String("# 2003901"));
    int iColumn = 0;
    int i0Column = 0;
    // Works on the raw line because the number may touch the colon; no colon, or nothing after it,
    // gives 0.
    const auto afterColon = [](const QString& raw) {
        const int colon = raw.indexOf(QLatin1Char(':'));
        return colon < 0 ? 0 : fieldsOf(raw.mid(colon + 1)).value(0).toInt();
    };
    for (const QString& raw : lines) {
        const QStringList f = fieldsOf(raw);
        if (f.isEmpty())
            continue;
        if (f[0].startsWith(QLatin1Char('#'))) {
            image.headerLines << raw;
            const QString key = f.value(1).toUpper();
            if (f.size() >= 8 && key == QLatin1String("AXIS")) {
                // The field holds the last index, so 99 means 100 pixels. Adding in 64 bits keeps
                // INT_MAX from overflowing.
                const qint64 n = qint64(f[7].toInt()) + 1;
                const int size = n > INT_MAX ? 0 : int(n);  // no such axis
                if (f[2].toInt() == 0)
                    image.width = size;
                else if (f[2].toInt() == 1)
                    image.height = size;
            } else if (f.size() >= 3 && key == QLatin1String("X-NUM")) {
                image.width = f[2].toInt();
            } else if (f.size() >= 3 && key == QLatin1String("Y-NUM")) {
                image.height = f[2].toInt();
            } else if (f.size() >= 4 && key == QLatin1String("ENERGY")) {
                image.energyTexts << f[3];
            } else if (f.size() >= 3 && key == QLatin1String("I0")) {
                i0Column = afterColon(raw);
            } else if (f.size() >= 3 && key == QLatin1String("I")) {
                iColumn = afterColon(raw);
            }
            continue;
        }
        Pixel2D p;
        if (pair) {
            // A column number before the coordinates names no column.
            const qint64 iPos = qint64(iColumn) + 2;
            // Column numbers count from the field after x and y, so column 1 is field 3; 64 bits
            // keep the sum from overflowing.
            const qint64 i0Pos = qint64(i0Column) + 2;
            if (iPos < 0 || i0Pos < 0 || iPos >= f.size() || i0Pos >= f.size())
                continue;
            // With both columns at -2 a line of one field is a pixel; its
            // missing y reads as 0, like any field that is not a number.
            p.x = f[0].toDouble();
            p.y = numberAt(f, 1);
            p.i = f[int(iPos)].toDouble();
            p.i0 = f[int(i0Pos)].toDouble();
        } else {
            if (f.size() < 3)
                continue;
            p.x = f[0].toDouble();
            p.y = f[1].toDouble();
            p.i = f[2].toDouble();
            p.i0 = f.size() >= 4 ? f[3].toDouble() : 1.0;
        }
        image.pixels << p;
    }
    // In the pair form the size comes from the pixel coordinates and replaces whatever the header
    // lines set.
    if (pair) {
        A2DData sized;
        sized.setPixels(image.pixels);
        sized.sizeFromCoordinates();
        image.width = sized.width;
        image.height = sized.height;
    }
    image.loaded = image.width > 0 && image.height > 0 && !image.pixels.isEmpty();
    return image;
}

// Puts the next item in item and returns the rest of the line, so repeated calls walk it: "a b" in
// quotes followed by c yields a b, then c. A quote counts only at the start of an item. item must
// not be the same string as line, since it is cleared before line is read.
QString takeItem(const QString& line, QString& item)
{
    static const QRegularExpression nonSpace(QStringLiteral("\\S"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    item.clear();
    const int p = line.indexOf(nonSpace);
    if (p < 0)
        return QString();
    if (line.at(p) == QLatin1Char('"')) {
        const int q = line.indexOf(QLatin1Char('"'), p + 1);
        // Without a closing quote the item runs to the end of the line, inner spaces included.
        if (q < 0) {
            item = line.mid(p + 1);
            return QString();
        }
        item = line.mid(p + 1, q - p - 1);
        return line.mid(q + 1);
    }
    const int w = line.indexOf(space, p);
    if (w < 0) {
        item = line.mid(p);
        return QString();
    }
    item = line.mid(p, w - p);
    return line.mid(w);
}

}  // namespace reference
