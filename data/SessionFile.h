#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QCoreApplication>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "WriteGuard.h"

// The ".ostra" session file: every input of the analysis panel as UTF-8 JSON.
// Values are the texts the panel's fields hold; a key that is absent leaves
// the panel's own default, an unknown key is ignored, and a value of the
// wrong kind makes the whole file unreadable (so a half-understood session is
// never applied).
//
// In memory every path is absolute: read() resolves paths relative to the
// session's folder, write() stores paths below that folder relative to it.
class SessionFile
{
    Q_DECLARE_TR_FUNCTIONS(SessionFile)

public:
    // The newest version this program reads and writes. A session is written
    // with the lowest version whose keys it uses (1 without detector keys, 2
    // with the first detector keys, 3 with any later key), so that an older
    // program reads it whenever it can and refuses it whenever it would
    // misread it.
    static constexpr int version = 3;
    // The panel's rows; a session with more entries does not describe this panel.
    static constexpr int referenceRows = 4;
    static constexpr int energyPointRows = 8;
    // Far above any real session (a few kilobytes); keeps a mistaken choice of
    // a huge file from being read into memory.
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    struct Reference
    {
        std::optional<QString> file;
        std::optional<bool> use;
        std::optional<QString> valence;
        std::optional<QString> dE;
    };
    struct Target
    {
        std::optional<QString> file;
        std::optional<QString> dE;
    };
    struct EnergyPoint
    {
        std::optional<bool> use;
        std::optional<bool> vpoint;
        std::optional<bool> lcf;
        std::optional<QString> energy;
        std::optional<QString> image;
        // Detector frames: which frame of the image file, and what turns its
        // counts into absorbance.
        std::optional<int> frame;              // from 0
        std::optional<QString> dataset;        // HDF5
        std::optional<QString> energyDataset;  // HDF5
        std::optional<QString> energies;       // a TIFF stack's energy list
        std::optional<QString> flat;           // TIFF flat field file
        std::optional<QString> dark;           // TIFF dark field file
        std::optional<QString> flatDataset;    // HDF5, version 3
        std::optional<QString> darkDataset;    // HDF5, version 3
    };

    QVector<Reference> references;  // at most referenceRows, row order
    Target target;
    std::optional<QStringList> displayOnly;
    QVector<EnergyPoint> energyPoints;  // at most energyPointRows, row order
    std::optional<int> showMap;         // row number 1..energyPointRows
    QMap<QString, QString> fields;      // line edit object name -> text
    QMap<QString, bool> checks;         // check box or radio button object name -> checked
    std::optional<QString> output;      // the result map file
    QMap<QString, bool> windows;        // "graphs", "resultMap", "dataMap" -> shown
    // The program and version that wrote a session beside its result; a
    // session the user saves has none.
    std::optional<QString> program;
    std::optional<QString> flat;  // for every TIFF row without its own
    std::optional<QString> dark;
    std::optional<int> binning;  // 1, 2, 4 or 8
    std::optional<bool> align;
    // Version 3: defective detector pixels replaced before the logarithm;
    // absent reads as off, so older sessions give the same maps.
    std::optional<bool> repair;
    // Version 3: where the map's standard deviations come from, "residual"
    // or "counts"; absent, none were asked for, which reads as "residual".
    std::optional<QString> errors;
    // Version 3: detector counts per photon for the counting statistics;
    // absent reads as 1.
    std::optional<double> gain;
    // Version 3: in a session written beside its result, the SHA-1 of
    // each file of the result set by its name (result, histograms), so
    // that a set whose files come from different runs is told apart.
    QMap<QString, QString> outputSums;

    // Version 3: a full-spectrum stack analysis, its source as the rows
    // name theirs and its settings. Ranges are [low, high] in eV.
    struct Range
    {
        double low = 0.0;
        double high = 0.0;
    };
    struct Stack
    {
        std::optional<QString> file;
        std::optional<QString> dataset;
        std::optional<QString> energyDataset;
        std::optional<QString> energies;
        std::optional<QString> flat;
        std::optional<QString> dark;
        std::optional<QString> flatDataset;
        std::optional<QString> darkDataset;
        std::optional<int> binning;
        std::optional<bool> align;
        std::optional<bool> repair;
        std::optional<QString> lines;  // "linear" or "victoreen"
        std::optional<Range> preRange;
        std::optional<Range> postRange;
        std::optional<Range> fitRange;
        std::optional<Range> pcaRange;
        std::optional<bool> sumToOne;
        std::optional<bool> nonNegative;
        std::optional<int> components;
        std::optional<int> scores;
        std::optional<int> clusters;
        // The LCF's SD maps, asked for by the stack window; the session's
        // errors key asks for them too.
        std::optional<bool> sdMaps;
        std::optional<QString> mask;
        // What the stack window shows: a kind's name and a frame in file order.
        std::optional<QString> kind;
        std::optional<int> frame;
    };
    std::optional<Stack> stack;

    // 3 when any key of version 3 is used, else 2 when any detector key is
    // used, else 1.
    int versionNeeded() const;
    // The mask: the image it is kept in, the threshold when it is on (the
    // map kind by its result file name, the percentage as typed) and the
    // size of a pixel in micrometres as typed. Absent: none.
    struct MaskThreshold
    {
        QString kind;
        QString percent;
    };
    std::optional<QString> mask;
    std::optional<MaskThreshold> maskThreshold;
    std::optional<QString> pixelSize;
    // Version 3: the regions drawn on the result map since the mask was last
    // loaded or cleared, in drawing order, corners in map pixels (x, y as
    // the result file counts them); the mask is their combination.
    struct Region
    {
        QString kind;              // "rectangle", "ellipse" or "polygon"
        QVector<QPointF> corners;  // two opposite corners, or a polygon's three or more
        bool subtract = false;     // its pixels masked rather than kept
    };
    std::optional<QVector<Region>> regions;

    // Every spectrum and image file the session names, in the order they
    // would be loaded; empty names are not files.
    QStringList inputFiles() const;
    // The same files with the place each is read for ("Ref 1", "Target",
    // "Row 3"), as a refusal to write over one of them names it.
    QVector<SessionInput> namedInputs() const;

    // From JSON text; relative paths are taken against baseDir. On failure
    // error says what is wrong (translated) and out is left unchanged.
    static bool parse(const QByteArray& json, const QString& baseDir, SessionFile& out, QString& error);
    // Indented JSON; paths below baseDir are written relative to it.
    QByteArray toJson(const QString& baseDir) const;

    static bool read(const QString& path, SessionFile& out, QString& error);
    // Atomic: a failed write leaves the previous file as it was.
    bool write(const QString& path, QString& error) const;

    // A path as stored in a session in baseDir: relative when it lies below
    // the folder, else absolute, with '/' separators; empty stays empty.
    static QString storedPath(const QString& path, const QString& baseDir);
    // The inverse: an absolute, cleaned path.
    static QString resolvedPath(const QString& stored, const QString& baseDir);

private:
    // The "stack" object (SessionStack.cpp).
    static bool parseStack(const QJsonValue& value, const QString& baseDir, Stack& out, QString& error);
    static QJsonObject stackJson(const Stack& stack, const QString& baseDir);
};
