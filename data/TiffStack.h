#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "DetectorFrame.h"

class FileBytes;
struct tiff;

// A TIFF file of one frame or a multi-page stack, read through libtiff:
// one sample per pixel, 8-, 16- and 32-bit integers, 32- and 64-bit floating
// point, strips or tiles, either byte order. Opening checks every page's
// tags (same size and samples throughout, pixel data the file can hold);
// a frame's pixels are read only when asked for, so memory follows the
// frames used. A damaged page spoils its own frame only: the first page
// that passes the checks sets the size and samples, a page that fails them
// keeps its reason for readFrame, and a file cut short keeps the pages
// before the cut (endError says why the rest is gone). Only a file without
// a single good page is refused when opened. libtiff's own errors and warnings never reach stderr: the
// first error ends up in the message, warnings are dropped.
class Progress;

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

    // Pages found, the damaged ones among them.
    int frameCount() const { return frames; }
    // Why no page after the last one found could be read, when the chain of
    // pages broke off (a file cut short); empty when it ended as a file's
    // chain ends. readFrame then refuses each frame after them with it.
    QString endError() const;
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    SampleKind kind() const { return sampleKind; }
    int bits() const { return sampleBits; }

    // Frame index counts from 0, in file order.
    bool readFrame(int index, DetectorFrame& frame, QString& error);
    // readFrame counts the strips or tiles it decodes in `progress` and
    // stops between them, refusing the frame, once it is cancelled.
    void setProgress(Progress* progress) { measure = progress; }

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
    struct Page
    {
        int width = 0;
        int height = 0;
        SampleKind kind = SampleKind::Unsigned;
        int bits = 0;
    };
    bool openBytes(const char* data, qint64 size, const QString& name, QString& error);
    // Checks the page the handle is on by itself; sameAsFrames then holds
    // it against the frame size and samples that the stack has.
    bool checkPage(int index, Page& page, QString& error);
    bool sameAsFrames(int index, const Page& page, QString& error) const;
    // Why the chain ends after the page whose directory lies at `at`, when
    // the file was cut there; empty when it ends as it should.
    QString cutAfter(qint64 at) const;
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
    int framesFrom = 0;           // the page the size and samples were taken from
    std::vector<QString> damage;  // per page: why it cannot be read, or empty
    QString chainEnd;             // the library's reason the chain broke off
    Progress* measure = nullptr;

    int frameWidth = 0;
    int frameHeight = 0;
    SampleKind sampleKind = SampleKind::Unsigned;
    int sampleBits = 0;
};
