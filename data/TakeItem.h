#pragma once

#include <QString>

// Takes the first item off line into item and returns the rest of the line.
// Items are separated by white space; an item in double quotes may hold
// blanks. Malformed quoting only logs a message.
QString takeItem(const QString& line, QString& item);
