#pragma once

#include <QCoreApplication>
#include <QString>

#include "RowOrder.h"

struct Mask;

// A mask kept as an 8-bit grey image of the map's size: 0 masked, anything
// else kept. The image's top row is the map's top row as the map window
// shows it, so the file looks like the map: row 0 of a detector map (the
// mask then lies on its frames), the last row of one counted upwards.
class MaskFile
{
    Q_DECLARE_TR_FUNCTIONS(MaskFile)
public:
    // PNG (through QImage) or TIFF (through the detector frame reader),
    // told apart by their first bytes. Refuses, with a message for the log,
    // an image that is not 8-bit or whose size is not width x height.
    static bool read(const QString& path, int width, int height, RowOrder rows, Mask& mask, QString& error);
    // Writes PNG, kept pixels 255, replacing the file only once complete.
    static bool write(const QString& path, const Mask& mask, RowOrder rows, QString& error);
};
