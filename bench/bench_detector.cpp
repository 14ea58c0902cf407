// Times what a detector dataset costs before the maps: reading eight frames
// of a 2048 x 2048 16-bit stack of 100 frames with flat and dark fields (an
// HDF5 file stored whole, in one chunk per frame and in compressed chunks,
// and a multi-page TIFF), to absorbance, and aligning eight such frames to a
// reference. The chunked files are read as a session reads its rows: one
// frame after another, the fields read once and shared. The files are written once into the folder given
// (default: the system's temporary folder) and kept for later runs. Prints
// the median of five runs of each. Run a Release build.

#include "FrameAbsorbance.h"
#include "FrameAlign.h"
#include "FrameImage.h"
#include "Hdf5Stack.h"
#include "TiffStack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hdf5.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Must stay a multiple of 64, the strip height writeTiff uses: 2048 / 64 gives 32 full strips with
// no rows left over.
constexpr int kSide = 2048;
// Must stay above the last index usedFrame gives, 5 + 7 * 12 = 89.
constexpr int kFrames = 100;
constexpr int kFields = 10;  // flat frames, and as many dark frames
constexpr int kUsed = 8;
// Odd, so that the sorted times have a middle one: index 5 / 2 = 2, the third of five.
constexpr int kRuns = 5;

// Counts of a smooth sample drifting by a pixel per frame under a beam of
// about 30000 counts, with a dark level near 100.
void frameCounts(int frame, int kind, std::vector<uint16_t>& out)
{
    // The caller passes the same vector for frame after frame, so after the first call this
    // allocates nothing.
    out.resize(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Subtracting the frame moves the pattern one pixel to the right per frame; adding
            // half of it to y moves it half a pixel up. Two used frames in a row are 12 frames
            // apart, so they differ by 12 pixels across and 6 down the image, which is what the
            // alignment has to find.
            const double u = (x - frame) / 97.0;
            const double v = (y + 0.5 * frame) / 131.0;
            const double mut = 0.5 + 0.3 * std::sin(u) * std::cos(v) + 0.1 * std::sin(3.1 * u + v);
            // A fixed function of position and frame, from -30 to 30, so a file written again
            // holds the same counts. The largest sum is about 231 million and fits an int.
            const double noise = ((x * 7919 + y * 104729 + frame * 31) % 61) - 30;
            // The dark level alone runs from 94 to 106, and kind 2 keeps just that. The highest
            // flat count is 100 + 6 + 30000 + 90 = 30196, and the sample stays below it, so the
            // rounded value fits 16 bits and is never negative.
            double c = 100 + noise * 0.2;
            if (kind == 0)
                c += 30000 * std::exp(-mut) + noise;
            else if (kind == 1)
                c += 30000 + noise * 3;
            out[size_t(y) * kSide + x] = uint16_t(std::lround(c));
        }
}

// Compressed is Chunks with filters added, since HDF5 applies filters to chunked datasets only.
enum class Storage { Whole, Chunks, Compressed };

