/*
 * Delivers bands of rows from a stack of frames as floats, reading an HDF5 file or a TIFF stack.
 * open() comes first: it fixes the frame size and energies, prepares the defective pixels and the
 * summed fields, and last measures the shifts if asked. read() then goes to readFrames(), through
 * readAligned() once shifts exist; readFrames() takes samples from readRaw(), works out the
 * repairs and leaves binning and conversion to StackCounts::convert(). keepSamples() may follow
 * open() to hold the raw samples in memory, where readRaw() then finds them instead of in the
 * file.
 */
#include "StackSource.h"

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "EnergyList.h"
#include "FrameAlign.h"
#include "FrameAbsorbance.h"
#include "Hdf5Stack.h"
#include "Parallel.h"
#include "StackCounts.h"
#include "TiffStack.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// The median of the valid values, the mean of the middle two for an even
// count: the rule the rows' repair follows, so that a band and a row give
// the same value.
double medianOfValid(double* values, int n)
{
    // Must come before the selection, since with no values there is no element to look at. The NaN
    // marks a pixel that cannot be repaired.
    if (n == 0)
        return NaN;
    // A partial sort is enough, and it reorders the caller's array. It leaves the smaller values
    // in front of the middle, so an even count needs only their maximum: 4, 1, 3, 2 gives 3 as
    // upper and 2 as the largest below it, hence 2.5.
    std::nth_element(values, values + n / 2, values + n);
    const double upper = values[n / 2];
    if (n % 2)
        return upper;
    return 0.5 * (upper + *std::max_element(values, values + n / 2));
}

// The defective pixels of raw rows [rawRow, rawRow + rawRows) of every
// frame of the band, each the median of its valid 3 x 3 neighbours (neither
// defective nor NaN) as read: `raw` holds `rowsRead` rows from rawRow -
// above on, frame after frame, so that the rows around the band are there.
template <class T>
std::vector<StackCounts::Fix> repairBand(const unsigned char* rawBytes, int frames, int rawWidth,
                                         int rawHeight, int rawRow, int rawRows, int above, int rowsRead,
                                         const DefectMap& defects)
{
    // T has to match the kind and bits of the file; readFrames() picks it.
    const T* raw = reinterpret_cast<const T*>(rawBytes);
    const qint64 frameValues = qint64(rawWidth) * rowsRead;
    // The binary search relies on the pixel list being in ascending order of row times width plus
    // column. For a width of 100 and raw rows 10 to 13 it finds the indices from 1000 up to, but
    // not including, 1400.
    const auto from =
        std::lower_bound(defects.pixels.begin(), defects.pixels.end(), qint64(rawRow) * rawWidth);
    const auto to = std::lower_bound(from, defects.pixels.end(), qint64(rawRow + rawRows) * rawWidth);
    std::vector<StackCounts::Fix> fixes;
    fixes.reserve(size_t(to - from) * size_t(frames));
    for (int j = 0; j < frames; ++j) {
        const T* plane = raw + frameValues * j;
        for (auto it = from; it != to; ++it) {
            const int x = int(*it % rawWidth);
            const int y = int(*it / rawWidth);
            double around[8];
            int m = 0;
            // The loops stop at the edges of the frame, so a corner pixel has at most three
            // neighbours. Inside the frame they reach one row beyond the band, which is why the
            // caller reads a row above and below.
            for (int yy = std::max(0, y - 1); yy <= std::min(rawHeight - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(rawWidth - 1, x + 1); ++xx) {
                    const qint64 q = qint64(yy) * rawWidth + xx;
                    // Other defects are skipped and repaired values are not written back to the
                    // plane, so the result depends neither on the order of the pixels nor on how
                    // the frame is cut into bands.
                    if (q == *it || defects.bad[size_t(q)])
                        continue;
                    // The row is counted from the first row read: with one row above, the
                    // neighbour over the band's first row is row 0 of the plane.
                    const double v = double(plane[qint64(yy - rawRow + above) * rawWidth + xx]);
                    if (std::isfinite(v))
                        around[m++] = v;
                }
            // The row is relative to the band without its margin, matching the pointer that
            // readFrames() hands to convert().
            fixes.push_back({j, y - rawRow, x, medianOfValid(around, m)});
        }
    }
    return fixes;
}

}  // namespace

