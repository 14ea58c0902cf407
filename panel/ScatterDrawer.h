#pragma once

#include <QImage>
#include <QtGlobal>

class DispABase;
class MapResult;
class QPainter;

// What "dMut/v or a" shows: each kept pixel of the last map at its valence
// (from its fraction a) and thickness, in the histograms' ranges.
struct ScatterSnapshot
{
    const MapResult* result = nullptr;
    quint64 run = 0;             // which map it is, so that a kept picture is known stale
    const char* keep = nullptr;  // the applied mask, one entry per pixel; null: all kept
    qint64 kept = 0;
    double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
    double v1 = 0, v2 = 0;  // valences of the first two used references
    bool twoRefs = false;   // fewer fitted references give no valence: x is 0
};

// Keeps the picture of its last paint: the dots of millions of pixels change
// only with the result and the view.
class ScatterDrawer
{
public:
    void draw(const ScatterSnapshot& s, DispABase* frame, QPainter* p);

private:
    struct Key
    {
        quint64 run;
        int w, h;
        double kx, ky, rx0, ry0, fx0, fy0, v1, v2;
        bool twoRefs;
        bool operator==(const Key& o) const
        {
            return run == o.run && w == o.w && h == o.h && kx == o.kx && ky == o.ky && rx0 == o.rx0
                   && ry0 == o.ry0 && fx0 == o.fx0 && fy0 == o.fy0 && v1 == o.v1 && v2 == o.v2
                   && twoRefs == o.twoRefs;
        }
    };
    Key key{};
    QImage image;
};
