#pragma once

#include <QStringList>

// What the command line asks for. Only exact "-j" and "-e" switch the
// language (the last one wins); every other argument is ignored.
struct CommandLine
{
    bool japanese = true;

    static CommandLine parse(const QStringList& arguments);
};
