#pragma once

#include <QTranslator>

// The catalogues of the window's language, installed into the running
// application for this object's lifetime: the program's own two and Qt's,
// so that the standard buttons (Save, Discard, Cancel, Close) and the file
// dialogs speak the window's language too. English needs none of them.
class Translations
{
public:
    explicit Translations(bool japanese);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // False when the system has no Qt catalogue for the language (Debian's
    // qttranslations5-l10n or qt6-translations-l10n): Qt's own texts then
    // stay English, the program's are translated all the same.
    bool hasQtCatalogue() const { return qtLoaded; }

private:
    QTranslator qt;
    QTranslator original;
    QTranslator session;
    bool qtLoaded = false;
};
