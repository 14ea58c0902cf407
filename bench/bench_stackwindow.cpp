// Times what the stack window's user waits for on a full stack: the
// spectrum of a clicked pixel (read, normalised, fitted and drawn), a new
// frame on the slider (read and drawn), and another kind's map (drawn with
// its histogram), for the stack ostra-demo writes (one contiguous dataset)
// and the same counts stored in tiles, in one chunk per frame, and in
// compressed chunks of one frame. Medians of nine runs.
//
//   ostra-bench-stackwindow DEMO_DIR
//
// DEMO_DIR: what `ostra-demo --layout hdf5 --frames N --size S DIR` wrote;
// the other layouts are written beside it once and kept for later runs.
// A plain timing program, not a test: run it from a Release build, with
// QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSlider>

#include <hdf5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "FourPs.h"
#include "PanelSession.h"
#include "StackWindow.h"

namespace {

constexpr int kRuns = 9;

// How a rewritten stack is chunked. Tiles and Frames differ only in chunk shape, while Compressed
// uses the chunks of Frames with filters added.
enum class Storage { Tiles, Frames, Compressed };

// The demo's /exchange datasets again, in another storage.
bool rewrite(const QString& from, const QString& to, Storage storage)
{
    // A file under the final name counts as complete, since the copy is written as .part and
    // renamed only at the end. An interrupted run leaves just the .part, which the next one
    // truncates. The test looks at existence alone, so after regenerating the demo with other
    // frames or sizes the old copies must be deleted by hand.
    if (QFileInfo::exists(to))
        return true;
    // Turns off the library's own error printing, so a failed call shows only in its return value.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t in = H5Fopen(QFile::encodeName(from).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const QString part = to + QStringLiteral(".part");
    const hid_t out = H5Fcreate(QFile::encodeName(part).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (in < 0 || out < 0)
        return false;
    const hid_t links = H5Pcreate(H5P_LINK_CREATE);
    // The new file has no /exchange group yet. This lets the first dataset create it on the way.
    H5Pset_create_intermediate_group(links, 1);
    for (const char* name :
         {"/exchange/data", "/exchange/data_white", "/exchange/data_dark", "/exchange/energy"}) {
        const hid_t set = H5Dopen2(in, name, H5P_DEFAULT);
        const hid_t space = H5Dget_space(set);
        const hid_t type = H5Dget_type(set);
        const int rank = H5Sget_simple_extent_ndims(space);
        hsize_t dims[3] = {};
        H5Sget_simple_extent_dims(space, dims, nullptr);
        const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
        if (rank == 3) {
            // A chunk may not be larger than a fixed-size dataset in any dimension, hence the
            // limits. A 2048 x 2048 frame gets 8 x 8 tiles, while one of 200 rows and 300 columns
            // gets tiles of 200 x 256, two across.
            const hsize_t tile[3] = {1, std::min<hsize_t>(256, dims[1]), std::min<hsize_t>(256, dims[2])};
            const hsize_t frame[3] = {1, dims[1], dims[2]};
            H5Pset_chunk(create, 3, storage == Storage::Tiles ? tile : frame);
            if (storage == Storage::Compressed) {
                // Filters run in the order they are added. Shuffle has to come before deflate,
                // because it groups the bytes of equal significance, which then compress better.
                H5Pset_shuffle(create);
                H5Pset_deflate(create, 1);
            }
        }
        // Same type and extents as the source. The stored type also serves as the memory type
        // below, so the counts are copied without conversion.
        const hid_t copy = H5Dcreate2(out, name, type, space, links, create, H5P_DEFAULT);
        const size_t one = H5Tget_size(type);
        if (rank == 3) {
            std::vector<char> buffer(size_t(dims[1]) * dims[2] * one);
            const hsize_t plane[3] = {1, dims[1], dims[2]};
            const hid_t memory = H5Screate_simple(3, plane, nullptr);
            // One frame at a time, so memory use stays at one frame however long the stack is. The
            // selection is made once on the source's dataspace and serves both the read and the
            // write, as both datasets have the same extents. For k = 5 it starts at {5, 0, 0} and
            // covers {1, rows, columns}.
            for (hsize_t k = 0; k < dims[0]; ++k) {
                const hsize_t start[3] = {k, 0, 0};
                H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, plane, nullptr);
                H5Dread(set, type, memory, space, H5P_DEFAULT, buffer.data());
                H5Dwrite(copy, type, memory, space, H5P_DEFAULT, buffer.data());
            }
            H5Sclose(memory);
        } else {
            // Sized by the first dimension alone, so a dataset that isn't three-dimensional must
            // be one-dimensional.
            std::vector<char> buffer(size_t(dims[0]) * one);
            H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.data());
            H5Dwrite(copy, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.data());
        }
        H5Dclose(copy);
        H5Pclose(create);
        H5Tclose(type);
        H5Sclose(space);
        H5Dclose(set);
    }
    H5Pclose(links);
    H5Fclose(in);
    // Closing flushes what is still buffered, so a failure here must prevent the rename.
    if (H5Fclose(out) < 0)
        return false;
    return QFile::rename(part, to);
}

