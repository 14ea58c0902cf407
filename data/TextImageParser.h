#pragma once

#include <QString>

#include <limits>
#include <vector>

#include "A2DData.h"
#include "RasterRun.h"
#include "TextImageHeader.h"

class TextLines;

// The lines of a text image, walked a stretch at a time. Internal to the
// text image reader.
namespace TextImageDetail {

// A pixel as the parser reads a line.
struct ParsedPixel
{
    double x;
    double y;
    double i;
    double i0;
};

// The Poisson variance of ln(i0 / i) for i and i0 counted photons; infinite
// (a weight of nothing) where either counted none.
inline double countVariance(double i, double i0)
{
    if (!(i > 0.0) || !(i0 > 0.0))
        return std::numeric_limits<double>::infinity();
    return 1.0 / i + 1.0 / i0;
}

// One stretch of whole lines. Big files are read in one pass over the
// stretches side by side: each writes its pixels from a place that leaves
// room for every line of the stretches before it that could be a pixel, and
// the pixels are closed up afterwards where some were not. Other files are
// read in two passes: the first counts the pixels and notes the kind of
// every line, the second writes the pixels at their place. Either way the
// stretches are merged in file order.
struct Chunk
{
    qint64 from = 0;
    qint64 to = 0;
    Columns start;
    Columns end;
    qint64 pixelCount = 0;
    qint64 candidates = 0;             // lines that could be pixels, an upper bound
    std::vector<unsigned char> kinds;  // first of two passes: the LineKind of every line
    // The pixels go into two planes shared by the stretches: the
    // absorbance of pixel k at mu[k], its x and y at xy[2k] and xy[2k + 1].
    double* mu = nullptr;
    double* xy = nullptr;
    qint64 outBegin = 0;  // where the stretch's pixels go
    qint64 out = 0;       // where the next pixel goes
    qint64 outEnd = 0;

    // With trackRaster, the coordinates go to xy only from the first pixel
    // off the raster on: the pixels before it are then written out of the
    // run, and a stretch that stays on it writes none.
    bool trackRaster = false;
    bool rasterOut = false;  // the run's pixels are in xy
    RasterRun raster;

    // With counts, mu gets the absorbance's variance at unit gain in place
    // of the absorbance (see loadTextImage).
    bool counts = false;

    void put(const ParsedPixel& p)
    {
        mu[out] = counts ? countVariance(p.i, p.i0) : A2DData::absorbanceOf(p.i, p.i0);
        if (trackRaster) {
            if (raster.take(p.x, p.y)) {
                ++out;
                return;
            }
            if (!rasterOut) {
                raster.out(xy + 2 * outBegin);
                rasterOut = true;
            }
        }
        xy[2 * out] = p.x;
        xy[2 * out + 1] = p.y;
        ++out;
    }
    HeaderFacts facts;
};
enum class Pass { Count, Store, Both };
enum LineKind : unsigned char { Nothing, PlainPixel, Decoded };

class Parser
{
public:
    Parser(const TextLines& lines, bool pairLayout)
        : source(lines)
        , pair(pairLayout)
    {
    }

    // The first of two passes: the header and the number of pixels, and the
    // kind of every line.
    void count(Chunk& chunk) const;
    // The second: the pixels, from chunk.out on.
    void store(Chunk& chunk) const;
    // count() and store() in one pass, from chunk.outBegin on.
    void countAndStore(Chunk& chunk) const;

private:
    template <Pass P>
    void run(Chunk& chunk) const;
    LineKind plainLine(const char* b, const char* e, const char* textEnd, const Columns& cols,
                       ParsedPixel* px) const;
    template <Pass P>
    void decodedLine(const QString& raw, Columns& cols, Chunk& chunk) const;

    const TextLines& source;
    bool pair;
};

// Whether the text starts with the tag of the intensity-pair layout.
bool startsPairLayout(const TextLines& proto);

// The columns of the pair layout after the header lines at the top of the
// file, where the "I0" and "I" lines normally stand: where every stretch is
// first assumed to start.
Columns leadingColumns(const TextLines& lines, const Parser& parser, qint64 end);

// At least as many as the lines of the stretch that could give a pixel:
// those that do not start with a line feed or "#". A look at the line feeds
// only.
qint64 candidateLines(const TextLines& lines, const Chunk& chunk);

}  // namespace TextImageDetail
