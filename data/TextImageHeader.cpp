/*
 * Turns one split "#" header line into image size, energy texts and value columns. The second
 * field, upper-cased, picks the case; sizes and energies go to the stretch's facts, while the
 * columns change in place and so hold for the lines that follow.
 */
#include "TextImageHeader.h"

#include <climits>

#include "NumberRule.h"

namespace TextImageDetail {

namespace {

// Splits the text after the first colon afresh, so "# I0 :3" and "# I0 : 3" both give 3; without a
// colon or a field after it, 0.
qint64 integerAfterColon(const QString& raw)
{
    const int colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    const QChar* b = raw.constData() + colon + 1;
    const QChar* e = raw.constData() + raw.size();
    const LineFields<QChar> f(b, e);
    return f.keptCount() > 0 ? integerFromText(f.begin(0), f.size(0)) : 0;
}

// 99 gives 100; the sum is 64-bit because INT_MAX + 1 would overflow an int, and gives 0 instead.
int axisSize(int n)
{
    const qint64 size = qint64(n) + 1;
    return size > INT_MAX ? 0 : int(size);
}

}  // namespace

void readHeaderLine(const QString& raw, const LineFields<QChar>& f, Columns& cols, HeaderFacts& facts,
                    bool note)
{
    // The storing pass rereads headers for their columns; noting there too would list lines twice.
    if (note)
        facts.lines.append(raw);
    if (f.keptCount() < 2)
        return;
    auto integer = [&](int k) { return integerFromText(f.begin(k), f.size(k)); };
    const QString key = fieldText(f.begin(1), f.end(1)).toUpper();
    if (f.atLeast(8) && key == QLatin1String("AXIS")) {
        const int n = integer(7);
        const int axis = integer(2);
        if (axis == 0) {
            facts.width = axisSize(n);
            facts.widthSet = true;
        } else if (axis == 1) {
            facts.height = axisSize(n);
            facts.heightSet = true;
        }
    } else if (f.atLeast(3) && key == QLatin1String("X-NUM")) {
        facts.width = integer(2);
        facts.widthSet = true;
    } else if (f.atLeast(3) && key == QLatin1String("Y-NUM")) {
        facts.height = integer(2);
        facts.heightSet = true;
    } else if (f.atLeast(4) && key == QLatin1String("ENERGY")) {
        if (note)
            facts.energies.append(fieldText(f.begin(3), f.end(3)));
    } else if (f.atLeast(3) && key == QLatin1String("I0")) {
        cols.i0 = integerAfterColon(raw);
    } else if (f.atLeast(3) && key == QLatin1String("I")) {
        cols.i = integerAfterColon(raw);
    }
}

}  // namespace TextImageDetail