bool writeHdf5(const QString& path, Storage storage)
{
    // Stops HDF5 from printing its own error stack; a failure then shows through return values.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file =
        H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (file < 0)
        return false;
    // Lets the first dataset create the group /exchange on its way; without it H5Dcreate2 would
    // fail on the missing parent.
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(links, 1);
    std::vector<uint16_t> counts;
    const struct
    {
        const char* name;
        int frames;
        int kind;
    } sets[] = {{"/exchange/data", kFrames, 0},
                {"/exchange/data_white", kFields, 1},
                {"/exchange/data_dark", kFields, 2}};
    for (const auto& s : sets) {
        const hsize_t dims[3] = {hsize_t(s.frames), kSide, kSide};
        const hid_t space = H5Screate_simple(3, dims, nullptr);
        const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
        if (storage != Storage::Whole) {
            // One frame is one chunk, so reading a frame touches, and if need be inflates, no data
            // of its neighbours.
            const hsize_t chunk[3] = {1, kSide, kSide};
            H5Pset_chunk(create, 3, chunk);
        }
        if (storage == Storage::Compressed) {
            // Filters run in the order they are added. Shuffle goes first, putting the low bytes
            // and the high bytes of the counts together, which gives deflate longer runs to work
            // on.
            H5Pset_shuffle(create);
            H5Pset_deflate(create, 1);
        }
        const hid_t set = H5Dcreate2(file, s.name, H5T_STD_U16LE, space, links, create, H5P_DEFAULT);
        H5Pclose(create);
        const hsize_t one[2] = {kSide, kSide};
        // Describes the buffer of a single frame. Its 2048 x 2048 elements must equal the number
        // selected in the file, 1 x 2048 x 2048, though the ranks differ.
        const hid_t memory = H5Screate_simple(2, one, nullptr);
        for (int k = 0; k < s.frames; ++k) {
            frameCounts(k, s.kind, counts);
            const hsize_t start[3] = {hsize_t(k), 0, 0};
            const hsize_t count[3] = {1, kSide, kSide};
            // H5S_SELECT_SET replaces the selection of the frame before, so one file space serves
            // the whole loop.
            H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
            H5Dwrite(set, H5T_NATIVE_UINT16, memory, space, H5P_DEFAULT, counts.data());
        }
        H5Sclose(memory);
        H5Dclose(set);
        H5Sclose(space);
    }
    std::vector<double> energies;
    for (int k = 0; k < kFrames; ++k)
        energies.push_back(8300.0 + k);
    const hsize_t n = kFrames;
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t set =
        H5Dcreate2(file, "/exchange/energy", H5T_IEEE_F64LE, space, links, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, energies.data());
    H5Dclose(set);
    H5Sclose(space);
    H5Pclose(links);
    // The identifiers opened above are closed by now; with default settings an open one would keep
    // the file open behind this call.
    return H5Fclose(file) >= 0;
}

