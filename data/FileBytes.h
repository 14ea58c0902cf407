#pragma once

#include <QByteArray>
#include <QFile>

// The whole content of a file for a reader that parses bytes: mapped when
// the system allows it, read otherwise. Opened read-only; the file closes
// when the object goes.
class FileBytes
{
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // False when the file cannot be opened or is not a regular file.
    bool open(const QString& path);
    const char* data() const { return bytes; }
    qint64 size() const { return length; }

private:
    QFile file;
    QByteArray buffer;
    const char* bytes = "";
    qint64 length = 0;
};
