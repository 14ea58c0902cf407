#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The session file (UTF-8 JSON) that opens the demo in the program: the
// first two references, the target, every energy point with its image, the
// third row as the V point, the LCF range from the first row to the sixth
// (or the last one when there are fewer), the non-isosbestic method on a
// linear background. Paths are relative to the session's folder.
namespace DemoSession {

// Detector layouts name, besides each row's image, the frame in it and the
// flat and dark field files (empty for HDF5, whose file holds them).
struct Frames
{
    QVector<int> frame;  // one per image
    QString flat;
    QString dark;
};

bool write(const QString& path, const QVector<double>& energies, const QStringList& images, QString& error,
           const Frames* frames = nullptr);

}  // namespace DemoSession
