#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

QString qtTranslationsFolder()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

}  // namespace

Translations::Translations(bool japanese)
{
    if (!japanese)
        return;
    // Qt's first, so that the program's own texts win where both translate
    // the same source text. A catalogue that fails to load leaves English.
    qtLoaded = qt.load(QStringLiteral("qtbase_ja"), qtTranslationsFolder());
    if (qtLoaded)
        QCoreApplication::installTranslator(&qt);
    if (original.load(QStringLiteral(":ostrel_ja_JP"), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(&original);
    if (session.load(QStringLiteral(":/ostra_session_ja_JP.qm")))
        QCoreApplication::installTranslator(&session);
}

Translations::~Translations()
{
    for (QTranslator* t : {&session, &original, &qt})
        QCoreApplication::removeTranslator(t);
}