StackSource::StackSource() = default;
StackSource::~StackSource() = default;

// Stops at the first problem with the reason in error; the members may then be only partly set, so
// the object should not be read from after a false return.
bool StackSource::open(const StackInput& in, QString& error)
{
    name = in.file;
    bin = in.binning;
    // Checked ahead of everything else because the sizes below are divided by it.
    if (!FrameAbsorbance::isBinning(bin)) {
        error = tr("%1: binning by %2 is not one of 1, 2, 4 and 8").arg(in.file).arg(bin);
        return false;
    }
    DetectorFrame flat, dark;
    bool hasFlat = false, hasDark = false;
    if (in.hdf5) {
        hdf5.reset(new Hdf5Stack);
        if (!hdf5->open(in.file, orDefault(in.dataset, Hdf5Stack::defaultData()), error))
            return false;
        rawWidth = hdf5->width();
        rawHeight = hdf5->height();
        frameCount = hdf5->frameCount();
        kind = hdf5->kind();
        bits = hdf5->bits();
        const QString energies = orDefault(in.energyDataset, Hdf5Stack::defaultEnergy());
        // An HDF5 stack must carry its own energies; the energy list of the input is used only for
        // TIFF stacks.
        if (!hdf5->hasDataset(energies)) {
            error = tr("%1 has no energies (no dataset %2); a full-spectrum analysis needs one per frame")
                        .arg(in.file, energies);
            return false;
        }
        if (!hdf5->readEnergies(energies, frameEnergies, error))
            return false;
        energiesFrom = energies;
        const QString white = orDefault(in.flatDataset, Hdf5Stack::defaultWhite());
        const QString black = orDefault(in.darkDataset, Hdf5Stack::defaultDark());
        // Under its default name a field may be absent without an error, but one that the input
        // names must exist. The dark field follows the same rule.
        if (hdf5->hasDataset(white)) {
            if (!hdf5->readAverage(white, flat, error))
                return false;
            hasFlat = true;
        } else if (!in.flatDataset.isEmpty()) {
            error = tr("%1 has no flat field dataset %2").arg(in.file, white);
            return false;
        }
        if (hdf5->hasDataset(black)) {
            if (!hdf5->readAverage(black, dark, error))
                return false;
            hasDark = true;
        } else if (!in.darkDataset.isEmpty()) {
            error = tr("%1 has no dark field dataset %2").arg(in.file, black);
            return false;
        }
    } else {
        tiff.reset(new TiffStack);
        if (!tiff->open(in.file, error))
            return false;
        rawWidth = tiff->width();
        rawHeight = tiff->height();
        frameCount = tiff->frameCount();
        kind = tiff->kind();
        bits = tiff->bits();
        // A list named in the input wins; the one beside the stack is tried only when none is
        // named, and only if that file exists.
        QString list = in.energies;
        if (list.isEmpty() && QFileInfo(EnergyList::besideStack(in.file)).isFile())
            list = EnergyList::besideStack(in.file);
        if (list.isEmpty()) {
            error =
                tr("%1 has no energy list (none named, and no %2 beside it); a full-spectrum analysis needs one "
                   "energy per frame")
                    .arg(in.file, QFileInfo(EnergyList::besideStack(in.file)).fileName());
            return false;
        }
        if (!EnergyList::read(list, frameCount, frameEnergies, error))
            return false;
        energiesFrom = list;
        // Each entry ties a path to the frame and the flag it fills. Only the first frame of a
        // field file is used, and an empty path leaves its flag false.
        for (const auto& [path, into, has] :
             {std::tuple<QString, DetectorFrame*, bool*>{in.flat, &flat, &hasFlat},
              std::tuple<QString, DetectorFrame*, bool*>{in.dark, &dark, &hasDark}}) {
            if (path.isEmpty())
                continue;
            TiffStack field;
            if (!field.open(path, error) || !field.readFrame(0, *into, error))
                return false;
            *has = true;
        }
    }
    // The loops below index the fields with the frames' width, so a field of another size would
    // give wrong pixels or run past its end.
    for (const auto& [field, has, what] :
         {std::tuple<const DetectorFrame*, bool, QString>{&flat, hasFlat, tr("flat")},
          std::tuple<const DetectorFrame*, bool, QString>{&dark, hasDark, tr("dark")}})
        if (has && (field->width != rawWidth || field->height != rawHeight)) {
            error = tr("%1: the %2 field is %3 x %4 pixels, the frames %5 x %6")
                        .arg(in.file, what)
                        .arg(field->width)
                        .arg(field->height)
                        .arg(rawWidth)
                        .arg(rawHeight);
            return false;
        }
    // Integer samples are taken as counts. Float samples may come without a flat field, and
    // convert() then gets neither dark sums nor logarithms.
    const bool counts = kind != SampleKind::Float;
    if (counts && !hasFlat) {
        error = tr("%1 holds counts and needs a flat field to give absorbance").arg(in.file);
        return false;
    }
    // Whole blocks only: 1001 columns binned by 4 give 250 pixels, and the last raw column is left
    // out.
    outWidth = rawWidth / bin;
    outHeight = rawHeight / bin;
    if (outWidth < 1 || outHeight < 1) {
        error = tr("%1: frames of %2 x %3 pixels have no pixel left after binning by %4")
                    .arg(in.file)
                    .arg(rawWidth)
                    .arg(rawHeight)
                    .arg(bin);
        return false;
    }
    divided = hasFlat;
    defects = DefectMap();
    if (in.repair && hasFlat) {
        // Found from the fields as read, then repaired in them as in every
        // frame, before the fields are summed and logged.
        defects = FrameDefects::find(flat, hasDark ? &dark : nullptr);
        FrameDefects::repair(flat, defects);
        if (hasDark)
            FrameDefects::repair(dark, defects);
        // A defective pixel that is still NaN in the repaired flat counts as one without a valid
        // neighbour: 12 defects with 2 of these are reported as 10 of 12 repaired.
        qint64 left = 0;
        for (qint64 p : defects.pixels)
            left += std::isnan(flat.samples[size_t(p)]) ? 1 : 0;
        repairing << (left > 0
                          ? tr("%1 of %2 defective pixels are repaired in every frame; the others have no "
                               "valid neighbour and are missing")
                                .arg(defects.count() - left)
                                .arg(defects.count())
                          : tr("%1 defective pixels are repaired in every frame").arg(defects.count()));
        // readFrames() goes by the pixel list; an empty one spares it the extra rows and the
        // repair.
        if (defects.pixels.empty())
            defects = DefectMap();
    }
    if (divided) {
        // Fields are summed over a block like the counts they divide.
        const qint64 pixels = qint64(outWidth) * outHeight;
        // Zeros stand for a missing dark field, so the conversion needs no case of its own for it.
        darkSum.assign(size_t(pixels), 0.0);
        openLog.assign(size_t(pixels), NaN);
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x) {
                double f = 0.0, d = 0.0;
                for (int dy = 0; dy < bin; ++dy)
                    for (int dx = 0; dx < bin; ++dx) {
                        // With a binning of 2, output pixel (3, 1) covers raw columns 6 and 7 of
                        // raw rows 2 and 3.
                        const qint64 p = (qint64(y) * bin + dy) * rawWidth + qint64(x) * bin + dx;
                        f += flat.samples[size_t(p)];
                        d += hasDark ? dark.samples[size_t(p)] : 0.0;
                    }
                const qint64 q = qint64(y) * outWidth + x;
                darkSum[size_t(q)] = d;
                // The logarithm is taken of the sum, not summed over logarithms: four samples of
                // 100 with darks of 10 give ln 360. Where the flat does not exceed the dark the
                // value is NaN, and so it is when a single sample of the block is NaN, because the
                // comparison is then false.
                openLog[size_t(q)] = f - d > 0.0 ? std::log(f - d) : NaN;
            }
    }
    // Has to be the last step, since measuring the shifts reads whole frames with the sizes,
    // defects and fields set above.
    return !in.align || measureShifts(error);
}

