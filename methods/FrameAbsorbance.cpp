/*
 * Bins detector frames into square blocks and turns them into absorbance, with a variance per
 * pixel on request. absorbance() checks its input first and refuses with a message before it
 * changes the output map. It then either takes the binned frame as absorbance or sums data, flat
 * and dark alike and takes the logarithm pixel by pixel. Binning and logarithm both run in bands
 * of whole rows that write to separate ranges of the output, so the threads need no lock.
 */
#include "FrameAbsorbance.h"

#include <cmath>
#include <limits>

#include "Parallel.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Rows of the binned map per thread at the least: below that the threads
// cost more than the logarithms.
constexpr qint64 LeastRowsEach = 64;

// Rows [from, to) of the binned frame.
void binRows(const DetectorFrame& in, int n, bool average, int outWidth, int from, int to, double* out)
{
    const double scale = 1.0 / (double(n) * n);
    for (int by = from; by < to; ++by)
        for (int bx = 0; bx < outWidth; ++bx) {
            double sum = 0.0;
            for (int dy = 0; dy < n; ++dy) {
                // The cast to qint64 comes before the products, which could overflow an int on a
                // large frame. For n = 2 and a width of 5, the block at by = 1, bx = 1 starts at
                // sample 2 * 5 + 2 = 12.
                const double* row = in.samples.data() + (qint64(by) * n + dy) * in.width + qint64(bx) * n;
                for (int dx = 0; dx < n; ++dx)
                    sum += row[dx];
            }
            out[qint64(by) * outWidth + bx] = average ? sum * scale : sum;
        }
}

void binInto(const DetectorFrame& in, int n, bool average, DetectorFrame& out)
{
    out.width = in.width / n;
    out.height = in.height / n;
    out.kind = in.kind;
    out.bits = in.bits;
    sizeSamples(out.samples, qint64(out.width) * out.height);
    const int bands = Parallel::threadsFor(out.height, LeastRowsEach);
    Parallel::inBands(bands, [&](int t) {
        // One band ends where the next begins, so each row is done once: 10 rows in 3 bands split
        // at 3 and 6.
        binRows(in, n, average, out.width, int(qint64(out.height) * t / bands),
                int(qint64(out.height) * (t + 1) / bands), out.samples.data());
    });
}

QString sizeText(const DetectorFrame& f)
{
    return QStringLiteral("%1 x %2").arg(f.width).arg(f.height);
}

}  // namespace

bool FrameAbsorbance::isBinning(int n)
{
    return n == 1 || n == 2 || n == 4 || n == 8;
}

DetectorFrame FrameAbsorbance::binned(const DetectorFrame& frame, int n)
{
    if (n == 1)
        return frame;
    DetectorFrame out;
    binInto(frame, n, !frame.isCounts(), out);
    return out;
}

