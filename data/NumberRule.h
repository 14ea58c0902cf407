#pragma once

#include <QString>

class QChar;

// Every reader turns a field of text into a number exactly as
// QString::toDouble would, 0 when the field is not a number, and never
// reports an error. Integer fields follow QString::toInt (base 10) the same
// way. The byte forms take Latin-1 text; on plain decimals they skip the
// QString and give the identical bits.
double numberFromText(const QString& text);
double numberFromText(const char* text, qsizetype length);
double numberFromText(const QChar* text, qsizetype length);

int integerFromText(const QString& text);
int integerFromText(const char* text, qsizetype length);
int integerFromText(const QChar* text, qsizetype length);
