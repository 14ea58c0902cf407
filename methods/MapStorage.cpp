#include "MapStorage.h"

#include "A2DData.h"
#include "MapPixelLoop.h"
#include "MapResult.h"
#include "Parallel.h"

namespace MapCalcDetail {

namespace {

// Large blocks are first written by many threads (see Parallel.h), some 4 MB each.
void touchInParallel(void* block, size_t bytes, int threads)
{
    Parallel::touchInParallel(block, bytes, int(qBound(qint64(1), qint64(bytes >> 22), qint64(threads))));
}

// The records of a map of `count` pixels, in place when no copy holds them.
void prepareRecords(MapResult& result, qint64 count, int threads)
{
    QVector<ResultPixel>& pixels = result.pixels;
    if (!pixels.isDetached()) {
        // Resizing would copy every record only to overwrite it.
        pixels = QVector<ResultPixel>();
    }
    if (pixels.capacity() < count) {
        pixels.reserve(int(count));
        // The records are constructed in order on this thread; their pages
        // are faulted in first, by many.
        touchInParallel(pixels.data() + pixels.size(), size_t(count - pixels.size()) * sizeof(ResultPixel),
                        threadCount(threads, 64));
    }
    pixels.resize(int(count));
}

// The planes of a map of `count` pixels, in place when no copy holds them
// and the block is not far larger than needed.
void preparePlanes(MapPlanes& planes, qint64 count, int planeCount)
{
    const qint64 need = count * planeCount;
    planes.count = count;
    planes.planeCount = planeCount;
    if (planes.block && planes.block.use_count() == 1 && planes.capacity >= need
        && planes.capacity <= 4 * need)
        return;
    planes.block.reset();
    planes.capacity = 0;
    if (need == 0)
        return;
    // Left uninitialised: every plane is written whole by the pixel loop.
    planes.block.reset(new double[size_t(need)]);
    planes.capacity = need;
    Parallel::adviseHugePages(planes.block.get(), size_t(need) * sizeof(double));
}

}  // namespace

void prepare(MapResult& result, const A2DData* geometry, int planeCount, int threads)
{
    result.header = geometry ? geometry->headerLines : QStringList();
    result.width = geometry ? geometry->width : 0;
    result.height = geometry ? geometry->height : 0;
    const qint64 count = result.width > 0 && result.height > 0 ? qint64(result.width) * result.height : 0;
    if (result.store == MapResult::Store::Records) {
        result.planes = MapPlanes();
        prepareRecords(result, count, threads);
    } else {
        result.pixels = QVector<ResultPixel>();
        result.planes.geometry = geometry && count > 0 ? *geometry : A2DData();
        result.planes.geometry.headerLines.clear();
        preparePlanes(result.planes, count, planeCount);
    }
}

}  // namespace MapCalcDetail
