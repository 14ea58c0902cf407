#pragma once

#include <QColor>
#include <QVector>

class DispABase;
class QPainter;

// What "LCF vs MPS" shows: the fit's valence against the four-points one,
// one point per fit, on the same increasing scale on both axes.
struct LcfVsMpsSnapshot
{
    struct Point
    {
        double lcf, fourPoints;
        QColor colour;
    };
    QVector<Point> points;  // the newest last
    // The valences of the first two used references, in either order.
    double v1 = 0;
    double v2 = 0;
};

namespace LcfVsMpsDrawer {

void draw(const LcfVsMpsSnapshot& s, DispABase* frame, QPainter* p);

}  // namespace LcfVsMpsDrawer
