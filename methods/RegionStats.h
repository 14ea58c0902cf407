#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct CalcInput;
struct Mask;
struct MapResult;
enum class MapKind;

// The summary of one quantity over the pixels of a region. The numbers are
// NaN when no pixel of the region has a finite value.
struct QuantityStats
{
    QString name;      // the quantity's column name in result files
    qint64 count = 0;  // pixels with a finite value
    double mean = 0.0;
    double sd = 0.0;  // sample standard deviation (n - 1); 0 for one pixel
    double median = 0.0;
    double p5 = 0.0;
    double p95 = 0.0;
    // For the valence and the fractions of a map with their SD kinds: the
    // mean of the pixels' SDs, and the standard error of the region's mean
    // from them, sqrt(sum SD_i^2) / n, which holds for pixels whose errors
    // are independent (counting statistics are; a blurred image's are not).
    // Over the pixels with a finite value and SD; NaN without.
    bool hasErrors = false;
    double meanSD = 0.0;
    double standardError = 0.0;
};

// The absorbance of a region at one used row: mean and sample standard
// deviation (n - 1; 0 for one pixel) over the kept pixels that have a finite
// absorbance, and how many those are. NaN for a row without such pixels.
struct RegionSpectrumPoint
{
    double energy = 0.0;  // eV, the row's
    double mean = 0.0;
    double sd = 0.0;
    qint64 pixels = 0;
};

namespace Methods {

// The p-th quantile (p in 0 .. 1) of sorted values, by linear interpolation
// between the order statistics at (n - 1) p; NaN for none.
double quantileOfSorted(const QVector<double>& sorted, double p);

// The same quantile of the finite values among unsorted values, without
// sorting them: a sample brackets the two order statistics, so that over
// millions of pixels it costs one pass in parallel (histograms find them
// when the bracket misses).
double quantileOf(const QVector<double>& values, double p);

// Count, mean, sd, median and 5 / 95 % points of the finite values among
// `values` (NaN and infinities are left out).
QuantityStats describe(const QString& name, QVector<double> values);

// The value of map kind `kind` of every pixel of a result, row-major. A
// non-isosbestic result gives its own values; a four-points result gives a
// for the first fraction, a V1 + (1 - a) V2 for the valence and t for the
// amount (valences are those of the references the map fitted, in order),
// and NaN for the kinds it has none of.
QVector<double> kindValues(const MapResult& result, MapKind kind, const QVector<double>& valences);

// kindValues' values of pixels first .. first + n - 1 into out.
void kindValuesInto(const MapResult& result, MapKind kind, const QVector<double>& valences, qint64 first,
                    qint64 n, double* out);

// The plane of a Planes result whose pixel i, times `factor`, is
// kindValues' value of pixel i bit for bit, to be read in place; nullptr
// for a kind that is computed otherwise and for a Records result.
const double* kindPlane(const MapResult& result, MapKind kind, double& factor);

// The quantities a region is summarised by, in this order: the valence,
// the fraction of every fitted reference, the edge step (the amount; t for
// a four-points result), with the SDs' summary when the map has them.
// Pixels outside the mask are left out; an empty
// mask, or one of another size, takes the whole map. Callable from any
// thread: it reads only its arguments.
QVector<QuantityStats> regionStatistics(const MapResult& result, const Mask& mask,
                                        const QVector<double>& valences);

// The histograms of the result counted again over the pixels the mask
// keeps, with their bounds as they are: what the map's own loop counts,
// less the masked pixels. Nothing changes without a mask that fits.
void countKeptPixels(MapResult& result, const Mask& mask, const QVector<double>& valences);

// The mean absorbance over the kept pixels (all with an empty mask or one
// of another size) of each row's image, table order; pixels without a
// finite absorbance are left out, and a row without an image or without
// such pixels gives NaN. What the target calculation fits for a region
// (CalcInput::regionMut).
QVector<double> regionMeans(const CalcInput& in, const Mask& mask);

// One point per used row, in table order, over the pixels the mask keeps
// (all with an empty mask or one of another size than the row's image).
QVector<RegionSpectrumPoint> regionSpectrum(const CalcInput& in, const Mask& mask);

// The points as CSV: a title line "energy,mean,sd,pixels", then one line
// per point, numbers in ten significant digits ("nan" where there are none),
// CRLF line ends.
QByteArray regionSpectrumCsv(const QVector<RegionSpectrumPoint>& points);

// The rows as CSV (RFC 4180: CRLF line ends, a field quoted when it holds
// a comma, a quote or a line break): a title line
// "quantity,pixels,mean,sd,median,p5,p95", then one line per quantity with
// the numbers in ten significant digits ("nan" where there are none). When
// a row has errors, every line ends in two more fields, "pixel_sd_mean" and
// "se_of_mean".
QByteArray statisticsCsv(const QVector<QuantityStats>& rows);

}  // namespace Methods
