#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Only exact "-j" and "-e" switch the
// language (the last one wins); the first argument that ends in ".ostra" is
// the session to open; every other argument is ignored.
struct CommandLine
{
    bool japanese = true;
    QString session;

    static CommandLine parse(const QStringList& arguments);
};
