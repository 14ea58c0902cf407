#include "ScatterDrawer.h"

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "GraphPaint.h"
#include "MapResult.h"
#include "Parallel.h"

#include <QPainter>

#include <vector>

void ScatterDrawer::draw(const ScatterSnapshot& s, DispABase* frame, QPainter* p)
{
    ChCoord& c = frame->coord();
    c.fitFrame();
    GraphPaint::whiten(p, c);
    const qint64 n = s.result ? s.result->count() : 0;
    if (n == 0) {
        c.drawTitles = false;
        return;
    }
    const MapResult& result = *s.result;
    frame->setScale(s.xFrom, s.yFrom, s.xTo, s.yTo);

    p->setPen(GraphPaint::pen(QColor(200, 200, 255)));
    GraphPaint::gridLines(p, c, GraphPaint::X, s.v1, 0.1, s.v2 + 0.05, false);
    for (int k = 0; k <= 10; ++k)
        GraphPaint::hLine(p, c, k * 0.1);

    const int w = GraphPaint::areaWidth(c);
    const int h = GraphPaint::areaHeight(c);
    // The conversion of ChCoord, term for term, with its factors taken out of
    // the loop over millions of pixels.
    const double kx = (c.frameX1 - c.frameX0) / (c.realX1 - c.realX0);
    const double ky = (c.frameY1 - c.frameY0) / (c.realY1 - c.realY0);
    const double rx0 = c.realX0, ry0 = c.realY0, fx0 = c.frameX0, fy0 = c.frameY0;
    const double v1 = s.v1, v2 = s.v2;
    const bool twoRefs = s.twoRefs;
    const qint64 maskSize = s.keep ? s.kept : 0;
    const char* keep = s.keep;
    // A dot whose pixels all lie outside the area is not seen; leaving it out
    // also keeps far-off and undefined positions away from the painter.
    auto position = [&](qint64 i, int& px, int& py) {
        if (i < maskSize && !keep[i])
            return false;
        const double a = result.a(i);
        const double v = twoRefs ? a * v1 + (1 - a) * v2 : 0.0;
        const double sx = kx * (v - rx0) + fx0;
        const double sy = ky * (result.t(i) - ry0) + fy0;
        if (!(sx > -1.0 && sx < w + 1.0 && sy > -1.0 && sy < h + 1.0))
            return false;
        px = int(sx);
        py = int(sy);
        return true;
    };
    int px = 0, py = 0;
    // Beyond a few thousand dots one image of the area is cheaper than one
    // ellipse each, and sets the same pixels; it is kept for the repaints
    // between changes of the result or the view.
    const Key now{s.run, w, h, kx, ky, rx0, ry0, fx0, fy0, v1, v2, twoRefs};
    if (n > 2000 && key == now && !image.isNull()) {
        p->drawImage(0, 0, image);
    } else if (n > 2000) {
        // Reading millions of results is the cost: shared among threads, each
        // with a mask of its own, joined when all are done.
        const int threads =
            int(qBound(qint64(1), qint64(n / 200000), qint64(qBound(1, Parallel::available(), 8))));
        std::vector<GraphPaint::DotRaster> rasters(size_t(threads), GraphPaint::DotRaster(w, h));
        Parallel::inBands(threads, [&](int t) {
            int x = 0, y = 0;
            GraphPaint::DotRaster& raster = rasters[size_t(t)];
            for (qint64 i = n * t / threads; i < n * (t + 1) / threads; ++i)
                if (position(i, x, y))
                    raster.dot(x, y);
        });
        for (int t = 1; t < threads; ++t)
            rasters[0].add(rasters[size_t(t)]);
        image = rasters[0].image(qRgb(0, 0, 0));
        key = now;
        p->drawImage(0, 0, image);
    } else {
        p->setPen(GraphPaint::pen(Qt::black));
        p->setBrush(Qt::NoBrush);
        for (qint64 i = 0; i < n; ++i)
            if (position(i, px, py))
                GraphPaint::dot(p, px, py);
    }

    frame->area()->drawFrame(p, true);
}
