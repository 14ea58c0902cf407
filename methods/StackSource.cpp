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
#include "TiffStack.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// ln x for a positive normal x, to about 1e-12 relative: the logarithms of
// a stack's counts are most of the work of reading it, and the library's
// handles every case where these need only one.
inline double logOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The exponent as a double without an integer conversion (which SSE2
    // has not for 64 bits): its bits under those of 2^52.
    const std::uint64_t exponentBits = (bits >> 52) | 0x4330000000000000ULL;
    double exponent;
    std::memcpy(&exponent, &exponentBits, sizeof exponent);
    exponent -= 4503599627370496.0 + 1023.0;
    const std::uint64_t mantissaBits = (bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
    double m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    // m in [1, 2) to [sqrt(1/2), sqrt(2)), where the series is short.
    const double high = m > 1.4142135623730951 ? 1.0 : 0.0;
    m *= 1.0 - 0.5 * high;
    exponent += high;
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.172.
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    const double series =
        2.0
        + t2
              * (2.0 / 3
                 + t2 * (2.0 / 5 + t2 * (2.0 / 7 + t2 * (2.0 / 9 + t2 * (2.0 / 11 + t2 * (2.0 / 13))))));
    return t * series + exponent * 0.6931471805599453;
}

// Whether logOf serves x: a positive normal number.
inline bool plainLog(double x)
{
    return x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max();
}

// Rows [row, row + rows) of binned pixels, frame by frame, from raw samples
// [frame][rawRow][x], into out[frame][r][x].
template <class T>
void convert(const unsigned char* rawBytes, int frames, int rawWidth, int rawRows, int bin, int outWidth,
             int rows, int firstRow, bool divided, const double* darkSum, const double* openLog, float* out)
{
    const T* raw = reinterpret_cast<const T*>(rawBytes);
    const qint64 frameValues = qint64(rawWidth) * rawRows;
    const qint64 bandPixels = qint64(outWidth) * rows;
    const double scale = 1.0 / (double(bin) * bin);
    std::vector<double> sums(static_cast<size_t>(outWidth));
    for (int f = 0; f < frames; ++f) {
        const T* plane = raw + frameValues * f;
        for (int r = 0; r < rows; ++r) {
            if (bin == 1) {
                const T* line = plane + qint64(r) * rawWidth;
                for (int x = 0; x < outWidth; ++x)
                    sums[size_t(x)] = double(line[x]);
            } else {
                std::fill(sums.begin(), sums.end(), 0.0);
                for (int dy = 0; dy < bin; ++dy) {
                    const T* line = plane + (qint64(r) * bin + dy) * rawWidth;
                    for (int x = 0; x < outWidth; ++x)
                        for (int dx = 0; dx < bin; ++dx)
                            sums[size_t(x)] += double(line[qint64(x) * bin + dx]);
                }
            }
            float* to = out + bandPixels * f + qint64(r) * outWidth;
            const qint64 q = qint64(firstRow + r) * outWidth;
            if (divided) {
                const double* dark = darkSum + q;
                const double* open = openLog + q;
                double* through = sums.data();
                int odd = 0;
                for (int x = 0; x < outWidth; ++x) {
                    through[x] -= dark[x];
                    odd += plainLog(through[x]) ? 0 : 1;
                }
                if (odd == 0) {
                    for (int x = 0; x < outWidth; ++x)
                        to[x] = float(open[x] - logOf(through[x]));
                } else {
                    // Written so that NaN fails too.
                    for (int x = 0; x < outWidth; ++x)
                        to[x] = through[x] > 0.0 ? float(open[x] - std::log(through[x])) : float(NaN);
                }
            } else {
                for (int x = 0; x < outWidth; ++x)
                    to[x] = float(bin == 1 ? sums[size_t(x)] : sums[size_t(x)] * scale);
            }
        }
    }
}

}  // namespace

StackSource::StackSource() = default;
StackSource::~StackSource() = default;

bool StackSource::open(const StackInput& in, QString& error)
{
    name = in.file;
    bin = in.binning;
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
    const bool counts = kind != SampleKind::Float;
    if (counts && !hasFlat) {
        error = tr("%1 holds counts and needs a flat field to give absorbance").arg(in.file);
        return false;
    }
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
    if (divided) {
        // Fields are summed over a block like the counts they divide.
        const qint64 pixels = qint64(outWidth) * outHeight;
        darkSum.assign(size_t(pixels), 0.0);
        openLog.assign(size_t(pixels), NaN);
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x) {
                double f = 0.0, d = 0.0;
                for (int dy = 0; dy < bin; ++dy)
                    for (int dx = 0; dx < bin; ++dx) {
                        const qint64 p = (qint64(y) * bin + dy) * rawWidth + qint64(x) * bin + dx;
                        f += flat.samples[size_t(p)];
                        d += hasDark ? dark.samples[size_t(p)] : 0.0;
                    }
                const qint64 q = qint64(y) * outWidth + x;
                darkSum[size_t(q)] = d;
                openLog[size_t(q)] = f - d > 0.0 ? std::log(f - d) : NaN;
            }
    }
    return !in.align || measureShifts(error);
}

