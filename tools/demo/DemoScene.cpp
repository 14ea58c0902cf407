/*
 * Computes the true maps of the scene. fractionAt and thicknessAt define the picture as formulas
 * on a unit square, without regard to pixels, and the constructor samples them on the image grid,
 * moved by the drift. Pixels do not depend on one another, so the rows can be shared among
 * threads.
 */
#include "DemoScene.h"

#include "DemoParallel.h"

#include <cmath>

namespace {

// 5 x 7 glyphs, top row first.
const char* const glyphs[5][7] = {
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},  // o
    {".....", ".....", ".####", "#....", ".###.", "....#", "####."},  // s
    {"..#..", "..#..", "#####", "..#..", "..#..", "..#..", "...##"},  // t
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},  // r
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"},  // a
};

bool inWord(double u, double v)
{
    const double left = 0.08, right = 0.92, bottom = 0.30, top = 0.53;
    if (u < left || u >= right || v < bottom || v >= top)
        return false;
    const int columns = 5 * 5 + 4;  // one blank column between letters
    // The window holds 29 columns, of which 5, 11, 17 and 23 are the gaps. For example, u = 0.5
    // gives column 14, which is column 2 of letter 2, the stem of the t.
    const int col = int((u - left) / (right - left) * columns);
    const int row = int((top - v) / (top - bottom) * 7);
    if (col % 6 == 5)
        return false;
    return glyphs[col / 6][row][col % 6] == '#';
}

double squared(double x)
{
    return x * x;
}

}  // namespace

// The shapes do not overlap, so the order of the tests does not affect the result. Points outside
// the unit square meet no shape and get the background, which is what a drifting sample brings
// into view.
double DemoScene::fractionAt(double u, double v)
{
    const double disc = squared(u - 0.25) + squared(v - 0.75);
    if (disc < squared(0.16))
        return 0.95;
    const double ring = squared(u - 0.75) + squared(v - 0.75);
    if (ring < squared(0.16) && ring >= squared(0.09))
        return 0.05;
    if (inWord(u, v))
        return 0.85;
    if (u >= 0.08 && u < 0.92 && v >= 0.08 && v < 0.20)
        return (u - 0.08) / 0.84;
    return 0.4;
}

double DemoScene::thicknessAt(double u, double v)
{
    return 0.6 + 0.5 * std::exp(-(squared(u - 0.45) + squared(v - 0.5)) / (2 * 0.3 * 0.3)) + 0.15 * u;
}

DemoScene::DemoScene(int w, int h, int threads, double shiftX, double shiftY)
    : width(w)
    , height(h)
    , fraction(w * h)
    , thickness(w * h)
{
    // 4 x 4 samples per pixel soften the outlines as a finite beam would.
    const int sub = 4;
    demoParallel(h, demoThreads(threads), [&](int first, int last, int) {
        for (int r = first; r < last; ++r)
            for (int c = 0; c < w; ++c) {
                double sum = 0.0;
                // The shift is subtracted: with shiftX = 3, pixel 10 shows what pixel 7 showed
                // before.
                for (int sr = 0; sr < sub; ++sr)
                    for (int sc = 0; sc < sub; ++sc)
                        sum += fractionAt((c - shiftX + (sc + 0.5) / sub) / w,
                                          (r - shiftY + (sr + 0.5) / sub) / h);
                // A pixel with 4 of its 16 samples in the disc gets (4 * 0.95 + 12 * 0.4) / 16 =
                // 0.5375.
                fraction[c + w * r] = sum / (sub * sub);
                // The thickness has no outlines, so one sample at the pixel centre is enough; it
                // takes the same shift to stay aligned with the fraction.
                thickness[c + w * r] = thicknessAt((c - shiftX + 0.5) / w, (r - shiftY + 0.5) / h);
            }
    });
}
