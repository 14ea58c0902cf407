#pragma once

#include "A2DData.h"
#include "HistBins.h"
#include "ResultPixel.h"
#include "RowOrder.h"

#include <QStringList>
#include <QVector>

#include <memory>

enum class MapKind;

// The planes a map keeps its pixels' numbers in when MapResult::store is
// Planes: a few row-major planes of doubles in one block, shared by copies
// of the result (a copy costs nothing; a new calculation writes in place only
// when no copy holds the block). Read it through MapResult's accessors.
struct MapPlanes
{
    // The geometry image (its planes shared), for x and y.
    A2DData geometry;
    qint64 count = 0;  // pixels in each plane
    int planeCount = 0;
    std::shared_ptr<double[]> block;
    qint64 capacity = 0;  // doubles in block

    // A non-isosbestic result keeps the Ratios of the fitted references
    // (planes 0 .. m - 1), C0, C1, C2 when Victoreen, and the amount A (the
    // last plane). Everything else follows from them with the operations of
    // the per-pixel fit: t = sumJ * A, dMut = Ratio * t, the Ratio of a row
    // that is not fitted 0 / A, the valence the sum of Ratio * valence.
    // With the fit's quality, the residual RMS and the R-factor follow C2
    // (or C1), and with the SDs the valence's and each fitted Ratio's after
    // them, all before A.
    // A four-points result keeps a (plane 0) and t (plane 1), then the
    // residual RMS and the R-factor with the fit's quality.
    int refRows = 0;  // N
    int fitted = 0;   // m
    bool vic = false;
    bool quality = false;
    bool sd = false;
    double sumJ = 0.0;
    double valences[4] = {0.0, 0.0, 0.0, 0.0};

    double* plane(int p) const { return block.get() + p * count; }
    int amountPlane() const { return planeCount - 1; }
};

// The last completed map calculation. Kept by the caller between runs: a new
// run of the same size writes into the same storage instead of allocating it
// again, and a refused run leaves everything as it was.
struct MapResult
{
    // Where the pixels' results are kept. The caller chooses; calcMap keeps
    // the choice.
    // Records: one ResultPixel per pixel in `pixels`, a non-isosbestic one
    //   with a vector of its 2N + 5 values: an allocation for every pixel,
    //   some 184 bytes a pixel.
    // Planes: `pixels` stays empty and `planes` holds the numbers, some 40
    //   bytes a pixel for two references; the accessors give every number
    //   with the bits the records would hold.
    enum class Store { Records, Planes };
    Store store = Store::Records;

    QStringList header;           // resultHeader: the geometry image's header lines
    QVector<ResultPixel> pixels;  // resultPixels: row-major, y outer (Records only)
    MapPlanes planes;             // Planes only
    int width = 0;                // resultWidth
    int height = 0;               // resultHeight
    bool nonEquiv = false;        // resultIsNonEquiv
    // TopDown when the geometry image is a detector frame: pictures of the
    // map then lie on its frames.
    RowOrder rows = RowOrder::BottomUp;
    // Whether the pixels have the quality kinds (Residual, RFactor). A
    // four-points record then has a value vector indexed by kind, zero but
    // for those two.
    bool quality = false;
    // Whether a non-isosbestic result's pixels have the SD kinds (and with
    // them the quality kinds).
    bool sd = false;
    HistBins valence;    // valenceHist
    HistBins thickness;  // thicknessHist
    // ratioHists and dMutHists, one per reference row, histogram k for the
    // k-th fitted reference. Only a non-isosbestic map resets and fills them;
    // a four-points map leaves them as they were.
    QVector<HistBins> ratio;
    QVector<HistBins> dMut;

    // The same questions for either store. Pixel i is record i, row-major.
    qint64 count() const;
    double x(qint64 i) const;
    double y(qint64 i) const;
    double a(qint64 i) const;
    double t(qint64 i) const;
    // The map kinds each pixel has a value for: 2N + 5 for a non-isosbestic
    // result, 0 for a four-points one; two more (or all the kinds, for a
    // four-points one) with the fit's quality.
    int valueCount() const;
    // Entry `entry` (0 .. valueCount() - 1) of the pixel's value vector:
    // with N reference rows the entry of kind k is neqEntry(k, N), and with
    // the panel's four it is the kind's number. 0 for an entry the pixel has
    // no value for, as for every entry of a four-points result but the
    // quality kinds'.
    double value(qint64 i, int entry) const;
    // value(i, entry) for i = first .. first + n - 1, all inside count().
    void values(int entry, qint64 first, qint64 n, double* out) const;
    // N of a non-isosbestic result, 0 for a four-points one.
    int refRows() const;
    // The entry of kind `kind` in the value vector (neqEntryOf; the kind's
    // number for a four-points result), -1 for a kind it has none of.
    int entryOf(MapKind kind) const;
    // Whether the pixels hold values of this kind: a non-isosbestic result
    // every kind but the fit quality it was made without; a four-points one
    // the fit quality only, when it was made with it.
    bool hasKind(MapKind kind) const;
    // Pixel i as a record, whichever the store: for tests and small images.
    ResultPixel record(qint64 i) const;
    QVector<ResultPixel> records() const;
};
