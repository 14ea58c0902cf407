#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct MutPoint
{
    double angle = 0.0;   // monochromator angle, degrees
    double energy = 0.0;  // eV as read, not shifted
    double mu = 0.0;      // absorbance mu t
};

// What a point yields. Any other number yields 0 for every point; NoMode is
// one such number, for a graph with no normalisation chosen.
enum MutMode { Raw = 0, SubPre = 1, SubPost = 2, ByEdgeJump = 3, ByTwoLines = 4, NoMode = 5 };

// One mu(E) spectrum. Every energy handed to or returned by an operation is on
// the corrected scale E' = E - dE; only the stored point energies and
// energyMin/energyMax are raw file energies.
class AMutE
{
public:
    AMutE() = default;
    virtual ~AMutE() = default;

    bool valid = false;
    bool shown = true;
    QString path;
    QString fileName;
    double angleMin = 0.0, angleMax = 0.0;
    double energyMin = 0.0, energyMax = 0.0;
    double muMin = 0.0, muMax = 0.0;
    QVector<MutPoint> points;
    double preEdgeEnd = 8000.0;
    double edge = 8350.0;
    double postEdgeStart = 8500.0;
    double dE = 0.0;
    double preCoef[3] = {0.0, 0.0, 0.0};
    double postCoef[3] = {0.0, 0.0, 0.0};

    bool readFile(const QString& path);
    bool is9809File(const QString& path) const;
    bool read9809File(const QString& path);
    bool readColumnFile(const QString& path);
    // XDI text: the first line starts with "# XDI"; energy and mu come from
    // the columns its "# Column.N:" lines name.
    bool isXdiFile(const QString& path) const;
    bool readXdiFile(const QString& path);
    // The same readers on bytes already in memory (what the file readers call).
    static bool is9809Data(const QByteArray& data);
    bool read9809Data(const QByteArray& data);
    bool readColumnData(const QByteArray& data);
    static bool isXdiData(const QByteArray& data);
    bool readXdiData(const QByteArray& data);

    void fitLines();
    double findEdge() const;
    double preLine(double e) const;
    double postLine(double e) const;
    double edgeJump() const { return postLine(edge) - preLine(edge); }
    int segmentIndex(double e) const;
    // The same index for a caller that looks up many energies: ascending is
    // energiesAscend(), found once; when it holds, the segment is found by
    // bisection.
    int segmentIndex(double e, bool ascending) const;
    // The corrected point energies never fall, and none is NaN.
    bool energiesAscend() const;
    double valueAtIndex(int mode, int i) const;
    double valueAt(int mode, double e) const;
    double valueAt(int mode, double e, bool ascending) const;
    void valueRange(int mode, double eFrom, double eTo, double& min, double& max) const;

    // mu interpolated at e (the point before the first taken as energy 0, mu
    // 0) minus the post-edge line when subPost, else minus the pre-edge line.
    // False when there are no points or e lies above the last point.
    bool bgSubtractedAt(double e, bool subPost, double& out) const;

    // For the readers: appends a point and widens the six extents with it.
    void appendPoint(double angle, double energy, double mu);

private:
    static bool is9809Bytes(const char* data, qint64 size);
    bool read9809Bytes(const char* data, qint64 size);
    bool readColumnBytes(const char* data, qint64 size);
    static bool isXdiBytes(const char* data, qint64 size);
    bool readXdiBytes(const char* data, qint64 size);
    // Empties the points and sets the extents for widening.
    void clearForRead();
    // Valid and fitted when the read gave a point.
    bool finishRead();
};
