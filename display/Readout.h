#pragma once

#include <QLineEdit>
#include <QString>

// Read-out fields are sized for the longest text they show, so a count or
// a six-digit number is never shown cut.
namespace Readout {

// The width that shows sample whole in field: its text, the frame and the
// field's inner margins.
inline int widthFor(const QLineEdit* field, const QString& sample)
{
    const QMargins m = field->textMargins();
    return field->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 12;
}

// Longest texts: a number written with six significant digits, and a
// count of six digits.
inline QString anyNumber()
{
    return QStringLiteral("-0.00000e-00");
}
inline QString count()
{
    return QStringLiteral("000000");
}
// A map pixel's column or row.
inline QString pixelNumber()
{
    return QStringLiteral("-00000");
}

inline void fit(QLineEdit* field, const QString& sample)
{
    const int w = widthFor(field, sample);
    field->setMinimumWidth(w);
    if (field->maximumWidth() < w)
        field->setMaximumWidth(w);
}

}  // namespace Readout