// Tells of HDF5 files only; for a TIFF stack the answer is false whatever its encoding.
bool StackSource::compressed() const
{
    return hdf5 && hdf5->compressed();
}

// Loads the raw samples of all frames, before binning and repair; a second call does nothing. The
// member is set only once everything has been read, so the workers still read from the file and a
// failure leaves the stack readable from there. No other thread may read meanwhile, as the member
// is set and tested without a lock.
bool StackSource::keepSamples(QString& error)
{
    if (!kept.empty())
        return true;
    // The product is formed in 64 bits: 200 frames of 1000 x 1000 pixels at 16 bits take
    // 400,000,000 bytes, shown as 381 MB in the messages.
    const qint64 frameBytes = qint64(rawWidth) * rawHeight * (bits / 8);
    const qint64 bytes = frameBytes * frameCount;
    if (bits > 16 || bytes <= 0) {
        error =
            tr("%1 holds samples of %2 bits; only 16 bits or fewer are kept in memory").arg(name).arg(bits);
        return false;
    }
    // If the page count is unknown, sysconf gives -1, the product is negative and the limit is not
    // applied.
    const qint64 memory = qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGESIZE));
    if (memory > 0 && bytes > memory / 2) {
        error =
            tr("the %1 MB of samples of %2 would take more than half the memory").arg(bytes >> 20).arg(name);
        return false;
    }
    std::vector<unsigned char> samples;
    try {
        samples.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        error = tr("there is not enough memory for the %1 MB of samples of %2").arg(bytes >> 20).arg(name);
        return false;
    }
    // Frames decoded side by side: decoding, not reading, is what takes
    // the time.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    Parallel::together(
        std::max(1, std::min(Parallel::available(), frameCount)),
        [&] {
            QString why;
            // Each worker draws the next frame number from the shared counter and writes to that
            // frame's own part of the buffer, so the samples need no lock. After a failure the
            // others finish the frame in hand and take no more.
            for (int k = next++; k < frameCount && !failed; k = next++)
                if (!readRaw({k}, 0, rawHeight, samples.data() + frameBytes * k, why)) {
                    const std::lock_guard<std::mutex> lock(errorLock);
                    // Only the first failure sets the message; later ones find the flag already
                    // raised.
                    if (!failed.exchange(true))
                        error = why;
                }
        },
        [] {});
    if (failed)
        return false;
    kept = std::move(samples);
    return true;
}

