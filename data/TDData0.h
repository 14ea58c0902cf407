#pragma once

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVector>

#include "TDData0Header.h"

class A2DData;
class QIODevice;

// A two-dimensional array of doubles with a validity flag per pixel, and its
// "2dData" file: a Latin-1 text header padded to a multiple of 256 bytes,
// then the values (binary64, little-endian, row after row) and one flag byte
// per pixel.
class TDData0 : public QObject
{
    Q_OBJECT
public:
    explicit TDData0(QObject* parent = nullptr);
    TDData0(int width, int height, QObject* parent = nullptr);

    QString dataId;
    int width = 0;
    int height = 0;
    QVector<double> values;  // index = column + width * row
    QVector<bool> validFlags;
    double minVal = 1e300;
    double maxVal = -1e300;

    static bool isTDData0File(const QString& path);
    static bool readHeader(const QString& path, TDData0Header& header);
    // Fails, leaving the object as it was, also when the file holds fewer
    // pixels than its header claims.
    bool read(const QString& path);
    bool save(const QString& path) const;

    // The same on the bytes of a file already in memory.
    static bool isTDData0Data(const QByteArray& data);
    static bool readHeaderData(const QByteArray& data, TDData0Header& header);
    bool readData(const QByteArray& data);
    QByteArray toData() const;

    QRectF region() const { return regionRect; }
    bool hasRegion() const { return regionSet; }

public slots:
    void setRegion(QRectF rR);
    void regionCleared();

private:
    static bool isFormat(const char* data, qint64 size);
    static bool headerFrom(const char* data, qint64 size, TDData0Header& header);
    bool readFrom(const char* data, qint64 size, const QString& name);
    QString headerText(qint64& headerSize) const;
    bool writeTo(QIODevice& out) const;

    QRectF regionRect;
    bool regionSet = false;
};

// Fills image from a 2dData file as processed data: no header lines, the
// file's width and height, one pixel (x = column, y = row, i = value,
// i0 = 0.0) per value, rows outer. Returns what TDData0::read gave; after a
// failed read the image is empty with size 0 x 0.
bool loadProcessedImage(const QString& path, A2DData& image);
bool loadProcessedImageData(const QByteArray& data, A2DData& image);
