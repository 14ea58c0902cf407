#pragma once

#include <QCoreApplication>
#include <QString>

// The texts of the Help menu, translated like every other text.
class HelpPages
{
    Q_DECLARE_TR_FUNCTIONS(HelpPages)

public:
    // What each method computes, what it needs and what its result texts mean.
    static QString methods();
    // Version, toolkit and licence.
    static QString about();
};