// Fills raw with the given rows of each listed frame, one frame after another in list order. Rows
// are raw rows, and the caller provides frames x rows x width x bytes per sample; neither the rows
// nor the frame numbers are checked here.
bool StackSource::readRaw(const std::vector<int>& frameList, int rawRow, int rawRows, unsigned char* raw,
                          QString& error)
{
    if (!kept.empty()) {
        const qint64 rowBytes = qint64(rawWidth) * (bits / 8);
        const qint64 bandBytes = rowBytes * rawRows;
        // Kept frames lie whole and in file order, so a band starts at frame times height plus
        // row, counted in rows.
        for (size_t j = 0; j < frameList.size(); ++j)
            std::memcpy(raw + bandBytes * qint64(j),
                        kept.data() + (qint64(frameList[j]) * rawHeight + rawRow) * rowBytes,
                        size_t(bandBytes));
        return true;
    }
    if (hdf5)
        return hdf5->readBand(frameList, rawRow, rawRows, raw, error);
    const qint64 bandBytes = qint64(rawWidth) * rawRows * (bits / 8);
    // The threads share one TIFF reader, so their reads take turns. Kept samples are copied
    // without this lock.
    const std::lock_guard<std::mutex> lock(tiffLock);
    for (size_t j = 0; j < frameList.size(); ++j)
        if (!tiff->readRows(frameList[j], rawRow, rawRows, raw + bandBytes * qint64(j), error))
            return false;
    return true;
}