bool StackSource::compressed() const
{
    return hdf5 && hdf5->compressed();
}

bool StackSource::keepSamples(QString& error)
{
    if (!kept.empty())
        return true;
    const qint64 frameBytes = qint64(rawWidth) * rawHeight * (bits / 8);
    const qint64 bytes = frameBytes * frameCount;
    if (bits > 16 || bytes <= 0) {
        error =
            tr("%1 holds samples of %2 bits; only 16 bits or fewer are kept in memory").arg(name).arg(bits);
        return false;
    }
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
            for (int k = next++; k < frameCount && !failed; k = next++)
                if (!readRaw({k}, 0, rawHeight, samples.data() + frameBytes * k, why)) {
                    const std::lock_guard<std::mutex> lock(errorLock);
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

bool StackSource::readRaw(const std::vector<int>& frameList, int rawRow, int rawRows, unsigned char* raw,
                          QString& error)
{
    if (!kept.empty()) {
        const qint64 rowBytes = qint64(rawWidth) * (bits / 8);
        const qint64 bandBytes = rowBytes * rawRows;
        for (size_t j = 0; j < frameList.size(); ++j)
            std::memcpy(raw + bandBytes * qint64(j),
                        kept.data() + (qint64(frameList[j]) * rawHeight + rawRow) * rowBytes,
                        size_t(bandBytes));
        return true;
    }
    if (hdf5)
        return hdf5->readBand(frameList, rawRow, rawRows, raw, error);
    const qint64 bandBytes = qint64(rawWidth) * rawRows * (bits / 8);
    const std::lock_guard<std::mutex> lock(tiffLock);
    for (size_t j = 0; j < frameList.size(); ++j)
        if (!tiff->readRows(frameList[j], rawRow, rawRows, raw + bandBytes * qint64(j), error))
            return false;
    return true;
}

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
        const double* at = moved.values.data() + qint64(row - from) * outWidth;
        for (qint64 p = 0; p < bandPixels; ++p)
            into[p] = float(at[p]);
    }
    return true;
}

bool StackSource::measureShifts(QString& error)
{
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
    std::vector<FrameShift> found(static_cast<size_t>(frameCount));
    // A few whole frames at a time: each is measured on a thread of its own.
    const int group = std::max(1, std::min(8, Parallel::available()));
    for (int first = 0; first < frameCount; first += group) {
        std::vector<AbsorbanceMap> maps(size_t(std::min(group, frameCount - first)));
        std::vector<const AbsorbanceMap*> pointers;
        for (size_t k = 0; k < maps.size(); ++k) {
            if (!whole(first + int(k), maps[k]))
                return false;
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
    double largest = 0.0;
    for (const FrameShift& s : found)
        largest = std::max(largest, std::hypot(s.dx, s.dy));
    shifts = found;
    aligning << tr("the frames are aligned to frame %1 (%2 eV); the largest shift is %3 pixels")
                    .arg(reference)
                    .arg(frameEnergies[size_t(reference)])
                    .arg(largest, 0, 'f', 2);
    return true;
}

bool StackSource::readFrames(int row, int rows, const std::vector<int>& frameList, float* out, QString& error)
{
    const int rawRows = rows * bin;
    thread_local std::vector<unsigned char> raw;
    raw.resize(size_t(qint64(rawWidth) * rawRows * (bits / 8) * qint64(frameList.size())));
    if (!readRaw(frameList, row * bin, rawRows, raw.data(), error))
        return false;
    const int count = int(frameList.size());
    const auto run = [&](auto sample) {
        using T = decltype(sample);
        convert<T>(raw.data(), count, rawWidth, rawRows, bin, outWidth, rows, row, divided, darkSum.data(),
                   openLog.data(), out);
    };
    switch (kind) {
    case SampleKind::Unsigned:
        if (bits == 8)
            run(uint8_t());
        else if (bits == 16)
            run(uint16_t());
        else if (bits == 32)
            run(uint32_t());
        else
            run(uint64_t());
        break;
    case SampleKind::Signed:
        if (bits == 8)
            run(int8_t());
        else if (bits == 16)
            run(int16_t());
        else if (bits == 32)
            run(int32_t());
        else
            run(int64_t());
        break;
    case SampleKind::Float:
        if (bits == 32)
            run(float());
        else
            run(double());
        break;
    }
    return true;
}
