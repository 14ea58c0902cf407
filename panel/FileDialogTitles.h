#pragma once

#include <QCoreApplication>

class FourPs;

// Titles every file dialog of the panel with what it chooses and for which
// field, so that a dialog on the screen says where its choice goes.
class FileDialogTitles
{
    Q_DECLARE_TR_FUNCTIONS(FileDialogTitles)

public:
    static void apply(FourPs& panel);
};