bool writeTiff(const QString& path, int frames, int kind)
{
    // The 8 asks for BigTIFF, with 64-bit offsets.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!tif)
        return false;
    std::vector<uint16_t> counts;
    for (int k = 0; k < frames; ++k) {
        frameCounts(k, kind, counts);
        // The tags belong to one page, and TIFFWriteDirectory below starts a new one, so they are
        // set again for each frame.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kSide));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kSide));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        for (int s = 0; s < kSide / 64; ++s)
            TIFFWriteEncodedStrip(tif, uint32_t(s), counts.data() + size_t(s) * 64 * kSide, 64 * kSide * 2);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

// Runs the work kRuns times and gives the middle time, or -1 as soon as a run returns false. What
// the last run left in captured variables stays for the caller.
template <class F>
double medianSeconds(F run)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

// Spreads the used frames over the stack: 5, 17, 29 and so on to 89.
int usedFrame(int k)
{
    return 5 + k * 12;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    const QString h5 = dir.filePath("ostra-bench-stack.h5");
    const QString tif = dir.filePath("ostra-bench-stack.tif");
    const QString flatTif = dir.filePath("ostra-bench-flat.tif");
    const QString darkTif = dir.filePath("ostra-bench-dark.tif");
    const QString chunked = dir.filePath("ostra-bench-chunks.h5");
    const QString compressed = dir.filePath("ostra-bench-deflate.h5");
    // An existing file is taken as it is, by name alone, so after changing the constants or
    // frameCounts delete the old files.
    for (const auto& [path, storage] : {std::pair<QString, Storage>{h5, Storage::Whole},
                                        {chunked, Storage::Chunks},
                                        {compressed, Storage::Compressed}}) {
        if (!QFileInfo::exists(path)) {
            std::printf("writing %s\n", qPrintable(path));
            if (!writeHdf5(path, storage))
                return 1;
        }
    }
    if (!QFileInfo::exists(tif)) {
        std::printf("writing %s and its flat and dark fields\n", qPrintable(tif));
        if (!writeTiff(tif, kFrames, 0) || !writeTiff(flatTif, 1, 1) || !writeTiff(darkTif, 1, 2))
            return 1;
    }

    // Shared by the read timings, which overwrite it in turn; the alignment works on the maps the
    // TIFF timing leaves.
    std::vector<AbsorbanceMap> maps(kUsed);
    QString error;
    // Opening the file and averaging the flat and dark frames are inside the timed part, so they
    // count in each run.
    const double hdf5Read = medianSeconds([&] {
        Hdf5Stack stack;
        DetectorFrame flat;
        DetectorFrame dark;
        if (!stack.open(h5, Hdf5Stack::defaultData(), error)
            || !stack.readAverage(Hdf5Stack::defaultWhite(), flat, error)
            || !stack.readAverage(Hdf5Stack::defaultDark(), dark, error))
            return false;
        for (int k = 0; k < kUsed; ++k) {
            DetectorFrame f;
            if (!stack.readFrame(usedFrame(k), f, error)
                || !FrameAbsorbance::absorbance(f, &flat, &dark, 1, h5, maps[size_t(k)], error))
                return false;
        }
        return true;
    });
    const auto session = [&](const QString& path) {
        return medianSeconds([&] {
            // Made anew in each run, so a run pays for reading the fields once and its later
            // frames can share them.
            FrameImage::FieldCache fields;
            for (int k = 0; k < kUsed; ++k) {
                FrameSource source;
                source.file = path;
                source.hdf5 = true;
                source.frame = usedFrame(k);
                if (!FrameImage::read(source, 1, maps[size_t(k)], error, &fields))
                    return false;
            }
            return true;
        });
    };
    const double chunkRead = session(chunked);
    const double deflateRead = session(compressed);
    const double tiffRead = medianSeconds([&] {
        TiffStack stack;
        TiffStack flatFile;
        TiffStack darkFile;
        DetectorFrame flat;
        DetectorFrame dark;
        if (!stack.open(tif, error) || !flatFile.open(flatTif, error) || !darkFile.open(darkTif, error)
            || !flatFile.readFrame(0, flat, error) || !darkFile.readFrame(0, dark, error))
            return false;
        for (int k = 0; k < kUsed; ++k) {
            DetectorFrame f;
            if (!stack.readFrame(usedFrame(k), f, error)
                || !FrameAbsorbance::absorbance(f, &flat, &dark, 1, tif, maps[size_t(k)], error))
                return false;
        }
        return true;
    });
    // Filled by the alignment timing and used by the shifting one after it, so their order
    // matters.
    std::vector<FrameShift> shifts;
    const double align = medianSeconds([&] {
        // Holds pointers into maps, in the same order, so shifts[k] goes with maps[k] below. The
        // reference, frame 89, is itself among the eight.
        std::vector<const AbsorbanceMap*> frames;
        for (const AbsorbanceMap& m : maps)
            frames.push_back(&m);
        return FrameAlign::measureShifts(maps.back(), frames, 0, shifts, error);
    });
    const double shift = medianSeconds([&] {
        for (size_t k = 0; k < maps.size(); ++k)
            if (FrameAlign::shifted(maps[k], shifts[k]).values.empty())
                return false;
        return true;
    });
    if (hdf5Read < 0 || chunkRead < 0 || deflateRead < 0 || tiffRead < 0 || align < 0 || shift < 0) {
        std::fprintf(stderr, "ostra-bench-detector: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("8 of %d frames, %d x %d, 16-bit, %d flat and %d dark frames, to absorbance:\n", kFrames,
                kSide, kSide, kFields, kFields);
    std::printf("  HDF5 stack   %.3f s\n", hdf5Read);
    std::printf("  HDF5, one chunk per frame, as a session reads it   %.3f s\n", chunkRead);
    std::printf("  HDF5, shuffled and deflated chunks, likewise       %.3f s\n", deflateRead);
    std::printf("  TIFF stack   %.3f s (one flat and one dark file)\n", tiffRead);
    std::printf("alignment of 8 frames: measuring %.3f s, shifting %.3f s\n", align, shift);
    return 0;
}