// Calls step with the run number, 0 to 8, and takes the fifth of the nine sorted times. A slow
// first run with cold caches therefore doesn't decide the result. kRuns must stay odd for this to
// be the true middle.
template <class F>
double medianMs(F step)
{
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        step(r);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostra-bench-stackwindow DEMO_DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString contiguous = dir.filePath(QStringLiteral("stack.h5"));
    const struct
    {
        const char* name;
        QString file;
    } layouts[] = {
        {"contiguous", contiguous},
        {"tiles of 256 x 256", dir.filePath(QStringLiteral("stack-tiles.h5"))},
        {"one chunk per frame", dir.filePath(QStringLiteral("stack-frames.h5"))},
        {"one compressed chunk per frame", dir.filePath(QStringLiteral("stack-deflate.h5"))},
    };
    // Indexed like layouts. Entry 0 is only a filler, as the loop starts at 1 and the contiguous
    // file is the source of the others.
    const Storage storages[] = {Storage::Tiles, Storage::Tiles, Storage::Frames, Storage::Compressed};
    for (int k = 1; k < 4; ++k)
        if (!rewrite(contiguous, layouts[k].file, storages[k])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(layouts[k].file));
            return 1;
        }

    FourPs panel;
    if (!PanelSession::open(panel, dir.filePath(QStringLiteral("demo.ostra")))) {
        std::fprintf(stderr, "cannot open the demo's session\n");
        return 1;
    }
    StackWindow* window = StackWindow::of(panel);
    window->resize(1366, 768);
    window->show();
    // A fixed seed repeats the same picks from one run of the program to the next. The generator
    // carries on across layouts, so each layout gets different pixels and frames.
    std::mt19937 pick(5);
    for (const auto& layout : layouts) {
        StackInput input = window->stackInput();
        input.file = layout.file;
        const auto opening = std::chrono::steady_clock::now();
        if (!window->openStack(input))
            return 1;
        const double opened =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        // Both bounds are inclusive, hence the - 1. The sizes come from the stack just opened, so
        // these must follow openStack.
        std::uniform_int_distribution<int> x(0, window->stackSize().width() - 1),
            y(0, window->stackSize().height() - 1), frame(0, window->frameCount() - 1);
        // repaint() draws before it returns, whereas update() would only queue the drawing and
        // leave it out of the time.
        const double pixel = medianMs([&](int) {
            window->showPixel(x(pick), y(pick));
            window->spectrumGraph()->area()->repaint();
        });
        const double slide = medianMs([&](int) {
            window->showFrame(frame(pick));
            window->frameView()->area()->repaint();
        });
        std::printf(
            "%-32s  opening %5.2f s (samples kept: %4lld MB)  pixel spectrum %6.1f ms  new frame %6.1f ms\n",
            layout.name, opened, window->keptSampleBytes() >> 20, pixel, slide);
        std::fflush(stdout);
    }

    // The kinds' maps, after one analysis of the contiguous file.
    StackInput input = window->stackInput();
    input.file = contiguous;
    window->openStack(input);
    QEventLoop wait;
    // Connected before the analysis starts, so that its finished signal can end the loop below.
    // The loop keeps the window's events running meanwhile.
    QObject::connect(window, &StackWindow::finished, &wait, &QEventLoop::quit);
    const auto t0 = std::chrono::steady_clock::now();
    if (!window->analyse())
        return 1;
    wait.exec();
    const double analysis = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!window->result())
        return 1;
    const std::vector<StackKind> kinds = window->result()->computed();
    const double kind = medianMs([&](int r) {
        // Cycles through the computed kinds: with four of them, the nine runs show 0, 1, 2, 3, 0
        // and so on. With at least two, consecutive runs never ask for the same kind.
        window->showKind(kinds[size_t(r) % kinds.size()]);
        window->mapView()->area()->repaint();
        window->findChild<DispABase*>(QStringLiteral("stackHistogram"))->area()->repaint();
    });
    std::printf("analysis in the window %.2f s; another kind's map and histogram %.1f ms\n", analysis, kind);
    return 0;
}
