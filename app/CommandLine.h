#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Only exact "-j" and "-e" switch the
// language (the last one wins); the first argument that ends in ".ostra" is
// the session to open; exact "-h" or "--help" and "--version" ask for a text
// instead of a window (the first of them wins); every other argument is
// ignored, so that nothing a desktop or a script passes stops the program.
struct CommandLine
{
    enum Action { Run, Help, Version };

    bool japanese = true;
    QString session;
    Action action = Run;

    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    static QString version();
};
