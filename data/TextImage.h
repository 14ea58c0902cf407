#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class A2DData;

struct TextImageLoad
{
    bool opened = false;      // the file could be opened; the image is untouched otherwise
    bool loaded = false;      // a positive width and height and at least one pixel
    QStringList energyTexts;  // field 4 of each ENERGY header line, in file order
};

// Reads an image at one energy from either text layout: the "# 2003901"
// intensity-pair layout or the plain one (x y i [i0] per line).
TextImageLoad loadTextImage(const QString& path, A2DData& image);
TextImageLoad loadTextImageData(const QByteArray& data, A2DData& image);
