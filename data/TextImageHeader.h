#pragma once

#include <QString>
#include <QStringList>

#include "LineFields.h"

// The header lines of the text image layouts ("#" lines): the image size,
// the energies and the pair layout's columns.
namespace TextImageDetail {

// Value columns of the intensity-pair layout, counted after the two
// coordinates from 0, as the "I0" and "I" header lines give them.
struct Columns
{
    qint64 i = 0;
    qint64 i0 = 0;
    bool operator==(const Columns& o) const { return i == o.i && i0 == o.i0; }
    bool operator!=(const Columns& o) const { return !(*this == o); }
};

// What the header lines of a stretch say.
struct HeaderFacts
{
    QStringList lines;
    QStringList energies;
    bool widthSet = false;
    bool heightSet = false;
    int width = 0;
    int height = 0;
};

// One header line, split into its fields f; the line itself and its
// energy are noted only when `note` is set (the first of two passes).
void readHeaderLine(const QString& raw, const LineFields<QChar>& f, Columns& cols, HeaderFacts& facts,
                    bool note);

}  // namespace TextImageDetail
