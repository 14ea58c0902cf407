#pragma once

#include <QByteArray>
#include <QString>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "DetectorFrame.h"

// Values that use the whole range of the type (high bits, negatives,
// fractions), so that a wrong width, sign or byte order shows; page
// shifts them so that frames of a stack differ.
DetectorFrame pattern(int w, int h, SampleKind kind, int bits, int page);

QByteArray fileBytes(const QString& path);

// One 4096 x 4096 float frame, deflated into a TIFF of under 4 MB that takes
// 192 MB to read: a valid image that an address-space limit keeps out of
// reach.
bool writeLargeDeflatedFrame(const QString& path, QString& error);

// Everything written to stderr while run runs: the file libraries print
// there unless told not to.
template <class F>
QByteArray stderrOf(F run)
{
    std::fflush(stderr);
    char name[] = "/tmp/ostra_stderr_XXXXXX";
    const int capture = mkstemp(name);
    const int saved = dup(2);
    dup2(capture, 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(capture);
    const QByteArray text = fileBytes(QString::fromLocal8Bit(name));
    std::remove(name);
    return text;
}
