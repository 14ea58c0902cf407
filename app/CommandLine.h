#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Only exact "-j" and "-e" switch the
// language (the last one wins); the first argument that ends in ".ostra" is
// the session to open; "--follow SOURCE" starts following a scan into it
// once it is open; exact "-h" or "--help" and "--version" ask for a text
// instead of a window (the first of them wins); every other argument is
// ignored, so that nothing a desktop or a script passes stops the program.
struct CommandLine
{
    enum Action { Run, Help, Version };

    bool japanese = true;
    QString session;
    QString follow;  // a folder or an HDF5 file being written; empty: none
    Action action = Run;

    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    static QString version();
};
