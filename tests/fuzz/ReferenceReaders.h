#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "A2DData.h"
#include "AMutE.h"

// Readers written the plain way, straight from the file layouts: lines from
// a QTextStream in text mode, fields from QString::simplified() and a split
// at blanks, numbers from QString::toDouble and toInt. Slow, and meant to be
// obviously right; the fast readers must give the same bits.
namespace reference {

QStringList textLines(const QByteArray& bytes);

bool is9809(const QByteArray& bytes);
QVector<MutPoint> columnPoints(const QByteArray& bytes);
QVector<MutPoint> points9809(const QByteArray& bytes);

struct Image
{
    QStringList headerLines;
    QVector<Pixel2D> pixels;
    int width = 0;
    int height = 0;
    QStringList energyTexts;
    bool loaded = false;
};
Image textImage(const QByteArray& bytes);

// The item splitter with the toolkit's own \s and \S.
QString takeItem(const QString& line, QString& item);

}  // namespace reference
