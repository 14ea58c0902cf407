#pragma once

#include <QStringList>
#include <QVector>

class Progress;
class QIODevice;
struct MapResult;

// The text of the result map file. The file of a 2048 x 2048 map has four
// million lines, so the numbers are formatted straight into a large buffer
// rather than through QString; the text is the one QString::arg gives.
namespace ResultMapFile {

// What the body holds besides the result records.
struct Columns
{
    // Four-points result: the valence column is V1 a + V2 (1 - a) when at
    // least two used reference rows hold a spectrum, otherwise 0.
    bool withValence = false;
    double valence1 = 0.0;
    double valence2 = 0.0;
    // Non-isosbestic result: the recorded map kinds, increasing, and their
    // names in the column-title line.
    QVector<int> recorded;
    QStringList recordedNames;
    // One byte per pixel, 0 for a pixel whose values are written as nan (its
    // x and y stay); empty writes every pixel as it is.
    QByteArray nanPixels;
};

// Writes the identification line, the header lines, an empty line and the
// body. False as soon as the device refuses a write, and when `progress`
// is cancelled (it counts the pixels written, and is looked at between
// pieces of a few megabytes).
bool write(QIODevice& out, const MapResult& result, const Columns& columns, Progress* progress = nullptr);

}  // namespace ResultMapFile