// Rows are counted after binning, and out takes frames x rows x width floats in the order of the
// list. Frame numbers are not checked and must lie within the stack.
bool StackSource::read(int row, int rows, const std::vector<int>& frameList, float* out, QString& error)
{
    if (row < 0 || rows < 1 || row + rows > outHeight) {
        error = tr("%1 has no rows %2 to %3").arg(name).arg(row).arg(row + rows - 1);
        return false;
    }
    return shifts.empty() ? readFrames(row, rows, frameList, out, error)
                          : readAligned(row, rows, frameList, out, error);
}

// Each frame's rows with a margin of the rows its shift brings in, moved
// as the rows' frames are moved, and the band's rows of that taken.
bool StackSource::readAligned(int row, int rows, const std::vector<int>& frameList, float* out,
                              QString& error)
{
    const qint64 bandPixels = qint64(rows) * outWidth;
    std::vector<float> part;
    for (size_t j = 0; j < frameList.size(); ++j) {
        const FrameShift& shift = shifts[size_t(frameList[j])];
        // A vertical shift of 2.3 pixels gives a margin of 3 + 1 = 4 rows. The limit is applied
        // before the conversion to int, so a huge shift cannot overflow it.
        const int margin = int(std::min(double(outHeight), std::ceil(std::fabs(shift.dy)))) + 1;
        const int from = std::max(0, row - margin);
        const int to = std::min(outHeight, row + rows + margin);
        part.resize(size_t(to - from) * size_t(outWidth));
        if (!readFrames(from, to - from, {frameList[j]}, part.data(), error))
            return false;
        AbsorbanceMap map;
        map.width = outWidth;
        map.height = to - from;
        map.values.assign(part.begin(), part.end());
        // Sources outside this part lie outside the frame or within the
        // margin, which is not kept.
        const AbsorbanceMap moved = FrameAlign::shifted(map, shift);
        float* into = out + bandPixels * qint64(j);
        // Skips the margin actually read above the band: for row 10 with a margin of 4 that is 4
        // rows, for row 0 it is none.
        const double* at = moved.values.data() + qint64(row - from) * outWidth;
        for (qint64 p = 0; p < bandPixels; ++p)
            into[p] = float(at[p]);
    }
    return true;
}

// Frames are read through readFrames() and not read(), so what is measured is the frames as they
// lie, without any shift applied.
bool StackSource::measureShifts(QString& error)
{
    // The frame of the highest energy is the reference, the first of them if several share it.
    const int reference =
        int(std::max_element(frameEnergies.begin(), frameEnergies.end()) - frameEnergies.begin());
    const auto whole = [&](int f, AbsorbanceMap& map) {
        std::vector<float> values(size_t(outWidth) * size_t(outHeight));
        if (!readFrames(0, outHeight, {f}, values.data(), error))
            return false;
        map.width = outWidth;
        map.height = outHeight;
        map.values.assign(values.begin(), values.end());
        return true;
    };
    AbsorbanceMap base;
    if (!whole(reference, base))
        return false;
    // One entry per frame in file order, because readAligned() looks shifts up by frame number.
    std::vector<FrameShift> found(static_cast<size_t>(frameCount));
    // A few whole frames at a time: each is measured on a thread of its own.
    const int group = std::max(1, std::min(8, Parallel::available()));
    // Grouping limits the whole frames held at once to eight besides the reference: 20 frames in
    // groups of 8 go as 8, 8 and 4.
    for (int first = 0; first < frameCount; first += group) {
        std::vector<AbsorbanceMap> maps(size_t(std::min(group, frameCount - first)));
        std::vector<const AbsorbanceMap*> pointers;
        for (size_t k = 0; k < maps.size(); ++k) {
            if (!whole(first + int(k), maps[k]))
                return false;
            // The pointers stay valid because the vector has its full size from the start and does
            // not grow.
            pointers.push_back(&maps[k]);
        }
        std::vector<FrameShift> measured;
        if (!FrameAlign::measureShifts(base, pointers, group, measured, error)) {
            error = tr("the frames of %1 cannot be aligned: %2").arg(name, error);
            return false;
        }
        for (size_t k = 0; k < measured.size(); ++k)
            found[size_t(first) + k] = measured[k];
    }
    // Applied as the rows apply theirs: a shift too small, too unsure or
    // within its noise leaves its frame where it is, and costs no pixel.
    double largest = 0.0;
    for (FrameShift& s : found) {
        if (FrameAlign::use(s) != FrameAlign::Use::Applied)
            s.dx = s.dy = 0.0;
        // Taken after the unused shifts are zeroed, so the message gives the largest one applied;
        // 3 across and 4 down count as 5 pixels.
        largest = std::max(largest, std::hypot(s.dx, s.dy));
    }
    // From here on read() takes the aligned path for all frames, those with a zero shift included.
    shifts = found;
    aligning << tr("the frames are aligned to frame %1 (%2 eV); the largest shift is %3 pixels")
                    .arg(reference)
                    .arg(frameEnergies[size_t(reference)])
                    .arg(largest, 0, 'f', 2);
    return true;
}

