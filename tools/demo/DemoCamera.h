#pragma once

#include <QVector>

#include <cstdint>

class DemoRandom;
struct DetectorFrame;

// What a real camera adds to the counts, fixed on the detector and so the
// same in every frame: a gain pattern of the beam and scintillator (the flat
// and the sample frames see it alike; it does not move with the sample) and
// dead and hot pixels. Both are drawn from the seed alone.
class DemoCamera
{
public:
    // A pattern of relative size `pattern` (its RMS) and `defects` bad
    // pixels, the first half dead, the rest hot.
    DemoCamera(int width, int height, double pattern, int defects, const DemoRandom& random, int threads);

    // The beam's gain at each pixel, index = column + width * row; empty
    // when there is no pattern.
    QVector<double> gain;

    enum class Defect { Dead, Hot };
    struct BadPixel
    {
        int pixel;
        Defect kind;
        double level;  // counts a hot pixel adds to every frame
    };
    QVector<BadPixel> bad;

    // The defects written into a frame: a dead pixel reads a count or two
    // in every frame, a hot one its dark current (with a little spread from
    // frame to frame) in the dark and the sample frames. `frame` numbers the
    // frame for that spread.
    void markDefects(DetectorFrame& f, bool flat, const DemoRandom& random, int frame) const;
};
