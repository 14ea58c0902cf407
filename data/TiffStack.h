#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

#include "DetectorFrame.h"

class FileBytes;
struct tiff;

// A TIFF file of one frame or a multi-page stack, read through libtiff:
// one sample per pixel, 8-, 16- and 32-bit integers, 32- and 64-bit floating
// point, strips or tiles, either byte order. Opening checks every page's
// tags (same size and samples throughout, pixel data the file can hold);
// a frame's pixels are read only when asked for, so memory follows the
// frames used. libtiff's own errors and warnings never reach stderr: the
// first error ends up in the message, warnings are dropped.
class TiffStack
{
    Q_DECLARE_TR_FUNCTIONS(TiffStack)
public:
    TiffStack();
    ~TiffStack();
    TiffStack(const TiffStack&) = delete;
    TiffStack& operator=(const TiffStack&) = delete;

    bool open(const QString& path, QString& error);
    // The bytes stay the caller's and must outlive the stack; name stands
    // for the file in messages.
    bool openData(const QByteArray& bytes, const QString& name, QString& error);
    void close();

    int frameCount() const { return frames; }
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    SampleKind kind() const { return sampleKind; }
    int bits() const { return sampleBits; }

    // Frame index counts from 0, in file order.
    bool readFrame(int index, DetectorFrame& frame, QString& error);

    // Rows firstRow .. firstRow + rows - 1 of one frame, the samples in this
    // machine's byte order (bits() / 8 bytes each): only the strips or
    // tiles that hold them are decoded, and uncompressed rows are copied
    // straight from the file. (TiffStackRows.cpp)
    bool readRows(int index, int firstRow, int rows, unsigned char* out, QString& error);

    struct Messages;
    struct Source
    {
        const char* data = nullptr;
        qint64 size = 0;
        qint64 position = 0;
    };

private:
    bool openBytes(const char* data, qint64 size, const QString& name, QString& error);
    bool checkPage(int index, QString& error);
    bool readStrips(int index, std::vector<unsigned char>& raw, QString& error);
    bool readTiles(int index, std::vector<unsigned char>& raw, QString& error);
    bool selectPage(int index, QString& error);
    QString libraryError() const;

    std::unique_ptr<FileBytes> file;
    std::unique_ptr<Messages> messages;
    Source source;
    tiff* handle = nullptr;
    QString fileName;
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    SampleKind sampleKind = SampleKind::Unsigned;
    int sampleBits = 0;
};