// Reads the band's raw samples, works out the values of its defective pixels and passes both on
// for conversion. Repairs come before binning, so one bad sample does not spoil its block.
bool StackSource::readFrames(int row, int rows, const std::vector<int>& frameList, float* out, QString& error)
{
    // Rows after binning become raw rows: with a binning of 4, rows 10 and 11 are raw rows 40 to
    // 47.
    const int rawRows = rows * bin;
    const int rawRow = row * bin;
    // A repair needs the rows on either side of the band for the
    // neighbours of its first and last rows.
    const bool fixing = !defects.pixels.empty();
    // At the top or bottom of the frame there is no row to add, and without defects none is
    // needed.
    const int above = fixing && rawRow > 0 ? 1 : 0;
    const int below = fixing && rawRow + rawRows < rawHeight ? 1 : 0;
    const int rowsRead = rawRows + above + below;
    const qint64 sampleBytes = bits / 8;
    // Each thread keeps its own buffer between calls, which spares an allocation per band. The
    // next call on the same thread overwrites it, so nothing may point into it after the return.
    thread_local std::vector<unsigned char> raw;
    raw.resize(size_t(qint64(rawWidth) * rowsRead * sampleBytes * qint64(frameList.size())));
    if (!readRaw(frameList, rawRow - above, rowsRead, raw.data(), error))
        return false;
    const int count = int(frameList.size());
    // The argument only carries the sample type that selects the template; its value is not used.
    const auto repairAs = [&](auto sample) {
        return repairBand<decltype(sample)>(raw.data(), count, rawWidth, rawHeight, rawRow, rawRows, above,
                                            rowsRead, defects);
    };
    std::vector<StackCounts::Fix> fixes;
    if (fixing) {
        // The last branch of each choice takes any remaining width: integers other than 8, 16 or
        // 32 bits are read as 64, floats other than 32 as double.
        switch (kind) {
        case SampleKind::Unsigned:
            fixes = bits == 8    ? repairAs(uint8_t())
                    : bits == 16 ? repairAs(uint16_t())
                    : bits == 32 ? repairAs(uint32_t())
                                 : repairAs(uint64_t());
            break;
        case SampleKind::Signed:
            fixes = bits == 8    ? repairAs(int8_t())
                    : bits == 16 ? repairAs(int16_t())
                    : bits == 32 ? repairAs(int32_t())
                                 : repairAs(int64_t());
            break;
        case SampleKind::Float:
            fixes = bits == 32 ? repairAs(float()) : repairAs(double());
            break;
        }
    }
    StackCounts::Band band;
    band.frames = count;
    band.rawWidth = rawWidth;
    // The step from one frame to the next includes the extra rows, although only the band itself
    // is converted.
    band.frameValues = qint64(rawWidth) * rowsRead;
    band.bin = bin;
    band.outWidth = outWidth;
    band.rows = rows;
    band.firstRow = row;
    // The pointer starts past the extra row above, so row 0 is the band's first row both here and
    // in the fixes. At a width of 100 and 16 bits, one row above means skipping 200 bytes.
    StackCounts::convert(kind, bits, raw.data() + qint64(above) * rawWidth * sampleBytes, band,
                         divided ? darkSum.data() : nullptr, divided ? openLog.data() : nullptr, fixes, out);
    return true;
}
