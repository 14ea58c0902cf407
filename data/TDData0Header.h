#pragma once

#include <QString>

// What the text header of a "2dData" file says, as TDData0::readHeader
// fills it.
struct TDData0Header
{
    bool ok = false;
    qint64 headerSize = 0;
    int width = 0;
    int height = 0;
    QString dataId;
    double minVal = 1e300;
    double maxVal = -1e300;
};