bool FrameAbsorbance::absorbance(const DetectorFrame& data, const DetectorFrame* flat,
                                 const DetectorFrame* dark, int binning, const QString& name,
                                 AbsorbanceMap& out, QString& error)
{
    // This has to come first, since binning is a divisor further down and 0 must not reach it.
    if (!isBinning(binning)) {
        error = tr("%1: binning by %2 is not one of 1, 2, 4 and 8").arg(name).arg(binning);
        return false;
    }
    // The sample count must match the size exactly, because the loops index by width and height
    // without a check of their own.
    if (data.width < binning || data.height < binning
        || qint64(data.samples.size()) != qint64(data.width) * data.height) {
        error = tr("%1: a frame of %2 pixels has no pixel left after binning by %3")
                    .arg(name, sizeText(data))
                    .arg(binning);
        return false;
    }
    if (data.isCounts() && !flat) {
        error = tr("%1 holds counts and needs a flat field to give absorbance").arg(name);
        return false;
    }
    // A null field passes, which is how a missing dark field gets through.
    const auto sameSize = [&data](const DetectorFrame* f) {
        return !f
               || (f->width == data.width && f->height == data.height
                   && f->samples.size() == data.samples.size());
    };
    if (!sameSize(flat)) {
        error =
            tr("%1: the flat field is %2 pixels, the frame %3").arg(name, sizeText(*flat), sizeText(data));
        return false;
    }
    if (!sameSize(dark)) {
        error =
            tr("%1: the dark field is %2 pixels, the frame %3").arg(name, sizeText(*dark), sizeText(data));
        return false;
    }

    out.width = data.width / binning;
    out.height = data.height / binning;
    // The loops below add to this count, so a map used before has to start again from 0.
    out.missing = 0;
    // The frame is absorbance already: the dark field takes no part and no variance is written.
    if (!flat) {
        const DetectorFrame b = binned(data, binning);
        out.values = b.samples;
        // An infinity is no absorbance either: it would take part in the
        // fit as a value.
        for (double& v : out.values)
            if (!std::isfinite(v)) {
                v = NaN;
                ++out.missing;
            }
        return true;
    }
    // Fields are summed like the counts they divide, whatever their kind;
    // unbinned frames are used as they are.
    DetectorFrame binnedData, binnedFlat, binnedDark;
    // Returns a reference to the frame itself or to room, which spares a copy of unbinned frames.
    // The three rooms are declared outside so that they outlive the references.
    const auto summed = [binning](const DetectorFrame& f, DetectorFrame& room) -> const DetectorFrame& {
        if (binning == 1)
            return f;
        binInto(f, binning, false, room);
        return room;
    };
    const DetectorFrame& d = summed(data, binnedData);
    const DetectorFrame& f = summed(*flat, binnedFlat);
    const DetectorFrame* z = dark ? &summed(*dark, binnedDark) : nullptr;
    const qint64 count = qint64(out.width) * out.height;
    sizeSamples(out.values, count);
    // When no variance is wanted or the data are not counts, the array is emptied, so one from an
    // earlier frame cannot be taken for this one's.
    const bool counts = out.counts && data.isCounts();
    if (counts)
        sizeSamples(out.variance, count);
    else
        out.variance = Samples();
    // averaged is read from the frames as passed in, because binInto does not carry it over. qMax
    // keeps the divisors at 1 or more.
    const double flatFrames = qMax(1, flat->averaged), darkFrames = z ? qMax(1, dark->averaged) : 1;
    const int bands = Parallel::threadsFor(out.height, LeastRowsEach);
    // One counter per band, written once at its end and added up afterwards, keeps the threads
    // from racing on out.missing.
    std::vector<qint64> missing(size_t(bands), 0);
    Parallel::inBands(bands, [&](int t) {
        // The division by bands comes before the multiplication by the width, so a band starts at
        // the beginning of a row.
        const qint64 from = qint64(out.height) * t / bands * out.width;
        const qint64 to = qint64(out.height) * (t + 1) / bands * out.width;
        qint64 lost = 0;
        for (qint64 p = from; p < to; ++p) {
            const double offset = z ? z->samples[size_t(p)] : 0.0;
            const double open = f.samples[size_t(p)] - offset;
            const double through = d.samples[size_t(p)] - offset;
            // Written so that NaN fails too.
            if (!(open > 0.0) || !(through > 0.0)) {
                out.values[size_t(p)] = NaN;
                if (counts)
                    out.variance[size_t(p)] = NaN;
                ++lost;
                continue;
            }
            // Flat 1100, data 600 and dark 100 give ln(1000 / 500), about 0.693.
            const double v = std::log(open / through);
            out.values[size_t(p)] = std::isfinite(v) ? v : NaN;  // an infinite flat or dark field
            lost += std::isfinite(v) ? 0 : 1;
            if (counts && out.sharedFields) {
                // The same numbers with a dark field averaged over 4 frames give (600 + 25) /
                // 500^2 = 0.0025.
                out.variance[size_t(p)] = (d.samples[size_t(p)] + offset / darkFrames) / (through * through);
            } else if (counts) {
                // The dark field is subtracted from both differences, so its two effects partly
                // cancel and must be combined before squaring: 1/500 - 1/1000 = 0.001.
                const double both = 1.0 / through - 1.0 / open;
                // A Poisson count is its own variance, also after summing a block, and a mean of N
                // frames has 1/N of it. With single fields the example gives 0.0024 + 0.0011 +
                // 0.0001 = 0.0036.
                out.variance[size_t(p)] = d.samples[size_t(p)] / (through * through)
                                          + f.samples[size_t(p)] / (flatFrames * open * open)
                                          + offset / darkFrames * both * both;
            }
        }
        missing[size_t(t)] = lost;
    });
    for (qint64 m : missing)
        out.missing += m;
    return true;
}
